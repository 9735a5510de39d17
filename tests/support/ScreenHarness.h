#pragma once

// The application on a phone-sized window offscreen, talking real HTTPS to a local test server
// whose answers each test chooses per way. Test helpers only: find what the user sees, wait for it.

#include "TestCrypto.h"
#include "TestHttpsServer.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>

// Replies can stand in a table of test cases.
Q_DECLARE_METATYPE(TestHttpsServer::Response)

class AppDelegate;
class DeviceViewCell;
class MainViewController;
class AppLauncher;
class QAbstractButton;

namespace kit {
class NavigationController;
class ViewController;
class Window;
} // namespace kit

// Process-wide test setup: isolated user defaults (before anything reads them), animations off,
// the answer table and the storyboard. Call first in initTestCase().
void prepareScreenTests();

// Animations on for as long as it lives (screen tests run with them off).
struct AnimationsOn {
    AnimationsOn();
    ~AnimationsOn();
    AnimationsOn(const AnimationsOn&) = delete;
    AnimationsOn& operator=(const AnimationsOn&) = delete;
};

// The test key and certificates, made once per process.
const TestSigningKey& testSigningKey();
const TestTls& testTls();

class ScreenHarness {
public:
    using Handler = std::function<TestHttpsServer::Response(const TestHttpsServer::Request&)>;

    ScreenHarness();
    ~ScreenHarness();

    // Answers for one way under the API base path ("authorization", "profile", "barrier/open").
    // Ways without a handler get HTTP 404.
    void on(const QString& way, Handler handler);
    // Answers for paths outside the API base path (the photographs); without one they get HTTP 404.
    void onOtherPaths(Handler handler) { m_otherPaths = std::move(handler); }
    void answer(const QString& way, const QJsonValue& payload, bool status = true, const QString& message = {},
                const QString& errorCode = {});
    static TestHttpsServer::Response envelope(const QJsonValue& payload, bool status = true,
                                              const QString& message = {}, const QString& errorCode = {});
    // An envelope without payload (as refusals come), with the given HTTP status.
    static TestHttpsServer::Response bare(bool status, const QString& message = {}, const QString& errorCode = {},
                                          int http = 200);
    static TestHttpsServer::Response dropped();
    static TestHttpsServer::Response raw(int http, const QByteArray& body);

    // The requests the server saw for a way, and their bodies as JSON objects.
    QList<TestHttpsServer::Request> requests(const QString& way) const;
    QJsonObject lastBody(const QString& way) const;
    TestHttpsServer& server() { return m_server; }

    // Starts the application as main() does; the window is shown.
    bool launch();
    kit::Window* window() const;
    kit::NavigationController* navigation() const;
    kit::ViewController* top() const;
    template <class Screen> Screen* topAs() const { return dynamic_cast<Screen*>(top()); }

    // The message box on screen, or an empty text when none is shown.
    QString toast() const;
    bool toastShown() const;
    // The alert box on screen that has buttons (a confirmation), or nullptr.
    kit::ViewController* alert() const;
    QAbstractButton* alertButton(const QString& title) const;
    // The "Ок" or "Отмена" of the picker toolbar on screen, or nullptr.
    QAbstractButton* pickerButton(const QString& title) const;

    // Sets a stored session as a previous run would have left it.
    static void storeSession(const QString& name, const QString& uid);
    // Forgets the stored session, the stored layout and the window's place.
    static void resetStoredState();
    // The table of a test that a field filled only by its picker takes none of these keys: a column
    // "keys" (pressed after the whole text is selected) with Backspace, Delete, cut, paste and typing.
    static void addKeysAPickerFieldRefuses();

private:
    TestHttpsServer m_server;
    QHash<QString, Handler> m_handlers;
    Handler m_otherPaths;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<AppLauncher> m_launcher;
};

// The cards in view, top to bottom and left to right.
QList<DeviceViewCell*> visibleCards(MainViewController* screen);
// Opens the barrier screen's menu with a click on its button and clicks row `index`.
bool chooseMenuRow(MainViewController* screen, int index);

// The profile payload with the given barriers; each is (name, address, active, uid).
struct BarrierRow {
    QString name;
    QString address;
    bool active = true;
    QString uid;
};
QJsonObject profilePayload(const QList<BarrierRow>& barriers, const QString& name = QStringLiteral("Мария"));
