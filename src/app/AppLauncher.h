#pragma once

#include "kit/ui/Window.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class AppDelegate;
class SceneDelegate;

namespace kit {
class NavigationController;
} // namespace kit

// What the platform does at start: the application delegate finishes launching, one scene
// connects, and its window shows the first screen of the storyboard "Main". The application's
// activity changes reach the scene delegate. The window comes back with the size and position it
// had when it was last closed (kept in the user defaults).
class AppLauncher : public QObject {
    Q_OBJECT
public:
    static const QString sceneRole;         // "UIWindowSceneSessionRoleApplication"
    static const QString windowGeometryKey; // "window_geometry": "x,y,width,height"

    explicit AppLauncher(AppDelegate& delegate, QObject* parent = nullptr);
    ~AppLauncher() override;

    // Returns false when the delegate refuses the launch or the storyboard has no first screen.
    bool launch();

    SceneDelegate* sceneDelegate() const { return m_scene.get(); }
    kit::Window* window() const { return m_window; }
    // The window's first screen when it is a navigation stack.
    kit::NavigationController* navigationController() const;

    // Quits the application once the window has drawn its first frame.
    void quitWhenShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreWindowGeometry();
    void saveWindowGeometry();

    AppDelegate& m_delegate;
    std::unique_ptr<SceneDelegate> m_scene;
    QPointer<kit::Window> m_window;
    bool m_quitWhenShown = false;
    bool m_quitting = false;
};
