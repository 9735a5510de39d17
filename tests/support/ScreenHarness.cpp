/*
 * Runs the application inside the test process against a local HTTPS server and reads its screens
 * as a user would. The constructor starts the server and points the shared configuration at it,
 * and launch() then builds the delegate, the launcher and the window. A request reaches the one
 * server handler, which picks the test's answer by the path. The lookups for boxes start from what
 * the navigation controller presents and return nothing before launch(). prepareScreenTests() has
 * to run before a harness is made, because the defaults file must be chosen before it is read.
 */
#include "ScreenHarness.h"

#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "app/MainStoryboard.h"
#include "barriers/StorageSetting.h"
#include "barriers/ui/DeviceViewCell.h"
#include "barriers/ui/MainViewController.h"
#include "core/AnswerTable.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "exchange/Constants.h"
#include "exchange/StorageAuthentication.h"
#include "kit/UrlSession.h"
#include "kit/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animations.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/DropDown.h"
#include "kit/ui/InputPanel.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "profile/StorageVisitor.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

void prepareScreenTests()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // Never deleted, so the folder is still there for anything that writes the defaults while the
    // process ends.
    static QTemporaryDir* dir = new QTemporaryDir;
    // A file named in the environment beforehand is kept, so a run can choose its own defaults.
    if (qEnvironmentVariableIsEmpty("KESTROVA_DEFAULTS_FILE"))
        qputenv("KESTROVA_DEFAULTS_FILE", dir->filePath(QStringLiteral("defaults.conf")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    kit::Animations::setEnabled(false);
    installAnswerTable(Connector::shared());
    MainStoryboard::registerScreens();
    // As the app does before main returns: the network threads and the worker threads end while the
    // application object is still there, not in the exit handlers (where the leak checker, stopping
    // every thread, once met one still on its way out).
    qAddPostRoutine([] {
        kit::UrlSession::shared().shutdown();
        QThreadPool::globalInstance()->waitForDone();
    });
}

const TestSigningKey& testSigningKey()
{
    // Held by a pointer that is never deleted, so references to the key stay valid during static
    // destruction too.
    static TestSigningKey* key = new TestSigningKey;
    return *key;
}

const TestTls& testTls()
{
    static TestTls* tls = new TestTls(TestTls::make());
    return *tls;
}

ScreenHarness::ScreenHarness() : m_server(testTls())
{
    // A constructor has no result to report the failure with, and no test could go on without the
    // server, so the process ends here.
    if (!m_server.listen())
        qFatal("the test server cannot listen");
    // The configuration is shared by the whole process: these values stay after the harness is
    // gone, until the next one sets its own.
    Configuration& config = Configuration::current();
    config.setApiHost(m_server.hostAndPort());
    config.setPublicKeyPEM(testSigningKey().publicKeyPEM());
    config.setCaCertificatesPem(testTls().ca.toPem());
    // The handlers are looked up when a request comes in, so a test can still change an answer
    // after launch().
    m_server.setHandler([this](const TestHttpsServer::Request& request) {
        const QString path = QString::fromUtf8(request.path);
        const QString base = Constants::apiBasePath();
        if (path.startsWith(base)) {
            // The way is what follows the base path, matched whole: with the base "/api/" the path
            // "/api/barrier/open" looks up "barrier/open". An unknown way gets the 404 below and
            // is not passed to m_otherPaths.
            const auto it = m_handlers.constFind(path.mid(base.size()));
            if (it != m_handlers.constEnd())
                return (*it)(request);
        } else if (m_otherPaths) {
            return m_otherPaths(request);
        }
        return TestHttpsServer::Response{404, QByteArrayLiteral("{}"), {}, 0, false};
    });
}

ScreenHarness::~ScreenHarness()
{
    // The launcher was built with a reference to the delegate, so it goes first. Both go before
    // the server, which is a member and is destroyed after this body.
    m_launcher.reset();
    m_delegate.reset();
}

void ScreenHarness::on(const QString& way, Handler handler)
{
    // A second handler for the same way replaces the first, which is how a test changes the answer
    // between two requests.
    m_handlers.insert(way, std::move(handler));
}

TestHttpsServer::Response ScreenHarness::envelope(const QJsonValue& payload, bool status, const QString& message,
                                                  const QString& errorCode)
{
    TestHttpsServer::Response response;
    // Signed with the key whose public half the constructor puts into the configuration, so the
    // application can check the signature.
    response.body = Envelope::signedBody(testSigningKey(), payload, 1700000000, status, message, errorCode);
    response.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    return response;
}

TestHttpsServer::Response ScreenHarness::bare(bool status, const QString& message, const QString& errorCode, int http)
{
    QJsonObject o{{QStringLiteral("status"), status},
                  {QStringLiteral("message"), message},
                  {QStringLiteral("timestamp"), 1700000000}};
    // Without an error code the key is left out altogether, not sent as an empty text.
    if (!errorCode.isEmpty())
        o.insert(QStringLiteral("error_code"), errorCode);
    return raw(http, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

TestHttpsServer::Response ScreenHarness::dropped()
{
    TestHttpsServer::Response response;
    response.dropConnection = true;
    return response;
}

TestHttpsServer::Response ScreenHarness::raw(int http, const QByteArray& body)
{
    TestHttpsServer::Response response;
    response.status = http;
    response.body = body;
    return response;
}

void ScreenHarness::answer(const QString& way, const QJsonValue& payload, bool status, const QString& message,
                           const QString& errorCode)
{
    // Built and signed once; each request for the way then gets a copy of the same response.
    const TestHttpsServer::Response response = envelope(payload, status, message, errorCode);
    on(way, [response](const TestHttpsServer::Request&) { return response; });
}

QList<TestHttpsServer::Request> ScreenHarness::requests(const QString& way) const
{
    QList<TestHttpsServer::Request> result;
    const QByteArray path = (Constants::apiBasePath() + way).toUtf8();
    // The whole path is compared, so "barrier" does not also find "barrier/open".
    for (const auto& request : m_server.requests())
        if (request.path == path)
            result.append(request);
    return result;
}

QJsonObject ScreenHarness::lastBody(const QString& way) const
{
    const auto all = requests(way);
    // Asked first because last() must not be called on an empty list. A body that is not a JSON
    // object gives an empty object as well.
    if (all.isEmpty())
        return {};
    return QJsonDocument::fromJson(all.last().body).object();
}

bool ScreenHarness::launch()
{
    m_delegate = std::make_unique<AppDelegate>();
    m_launcher = std::make_unique<AppLauncher>(*m_delegate);
    if (!m_launcher->launch())
        return false;
    // The window is available only after the launcher has succeeded, so the delegate gets it here.
    m_delegate->setWindow(m_launcher->window());
    // Waits until the window is really on screen, since clicks and visibility checks made earlier
    // could miss.
    return QTest::qWaitForWindowExposed(m_launcher->window());
}

kit::Window* ScreenHarness::window() const
{
    return m_launcher ? m_launcher->window() : nullptr;
}

kit::NavigationController* ScreenHarness::navigation() const
{
    return m_launcher ? m_launcher->navigationController() : nullptr;
}

kit::ViewController* ScreenHarness::top() const
{
    kit::NavigationController* nav = navigation();
    return nav ? nav->topViewController() : nullptr;
}

QString ScreenHarness::toast() const
{
    kit::NavigationController* nav = navigation();
    if (!nav)
        return {};
    auto* box = qobject_cast<kit::AlertController*>(nav->presentedViewController());
    // The object name tells a toast from other alert boxes, and a box that is still presented but
    // already hidden does not count.
    if (!box || box->objectName() != QLatin1String("toast") || !box->isVisible())
        return {};
    return box->message();
}

// Unlike toast(), this tells a toast with an empty message from no toast at all.
bool ScreenHarness::toastShown() const
{
    kit::NavigationController* nav = navigation();
    auto* box = nav ? qobject_cast<kit::AlertController*>(nav->presentedViewController()) : nullptr;
    return box && box->objectName() == QLatin1String("toast") && box->isVisible();
}

kit::ViewController* ScreenHarness::alert() const
{
    kit::NavigationController* nav = navigation();
    auto* box = nav ? qobject_cast<kit::AlertController*>(nav->presentedViewController()) : nullptr;
    // A box without actions offers nothing to confirm, so it is not taken for an alert.
    if (!box || box->actions().isEmpty() || !box->isVisible())
        return nullptr;
    return box;
}

QAbstractButton* ScreenHarness::alertButton(const QString& title) const
{
    auto* box = qobject_cast<kit::AlertController*>(alert());
    if (!box)
        return nullptr;
    // Texts are compared whole, including any "&" that marks a shortcut.
    for (QAbstractButton* button : box->actionButtons())
        if (button->text() == title)
            return button;
    return nullptr;
}

void ScreenHarness::storeSession(const QString& name, const QString& uid)
{
    // Goes through the application's own storage and saves it, so call it before launch() for the
    // session to be found at the start.
    StorageAuthentication& storage = StorageAuthentication::shared();
    storage.setAuthentication(std::make_shared<const Authentication>(name, uid));
    storage.save();
}

void ScreenHarness::addKeysAPickerFieldRefuses()
{
    // The column has to be added before the first row, or QtTest refuses the data.
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Backspace") << QKeySequence(Qt::Key_Backspace);
    QTest::newRow("Delete") << QKeySequence(Qt::Key_Delete);
    // The standard key stands for the platform's own shortcut, for example Ctrl+X on Linux.
    QTest::newRow("cut") << QKeySequence(QKeySequence::Cut);
    QTest::newRow("paste") << QKeySequence(QKeySequence::Paste);
    QTest::newRow("typed") << QKeySequence(Qt::Key_5);
}

void ScreenHarness::resetStoredState()
{
    // The storages live as long as the process, so without this the state of one test would reach
    // the next.
    StorageAuthentication::shared().signOut();
    StorageVisitor::shared().setVisitor(nullptr);
    StorageSetting::shared().setIsViewWithCatalog(false);
    StorageSetting::shared().store(false);
    kit::UserDefaults::standard().setString(AppLauncher::windowGeometryKey, QString());
    kit::UserDefaults::standard().synchronize();
}

QList<DeviceViewCell*> visibleCards(MainViewController* screen)
{
    QList<DeviceViewCell*> cards;
    if (!screen)
        return cards;
    for (kit::CollectionViewCell* cell : screen->collectionView()->visibleCells())
        if (auto* card = qobject_cast<DeviceViewCell*>(cell))
            cards.append(card);
    // Rows first, then columns: cards at (180, 0), (0, 200) and (0, 0) come out as (0, 0), (180,
    // 0), (0, 200).
    std::sort(cards.begin(), cards.end(), [](DeviceViewCell* a, DeviceViewCell* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return cards;
}

bool chooseMenuRow(MainViewController* screen, int index)
{
    if (!screen || !screen->menuButton()->view())
        return false;
    QTest::mouseClick(screen->menuButton()->view(), Qt::LeftButton);
    if (!screen->menu()->isShown())
        return false;
    const QList<kit::DropDownCell*> rows = screen->menu()->cells();
    // The menu is already open here and stays open when the index is out of range.
    if (index < 0 || index >= rows.size())
        return false;
    // The click goes to the list view at the centre of the cell, so the cell's geometry is used as
    // a position in the list.
    QTest::mouseClick(screen->menu()->listView(), Qt::LeftButton, {}, rows.at(index)->geometry().center());
    // A menu that is still open after the click has not taken the choice.
    return !screen->menu()->isShown();
}

QJsonObject profilePayload(const QList<BarrierRow>& barriers, const QString& name)
{
    QJsonArray list;
    // Identifiers follow the order of the list, so the first barrier gets 1 and the second 2.
    qint64 id = 1;
    for (const BarrierRow& row : barriers) {
        QJsonObject barrier{{QStringLiteral("id"), id++},
                            {QStringLiteral("name"), row.name},
                            {QStringLiteral("address"), row.address},
                            {QStringLiteral("is_active"), row.active}};
        // A null uid, the default of BarrierRow, leaves the key out, while an empty but non-null
        // one is sent as "".
        if (!row.uid.isNull())
            barrier.insert(QStringLiteral("uid"), row.uid);
        list.append(barrier);
    }
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("phone"), QStringLiteral("79990001122")},
                       {QStringLiteral("email"), QStringLiteral("maria@example.org")},
                       {QStringLiteral("carNumbers"), QJsonArray()},
                       {QStringLiteral("barriers"), list}};
}

QAbstractButton* ScreenHarness::pickerButton(const QString& title) const
{
    kit::InputPanel* panel = kit::InputPanel::forWindow(window(), false);
    if (!panel || !panel->isVisible())
        return nullptr;
    // findChildren() returns hidden buttons too, so each one is checked for visibility.
    for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
        if (b->text() == title && b->isVisible())
            return b;
    return nullptr;
}

AnimationsOn::AnimationsOn()
{
    kit::Animations::setEnabled(true);
}

AnimationsOn::~AnimationsOn()
{
    // Sets them off whatever they were before, so two of these objects should not overlap.
    kit::Animations::setEnabled(false);
}
