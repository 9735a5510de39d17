/*
 * Keeps a panel at the bottom edge of a window and lends it the accessory and input views of the
 * field being edited. showFor() gives back the previous views, takes in the new ones, lays them
 * out and posts the will-show notification; hideFor() undoes this and posts will-hide. Return,
 * cancelling and a focus change do not hide the panel themselves: they act through the accessory
 * bar's items or the field's resignFirstResponder(). A hosted view's former parent is remembered,
 * so that the view can go back there.
 */
#include "kit/ui/InputPanel.h"

#include "kit/ui/FocusChain.h"
#include "kit/ui/NotificationCenter.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace kit {

namespace {
const char* const kPanelProperty = "_kit_inputPanel";
}

InputPanel::InputPanel(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("inputPanel"));
    // An explicit hide keeps the panel from appearing together with its window when that is shown.
    hide();
    window->installEventFilter(this);
    FocusChain::addCover(this, [this] {
        if (isHidden())
            return false;
        cancel();
        return true;
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

bool InputPanel::triggerItem(const QString& name)
{
    // A disabled item counts as missing, so cancel() then falls back to ending the editing.
    if (auto* bar = qobject_cast<Toolbar*>(m_accessory.data()))
        for (BarButtonItem* item : bar->items())
            if (item->objectName() == name && item->isEnabled()) {
                item->trigger();
                return true;
            }
    return false;
}

// As the accessory bar's "Отмена" when it has one; otherwise editing just ends.
void InputPanel::cancel()
{
    if (!triggerItem(QStringLiteral("cancel")) && m_field)
        m_field->resignFirstResponder();
}

bool InputPanel::confirm()
{
    return triggerItem(QStringLiteral("done"));
}

void InputPanel::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isShowing() && confirm()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Tab out of the panel (or a click on another control) ends the field's editing, as leaving the
// field does.
void InputPanel::focusMoved(QWidget* now)
{
    // A null `now`, as when the application loses the focus, or a control in another window leaves
    // the editing open.
    if (isHidden() || !m_field || !m_field->isEditing() || !now || now->window() != window())
        return;
    if (now == m_field || isAncestorOf(now))
        return;
    m_field->resignFirstResponder();
}

InputPanel* InputPanel::forWindow(QWidget* window, bool create)
{
    if (!window)
        return nullptr;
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
    home = widget->parentWidget() == this ? nullptr : widget->parentWidget();
    widget->setParent(this);
    widget->show();
}

void InputPanel::release(QPointer<QWidget>& slot, QPointer<QWidget>& home)
{
    if (slot) {
        // Hidden explicitly, the view does not show up by itself once it is back in its home.
        slot->hide();
        // A view shared by several fields (one picker for all date fields) goes back home.
        slot->setParent(home);
    }
    slot = nullptr;
    home = nullptr;
}

void InputPanel::showFor(TextField* field, QWidget* accessory, QWidget* input)
{
    // The old views go home before the new ones come in: a picker passed from one field to the
    // next would otherwise still be the panel's child, and host() would lose its real home.
    release(m_accessory, m_accessoryHome);
    release(m_input, m_inputHome);
    m_field = field;
    host(accessory, m_accessory, m_accessoryHome);
    host(input, m_input, m_inputHome);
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
    // A field that ends late must not close the panel another field has since taken over.
    if (field != m_field || isHidden())
        return;
    const QRect frame = geometry();
    // Hiding the control in focus would hand the focus on to the next stop (and open the next
    // field's picker); it waits on the window instead, and Tab goes on after the field.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        parentWidget()->setFocus(Qt::OtherFocusReason);
        FocusChain::resumeAfter(field, parentWidget());
    }
    hide();
    release(m_accessory, m_accessoryHome);
    release(m_input, m_inputHome);
    m_field = nullptr;
    Notification note;
    note.name = NotificationCenter::keyboardWillHideNotification();
    // The end frame lies one panel height lower: a 260 high panel at y 540 in an 800 high window
    // reports y 800, just out of sight.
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
    // In a window 200 high, an accessory of 44 and an input of 216 are capped at 200, which leaves
    // the input 156.
    const int h = qMin(window->height(), accessoryHeight + inputHeight);
    setGeometry(0, window->height() - h, w, h);
    if (m_accessory)
        m_accessory->setGeometry(0, 0, w, accessoryHeight);
    if (m_input)
        m_input->setGeometry(0, accessoryHeight, w, h - accessoryHeight);
}

bool InputPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden panel can skip this, since showFor() lays it out anyway.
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
