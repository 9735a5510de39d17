#pragma once

#include "kit/ui/Window.h"

#include <QPointer>

// The scene delegate. Its window and first screen come from the storyboard "Main" (the launcher
// sets them); every scene event does nothing.
class SceneDelegate {
public:
    kit::Window* window() const { return m_window; }
    void setWindow(kit::Window* window) { m_window = window; }

    void willConnect();
    void didDisconnect();
    void didBecomeActive();
    void willResignActive();
    void willEnterForeground();
    void didEnterBackground();

private:
    QPointer<kit::Window> m_window;
};
