/*
 * Draws a ring around the focused control while the keyboard is in use. install() hooks into the
 * application once: key presses and pointer presses switch the shared keyboard flag, and they and
 * focus changes call follow(), which drops the old ring and makes one for the new target. The ring
 * then keeps itself in place by filtering the events of its target and of the ancestors up to the
 * widget that holds it.
 */
#include "kit/ui/FocusRing.h"

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/Colors.h"
#include "kit/ui/DropDownCell.h"
#include "kit/ui/Layer.h"
#include "kit/ui/PickerWheel.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextField.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QPainter>
#include <QtMath>

namespace kit {

namespace {
// Also the room place() leaves around a text field, rounded up to whole pixels.
constexpr qreal kWidth = 3;

// A QPointer, since the ring is a child of the widget it lies in and is destroyed with it.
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
    // Sees the events of the whole application, so it acts only when the flag changes, and it
    // passes events on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!keyboardInUse()) {
                keyboardInUse() = true;
                // The focus may have been on this control since before the key press, in which
                // case no focusChanged signal comes for it.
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
    // The ring lies over the control, so presses must go through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    place();
}

void FocusRing::install()
{
    static bool installed = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Later calls do nothing, so each control's constructor may call this. Without a QApplication
    // the flag stays unset and a later call can still succeed.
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
        // Hidden at once, because deleteLater() waits for the event loop.
        ring->hide();
        ring->deleteLater();
        ring = nullptr;
    }
    if (focused && keyboardInUse() && isRinged(focused))
        ring = new FocusRing(focused);
}

// Null also while the ring exists but is hidden along with its target.
FocusRing* FocusRing::current()
{
    FocusRing* ring = ringRef();
    return ring && !ring->isHidden() ? ring : nullptr;
}

bool FocusRing::isRinged(const QWidget* widget)
{
    if (qobject_cast<const QAbstractItemView*>(widget) && qobject_cast<const QCalendarWidget*>(widget->parentWidget()))
        return true; // the days of a calendar
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const TextField*>(widget) ||
           qobject_cast<const CollectionViewCell*>(widget) || qobject_cast<const DropDownCell*>(widget) ||
           qobject_cast<const PickerWheel*>(widget);
}

// Over the whole control and over its own children; a text field's ring around it, in the nearest
// ancestor that holds the field with the ring (within the content of a scroll area).
void FocusRing::place()
{
    // The target can be destroyed before a ring that lies in one of its ancestors.
    if (!m_target)
        return;
    QWidget* host = m_target;
    QRect frame = m_target->rect();
    if (qobject_cast<const TextField*>(m_target.data())) {
        const int grow = qCeil(kWidth);
        for (QWidget* w = m_target->parentWidget(); w; w = w->parentWidget()) {
            host = w;
            frame = QRect(m_target->mapTo(w, QPoint(0, 0)), m_target->size()).adjusted(-grow, -grow, grow, grow);
            // A field at the top edge of its parent has a frame starting at -3, which the parent
            // would clip, so the search goes on upwards. It ends at a scroll area's viewport, so
            // that the ring is still clipped with the scrolled content.
            if (w->rect().contains(frame) || w->isWindow() || qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
                break;
        }
    }
    // setParent() hides a widget, so setVisible() has to come after it.
    if (parentWidget() != host)
        setParent(host);
    watchUpTo(host);
    setGeometry(frame);
    raise();
    setVisible(m_target->isVisible());
}

// Takes in the target, the host and all between them, as a move of one in between shifts the
// target within the host. The old filters go first because the host may have changed.
void FocusRing::watchUpTo(QWidget* host)
{
    for (const QPointer<QWidget>& w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    for (QWidget* w = m_target; w && w != host->parentWidget(); w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        // The ring is the host's child and moves, shows and hides with it; only a new host size
        // calls for placing it again.
        if (watched != parentWidget() || event->type() == QEvent::Resize)
            place();
        break;
    case QEvent::ChildAdded:
        // A new child is stacked on top of its siblings, so the ring has to be raised again.
        if (watched == parentWidget())
            raise();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen draws half its width on each side of the path, so the path lies 1.5 inside the edge: a
    // 100 by 40 ring is drawn along 97 by 37.
    const QRectF bounds = QRectF(rect()).adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2);
    qreal radius = 4;
    if (const Layer* layer = m_target ? Layer::find(m_target) : nullptr)
        radius = qMax(radius, layer->cornerRadius());
    if (qobject_cast<const TextField*>(m_target.data()))
        radius += kWidth; // around the field's own corners
    if (qobject_cast<const Switch*>(m_target.data()))
        radius = bounds.height() / 2;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Colors::systemBlue(), kWidth));
    p.drawRoundedRect(bounds, radius, radius);
    // A white edge inside keeps the ring seen on blue (the navigation bar).
    const qreal inset = kWidth / 2 + 0.75;
    // The blue covers the outer 3 pixels. An inset of 2.25 from its path puts the white from 3 to
    // 4.5, right against it, and the radius shrinks by the same amount to keep the corners
    // parallel.
    p.setPen(QPen(Qt::white, 1.5));
    p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), qMax<qreal>(0, radius - inset),
                      qMax<qreal>(0, radius - inset));
}

} // namespace kit
