/*
 * Builds the application's one window, drives the scene's life cycle and keeps the window's place
 * between runs. launch() asks the delegate, creates the window with either the first-start screen
 * or the storyboard as its root, restores the saved geometry, connects the scene and only then
 * shows the window. Application state changes are passed on to the scene. The event filter notices
 * moves, resizes and closing, which lead to saveWindowGeometry(), and can end the application
 * after its first painted frame. The window is held by a guarded pointer, so later calls check
 * that it still exists.
 */
#include "app/AppLauncher.h"

#include "app/AppDelegate.h"
#include "app/Assets.h"
#include "app/FirstStartViewController.h"
#include "app/SceneDelegate.h"
#include "kit/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

const QString AppLauncher::sceneRole = QStringLiteral("UIWindowSceneSessionRoleApplication");
// The value is "x,y,width,height" in whole numbers.
const QString AppLauncher::windowGeometryKey = QStringLiteral("window_geometry");
const QString AppLauncher::desktopFileName = QStringLiteral("ru.kestrova.AdminPanel");

AppLauncher::AppLauncher(AppDelegate& delegate, QObject* parent)
    : QObject(parent),
      m_delegate(delegate),
      m_scene(std::make_unique<SceneDelegate>())
{
}

// The geometry is read while the window still exists, and the scene is told of the disconnect
// before the window goes. The scene object itself is freed after this body, so it outlives the
// window.
AppLauncher::~AppLauncher()
{
    saveWindowGeometry();
    if (m_scene)
        m_scene->didDisconnect();
    delete m_window.data();
}

bool AppLauncher::launch()
{
    Assets::load();
    if (!m_delegate.didFinishLaunching())
        return false;
    m_delegate.configurationForConnectingSceneSession(sceneRole);
    // Docks group the window with its menu entry by this name (the Wayland app id, the X11 hint).
    QGuiApplication::setDesktopFileName(desktopFileName);
    m_window = new kit::Window;
    m_window->setObjectName(QStringLiteral("window"));
    m_window->setWindowTitle(QStringLiteral("Kestrova"));
    m_window->setWindowIcon(QIcon::fromTheme(desktopFileName, QIcon(QStringLiteral(":/images/ic_logo.svg"))));
    if (m_firstStart.isEmpty()) {
        if (!showStoryboard())
            return false;
    } else {
        auto* firstStart = new FirstStartViewController(m_firstStart);
        // Queued, so the root controller is replaced from the event loop and not while the
        // first-start controller is still inside the code that emitted the signal.
        connect(firstStart, &FirstStartViewController::configured, this, &AppLauncher::showStoryboard,
                Qt::QueuedConnection);
        m_window->setRootViewController(firstStart);
    }
    m_window->installEventFilter(this);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), m_window);
    // Works from whichever window of the application has the focus, not just this one.
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, [this] {
        if (m_window)
            m_window->close(); // saves the place
        QCoreApplication::quit();
    });
    m_geometryTimer = new QTimer(this);
    m_geometryTimer->setObjectName(QStringLiteral("geometrySaveTimer"));
    // Each start() begins the delay anew, so a drag with hundreds of Move events ends in one save
    // after the window has come to rest.
    m_geometryTimer->setSingleShot(true);
    m_geometryTimer->setInterval(geometrySaveDelay);
    connect(m_geometryTimer, &QTimer::timeout, this, &AppLauncher::saveWindowGeometry);
    // Done while the window is hidden: it first appears in its place, and the event filter ignores
    // the resize and move made here.
    restoreWindowGeometry();
    m_scene->setWindow(m_window);
    m_scene->willConnect();

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Connected before the window is shown, so the activation that showing brings reaches the
        // scene.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            switch (state) {
            case Qt::ApplicationActive:
                m_scene->didBecomeActive();
                break;
            case Qt::ApplicationInactive:
                m_scene->willResignActive();
                break;
            case Qt::ApplicationHidden:
            case Qt::ApplicationSuspended:
                m_scene->didEnterBackground();
                break;
            }
        });
    }
    m_window->makeKeyAndVisible();
    return true;
}

bool AppLauncher::showStoryboard()
{
    kit::ViewController* first = kit::Storyboard::main().instantiateInitialViewController();
    if (!first || !m_window)
        return false;
    m_window->setRootViewController(first);
    return true;
}

// Null when the window is gone or its root is some other kind of controller.
kit::NavigationController* AppLauncher::navigationController() const
{
    return m_window ? qobject_cast<kit::NavigationController*>(m_window->rootViewController()) : nullptr;
}

void AppLauncher::quitWhenShown()
{
    if (m_quitWhenShown)
        return;
    m_quitWhenShown = true;
    // A filter on the application object sees the events of every object in its thread, hence it
    // is installed only on request.
    QCoreApplication::instance()->installEventFilter(this);
}

// For "100,80,1200,700" the window is resized to 1200 x 700 and the point (100 + 600, 80 + 10) =
// (700, 90) is tested; the window moves to (100, 80) only if a screen's available area contains
// it. A missing or malformed value leaves the window as it was.
void AppLauncher::restoreWindowGeometry()
{
    m_savedGeometry = kit::UserDefaults::standard().string(windowGeometryKey).value_or(QString());
    const QStringList parts = m_savedGeometry.split(u',');
    if (parts.size() != 4)
        return;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return;
    }
    // Each dimension is raised separately: 300 x 900 with a minimum of 800 x 600 gives 800 x 900.
    const QSize size = QSize(values[2], values[3]).expandedTo(m_window->minimumSize());
    m_window->resize(size);
    // A position on a screen that is no longer there is left to the window system.
    const QPoint position(values[0], values[1]);
    if (QScreen* screen = QGuiApplication::screenAt(position + QPoint(size.width() / 2, 10)))
        if (screen->availableGeometry().contains(position + QPoint(size.width() / 2, 10)))
            m_window->move(position);
}

void AppLauncher::saveWindowGeometry()
{
    if (!m_window)
        return;
    if (m_geometryTimer)
        m_geometryTimer->stop();
    // pos() includes the window frame and size() does not, matching move() and resize() on
    // restore.
    const QPoint p = m_window->pos();
    const QSize s = m_window->size();
    const QString geometry = QStringLiteral("%1,%2,%3,%4").arg(p.x()).arg(p.y()).arg(s.width()).arg(s.height());
    if (geometry == m_savedGeometry)
        return;
    kit::UserDefaults& defaults = kit::UserDefaults::standard();
    defaults.setString(windowGeometryKey, geometry);
    // Remembered only once it is written, so after a failure the next call tries again.
    if (defaults.synchronize())
        m_savedGeometry = geometry;
}

bool AppLauncher::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the window's own destruction sends events here too, and a QPointer<Window> must
    // not be read while the object is no longer a Window.
    if (event->type() == QEvent::Close && watched == m_window)
        saveWindowGeometry();
    // Under `make run` the app ends by a signal, never by a close: the place is kept as it changes.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == m_window &&
        m_window->isVisible() && m_geometryTimer)
        m_geometryTimer->start();
    if (m_quitWhenShown && !m_quitting && event->type() == QEvent::Paint && m_window) {
        // The application-wide filter also sees objects that are not widgets, for which the cast
        // gives null.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_window) {
            // Quit after this frame has been put on screen.
            m_quitting = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
    }
    return QObject::eventFilter(watched, event);
}
