/*
 * Runs a screen's life: its view is loaded once, appearance moves through four states, and another
 * screen can be shown over it. Presenting goes to the outermost controller of the hierarchy, which
 * holds the presented screen as a child widget and remembers where the focus was. Both directions
 * pair beginAppearanceTransition with endAppearanceTransition, the end coming when the fade is
 * over. Dismissal finishes by destroying the presented screen and giving the focus back.
 */
#include "kit/ui/ViewController.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/Animations.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QShowEvent>

namespace kit {

namespace {
constexpr double kPresentSeconds = 0.25;
constexpr double kDismissSeconds = 0.2;
} // namespace

ViewController::ViewController(QWidget* parent)
    : QWidget(parent),
      m_navigationItem(new NavigationItem(this)),
      m_tabBarItem(new TabBarItem(this))
{
    Layer::of(this)->setBackgroundColor(Qt::white);
    FocusRing::install();
    Accessibility::install();
}

bool ViewController::focusNextPrevChild(bool next)
{
    // A screen shown as a window of its own orders its stops as the kit's window does.
    if (isWindow()) {
        FocusChain::move(this, next);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

ViewController::~ViewController() = default;

void ViewController::setTitle(const QString& title)
{
    // Both titles are compared because the navigation item's can be changed on its own: with title
    // A here and B on the item, setting A again still has work to do.
    if (m_title == title && m_navigationItem->title() == title)
        return;
    m_title = title;
    m_navigationItem->setTitle(title);
    m_tabBarItem->setTitle(title);
    Q_EMIT titleChanged(title);
}

ViewController* ViewController::parentViewController() const
{
    // A presented screen is a child widget of its host, yet counts as the root of its own
    // hierarchy. Without this check the walk below would find the host, and a screen inside the
    // presented one would present from the host instead of from it.
    if (m_presenting)
        return nullptr;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* vc = qobject_cast<ViewController*>(w))
            return vc;
    return nullptr;
}

NavigationController* ViewController::navigationController() const
{
    // The search starts at the parent, so a navigation controller does not find itself, and the
    // nearest one wins.
    for (ViewController* vc = parentViewController(); vc; vc = vc->parentViewController())
        if (auto* nav = qobject_cast<NavigationController*>(vc))
            return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* vc = parentViewController(); vc; vc = vc->parentViewController())
        if (auto* tabs = qobject_cast<TabBarController*>(vc))
            return tabs;
    return nullptr;
}

void ViewController::loadViewIfNeeded()
{
    if (m_loaded)
        return;
    // Set before the call, so that a viewDidLoad which leads back here does not run twice.
    m_loaded = true;
    viewDidLoad();
}

void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}
void ViewController::forwardAppearanceBegin(bool, bool) {}
void ViewController::forwardAppearanceEnd() {}

// Repeating the current direction does nothing, so the viewWill calls are not doubled. The
// opposite direction is accepted in the middle of a transition: appearing, then begin(false), goes
// straight to disappearing, and viewDidAppear is not called for that round.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    loadViewIfNeeded();
    if (appearing) {
        if (m_appearance == Appearance::appeared || m_appearance == Appearance::appearing)
            return;
        m_appearance = Appearance::appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::disappeared || m_appearance == Appearance::disappearing)
            return;
        m_appearance = Appearance::disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    forwardAppearanceBegin(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_appearance == Appearance::appearing) {
        m_appearance = Appearance::appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::disappearing) {
        m_appearance = Appearance::disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        // No transition is open, for instance on a second end in a row, so nothing is forwarded
        // either.
        return;
    }
    forwardAppearanceEnd();
}

void ViewController::showEvent(QShowEvent* event)
{
    loadViewIfNeeded();
    // Spontaneous events come from the window system, such as minimising and restoring, and do not
    // count as appearing or disappearing.
    QWidget::showEvent(event);
    // A screen shown as a window of its own has no container to tell it.
    if (!event->spontaneous() && isWindow() && !m_presenting) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    }
}

void ViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && isWindow() && !m_presenting) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

void ViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the presented screen covering its host, since no layout manages it.
    if (m_presented && m_presented->parentWidget() == this)
        m_presented->setGeometry(rect());
}

QColor ViewController::backgroundColor() const
{
    const Layer* layer = Layer::find(this);
    return layer ? layer->backgroundColor() : QColor();
}

void ViewController::setBackgroundColor(const QColor& color)
{
    layer()->setBackgroundColor(color);
}

ViewController* ViewController::presentationHost()
{
    ViewController* host = this;
    while (ViewController* parent = host->parentViewController())
        host = parent;
    return host;
}

// Takes charge of the controller: on success it becomes a child of the host and is destroyed after
// dismissal; on refusal it is scheduled for deletion, unless it is the host itself or is already
// presented somewhere. A refused call does not run the completion.
bool ViewController::present(ViewController* controller, bool animated, std::function<void()> completion)
{
    if (!controller)
        return false;
    ViewController* host = presentationHost();
    if (host->m_presented || controller->m_presenting || controller == host) {
        qWarning("kit: a controller is already presented over this screen; the new one is not shown");
        if (controller != host && !controller->m_presenting)
            controller->deleteLater();
        return false;
    }
    host->m_presented = controller;
    // Must be read before the new screen takes the focus, as finishDismissal returns to this
    // widget.
    host->m_focusBeforePresenting = QApplication::focusWidget();
    controller->m_presenting = host;
    controller->setParent(host);
    controller->setGeometry(host->rect());
    controller->loadViewIfNeeded();
    controller->beginAppearanceTransition(true, animated);
    controller->raise();
    // Needed even when the host is visible, because setParent hides the widget.
    controller->show();
    if (controller->focusPolicy() != Qt::NoFocus)
        controller->setFocus(Qt::OtherFocusReason);
    QPointer<ViewController> presented(controller);
    controller->animatePresented(true, animated, [presented, completion = std::move(completion)] {
        if (presented)
            presented->endAppearanceTransition();
        if (completion)
            completion();
    });
    return true;
}

// Removes the screen presented over this one, or, if there is none, this screen itself by asking
// its host. With A presenting B and B presenting C, dismiss on B removes C, and so does dismiss on
// C. If neither case applies, the completion is not run.
void ViewController::dismiss(bool animated, std::function<void()> completion)
{
    if (!m_presented) {
        if (m_presenting)
            m_presenting->dismiss(animated, std::move(completion));
        return;
    }
    if (m_dismissing)
        return;
    // Set before the fade starts, because without animation finishDismissal runs, and clears it,
    // before animatePresented returns.
    m_dismissing = true;
    ViewController* presented = m_presented;
    presented->beginAppearanceTransition(false, animated);
    QPointer<ViewController> self(this);
    presented->animatePresented(false, animated, [self, completion = std::move(completion)]() mutable {
        if (self)
            self->finishDismissal(std::move(completion));
    });
}

void ViewController::finishDismissal(std::function<void()> completion)
{
    QPointer<ViewController> presented = m_presented;
    // The state is cleared before any callback runs, so viewDidDisappear or the completion can
    // already present another screen.
    m_presented = nullptr;
    m_dismissing = false;
    if (presented) {
        // Read before hide, which moves the focus out of the hidden screen.
        const bool hadFocus =
            presented->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == presented;
        presented->endAppearanceTransition();
        presented->hide();
        presented->m_presenting = nullptr;
        presented->deleteLater();
        QWidget* before = m_focusBeforePresenting;
        // Focus that the user or the code has meanwhile put elsewhere is left alone.
        if ((hadFocus || !QApplication::focusWidget()) && before && before->isVisible())
            before->setFocus(Qt::OtherFocusReason);
    }
    if (completion)
        completion();
}

// Fades the screen in or out and then calls done. With a zero duration or an invisible screen done
// runs at once, inside this call, so callers must have their state ready beforehand.
void ViewController::animatePresented(bool appearing, bool animated, std::function<void()> done)
{
    const int ms = Animations::milliseconds(appearing ? kPresentSeconds : kDismissSeconds, animated);
    if (ms == 0 || !isVisible()) {
        setGraphicsEffect(nullptr);
        done();
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        // The opacity is set before the effect is attached, so a screen fading in is not painted
        // opaque first.
        effect->setOpacity(appearing ? 0.0 : 1.0);
        setGraphicsEffect(effect);
    }
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(ms);
    animation->setStartValue(effect->opacity());
    animation->setEndValue(appearing ? 1.0 : 0.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<ViewController> self(this);
    connect(animation, &QPropertyAnimation::finished, this, [self, appearing, done = std::move(done)] {
        // After a fade in the effect is dropped and the screen paints directly again. After a fade
        // out it stays at opacity 0, so the screen remains unseen until done hides it.
        if (self && appearing)
            self->setGraphicsEffect(nullptr);
        done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kit
