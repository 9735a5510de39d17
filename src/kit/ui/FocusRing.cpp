/*
 * Draws a focus ring over the focused control while the keyboard is in use. An application-wide
 * event filter flips a shared keyboard flag, and both that flip and focus changes go through
 * follow, which drops the old ring and makes a new one if the flag is set and the control is of a
 * ringed kind. The ring is a child of its target and filters the target's events to keep its size
 * and stay on top.
 */
#include "kit/ui/FocusRing.h"

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/Colors.h"
#include "kit/ui/DropDownCell.h"
#include "kit/ui/Layer.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace kit {

namespace {
constexpr qreal kWidth = 3;

QPointer<FocusRing>& ringRef()
{
    static QPointer<FocusRing> ring;
    return ring;
}

bool& keyboardInUse()
{
    static bool inUse = false;
    return inUse;
}
} // namespace

// Tells keyboard use from pointer use.
class InputWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Only the first key press after pointer use acts: a control may already have the
            // focus, and then no focus change would come to show the ring.
            if (!keyboardInUse()) {
                keyboardInUse() = true;
                FocusRing::follow(QApplication::focusWidget());
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            if (keyboardInUse()) {
                keyboardInUse() = false;
                FocusRing::follow(nullptr);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

FocusRing::FocusRing(QWidget* target) : QFocusFrame(target), m_target(target)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    place();
}

void FocusRing::install()
{
    static bool installed = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without an application the flag stays unset, so a later call can still install.
    if (installed || !app)
        return;
    installed = true;
    app->installEventFilter(new InputWatcher(app));
    connect(app, &QApplication::focusChanged, app, [](QWidget*, QWidget* now) { follow(now); });
}

void FocusRing::follow(QWidget* focused)
{
    QPointer<FocusRing>& ring = ringRef();
    if (ring && ring->m_target == focused)
        return;
    if (ring) {
        // Hidden at once because the deletion waits for the event loop.
        ring->hide();
        ring->deleteLater();
        ring = nullptr;
    }
    if (focused && keyboardInUse() && isRinged(focused))
        ring = new FocusRing(focused);
}

FocusRing* FocusRing::current()
{
    FocusRing* ring = ringRef();
    return ring && !ring->isHidden() ? ring : nullptr;
}

bool FocusRing::isRinged(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const TextField*>(widget) ||
           qobject_cast<const CollectionViewCell*>(widget) || qobject_cast<const DropDownCell*>(widget);
}

// Over the whole control and over its own children.
void FocusRing::place()
{
    if (!m_target)
        return;
    setGeometry(m_target->rect());
    raise();
    show();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    // A child added later would lie above the ring, so place raises it again. Returning false lets
    // the target handle the event as usual.
    if (watched == m_target && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        place();
    return false;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so half its width comes off each side to keep the whole
    // stroke inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2);
    qreal radius = 4;
    if (const Layer* layer = m_target ? Layer::find(m_target) : nullptr)
        radius = qMax(radius, layer->cornerRadius());
    if (qobject_cast<const Switch*>(m_target.data()))
        radius = bounds.height() / 2;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Colors::systemBlue(), kWidth));
    p.drawRoundedRect(bounds, radius, radius);
    // A white edge inside keeps the ring seen on blue (the navigation bar).
    const qreal inset = kWidth / 2 + 0.75;
    // The blue stroke covers 0 to 3 px from the edge. This path lies 1.5 + 2.25 = 3.75 px in, so
    // its own stroke covers 3 to 4.5 and starts where the blue ends.
    p.setPen(QPen(Qt::white, 1.5));
    p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), qMax<qreal>(0, radius - inset),
                      qMax<qreal>(0, radius - inset));
}

} // namespace kit
