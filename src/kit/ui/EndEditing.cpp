#include "kit/ui/EndEditing.h"

#include "kit/ui/TextField.h"

#include <QAbstractButton>
#include <QApplication>

namespace kit {

bool endEditing(QWidget* view)
{
    if (!view)
        return false;
    bool ended = false;
    if (TextField* field = TextField::firstResponder(); field && (field == view || view->isAncestorOf(field))) {
        field->resignFirstResponder();
        ended = true;
    }
    // A button keeps its focus: the tap that ends editing may be the one pressing it.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == view || view->isAncestorOf(focus)) && !qobject_cast<QAbstractButton*>(focus)) {
        focus->clearFocus();
        ended = true;
    }
    return ended;
}

} // namespace kit
