/*
 * Keeps one root screen filling the window and turns the window's own show, hide and resize events
 * into that screen's appearance transitions and geometry. A root set while the window is hidden
 * gets its appearance later, from showEvent; one set on a visible window gets it at once. Tab and
 * back keys are handed to FocusChain and the navigation stacks. The key window is shared by all
 * windows through one guarded pointer.
 */
#include "kit/ui/Window.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>

namespace kit {

namespace {
// The first window built becomes key, and makeKeyAndVisible() moves the role. The QPointer turns
// null when that window is destroyed, so keyWindow() can return null.
QPointer<Window>& keyWindowRef()
{
    static QPointer<Window> window;
    return window;
}

bool isOnScreen(const ViewController* vc)
{
    return vc->appearance() == ViewController::Appearance::appeared ||
           vc->appearance() == ViewController::Appearance::appearing;
}
} // namespace

Window::Window(QWidget* parent) : QWidget(parent)
{
    resize(kDefaultWidth, kDefaultHeight);
    setMinimumSize(320, 480);
    FocusRing::install();
    Accessibility::install();
    if (!keyWindowRef())
        keyWindowRef() = this;
}

Window::~Window() = default;

ViewController* Window::rootViewController() const
{
    return m_root;
}

Window* Window::keyWindow()
{
    return keyWindowRef();
}

void Window::setRootViewController(ViewController* controller)
{
    if (m_root == controller)
        return;
    if (m_root) {
        // A root that is already off screen has had its disappearance, and a second one would
        // break the pairing of transitions.
        if (isOnScreen(m_root)) {
            m_root->beginAppearanceTransition(false, false);
            m_root->endAppearanceTransition();
        }
        // Deletion waits for the event loop, so a root may be replaced from one of its own
        // handlers.
        m_root->deleteLater();
    }
    m_root = controller;
    if (!controller)
        return;
    controller->setParent(this);
    controller->setGeometry(rect());
    // The screen must be loaded before its first transition begins.
    controller->loadViewIfNeeded();
    if (isVisible()) {
        controller->beginAppearanceTransition(true, false);
        // setParent() hides a widget, so the new root has to be shown explicitly in both branches.
        controller->show();
        controller->endAppearanceTransition();
    } else {
        controller->show();
    }
}

void Window::makeKeyAndVisible()
{
    keyWindowRef() = this;
    show();
    raise();
    activateWindow();
}

void Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_root)
        m_root->setGeometry(rect());
}

void Window::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimized window,
    // and don't count as an appearance. hideEvent makes the same test, which keeps the pairs
    // matched.
    if (!event->spontaneous() && m_root) {
        m_root->beginAppearanceTransition(true, false);
        m_root->endAppearanceTransition();
    }
}

bool Window::event(QEvent* event)
{
    // Activated with nothing in focus, the window holds it itself: Qt would pick the first
    // control in the order the widgets were made, and the first Tab must start at the top.
    if (event->type() == QEvent::WindowActivate && !focusWidget())
        setFocus(Qt::ActiveWindowFocusReason);
    return QWidget::event(event);
}

bool Window::focusNextPrevChild(bool next)
{
    // Returning true in every case keeps Qt from applying its own tab order.
    FocusChain::move(this, next);
    return true;
}

// Keys no control took: Escape for the newest cover, then back on the navigation stack in view.
void Window::keyPressEvent(QKeyEvent* event)
{
    if (!NavigationController::isBackKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A back key is consumed even when nothing can go back. Keys other than Escape skip the covers
    // and go straight to the stacks.
    event->accept();
    if (event->key() == Qt::Key_Escape && FocusChain::escape(this))
        return;
    const QList<NavigationController*> stacks = findChildren<NavigationController*>();
    // The list is walked from its end, and the first visible stack whose goBack() succeeds ends
    // the search.
    for (auto it = stacks.crbegin(); it != stacks.crend(); ++it)
        if ((*it)->isVisible() && (*it)->goBack())
            return;
}

void Window::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_root) {
        m_root->beginAppearanceTransition(false, false);
        m_root->endAppearanceTransition();
    }
}

} // namespace kit
