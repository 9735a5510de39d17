/*
 * Drives the shared Connector against test HTTPS servers and checks both the request that reaches
 * the wire and the answer object that comes back. A test sets the server's reply, sends a question
 * with the completion from collect(), then spins the event loop until m_received has grown. A
 * completion may run off the main thread, so it takes a snapshot there and posts it to the test
 * object, which lets the slots read the list without a lock. Connector, Configuration and
 * StorageAuthentication are shared by the whole process, so init() puts host, timeout and session
 * back before each test and each data row.
 */
#include "TestCrypto.h"
#include "TestHttpsServer.h"
#include "TestRawTlsServer.h"
#include "barriers/AuthorizationAnswer.h"
#include "barriers/AuthorizationQuestion.h"
#include "core/AnswerTable.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "exchange/Constants.h"
#include "exchange/KestrovaException.h"
#include "exchange/StorageAuthentication.h"
#include "kit/UserDefaults.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

// Names no method, so the default of Question applies; redirects() shows it going out as POST with
// a body that is not empty.
class PingQuestion : public Question {
public:
    PingQuestion() : Question(QStringLiteral("ping")) {}
};
// A type of its own lets a dynamic_cast tell whether the Connector picked the registered class or
// fell back to plain Answer.
class PingAnswer : public Answer {
public:
    using Answer::Answer;
};
class EchoQuestion : public Question {
public:
    // The second argument replaces the default method, which requestOnTheWire() checks as PATCH on
    // the wire.
    explicit EchoQuestion(const QString& text)
        : Question(QStringLiteral("profile"), QStringLiteral("PATCH")),
          m_text(text)
    {
    }
    // The text ends up one level down: for "привет" and the session uid-anna the body sent is
    // {"params":{"text":"привет"},"user_uid":"uid-anna"}.
    QJsonObject body() const override { return bodyWithParams({{"text", m_text}}); }

private:
    QString m_text;
};
class EchoAnswer : public Answer {
public:
    using Answer::Answer;
};
// Not in the table.
class StrayQuestion : public Question {
public:
    StrayQuestion() : Question(QStringLiteral("stray")) {}
};

} // namespace

// Lets bodyEndsEarly_data() keep this type in a test data column. The macro has to stand outside
// any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(TestRawTlsServer::Then)

class TestConnector : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Signs the payloads; initTestCase() hands its public half to the Configuration, so the two
    // must stay a pair.
    TestSigningKey m_key;
    // Serves two purposes: the servers present its certificate, and its CA is the one the
    // Connector is told to accept.
    TestTls m_tls = TestTls::make();
    // One server serves the whole run. init() clears its request log but not its handler, so a
    // test that expects a reply from it must set that reply itself.
    std::unique_ptr<TestHttpsServer> m_server;

    // What was true at the moment the completion ran, taken before the hop to the main thread,
    // since both the thread and the session could differ afterwards.
    struct Received {
        std::shared_ptr<Answer> answer;
        bool onMainThread = false;
        // The stored user identifier as the completion saw it; this is how the sign-in test proves
        // the order of storing and completing.
        QString sessionAtCompletion;
    };
    // Changed only on the thread this object lives on: by the queued append in collect() and by
    // the clearing in the slots.
    QList<Received> m_received;

    // Gives a completion for one send(). The answer becomes visible in m_received only once the
    // event loop runs, so callers wait with QTRY_COMPARE or qWait rather than looking straight
    // away.
    Connector::Completion collect()
    {
        return [this](std::shared_ptr<Answer> answer) {
            // The thread and the session are read here, not in the queued call below, where the
            // thread would be the main one whatever the Connector did.
            Received r{answer, QThread::currentThread() == qApp->thread(),
                       StorageAuthentication::shared().authentication()->userUID()};
            // The queued connection moves the append to the thread of this object. A direct call
            // would change the list while a slot may be reading it.
            QMetaObject::invokeMethod(
                this, [this, r] { m_received.append(r); }, Qt::QueuedConnection);
        };
    }

    // Builds a reply whose payload passes the signature check, since it is signed with m_key. With
    // the defaults it is a success; tests that need a missing or wrong signature write the raw
    // envelope text themselves.
    TestHttpsServer::Response signedResponse(const QJsonValue& payload, int status = 200, bool ok = true,
                                             const QString& code = QString())
    {
        return {status,
                Envelope::signedBody(m_key, payload, 1700000000, ok, QStringLiteral("сообщение"), code),
                {},
                0,
                false};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends saved settings to the temporary directory. It comes before this test first touches
        // the shared stores, so that sign-in does not write into the settings of whoever runs the
        // tests.
        qputenv("KESTROVA_DEFAULTS_FILE", m_dir.filePath("defaults.conf").toLocal8Bit());
        m_server = std::make_unique<TestHttpsServer>(m_tls);
        QVERIFY(m_server->listen());
        Configuration::current().setApiHost(m_server->hostAndPort());
        Configuration::current().setPublicKeyPEM(m_key.publicKeyPEM());
        // Without this CA the handshake with m_server would fail, and the tests would get the
        // transport failure that untrustedCertificate() expects.
        Configuration::current().setCaCertificatesPem(m_tls.ca.toPem());
        // Brings in the application's own pairs, among them the sign-in answer that
        // signInStoresSessionBeforeCompletion() casts to.
        installAnswerTable(Connector::shared());
        // Only the test's own pairs are added by hand. StrayQuestion must stay out, because
        // unknownClass() and makeAnswerDirect() depend on its absence.
        Connector::shared().registerAnswer<PingQuestion, PingAnswer>();
        Connector::shared().registerAnswer<EchoQuestion, EchoAnswer>();
    }
    void init()
    {
        // Some tests point the host elsewhere, and a failed check returns from the slot before it
        // can put the host back.
        Configuration::current().setApiHost(m_server->hostAndPort());
        // Undoes the half second that bodyEndsEarly() sets, which could be too short for the
        // slower replies of other tests.
        Connector::shared().setRequestTimeoutSeconds(Constants::requestTimeoutSeconds);
        m_received.clear();
        m_server->clearRequests();
        // The known starting session. It is set in memory without save(), and
        // failedSignInLeavesSession() compares against this identifier.
        StorageAuthentication::shared().setAuthentication(std::make_shared<const Authentication>("Анна", "uid-anna"));
    }

    void requestOnTheWire()
    {
        m_server->setHandler([this](const TestHttpsServer::Request&) { return signedResponse(QJsonObject{{"x", 1}}); });
        Connector::shared().send(std::make_shared<EchoQuestion>("привет"), collect());
        QTRY_COMPARE(m_received.size(), 1);
        QCOMPARE(m_server->requests().size(), 1);
        const auto req = m_server->requests().first();
        QCOMPARE(req.method, QByteArray("PATCH"));
        QCOMPARE(req.path, QByteArray("/api/mobileVisitorApp/v1.0/profile"));
        QCOMPARE(req.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(req.headers.value("user-agent"), QByteArray("AppPacFromKestrovaAdminPanel"));
        // Compared byte for byte, which fixes three things: compact JSON, keys in sorted order
        // ("params" before "user_uid"), and Cyrillic as plain UTF-8 instead of escapes.
        QCOMPARE(req.body, QByteArray(R"({"params":{"text":"привет"},"user_uid":"uid-anna"})"));
        QVERIFY(dynamic_cast<EchoAnswer*>(m_received.first().answer.get()));
        QVERIFY(m_received.first().answer->status());
        // Code that uses the Connector has to move to its own thread before it touches objects
        // that belong there.
        QVERIFY(!m_received.first().onMainThread);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // True where the body could be read as an envelope, so the registered class is built and
        // carries the HTTP status; false where nothing could be parsed and a plain Answer without
        // a code comes back.
        QTest::addColumn<bool>("ownClass");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << "Ответ от сервера ненадёжен";
        QTest::newRow("empty body") << 200 << QByteArray() << false << "Ответ от сервера ненадёжен";
        // The error code decides the text: the envelope's own message "x" does not reach the
        // caller.
        QTest::newRow("500 with envelope")
            << 500 << QByteArray(R"({"status":false,"message":"x","error_code":"TEMPORARY_UNAVAILABLE"})") << true
            << "Действие временное не доступно";
        // The HTTP status alone adds no error text: the message stays empty and the 404 shows up
        // only as the code.
        QTest::newRow("404 with envelope") << 404 << QByteArray(R"({"status":true})") << true << "";
        // The envelope itself parses, so PingAnswer is built with code 200, yet its message
        // reports the reply as unreliable because the data is unsigned.
        QTest::newRow("payload, no signature")
            << 200 << QByteArray(R"({"status":true,"data":"e30="})") << true << "Ответ от сервера ненадёжен";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ownClass);
        QFETCH(QString, message);
        m_server->respondWith(status, body);
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        QTRY_COMPARE(m_received.size(), 1);
        const auto answer = m_received.first().answer;
        QCOMPARE(bool(dynamic_cast<PingAnswer*>(answer.get())), ownClass);
        QCOMPARE(answer->message(), message);
        if (ownClass)
            QCOMPARE(answer->getCode(), status);
        else
            QVERIFY(!answer->code());
    }

    void unknownClass()
    {
        m_server->respondWith(200, R"({"status":true})");
        Connector::shared().send(std::make_shared<StrayQuestion>(), collect());
        QTRY_COMPARE(m_received.size(), 1);
        // Compares the exact type, since a dynamic_cast to Answer would also accept every
        // subclass. The server's reply is a good one, so the missing table entry alone explains
        // the result.
        QCOMPARE(typeid(*m_received.first().answer), typeid(Answer));
        QCOMPARE(m_received.first().answer->message(), QStringLiteral("Неизвестный запрос"));
    }

    void unreachableService()
    {
        // Listening on port 0 makes the system pick a free port; closing the probe then leaves a
        // port number on which nothing answers.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        Configuration::current().setApiHost(QStringLiteral("127.0.0.1:%1").arg(closedPort));
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        QTRY_COMPARE(m_received.size(), 1);
        Configuration::current().setApiHost(m_server->hostAndPort());
        QCOMPARE(m_received.first().answer->message(), QStringLiteral("Ошибка обработки ответа от сервера"));
        QCOMPARE(typeid(*m_received.first().answer), typeid(Answer));
        QTest::qWait(200); // a second completion would arrive now
        QCOMPARE(m_received.size(), 1);
    }

    // A server whose certificate the configured CA did not sign is a transport failure.
    void untrustedCertificate()
    {
        const TestTls other = TestTls::make();
        TestHttpsServer impostor(other);
        QVERIFY(impostor.listen());
        impostor.respondWith(200, R"({"status":true})");
        Configuration::current().setApiHost(impostor.hostAndPort());
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        QTRY_COMPARE(m_received.size(), 1);
        Configuration::current().setApiHost(m_server->hostAndPort());
        QCOMPARE(m_received.first().answer->message(), QStringLiteral("Ошибка обработки ответа от сервера"));
        // The handshake fails before any HTTP is sent, so the question's body does not reach the
        // impostor.
        QCOMPARE(impostor.requests().size(), 0);
    }

    void backToBackEachGetsItsOwnClass()
    {
        m_server->setHandler([this](const TestHttpsServer::Request& r) {
            auto response = signedResponse(QJsonObject{{"way", QString::fromLatin1(r.path)}});
            // Holds back the ping reply by 300 ms, so the replies arrive in the opposite order to
            // the sends and matching by order of arrival would mix up the classes.
            if (r.path.endsWith("ping"))
                response.delayMs = 300; // the first sent is answered last
            return response;
        });
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        Connector::shared().send(std::make_shared<EchoQuestion>("e"), collect());
        QTRY_COMPARE(m_received.size(), 2);
        QVERIFY(dynamic_cast<EchoAnswer*>(m_received.at(0).answer.get()));
        // The payload repeats the path the server saw, which ties class and content to the same
        // request, not just the class.
        QVERIFY(m_received.at(0).answer->payloadObject()->value("way").toString().endsWith("profile"));
        QVERIFY(dynamic_cast<PingAnswer*>(m_received.at(1).answer.get()));
        QVERIFY(m_received.at(1).answer->payloadObject()->value("way").toString().endsWith("ping"));
    }

    void signInStoresSessionBeforeCompletion()
    {
        m_server->setHandler([this](const TestHttpsServer::Request&) {
            return signedResponse(QJsonObject{{"api_key", "k"}, {"user_name", "Борис"}, {"user_uid", "uid-boris"}});
        });
        Connector::shared().send(std::make_shared<AuthorizationQuestion>("b@x.ru", "pw"), collect());
        QTRY_COMPARE(m_received.size(), 1);
        auto* answer = dynamic_cast<AuthorizationAnswer*>(m_received.first().answer.get());
        QVERIFY(answer);
        QCOMPARE(answer->apiKey(), QStringLiteral("k"));
        // Checking the store only now would not show the order; this value was read inside the
        // completion, so the session was already in place when the caller heard of the success.
        QCOMPARE(m_received.first().sessionAtCompletion, QStringLiteral("uid-boris"));
        QCOMPARE(StorageAuthentication::shared().authentication()->userName(), QStringLiteral("Борис"));
        // Saved: a new store over the same file (a restart) reads it back.
        kit::UserDefaults fresh(kit::UserDefaults::standardPath());
        StorageAuthentication restarted(fresh);
        QCOMPARE(restarted.authentication()->userUID(), QStringLiteral("uid-boris"));
        QCOMPARE(restarted.authentication()->userName(), QStringLiteral("Борис"));
    }

    void signInWithEmptyPayloadStillSignsIn()
    {
        m_server->respondWith(200, R"({"status":true})");
        Connector::shared().send(std::make_shared<AuthorizationQuestion>("b@x.ru", "pw"), collect());
        QTRY_COMPARE(m_received.size(), 1);
        QVERIFY(m_received.first().answer->status());
        // Success without a payload still replaces the session: uid-anna gives way to an empty
        // identifier.
        QCOMPARE(StorageAuthentication::shared().authentication()->userUID(), QString());
    }

    // Three ways to fail: the service refuses, the signature does not verify although the status
    // says true, and the body is no envelope at all. None may touch the stored session.
    void failedSignInLeavesSession_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << QByteArray(R"({"status":false,"message":"Неверный пароль"})");
        QTest::newRow("bad signature") << QByteArray(
            R"({"status":true,"data":"eyJ1c2VyX3VpZCI6ImV2aWwifQ==","signature":"AAAA"})");
        QTest::newRow("not JSON") << QByteArray("garbage");
    }
    void failedSignInLeavesSession()
    {
        QFETCH(QByteArray, body);
        m_server->respondWith(200, body);
        Connector::shared().send(std::make_shared<AuthorizationQuestion>("b@x.ru", "pw"), collect());
        QTRY_COMPARE(m_received.size(), 1);
        QVERIFY(!m_received.first().answer->status());
        QCOMPARE(StorageAuthentication::shared().authentication()->userUID(), QStringLiteral("uid-anna"));
    }

    void loneSurrogateIsNotSent()
    {
        // Half of a surrogate pair on its own has no valid UTF-8 form, so this text cannot be
        // written as a JSON body.
        const QString broken = QString(QChar(0xD800)) + QStringLiteral("x");
        try {
            // The failure is thrown to the caller from send() itself instead of being delivered
            // through the completion.
            Connector::shared().send(std::make_shared<EchoQuestion>(broken), collect());
            QFAIL("send should throw");
        } catch (const KestrovaException& e) {
            QCOMPARE(e.kind(), KestrovaException::badJSON);
        }
        // Leaves time for a late request or completion, so that the two zero counts mean
        // something.
        QTest::qWait(200);
        QCOMPARE(m_server->requests().size(), 0);
        QCOMPARE(m_received.size(), 0);
    }

    void oversizedBodyIsATransportFailure()
    {
        // 17 MiB of spaces before "{}" is still valid JSON, because whitespace may lead, so only
        // the size can cause the failure.
        m_server->respondWith(200, QByteArray(17 * 1024 * 1024, ' ') + "{}");
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        // The large body over TLS may need longer than the default wait of QTRY_COMPARE.
        QTRY_COMPARE_WITH_TIMEOUT(m_received.size(), 1, 20000);
        QCOMPARE(m_received.first().answer->message(), QStringLiteral("Ошибка обработки ответа от сервера"));
    }

    // A response that ends early is the plain failure answer, not one parsed from what arrived.
    void bodyEndsEarly_data()
    {
        using Then = TestRawTlsServer::Then;
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Then>("then");
        QTest::addColumn<bool>("complete");
        // 15 bytes long, which is the Content-Length of the whole reply and the chunk size "f" in
        // hexadecimal below.
        const QByteArray body = R"({"status":true})";
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
        // The one chunk is complete, but the zero-length chunk that ends a chunked body is absent,
        // so a close here means a cut and not an end.
        const QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\nf\r\n" + body + "\r\n";
        // The control row: it shows that the raw server and these headers are acceptable, so the
        // other rows fail because of the cut alone.
        QTest::newRow("whole") << head + "Content-Length: 15\r\n\r\n" + body << Then::close << true;
        // Promises 64 bytes and sends 15. What arrived would parse as a success, which makes an
        // unnoticed cut dangerous.
        QTest::newRow("closed before Content-Length")
            << head + "Content-Length: 64\r\n\r\n" + body << Then::close << false;
        QTest::newRow("chunked, closed before the last chunk") << chunked << Then::close << false;
        QTest::newRow("stalled after the headers") << head + "Content-Length: 15\r\n\r\n" << Then::stall << false;
    }
    void bodyEndsEarly()
    {
        QFETCH(QByteArray, reply);
        QFETCH(TestRawTlsServer::Then, then);
        QFETCH(bool, complete);
        TestRawTlsServer raw(m_tls);
        QVERIFY(raw.listen());
        raw.setReply(reply, then);
        Configuration::current().setApiHost(raw.hostAndPort());
        // The stalled row ends only when this timeout runs out, so it is kept short.
        Connector::shared().setRequestTimeoutSeconds(0.5);
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        QTRY_COMPARE_WITH_TIMEOUT(m_received.size(), 1, 20000);
        // A cut reply must not make the Connector send the command a second time.
        QCOMPARE(raw.requestCount(), 1);
        const auto answer = m_received.first().answer;
        if (complete) {
            QVERIFY(dynamic_cast<PingAnswer*>(answer.get()));
            QVERIFY(answer->status());
        } else {
            QCOMPARE(typeid(*answer), typeid(Answer));
            QVERIFY(!answer->status());
            QCOMPARE(answer->message(), QStringLiteral("Ошибка обработки ответа от сервера"));
            QVERIFY(!answer->code());
        }
    }

    void redirects()
    {
        // Same origin: followed.
        m_server->setHandler([this](const TestHttpsServer::Request& r) {
            if (r.path.endsWith("ping"))
                return TestHttpsServer::Response{302, {}, {{"Location", "/api/mobileVisitorApp/v1.0/moved"}}, 0, false};
            return signedResponse(QJsonObject{{"moved", true}});
        });
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        QTRY_COMPARE(m_received.size(), 1);
        QVERIFY(m_received.first().answer->status());
        // The original request and the followed one; a count of 1 would mean the answer came
        // without going to the new path.
        QCOMPARE(m_server->requests().size(), 2);

        // A 307 the service answered: the same body again to the new way of the same origin.
        m_server->clearRequests();
        m_server->setHandler([this](const TestHttpsServer::Request& r) {
            if (r.path.endsWith("ping"))
                return TestHttpsServer::Response{307, {}, {{"Location", "/api/mobileVisitorApp/v1.0/moved"}}, 0, false};
            return signedResponse(QJsonObject{{"moved", true}});
        });
        // The previous answer must go first, or the wait for one entry would succeed at once with
        // the old one.
        m_received.clear();
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        QTRY_COMPARE(m_received.size(), 1);
        QVERIFY(m_received.first().answer->status());
        QCOMPARE(m_server->requests().size(), 2);
        // A 307 keeps the method and the body, so the second request must repeat the POST instead
        // of turning into a GET.
        QCOMPARE(m_server->requests().at(1).method, QByteArray("POST"));
        QCOMPARE(m_server->requests().at(1).body, m_server->requests().at(0).body);
        QVERIFY(!m_server->requests().at(0).body.isEmpty());

        // A way that redirects to itself: a loop, refused at once (the command is sent once).
        m_server->clearRequests();
        m_server->setHandler([](const TestHttpsServer::Request&) {
            return TestHttpsServer::Response{308, {}, {{"Location", "/api/mobileVisitorApp/v1.0/ping"}}, 0, false};
        });
        m_received.clear();
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        QTRY_COMPARE(m_received.size(), 1);
        QCOMPARE(m_received.first().answer->message(), QStringLiteral("Ошибка обработки ответа от сервера"));
        // The loop is recognised from the Location before anything is sent again, so a command
        // with side effects runs once.
        QCOMPARE(m_server->requests().size(), 1);

        // Another origin: refused, nothing sent there.
        TestHttpsServer elsewhere(m_tls);
        // This server uses the same certificate set as m_server, so only the different origin
        // (another port is enough) can be the reason for the refusal.
        QVERIFY(elsewhere.listen());
        elsewhere.respondWith(200, R"({"status":true})");
        const QByteArray target = "https://" + elsewhere.hostAndPort().toLatin1() + "/steal";
        m_server->setHandler([target](const TestHttpsServer::Request&) {
            return TestHttpsServer::Response{307, {}, {{"Location", target}}, 0, false};
        });
        m_received.clear();
        Connector::shared().send(std::make_shared<PingQuestion>(), collect());
        QTRY_COMPARE(m_received.size(), 1);
        QCOMPARE(m_received.first().answer->message(), QStringLiteral("Ошибка обработки ответа от сервера"));
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    // Separates two failures without a network: an unregistered question still yields an Answer
    // with a message, while a body that is not JSON throws. Through send(), failures() sees the
    // latter as a plain Answer.
    void makeAnswerDirect()
    {
        const kit::HttpResponse http{200, {}, {}};
        const auto answer = Connector::shared().makeAnswer(StrayQuestion(), http, R"({"status":true})");
        QCOMPARE(answer->message(), QStringLiteral("Неизвестный запрос"));
        QVERIFY(!answer->status());
        QVERIFY_THROWS_EXCEPTION(KestrovaException, Connector::shared().makeAnswer(PingQuestion(), http, "nope"));
    }
};

// Creates a QCoreApplication without a GUI; collect() needs it for qApp, and its event loop
// delivers the queued completions.
QTEST_GUILESS_MAIN(TestConnector)
#include "tst_Connector.moc"
