#pragma once

#include "kit/ui/Window.h"

#include <QPointer>
#include <QString>

// The application delegate. The launch itself needs nothing of it; a connecting scene gets the
// default configuration.
class AppDelegate {
public:
    struct SceneConfiguration {
        QString name;
        QString role;
    };

    kit::Window* window() const { return m_window; }
    void setWindow(kit::Window* window) { m_window = window; }

    // Finishing the launch does nothing and reports success.
    bool didFinishLaunching();
    // The configuration for a scene that connects in the given role: "Default Configuration".
    SceneConfiguration configurationForConnectingSceneSession(const QString& role);
    void didDiscardSceneSessions();

private:
    QPointer<kit::Window> m_window;
};
