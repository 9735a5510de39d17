#include "app/AppLauncher.h"

#include "app/AppDelegate.h"
#include "app/Assets.h"
#include "app/SceneDelegate.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

const QString AppLauncher::sceneRole = QStringLiteral("UIWindowSceneSessionRoleApplication");

AppLauncher::AppLauncher(AppDelegate& delegate, QObject* parent)
    : QObject(parent), m_delegate(delegate), m_scene(std::make_unique<SceneDelegate>())
{
}

AppLauncher::~AppLauncher()
{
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
    kit::ViewController* first = kit::Storyboard::main().instantiateInitialViewController();
    if (!first)
        return false;

    m_window = new kit::Window;
    m_window->setObjectName(QStringLiteral("window"));
    m_window->setWindowTitle(QStringLiteral("Kestrova"));
    m_window->setRootViewController(first);
    m_scene->setWindow(m_window);
    m_scene->willConnect();

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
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

kit::NavigationController* AppLauncher::navigationController() const
{
    return m_window ? qobject_cast<kit::NavigationController*>(m_window->rootViewController()) : nullptr;
}

void AppLauncher::quitWhenShown()
{
    if (m_quitWhenShown)
        return;
    m_quitWhenShown = true;
    QCoreApplication::instance()->installEventFilter(this);
}

bool AppLauncher::eventFilter(QObject* watched, QEvent* event)
{
    if (m_quitWhenShown && !m_quitting && event->type() == QEvent::Paint && m_window) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_window) {
            // Quit after this frame has been put on screen.
            m_quitting = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
    }
    return QObject::eventFilter(watched, event);
}
