/*
 * Watches the application's mouse events and turns a left press and release into a call of the
 * action. The press decides by widget and state whether tracking starts; the release is then
 * judged by distance alone. The filter always returns false, so events go on to their receivers.
 */
#include "kit/ui/TapGestureRecognizer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace kit {

namespace {
constexpr int kSlop = 10; // how far a tap may wander, in logical pixels

bool isTextInput(QWidget* widget)
{
    // The widget hit may be an inner part, such as a text edit's viewport, so its parents are
    // tried too.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}
} // namespace

TapGestureRecognizer::TapGestureRecognizer(QWidget* view, Action action)
    : QObject(view),
      m_view(view),
      m_action(std::move(action))
{
    // Touches meant for views inside `view` are delivered to them, not to it: watch them all.
    qApp->installEventFilter(this);
}

TapGestureRecognizer::~TapGestureRecognizer()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TapGestureRecognizer::covers(QWidget* widget) const
{
    return m_view && widget && (widget == m_view || m_view->isAncestorOf(widget));
}

bool TapGestureRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!widget || mouse->button() != Qt::LeftButton)
        return false;
    // An unaccepted event travels up to the parents (as copies); look at each one once.
    const QPoint global = mouse->globalPosition().toPoint();
    if (mouse->timestamp() == m_lastTimestamp && static_cast<int>(type) == m_lastType && global == m_lastGlobal)
        return false;
    // Recorded only after the widget test, so the QWindow that gets the event before any widget
    // does not use it up.
    m_lastTimestamp = mouse->timestamp();
    m_lastType = static_cast<int>(type);
    m_lastGlobal = global;

    if (type == QEvent::MouseButtonPress) {
        // covers comes before the calls on m_view because it is false once the view is gone.
        m_tracking = m_enabled && covers(widget) && m_view->isVisible() && m_view->isEnabled() && !isTextInput(widget);
        m_pressGlobal = mouse->globalPosition().toPoint();
        return false;
    }
    if (!m_tracking)
        return false;
    m_tracking = false;
    // Both axes are added: 6 across and 4 down still is a tap, 6 and 5 is not.
    if ((mouse->globalPosition().toPoint() - m_pressGlobal).manhattanLength() > kSlop)
        return false;
    m_location = m_view->mapFromGlobal(mouse->globalPosition().toPoint());
    // The action may delete the view and this object with it; the signal is then left out.
    QPointer<TapGestureRecognizer> self(this);
    if (m_action)
        m_action();
    if (self)
        Q_EMIT recognized();
    return false;
}

} // namespace kit
