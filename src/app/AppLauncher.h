#pragma once

#include "kit/ui/Window.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class AppDelegate;
class QTimer;
class SceneDelegate;

namespace kit {
class NavigationController;
} // namespace kit

// What the platform does at start: the application delegate finishes launching, one scene
// connects, and its window shows the first screen of the storyboard "Main". The application's
// activity changes reach the scene delegate. The window carries the app's icon and desktop entry
// name; it comes back with the size and position it last had (kept in the user defaults, written a
// moment after each change, when it changed, and on close). Ctrl+Q quits.
class AppLauncher : public QObject {
    Q_OBJECT
public:
    static const QString sceneRole;               // "UIWindowSceneSessionRoleApplication"
    static const QString windowGeometryKey;       // "window_geometry": "x,y,width,height"
    static const QString desktopFileName;         // "ru.kestrova.AdminPanel", as the installed .desktop file
    static constexpr int geometrySaveDelay = 500; // ms after the last move or resize

    explicit AppLauncher(AppDelegate& delegate, QObject* parent = nullptr);
    ~AppLauncher() override;

    // Before launch: the window first shows the first-start screen with this reason (no usable
    // configuration), and the storyboard's first screen once a configuration has been chosen.
    void setFirstStart(const QString& problem) { m_firstStart = problem; }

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
    bool showStoryboard();

    AppDelegate& m_delegate;
    std::unique_ptr<SceneDelegate> m_scene;
    QPointer<kit::Window> m_window;
    QString m_firstStart;
    QString m_savedGeometry; // what the defaults hold, so an unchanged place is not written again
    QTimer* m_geometryTimer = nullptr;
    bool m_quitWhenShown = false;
    bool m_quitting = false;
};
