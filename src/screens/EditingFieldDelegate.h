#pragma once

#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"

#include <QPointer>

class QWidget;

// The part of a text-field delegate the form screens share: the field being edited is kept (the
// keyboard avoidance follows it) and Return ends editing there.
class EditingFieldDelegate : public kit::TextFieldDelegate {
public:
    kit::TextField* activeTextField() const { return m_activeTextField; }

    void textFieldDidBeginEditing(kit::TextField* field) override;
    void textFieldDidEndEditing(kit::TextField* field) override;
    bool textFieldShouldReturn(kit::TextField* field) override;

protected:
    // While the view lives, a keyboard that would cover the field being edited moves it up.
    void avoidKeyboard(QWidget* view);

private:
    QPointer<kit::TextField> m_activeTextField;
};
