/*
 * Shows the accessory bar and input view of the field being edited along the bottom of a window,
 * and announces its frame through keyboard notifications. forWindow finds or creates the panel
 * kept for a window. showFor borrows the two widgets from their parents, and hideFor or the next
 * showFor gives them back.
 */
#include "kit/ui/InputPanel.h"

#include "kit/ui/FocusChain.h"
#include "kit/ui/NotificationCenter.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"

#include <QEvent>
#include <QPainter>

namespace kit {

namespace {
const char* const kPanelProperty = "_kit_inputPanel";
}

InputPanel::InputPanel(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("inputPanel"));
    hide();
    window->installEventFilter(this);
    FocusChain::addCover(this, [this] {
        if (isHidden())
            return false;
        cancel();
        return true;
    });
}

// As the accessory bar's "Отмена" when it has one; otherwise editing just ends.
void InputPanel::cancel()
{
    if (auto* bar = qobject_cast<Toolbar*>(m_accessory.data()))
        for (BarButtonItem* item : bar->items())
            if (item->objectName() == QLatin1String("cancel") && item->isEnabled()) {
                item->trigger();
                return;
            }
    if (m_field)
        m_field->resignFirstResponder();
}

InputPanel* InputPanel::forWindow(QWidget* window, bool create)
{
    if (!window)
        return nullptr;
    // Resolving to the top-level window first means that widgets anywhere in it share one panel,
    // stored as a property of that window.
    window = window->window();
    auto* panel = qobject_cast<InputPanel*>(window->property(kPanelProperty).value<QObject*>());
    if (!panel && create) {
        panel = new InputPanel(window);
        window->setProperty(kPanelProperty, QVariant::fromValue(static_cast<QObject*>(panel)));
    }
    return panel;
}

void InputPanel::host(QWidget* widget, QPointer<QWidget>& slot, QPointer<QWidget>& home)
{
    if (!widget)
        return;
    slot = widget;
    // Read before setParent, which would lose it. The panel itself is never recorded as a home,
    // since release would then leave the widget here.
    home = widget->parentWidget() == this ? nullptr : widget->parentWidget();
    widget->setParent(this);
    widget->show();
}

void InputPanel::release(QPointer<QWidget>& slot, QPointer<QWidget>& home)
{
    // A widget destroyed while hosted has already cleared its QPointer, so only the home is left
    // to reset.
    if (slot) {
        slot->hide();
        // A view shared by several fields (one picker for all date fields) goes back home.
        slot->setParent(home);
    }
    slot = nullptr;
    home = nullptr;
}

void InputPanel::showFor(TextField* field, QWidget* accessory, QWidget* input)
{
    // Both go home before the new ones are hosted: if two fields share a picker, host then sees
    // its real parent and not this panel.
    release(m_accessory, m_accessoryHome);
    release(m_input, m_inputHome);
    m_field = field;
    host(accessory, m_accessory, m_accessoryHome);
    host(input, m_input, m_inputHome);
    // Done before the notification, so the posted geometry is the final one.
    relayout();
    raise();
    show();
    Notification note;
    note.name = NotificationCenter::keyboardWillShowNotification();
    note.keyboardFrameEnd = geometry();
    NotificationCenter::defaultCenter().post(note);
}

void InputPanel::hideFor(TextField* field)
{
    // When editing moves on and the next field has already called showFor, a late call from the
    // previous field must not close the panel.
    if (field != m_field || isHidden())
        return;
    const QRect frame = geometry();
    hide();
    release(m_accessory, m_accessoryHome);
    release(m_input, m_inputHome);
    m_field = nullptr;
    Notification note;
    note.name = NotificationCenter::keyboardWillHideNotification();
    // The end frame lies just below the old one: a panel 260 high at y 540 is reported at y 800.
    note.keyboardFrameEnd = frame.translated(0, frame.height());
    NotificationCenter::defaultCenter().post(note);
}

void InputPanel::relayout()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    const int w = window->width();
    const int accessoryHeight = m_accessory ? qMax(44, m_accessory->sizeHint().height()) : 0;
    const int inputHeight = m_input ? qMax(0, m_input->sizeHint().height()) : 0;
    // A bar of 44 and an input of 216 make 260, placed at y 540 in a window 800 high. In a window
    // 200 high the bar keeps its 44 and the input is cut to 156.
    const int h = qMin(window->height(), accessoryHeight + inputHeight);
    setGeometry(0, window->height() - h, w, h);
    if (m_accessory)
        m_accessory->setGeometry(0, 0, w, accessoryHeight);
    if (m_input)
        m_input->setGeometry(0, accessoryHeight, w, h - accessoryHeight);
}

bool InputPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isShowing())
        relayout();
    return QWidget::eventFilter(watched, event);
}

void InputPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(209, 212, 217));
}

} // namespace kit
