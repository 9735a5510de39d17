/*
 * Checks the barrier records without a screen: how a device is read from JSON, the order a list
 * takes, what the open and list requests hold and refuse, and how signed answers are read. Most
 * tests are table-driven: a _data slot fills the rows and the slot of the same name runs once for
 * each. Tests that depend on a session set it themselves, because init() resets before every row.
 * The last test sends the open command through the shared Connector to a local HTTPS server and
 * compares what arrived with the same JSON the body test expects.
 */
#include "RecordTesting.h"
#include "TestCrypto.h"
#include "TestHttpsServer.h"
#include "barriers/BarrierQuestion.h"
#include "barriers/BarriersAnswer.h"
#include "barriers/BarriersQuestion.h"
#include "barriers/Device.h"
#include "barriers/OpenBarrierAnswer.h"
#include "barriers/OpenBarrierQuestion.h"
#include "core/AnswerTable.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "exchange/KestrovaException.h"
#include "exchange/StorageAuthentication.h"
#include "kit/DispatchQueue.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Keeps the list's order, so a test can compare the order of devices with a plain QStringList.
QStringList names(const QList<std::shared_ptr<Device>>& devices)
{
    QStringList out;
    for (const auto& d : devices)
        out.append(d->name());
    return out;
}

// "A-", "B+" ...: a device named by the letter, active when marked "+".
QJsonArray deviceList(const QStringList& marks)
{
    // Ids count up from 1 in the order of the marks. {"A-", "B+"} gives id 1, uid "u-A", name "A",
    // inactive, then id 2, uid "u-B", name "B", active. A mark that does not end in "+" gives an
    // inactive device.
    QJsonArray list;
    int id = 1;
    for (const QString& m : marks)
        list.append(
            QJsonObject{{"id", id++}, {"uid", "u-" + m.left(1)}, {"name", m.left(1)}, {"is_active", m.endsWith('+')}});
    return list;
}

} // namespace

// Devices, their order, the open command and the barrier list request.
class TestBarrierRecords : public QObject {
    Q_OBJECT
    TestSigningKey m_key;
    // Not given to prepareRecordTests() or resetRecordTest(), so a payload signed with it must
    // fail the check that m_key's payloads pass.
    TestSigningKey m_otherKey;

private Q_SLOTS:
    void initTestCase() { prepareRecordTests(m_key); }
    // Runs before each row of a table as well as before each plain test, so what it resets does
    // not carry over from row to row.
    void init() { resetRecordTest(m_key); }

    // Members that are missing or of the wrong type are expected to fall back to 0, an empty text
    // or false; they are not converted.
    void deviceFromJSON_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isActive");
        QTest::addColumn<QString>("icon");

        const QByteArray full = R"({"id":7,"uid":"b-7","name":"Въезд","address":"ул. Лесная, 1","is_active":true})";
        QTest::newRow("active barrier") << full << "barriers" << qint64(7) << "b-7"
                                        << "Въезд"
                                        << "ул. Лесная, 1" << true << "ic_barrier_active";
        QTest::newRow("is_active missing") << QByteArray(R"({"id":7,"uid":"b-7"})") << "barriers" << qint64(7) << "b-7"
                                           << ""
                                           << "" << false << "ic_barrier_inactive";
        QTest::newRow("is_active false") << QByteArray(R"({"is_active":false})") << "barriers" << qint64(0) << ""
                                         << ""
                                         << "" << false << "ic_barrier_inactive";
        // A JSON boolean is needed here: the text "true" leaves the barrier inactive.
        QTest::newRow("is_active as text") << QByteArray(R"({"is_active":"true"})") << "barriers" << qint64(0) << ""
                                           << ""
                                           << "" << false << "ic_barrier_inactive";
        QTest::newRow("id as text") << QByteArray(R"({"id":"7","uid":"b"})") << "barriers" << qint64(0) << "b"
                                    << ""
                                    << "" << false << "ic_barrier_inactive";
        // A number with a fraction is not rounded into an identifier: 7.5 gives 0, neither 7 nor
        // 8.
        QTest::newRow("id fractional") << QByteArray(R"({"id":7.5})") << "barriers" << qint64(0) << ""
                                       << ""
                                       << "" << false << "ic_barrier_inactive";
        // This is 2^53 + 1, the first whole number a double cannot hold. Read through a double it
        // would come back as 9007199254740992, so the row passes when the identifier stays a
        // 64-bit integer throughout.
        QTest::newRow("id large") << QByteArray(R"({"id":9007199254740993})") << "barriers"
                                  << qint64(9007199254740993LL) << ""
                                  << ""
                                  << "" << false << "ic_barrier_inactive";
        // A number, an array and a null each give an empty text, not "5" or "null".
        QTest::newRow("texts mistyped") << QByteArray(R"({"uid":5,"name":["x"],"address":null})") << "barriers"
                                        << qint64(0) << ""
                                        << ""
                                        << "" << false << "ic_barrier_inactive";
        QTest::newRow("empty object") << QByteArray("{}") << "barriers" << qint64(0) << ""
                                      << ""
                                      << "" << false << "ic_barrier_inactive";
        // The kind chooses the family of icons and the flag the variant, so the same JSON gives a
        // different icon here than for "barriers".
        QTest::newRow("camera active") << QByteArray(R"({"is_active":true})") << "cameras" << qint64(0) << ""
                                       << ""
                                       << "" << true << "ic_camera_active";
        QTest::newRow("camera inactive") << QByteArray(R"({"is_active":false})") << "cameras" << qint64(0) << ""
                                         << ""
                                         << "" << false << "ic_camera_inactive";
        QTest::newRow("device active") << QByteArray(R"({"is_active":true})") << "devices" << qint64(0) << ""
                                       << ""
                                       << "" << true << "ic_device_actice";
        // A kind with no icons of its own falls back to the device icon.
        QTest::newRow("other kind inactive") << QByteArray(R"({"is_active":false})") << "gates" << qint64(0) << ""
                                             << ""
                                             << "" << false << "ic_device_inactive";
    }
    void deviceFromJSON()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, kind);
        const Device d(parseObject(json), kind);
        // QTEST compares with the column of that name in the current row, so the expected values
        // need no QFETCH above.
        QTEST(d.ID(), "id");
        QTEST(d.uid(), "uid");
        QTEST(d.name(), "name");
        QTEST(d.address(), "address");
        QTEST(d.isActive(), "isActive");
        QTEST(d.icon(), "icon");
    }

    // The order is a stable partition: active devices first, each group as received. From A-, B+,
    // C-, D+ the active B and D come first, then A and C.
    void activeFirst_data()
    {
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("A- B+ C- D+") << QStringList{"A-", "B+", "C-", "D+"} << QStringList{"B", "D", "A", "C"};
        // The names arrive out of alphabetical order here and in the next row, so sorting by name
        // within a group would fail.
        QTest::newRow("all active") << QStringList{"C+", "A+", "B+"} << QStringList{"C", "A", "B"};
        QTest::newRow("all inactive") << QStringList{"C-", "A-", "B-"} << QStringList{"C", "A", "B"};
        QTest::newRow("inactive then active") << QStringList{"A-", "B-", "C+"} << QStringList{"C", "A", "B"};
        QTest::newRow("already ordered") << QStringList{"A+", "B-"} << QStringList{"A", "B"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void activeFirst()
    {
        QFETCH(QStringList, received);
        QFETCH(QStringList, shown);
        QList<QJsonObject> objects;
        for (const QJsonValue& v : deviceList(received))
            objects.append(v.toObject());
        QCOMPARE(names(Device::listFromJSON(objects, "barriers")), shown);

        // The barrier list answer reads a verified list the same way.
        const BarriersAnswer answer(http(), Envelope::signedBody(m_key, QJsonValue(deviceList(received))));
        // An answer that fails verification has an empty list too, so the status is checked first;
        // for the row "none" the list alone would prove nothing.
        QVERIFY(answer.status());
        QCOMPARE(names(answer.barriers()), shown);
    }

    void openCommandRequest()
    {
        const OpenBarrierQuestion q("b-1");
        // The way is the tail of the URL path; openCommandOverHttps() sees it arrive there.
        QCOMPARE(q.way(), QString("barrier/open"));
        QCOMPARE(q.wayField(), QString("barrier"));
        QCOMPARE(q.method(), QString("POST"));
        QCOMPARE(q.barrierUID(), QString("b-1"));
    }

    // Without a session user_uid is left out of the body, not sent empty. An empty barrier
    // identifier does stay in: body() reports what it has, and refusing is left to the check that
    // openCommandCheck() covers.
    void openCommandBody_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("barrierUID");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("signed in") << "u-42"
                                   << "b-1" << QByteArray(R"({"user_uid":"u-42","params":{"barrier_uid":"b-1"}})");
        QTest::newRow("no session") << ""
                                    << "b-1" << QByteArray(R"({"params":{"barrier_uid":"b-1"}})");
        QTest::newRow("empty barrier") << "u-42"
                                       << "" << QByteArray(R"({"user_uid":"u-42","params":{"barrier_uid":""}})");
    }
    void openCommandBody()
    {
        QFETCH(QString, session);
        QFETCH(QString, barrierUID);
        QFETCH(QByteArray, body);
        // Set before the question is built, so the test holds whether the session is read in the
        // constructor or in body().
        setSession(session);
        const OpenBarrierQuestion q(barrierUID);
        // Compared as objects, so the order of members does not matter.
        QCOMPARE(q.body(), parseObject(body));
        // The bytes that go out hold the same object.
        QCOMPARE(parseObject(Connector::buildRequest(q).body), parseObject(body));
    }

    // A result of -1 means the check let the request through; other values are the kind of the
    // exception expected. With both identifiers missing the session is reported, not the barrier.
    void openCommandCheck_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("barrierUID");
        QTest::addColumn<int>("result");
        QTest::newRow("passes") << "u-42"
                                << "b-1" << -1;
        QTest::newRow("no session") << ""
                                    << "b-1" << int(KestrovaException::badUserUID);
        QTest::newRow("no session, no barrier: session first") << ""
                                                               << "" << int(KestrovaException::badUserUID);
        QTest::newRow("no barrier") << "u-42"
                                    << "" << int(KestrovaException::badBarrier);
        // The identifier is not trimmed: an empty one is refused, a single space is not.
        QTest::newRow("barrier of one space passes") << "u-42"
                                                     << " " << -1;
    }
    void openCommandCheck()
    {
        QFETCH(QString, session);
        QFETCH(QString, barrierUID);
        setSession(session);
        QTEST(checkResult(OpenBarrierQuestion(barrierUID)), "result");
    }

    // Follows a missing uid from the record to the command: Device reads it as an empty text, and
    // the question built from that must refuse with the text meant for the user.
    void deviceWithoutUidIsRefused()
    {
        // The session is checked before the barrier, so one must be present for the barrier check
        // to be reached.
        setSession("u-42");
        const Device d(parseObject(R"({"id":3,"name":"Шлагбаум","is_active":true})"), "barriers");
        // Caught here, and not through checkResult(), because the message is compared as well as
        // the kind.
        try {
            OpenBarrierQuestion(d.uid()).validate();
            QFAIL("the check should throw");
        } catch (const KestrovaException& e) {
            QCOMPARE(e.kind(), KestrovaException::badBarrier);
            QCOMPARE(e.message(), QString("Шлагбаум недоступен"));
        }
    }

    void barrierListRequest()
    {
        setSession("u-42");
        const BarriersQuestion q;
        QCOMPARE(q.way(), QString("barriers"));
        QCOMPARE(q.method(), QString("POST"));
        QCOMPARE(q.body(), parseObject(R"({"user_uid":"u-42"})"));
        QCOMPARE(checkResult(q), -1);
        // The questions below are built anew, so nothing depends on when the earlier one took its
        // session.
        setSession(QString());
        QCOMPARE(BarriersQuestion().body(), QJsonObject());
        QCOMPARE(checkResult(BarriersQuestion()), int(KestrovaException::badUserUID));
    }

    void barrierListAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("status");
        QTest::addColumn<QStringList>("barriers");
        const QJsonValue two(deviceList({"A-", "B+"}));
        QTest::newRow("verified list") << Envelope::signedBody(m_key, two) << true << QStringList{"B", "A"};
        QTest::newRow("verified empty list")
            << Envelope::signedBody(m_key, QJsonValue(QJsonArray())) << true << QStringList{};
        // The payload itself must be the array. An object verifies, but a list under its
        // "barriers" member is not looked for.
        QTest::newRow("verified object") << Envelope::signedBody(m_key, QJsonValue(QJsonObject{{"barriers", two}}))
                                         << true << QStringList{};
        // With no payload there is no signature to check, and the envelope's status stands.
        QTest::newRow("no payload") << QByteArray(R"({"status":true})") << true << QStringList{};
        // A failed signature overrides the status and withholds the devices, although the JSON is
        // well formed.
        QTest::newRow("signed by another key") << Envelope::signedBody(m_otherKey, two) << false << QStringList{};
        // A signed refusal still gives its list, so a caller has to look at status(); an empty
        // list is no sign of refusal, nor a filled one of success.
        QTest::newRow("refused with a list")
            << Envelope::signedBody(m_key, two, 1700000000, false, "нет") << false << QStringList{"B", "A"};
    }
    void barrierListAnswer()
    {
        QFETCH(QByteArray, body);
        const BarriersAnswer a(http(), body);
        QTEST(a.status(), "status");
        QTEST(names(a.barriers()), "barriers");
    }

    void openAnswerIsTheEnvelope_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << QByteArray(R"({"status":true,"message":"ok"})") << true << "ok";
        // A known error_code wins over the message: "x" is dropped for the text that belongs to
        // the code.
        QTest::newRow("deactivated") << QByteArray(
                                            R"({"status":false,"message":"x","error_code":"DEVICE_DEACTIVATED"})")
                                     << false << "Устройство деактивированно";
        QTest::newRow("untrusted payload") << Envelope::signedBody(m_otherKey, QJsonValue(QJsonObject{{"a", 1}}))
                                           << false << "Ответ от сервера ненадёжен";
    }
    void openAnswerIsTheEnvelope()
    {
        QFETCH(QByteArray, body);
        const OpenBarrierAnswer a(http(), body);
        QTEST(a.status(), "status");
        QTEST(a.message(), "message");
    }

    // The table pairs each request with its answer class by the exact class.
    void answerTable()
    {
        // A connector of the test's own, so the table installed here does not touch
        // Connector::shared().
        Connector connector;
        installAnswerTable(connector);
        // One body serves all three requests, so the question alone decides the class of the
        // answer.
        const QByteArray body = Envelope::signedBody(m_key, QJsonValue(deviceList({"A-", "B+"})));
        const auto open = connector.makeAnswer(OpenBarrierQuestion("b"), http(), body);
        QVERIFY(std::dynamic_pointer_cast<OpenBarrierAnswer>(open));
        const auto list = connector.makeAnswer(BarriersQuestion(), http(), body);
        const auto barriers = std::dynamic_pointer_cast<BarriersAnswer>(list);
        QVERIFY(barriers);
        QCOMPARE(names(barriers->barriers()), QStringList({"B", "A"}));
        // The intermediate base is not a request of its own.
        const auto base = connector.makeAnswer(BarrierQuestion("b", "barrier"), http(), body);
        // A request without an entry still gets an answer and not a null pointer, with a message
        // that says it is unknown.
        QVERIFY(!std::dynamic_pointer_cast<BarrierAnswer>(base));
        QCOMPARE(base->message(), QString("Неизвестный запрос"));
    }

    // The open command as it goes over HTTPS and comes back.
    void openCommandOverHttps()
    {
        const TestTls tls = TestTls::make();
        TestHttpsServer server(tls);
        QVERIFY(server.listen());
        server.respondWith(200, R"({"status":true,"message":"","timestamp":1700000000})");
        // All of this must be in place before send(): the server's address, the CA its certificate
        // is checked against, the answer class, and a session, without which the check refuses the
        // command.
        Configuration::current().setApiHost(server.hostAndPort());
        Configuration::current().setCaCertificatesPem(tls.ca.toPem());
        installAnswerTable(Connector::shared());
        setSession("u-42");

        std::shared_ptr<Answer> received;
        QEventLoop loop;
        Connector::shared().send(std::make_shared<OpenBarrierQuestion>("b-9"), [&](std::shared_ptr<Answer> answer) {
            // The result goes to the main queue before it touches received and loop, whatever
            // thread the callback runs on. The answer is captured by value, so the block holds its
            // own share until it runs.
            kit::DispatchQueue::main().async([&, answer] {
                received = answer;
                loop.quit();
            });
        });
        // Ends the wait after 20 seconds; received is then still null and the check below fails
        // instead of the test hanging.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();

        QVERIFY(received);
        QVERIFY(std::dynamic_pointer_cast<OpenBarrierAnswer>(received));
        QVERIFY(received->status());
        QCOMPARE(server.requests().size(), 1);
        const TestHttpsServer::Request r = server.requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QByteArray("/api/mobileVisitorApp/v1.0/barrier/open"));
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(parseObject(r.body), parseObject(R"({"user_uid":"u-42","params":{"barrier_uid":"b-9"}})"));
    }
};

// No widget is made, so a QCoreApplication is enough; the HTTPS test still needs its event loop.
QTEST_GUILESS_MAIN(TestBarrierRecords)
#include "tst_BarrierRecords.moc"
