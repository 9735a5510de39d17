#include "kit/ui/Window.h"

#include "kit/ui/ViewController.h"

#include <QShowEvent>

namespace kit {

namespace {
QPointer<Window>& keyWindowRef()
{
    static QPointer<Window> window;
    return window;
}

bool isOnScreen(const ViewController* vc)
{
    return vc->appearance() == ViewController::Appearance::appeared
        || vc->appearance() == ViewController::Appearance::appearing;
}
} // namespace

Window::Window(QWidget* parent) : QWidget(parent)
{
    resize(kDefaultWidth, kDefaultHeight);
    setMinimumSize(320, 480);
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
        if (isOnScreen(m_root)) {
            m_root->beginAppearanceTransition(false, false);
            m_root->endAppearanceTransition();
        }
        m_root->deleteLater();
    }
    m_root = controller;
    if (!controller)
        return;
    controller->setParent(this);
    controller->setGeometry(rect());
    controller->loadViewIfNeeded();
    if (isVisible()) {
        controller->beginAppearanceTransition(true, false);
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
    if (!event->spontaneous() && m_root) {
        m_root->beginAppearanceTransition(true, false);
        m_root->endAppearanceTransition();
    }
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
