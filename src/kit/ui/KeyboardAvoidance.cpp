/*
 * Shifts a view clear of the on-screen keyboard and offers a tap that ends editing. The
 * constructor subscribes to the shared notification centre; a will-show notification asks the
 * supplied callback for the field being edited and may move the view, and a will-hide one puts it
 * back at y 0. The subscription lasts as long as the object.
 */
#include "kit/ui/KeyboardAvoidance.h"

#include "kit/ui/EndEditing.h"
#include "kit/ui/NotificationCenter.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace kit {

KeyboardAvoidance::KeyboardAvoidance(QWidget* view, ActiveField activeField)
    : QObject(view),
      m_view(view),
      m_activeField(std::move(activeField))
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(NotificationCenter::keyboardWillShowNotification(), this,
                       [this](const Notification& n) { keyboardWillShow(n); });
    center.addObserver(NotificationCenter::keyboardWillHideNotification(), this,
                       [this](const Notification& n) { keyboardWillHide(n); });
}

KeyboardAvoidance::~KeyboardAvoidance()
{
    // The registered lambdas capture this as a raw pointer, so they must be gone before the object
    // is.
    NotificationCenter::defaultCenter().removeObservers(this);
}

void KeyboardAvoidance::keyboardWillShow(const Notification& notification)
{
    if (!m_view || notification.keyboardFrameEnd.isEmpty())
        return;
    QWidget* field = m_activeField ? m_activeField() : nullptr;
    if (!field || (field != m_view && !m_view->isAncestorOf(field)))
        return;
    const int keyboardHeight = notification.keyboardFrameEnd.height();
    const int bottom = field->mapTo(m_view, QPoint(0, field->height())).y();
    // With a view 800 high and a keyboard of 300, a field bottom at 520 passes the limit of 500
    // and the view goes to y -300; a bottom at 500 stays. The target is absolute, so a repeated
    // notification does not shift the view further.
    if (bottom > m_view->height() - keyboardHeight)
        m_view->move(m_view->x(), -keyboardHeight);
}

void KeyboardAvoidance::keyboardWillHide(const Notification&)
{
    if (m_view)
        m_view->move(m_view->x(), 0);
}

TapGestureRecognizer* KeyboardAvoidance::endEditingOnTap(QWidget* view, std::function<void()> after)
{
    if (!view)
        return nullptr;
    // The lambda holds a guarded pointer: once the view is destroyed, a tap neither ends editing
    // nor runs the follow-up.
    QPointer<QWidget> target(view);
    return new TapGestureRecognizer(view, [target, after] {
        if (!target)
            return;
        endEditing(target);
        if (after)
            after();
    });
}

} // namespace kit
