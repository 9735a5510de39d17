/*
 * Keeps a stack of screens and brings the display in line with it. The push, pop and set
 * operations edit m_stack at once, note screens that left in m_removed and call
 * scheduleTransition(). runTransition() compares m_shown, the screen on display, with the top of
 * the stack and slides or swaps between them; finishTransition() then updates m_shown, deletes
 * screens that left and starts a further run if the stack changed meanwhile. While m_transitioning
 * is set, new requests are only recorded, so two transitions never overlap. The navigation bar
 * follows the stack immediately through updateBar(), and its own hiding and showing is a separate
 * animation.
 */
#include "kit/ui/NavigationController.h"

#include "kit/ui/Animations.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/NavigationItem.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QVariantAnimation>

namespace kit {

namespace {
constexpr double kPushSeconds = 0.35;
constexpr double kBarSeconds = 0.2;
// The lower screen moves by this share of the width while the upper one crosses the whole of it.
constexpr double kParallax = 0.3;

bool onScreen(ViewController::Appearance a)
{
    return a == ViewController::Appearance::appeared || a == ViewController::Appearance::appearing;
}
} // namespace

NavigationController::NavigationController(ViewController* root, QWidget* parent)
    : ViewController(parent),
      m_bar(new NavigationBar(this)),
      m_content(new QWidget(this))
{
    m_content->setObjectName(QStringLiteral("navigationContent"));
    connect(m_bar, &NavigationBar::backTapped, this, &NavigationController::popOnBack);
    if (root)
        pushViewController(root, false);
    layoutContent();
}

NavigationController::~NavigationController() = default;

QList<ViewController*> NavigationController::viewControllers() const
{
    // Entries whose screen was deleted elsewhere stay in m_stack as null and are skipped here, so
    // the result may be shorter than m_stack.
    QList<ViewController*> result;
    for (const auto& vc : m_stack)
        if (vc)
            result.append(vc);
    return result;
}

ViewController* NavigationController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

void NavigationController::adopt(ViewController* controller)
{
    if (controller->parentWidget() != m_content) {
        controller->setParent(m_content);
        // Qt shows a child along with its parent unless it was hidden explicitly. The new screen
        // must stay unseen until runTransition() shows it.
        controller->hide();
    }
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    if (!controller || viewControllers().contains(controller)) {
        qWarning("kit: pushing a screen that is already on the stack is ignored");
        return;
    }
    // A screen popped during a running transition may be pushed again before it is deleted. Left
    // in this list, it would still count as removed.
    m_removed.removeAll(controller);
    m_stack.append(controller);
    adopt(controller);
    scheduleTransition(animated);
}

ViewController* NavigationController::popViewController(bool animated)
{
    // Null entries go first, so that the size check counts living screens and the last one is
    // never popped.
    m_stack.removeAll(nullptr);
    if (m_stack.size() <= 1)
        return nullptr;
    ViewController* popped = m_stack.takeLast();
    // The returned pointer is for immediate use: the screen is deleted later, once it is off the
    // display.
    m_removed.append(popped);
    scheduleTransition(animated);
    return popped;
}

QList<ViewController*> NavigationController::popToRootViewController(bool animated)
{
    m_stack.removeAll(nullptr);
    if (m_stack.isEmpty())
        return {};
    return popToViewController(m_stack.first(), animated);
}

// From A, B, C, D, popping to B returns C, D in stack order. A controller that is not on the
// stack, or is already the top, gives an empty list and starts no transition.
QList<ViewController*> NavigationController::popToViewController(ViewController* controller, bool animated)
{
    m_stack.removeAll(nullptr);
    const qsizetype index = m_stack.indexOf(controller);
    if (index < 0)
        return {};
    QList<ViewController*> popped;
    while (m_stack.size() > index + 1) {
        ViewController* vc = m_stack.takeLast();
        popped.prepend(vc);
        m_removed.append(vc);
    }
    if (!popped.isEmpty())
        scheduleTransition(animated);
    return popped;
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers, bool animated)
{
    for (const auto& vc : m_stack)
        if (vc && !controllers.contains(vc.data()))
            m_removed.append(vc);
    // The stack is emptied before the loop, so the contains() check below finds repeats within the
    // new list: the first occurrence is kept, later ones are skipped.
    m_stack.clear();
    for (ViewController* vc : controllers) {
        if (!vc || viewControllers().contains(vc))
            continue;
        m_removed.removeAll(vc);
        m_stack.append(vc);
        adopt(vc);
    }
    scheduleTransition(animated);
}

void NavigationController::scheduleTransition(bool animated)
{
    // Several requests during one transition merge into a single follow-up run, which animates if
    // at least one of them asked for it. The bar already shows the new top.
    if (m_transitioning) {
        m_pending = true;
        m_pendingAnimated = m_pendingAnimated || animated;
        updateBar();
        return;
    }
    runTransition(animated);
}

void NavigationController::runTransition(bool animated)
{
    QPointer<ViewController> from = m_shown;
    QPointer<ViewController> to = topViewController();
    updateBar();
    // Changes may cancel out, as when a push and a pop both arrive during a transition. Nothing
    // moves then, but the popped screen must still be deleted.
    if (from == to) {
        deleteRemoved();
        return;
    }
    // Set before any screen is loaded or told about appearance, so that a stack change made from
    // those callbacks is queued instead of starting a second transition inside this one.
    m_transitioning = true;
    // The direction depends on whether the old screen is still on the stack. With A, B popped to
    // A, B is gone and the slide runs backwards; with B pushed over A, A remains and it runs
    // forwards.
    const bool forward = !from || viewControllers().contains(from.data());
    const bool visible = onScreen(appearance());
    // Off screen nothing loads yet; the top screen loads when the stack first appears.
    if (to && visible)
        to->loadViewIfNeeded();
    if (visible) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
    }
    const QRect area = m_content->rect();
    // A slide needs both screens and a visible controller. The first screen, or an emptied stack,
    // is swapped without one.
    const int ms = Animations::milliseconds(kPushSeconds, animated && visible && isVisible() && from && to);
    if (to) {
        to->setGeometry(area);
        if (ms > 0 && forward)
            to->move(area.width(), 0);
        to->show();
        // Going forward, the new screen slides in on top. Going back, the old one stays on top and
        // uncovers the new one as it leaves.
        if (forward || !from)
            to->raise();
        else if (from)
            from->raise();
    }
    if (ms == 0) {
        finishTransition(from, to);
        return;
    }
    // Mouse input does not reach the moving screens until the slide has finished.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(ms);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    const int w = area.width();
    // At width 390, going forward moves the new screen from 390 to 0 and the old one from 0 to
    // -117; going back runs the old one from 0 to 390 and the new one from -117 to 0. The captured
    // pointers are guarded, so a screen deleted mid-slide is skipped.
    connect(animation, &QVariantAnimation::valueChanged, this, [from, to, forward, w](const QVariant& value) {
        const qreal t = value.toReal();
        if (forward) {
            if (to)
                to->move(qRound(w * (1 - t)), 0);
            if (from)
                from->move(qRound(-w * kParallax * t), 0);
        } else {
            if (from)
                from->move(qRound(w * t), 0);
            if (to)
                to->move(qRound(-w * kParallax * (1 - t)), 0);
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [this, from, to] {
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        finishTransition(from, to);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationController::finishTransition(ViewController* from, ViewController* to)
{
    const bool visible = onScreen(appearance());
    if (from) {
        from->hide();
        from->move(0, 0);
    }
    // layoutContent() leaves the screens alone during a transition, so a resize in the meantime is
    // caught up with here.
    if (to)
        to->setGeometry(m_content->rect());
    m_shown = to;
    if (visible) {
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
    }
    // Cleared only after the end callbacks, so that stack changes made in them are queued too and
    // picked up just below.
    m_transitioning = false;
    deleteRemoved();
    if (m_pending) {
        // Both flags are reset before the run, because its callbacks may queue another change.
        m_pending = false;
        const bool animated = m_pendingAnimated;
        m_pendingAnimated = false;
        runTransition(animated);
        return;
    }
    if (m_shown)
        Q_EMIT didShowViewController(m_shown);
}

void NavigationController::deleteRemoved()
{
    QList<QPointer<ViewController>> keep;
    for (const auto& vc : m_removed) {
        if (!vc)
            continue;
        if (m_stack.contains(vc))
            continue;
        // A screen still on display stays in the list. finishTransition() calls this again after
        // m_shown has moved on, and it is deleted then.
        if (vc == m_shown) {
            keep.append(vc);
            continue;
        }
        vc->hide();
        vc->deleteLater();
    }
    m_removed = keep;
}

void NavigationController::updateBar()
{
    const QList<ViewController*> stack = viewControllers();
    ViewController* top = stack.isEmpty() ? nullptr : stack.last();
    // Only the current top's title is followed. Without the disconnect, earlier tops would go on
    // triggering updates.
    disconnect(m_titleConnection);
    if (!top) {
        m_bar->setTopItem(nullptr, QString(), false, QString());
        return;
    }
    m_titleConnection = connect(top, &ViewController::titleChanged, this, &NavigationController::updateBar);
    const QString backTitle = stack.size() > 1 ? stack.at(stack.size() - 2)->title() : QString();
    m_bar->setTopItem(top->navigationItem(), top->title(), stack.size() > 1, backTitle);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    // While the bar is still animating, even a repeated request goes on, and restarts from where
    // the bar is now.
    if (m_barHidden == hidden && !m_barAnimation)
        return;
    m_barHidden = hidden;
    if (m_barAnimation) {
        // stop() does not emit finished(), so the handler below does not run for this animation
        // and it is released here.
        m_barAnimation->stop();
        m_barAnimation->deleteLater();
        m_barAnimation = nullptr;
    }
    const qreal target = hidden ? 0.0 : 1.0;
    const int ms = Animations::milliseconds(kBarSeconds, animated && isVisible());
    if (ms == 0) {
        m_barVisibleFraction = target;
        layoutContent();
        return;
    }
    m_barAnimation = new QVariantAnimation(this);
    m_barAnimation->setDuration(ms);
    // Starting from the current fraction lets a reversal halfway continue without a jump.
    m_barAnimation->setStartValue(m_barVisibleFraction);
    m_barAnimation->setEndValue(target);
    connect(m_barAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_barVisibleFraction = v.toReal();
        layoutContent();
    });
    connect(m_barAnimation, &QVariantAnimation::finished, this, [this] {
        m_barAnimation->deleteLater();
        m_barAnimation = nullptr;
    });
    m_barAnimation->start();
}

int NavigationController::barHeight() const
{
    return qRound(NavigationBar::kHeight * m_barVisibleFraction);
}

QRect NavigationController::contentRect() const
{
    const int top = barHeight();
    return QRect(0, top, width(), qMax(0, height() - top));
}

void NavigationController::layoutContent()
{
    const int visibleHeight = barHeight();
    // The bar keeps its full height and slides out over the top edge: at fraction 0.5 it sits at y
    // = -22 and the content starts at 22.
    m_bar->setGeometry(0, visibleHeight - NavigationBar::kHeight, width(), NavigationBar::kHeight);
    m_bar->setVisible(visibleHeight > 0);
    m_content->setGeometry(contentRect());
    if (!m_transitioning && m_shown)
        m_shown->setGeometry(m_content->rect());
}

bool NavigationController::canGoBack() const
{
    // m_barHidden changes as soon as hiding is requested, so going back is already off while the
    // bar slides away.
    return !m_barHidden && m_bar->isBackButtonShown() && m_bar->backButton()->isEnabled() &&
           viewControllers().size() > 1;
}

bool NavigationController::goBack()
{
    if (!canGoBack() || FocusChain::isCovered(this))
        return false;
    popOnBack();
    // True even when the top screen chose to stay: the request was handled, and keyPressEvent()
    // does not pass the key on.
    return true;
}

void NavigationController::popOnBack()
{
    ViewController* top = topViewController();
    if (top && !top->shouldPopOnBack())
        return;
    // backAnimated() is evaluated before the pop, so it asks the screen being left, not the one
    // below it.
    popViewController(backAnimated());
}

bool NavigationController::backAnimated() const
{
    ViewController* top = topViewController();
    return !top || top->navigationItem()->backAnimated();
}

bool NavigationController::isBackKey(const QKeyEvent* event)
{
    // The keypad flag is ignored because some platforms set it for the ordinary arrow keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) ||
           (event->key() == Qt::Key_Left && mods == Qt::AltModifier) || event->key() == Qt::Key_Back;
}

void NavigationController::keyPressEvent(QKeyEvent* event)
{
    if (isBackKey(event)) {
        // Escape goes to the focus chain first and leaves the screen only if nothing there took
        // it. The other back keys go straight to goBack().
        if ((event->key() == Qt::Key_Escape && FocusChain::escape(window())) || goBack()) {
            event->accept();
            return;
        }
    }
    ViewController::keyPressEvent(event);
}

void NavigationController::resizeEvent(QResizeEvent* event)
{
    ViewController::resizeEvent(event);
    layoutContent();
}

void NavigationController::forwardAppearanceBegin(bool appearing, bool animated)
{
    // Loading first: a screen may change the stack from viewDidLoad; then the new top is the one.
    if (m_shown)
        m_shown->loadViewIfNeeded();
    // Checked again, since viewDidLoad may have emptied the stack and left no screen to tell.
    if (m_shown)
        m_shown->beginAppearanceTransition(appearing, animated);
}

void NavigationController::forwardAppearanceEnd()
{
    if (m_shown)
        m_shown->endAppearanceTransition();
}

} // namespace kit
