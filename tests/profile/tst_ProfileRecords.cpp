/*
 * Checks the records and requests behind the profile and password screens without any window: JSON
 * becomes a Visitor, questions turn it into request bodies and check it before sending, and
 * answers write what the server sent into the shared StorageVisitor and StorageAuthentication.
 * Those stores are shared by the whole process, so init() resets them before each test and row.
 * Answers post their writes instead of making them at once, so a test calls runPosted() before
 * looking at a store. The last test goes through a real HTTPS exchange to check that these writes
 * come before the work a completion posts.
 */
#include "RecordTesting.h"
#include "TestCrypto.h"
#include "TestHttpsServer.h"
#include "core/AnswerTable.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "exchange/KestrovaException.h"
#include "exchange/StorageAuthentication.h"
#include "kit/DispatchQueue.h"
#include "kit/UserDefaults.h"
#include "profile/GetProfileAnswer.h"
#include "profile/GetProfileQuestion.h"
#include "profile/ResetPasswordAnswer.h"
#include "profile/ResetPasswordQuestion.h"
#include "profile/SetProfileAnswer.h"
#include "profile/SetProfileQuestion.h"
#include "profile/StorageVisitor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The names keep the record's own order, so comparing the list also checks the sorting.
QStringList barrierNames(const Visitor& v)
{
    QStringList out;
    for (const auto& d : v.barriers())
        out.append(d->name());
    return out;
}

// Joins both fields into one string, such as "2:В222ВВ", so a single list comparison covers ids,
// numbers and order.
QStringList numbers(const Visitor& v)
{
    QStringList out;
    for (const auto& c : v.carNumbers())
        out.append(QString::number(c->ID()) + ':' + c->number());
    return out;
}

// Built to catch mistakes: it holds a password that the record must ignore, car numbers whose ids
// are out of order, and barriers that alternate between inactive and active so that sorting shows.
const QByteArray profilePayload = R"({"name":"Анна Петрова","phone":"79001234567","email":"anna@example.ru",
    "password":"leaked","carNumbers":[{"id":2,"number":"В222ВВ"},{"id":1,"number":"А111АА"}],
    "barriers":[{"id":1,"uid":"a","name":"A","is_active":false},{"id":2,"uid":"b","name":"B","is_active":true},
                {"id":3,"uid":"c","name":"C","is_active":false},{"id":4,"uid":"d","name":"D","is_active":true}]})";

} // namespace

// The profile record, its holder, the profile and password-reset requests and their answers.
class TestProfileRecords : public QObject {
    Q_OBJECT
    TestSigningKey m_key;
    // Signs bodies that must fail verification, since the tests are configured with m_key.
    TestSigningKey m_otherKey;

    // An envelope whose payload is the given JSON text, signed with the configured key.
    QByteArray signedProfile(const QByteArray& payload, bool status = true)
    {
        // Only a refusal carries a message. The signature is valid in both cases, so the effect of
        // the status can be tested apart from that of the key.
        return Envelope::signedBody(m_key, payload, 1700000000, status, status ? QString() : QString("отказ"));
    }

    // A stored visitor with personal data, one car number and one barrier.
    std::shared_ptr<Visitor> storeVisitor()
    {
        auto v = std::make_shared<Visitor>(parseObject(R"({"name":"Старое","phone":"1","email":"old@x",
            "carNumbers":[{"id":5,"number":"К555КК"}],"barriers":[{"id":9,"uid":"z","name":"Z","is_active":true}]})"));
        // The stored record and the returned one are the same object, so a test can compare
        // pointers and see writes made in place.
        StorageVisitor::shared().setVisitor(v);
        return v;
    }

private Q_SLOTS:
    void initTestCase() { prepareRecordTests(m_key); }
    // Runs before every data row as well as every test, so a row that stores a visitor or a
    // session does not affect the next.
    void init()
    {
        resetRecordTest(m_key);
        StorageVisitor::shared().setVisitor(nullptr);
    }

    // A missing key or a value of the wrong type is read as empty; no row expects the whole record
    // to fail because of one bad field.
    void visitorFromJSON_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("carNumbers");
        QTest::addColumn<QStringList>("barriers");
        // Car numbers keep the order of the payload, 2 before 1. Barriers are sorted with the
        // active ones first, each group in its original order: A, B, C, D with B and D active
        // becomes B, D, A, C.
        QTest::newRow("full, barriers active first")
            << profilePayload << "Анна Петрова"
            << "79001234567"
            << "anna@example.ru" << QStringList{"2:В222ВВ", "1:А111АА"} << QStringList{"B", "D", "A", "C"};
        // The number is not converted to "5"; a value that is not a string counts as no name.
        QTest::newRow("name as number") << QByteArray(
                                               R"({"name":5,"phone":"1","email":"e","carNumbers":[],"barriers":[]})")
                                        << ""
                                        << "1"
                                        << "e" << QStringList{} << QStringList{};
        QTest::newRow("keys missing") << QByteArray("{}") << ""
                                      << ""
                                      << "" << QStringList{} << QStringList{};
        // An object in place of a list gives an empty list, and the name beside it is still read.
        QTest::newRow("lists not lists") << QByteArray(R"({"name":"N","carNumbers":{"id":1},"barriers":"none"})") << "N"
                                         << ""
                                         << "" << QStringList{} << QStringList{};
        // One bad entry discards its whole list: the valid car number before the 7 is not kept
        // either.
        QTest::newRow("a list with a non-object is read as none")
            << QByteArray(R"({"carNumbers":[{"id":1,"number":"X"},7],"barriers":[{"name":"A"},null]})") << ""
            << ""
            << "" << QStringList{} << QStringList{};
    }
    void visitorFromJSON()
    {
        QFETCH(QByteArray, json);
        const Visitor v(parseObject(json));
        QTEST(v.name(), "name");
        QTEST(v.phone(), "phone");
        QTEST(v.email(), "email");
        QTEST(numbers(v), "carNumbers");
        QTEST(barrierNames(v), "barriers");
        // The full payload contains a password, yet all three password fields stay empty:
        // passwords are not taken from JSON.
        QCOMPARE(v.password(), QString());
        QCOMPARE(v.passwordNew(), QString());
        QCOMPARE(v.passwordRepeat(), QString());
    }

    // A visitor made from three strings takes its car numbers and barriers from the stored
    // visitor, so one has to be stored before it is built.
    void visitorFromPersonalDataSharesStoredLists()
    {
        const auto stored = storeVisitor();
        const Visitor v("Новое", "2", "new@x");
        QCOMPARE(v.name(), QString("Новое"));
        QCOMPARE(v.phone(), QString("2"));
        QCOMPARE(v.email(), QString("new@x"));
        QCOMPARE(v.password(), QString());
        QCOMPARE(v.carNumbers().size(), 1);
        // Compares pointers, so a copy with equal contents would fail.
        QCOMPARE(v.carNumbers().first(), stored->carNumbers().first()); // the same record
        QCOMPARE(v.barriers().size(), 1);
        QCOMPARE(v.barriers().first(), stored->barriers().first());
        // Building the new visitor must not change the stored one, although they share list
        // entries.
        QCOMPARE(stored->name(), QString("Старое"));
    }

    void profileRequest_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("signed in") << "u-7" << QByteArray(R"({"user_uid":"u-7"})");
        // Without a session the user_uid key is left out altogether rather than sent as an empty
        // string.
        QTest::newRow("no session") << "" << QByteArray("{}");
    }
    void profileRequest()
    {
        QFETCH(QString, session);
        QFETCH(QByteArray, body);
        // The session is set before the question is built, since the user_uid in the body comes
        // from it.
        setSession(session, "N");
        const GetProfileQuestion q;
        QCOMPARE(q.way(), QString("profile"));
        QCOMPARE(q.method(), QString("POST"));
        // Both sides are parsed before comparing, so key order and white space do not matter, but
        // an extra or missing key does.
        QCOMPARE(parseObject(Connector::buildRequest(q).body), parseObject(body));
    }

    // The password and its repetition are part of every save, empty when only personal data
    // changes; password_current is added only for a password change.
    void saveBody_data()
    {
        QTest::addColumn<bool>("isChangePassword");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("profile save") << false << "u-7"
                                      << ""
                                      << ""
                                      << ""
                                      << QByteArray(R"({"user_uid":"u-7","params":{"name":"Анна","phone":"79001234567",
                                             "email":"a@x","password":"","password_repeat":""}})");
        // The names shift between record and request: passwordNew is sent as password, while the
        // record's password, the current one, is sent as password_current.
        QTest::newRow("password change") << true << "u-7"
                                         << "old-secret"
                                         << "new-secret"
                                         << "new-secret"
                                         << QByteArray(
                                                R"({"user_uid":"u-7","params":{"name":"Анна","phone":"79001234567",
                                                "email":"a@x","password":"new-secret","password_repeat":"new-secret",
                                                "password_current":"old-secret"}})");
        QTest::newRow("no session") << false << ""
                                    << ""
                                    << ""
                                    << "" << QByteArray(R"({"params":{"name":"Анна","phone":"79001234567","email":"a@x",
                                           "password":"","password_repeat":""}})");
    }
    void saveBody()
    {
        QFETCH(bool, isChangePassword);
        QFETCH(QString, session);
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(QString, repeat);
        QFETCH(QByteArray, body);
        setSession(session, "N");
        auto v = std::make_shared<Visitor>();
        v->setName("Анна");
        v->setPhone("79001234567");
        v->setEmail("a@x");
        v->setPassword(current);
        v->setPasswordNew(newPassword);
        v->setPasswordRepeat(repeat);
        const SetProfileQuestion q(v, isChangePassword);
        QCOMPARE(q.way(), QString("profile"));
        QCOMPARE(q.method(), QString("PATCH"));
        QCOMPARE(parseObject(Connector::buildRequest(q).body), parseObject(body));
    }

    // The checks stop at the first failure, in this order: session, current password, new
    // password, repetition, length, equality. A plain save checks only the session.
    void saveChecks_data()
    {
        QTest::addColumn<bool>("isChangePassword");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("result");
        // The value expected from checkResult when a question passes; the other rows expect the
        // number of a KestrovaException.
        const int pass = -1;
        QTest::newRow("save passes without passwords") << false << "u"
                                                       << ""
                                                       << ""
                                                       << "" << pass;
        // These passwords would fail a password change for length as well as equality; a plain
        // save ignores them.
        QTest::newRow("save does not look at passwords") << false << "u"
                                                         << ""
                                                         << "abc"
                                                         << "x" << pass;
        // A missing session stops a plain save too, so this check does not depend on
        // isChangePassword.
        QTest::newRow("save, no session") << false << ""
                                          << ""
                                          << ""
                                          << "" << int(KestrovaException::badUserUID);
        // The passwords are empty as well, but the session is checked first and decides the
        // result.
        QTest::newRow("change, no session: before the passwords") << true << ""
                                                                  << ""
                                                                  << ""
                                                                  << "" << int(KestrovaException::badUserUID);
        QTest::newRow("change, all empty") << true << "u"
                                           << ""
                                           << ""
                                           << "" << int(KestrovaException::emptyPassword);
        // Valid new passwords do not make up for a missing current one.
        QTest::newRow("change, current empty, others valid") << true << "u"
                                                             << ""
                                                             << "abcdef"
                                                             << "abcdef" << int(KestrovaException::emptyPassword);
        QTest::newRow("change, only current") << true << "u"
                                              << "old"
                                              << ""
                                              << "" << int(KestrovaException::emptyPasswordNew);
        QTest::newRow("change, no repeat") << true << "u"
                                           << "old"
                                           << "abcdef"
                                           << "" << int(KestrovaException::emptyPasswordRepeat);
        QTest::newRow("change, five repeated") << true << "u"
                                               << "old"
                                               << "abcde"
                                               << "abcde" << int(KestrovaException::lengthNewPassword);
        // "abcde" and "abcdX" break two rules, being too short and unequal; the length is reported
        // because it is checked before equality.
        QTest::newRow("change, short and different: length first")
            << true << "u"
            << "old"
            << "abcde"
            << "abcdX" << int(KestrovaException::lengthNewPassword);
        // Differs only in the case of the last letter, so the comparison must be case-sensitive.
        QTest::newRow("change, six, repeat differs") << true << "u"
                                                     << "old"
                                                     << "abcdef"
                                                     << "abcdeF" << int(KestrovaException::uncurrectPasswordRepeat);
        QTest::newRow("change, six equal") << true << "u"
                                           << "old"
                                           << "abcdef"
                                           << "abcdef" << pass;
        // Spaces count towards the length and are not trimmed, so this is neither an empty nor a
        // short password.
        QTest::newRow("change, six spaces") << true << "u"
                                            << "old"
                                            << "      "
                                            << "      " << pass;
        // Five characters written with combining accents: ten UTF-16 units.
        const QString accented = QString("е\u0301").repeated(5);
        // Each letter and its combining accent form one character, so the count is five and the
        // password is refused although its size() is ten.
        QTest::newRow("change, five accented characters")
            << true << "u"
            << "old" << accented << accented << int(KestrovaException::lengthNewPassword);
        // Each emoji takes two UTF-16 units, so three of them have a size() of 6. Counting units
        // would let this password through; counting characters gives 3.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x94\x91").repeated(3);
        QTest::newRow("change, three emoji") << true << "u"
                                             << "old" << emoji << emoji << int(KestrovaException::lengthNewPassword);
        // The counterpart: twelve units but exactly six characters, the smallest number that
        // passes.
        const QString six = QString::fromUtf8("\xF0\x9F\x94\x91").repeated(6);
        QTest::newRow("change, six emoji") << true << "u"
                                           << "old" << six << six << pass;
    }
    void saveChecks()
    {
        QFETCH(bool, isChangePassword);
        QFETCH(QString, session);
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(QString, repeat);
        setSession(session, "N");
        auto v = std::make_shared<Visitor>();
        // Name, phone and e-mail stay empty in every row and some rows still pass, so the check
        // takes no account of them.
        v->setPassword(current);
        v->setPasswordNew(newPassword);
        v->setPasswordRepeat(repeat);
        QTEST(checkResult(SetProfileQuestion(v, isChangePassword)), "result");
    }

    void resetRequest_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::newRow("nobody signed in")
            << ""
            << "anna@example.ru" << QByteArray(R"({"params":{"email":"anna@example.ru"}})") << -1;
        // A session adds user_uid to the body but is not required: the row without one passes the
        // check too.
        QTest::newRow("signed in") << "u-7"
                                   << "anna@example.ru"
                                   << QByteArray(R"({"user_uid":"u-7","params":{"email":"anna@example.ru"}})") << -1;
        // The body can still be built for an empty login; it is the check that refuses it.
        QTest::newRow("empty login") << ""
                                     << "" << QByteArray(R"({"params":{"email":""}})")
                                     << int(KestrovaException::emptyEmail);
        // Only an empty string is refused, and the space is sent as it is.
        QTest::newRow("one space passes") << ""
                                          << " " << QByteArray(R"({"params":{"email":" "}})") << -1;
    }
    void resetRequest()
    {
        QFETCH(QString, session);
        QFETCH(QString, email);
        QFETCH(QByteArray, body);
        setSession(session, "N");
        const ResetPasswordQuestion q(email);
        QCOMPARE(q.way(), QString("resetPassword"));
        QCOMPARE(q.method(), QString("POST"));
        // Building the body and checking the question are independent steps here, so each row
        // states both outcomes.
        QCOMPARE(parseObject(Connector::buildRequest(q).body), parseObject(body));
        QTEST(checkResult(q), "result");
    }

    // Whether the stored visitor is replaced depends on a verified payload that is an object, not
    // on the status: a signed refusal that carries an object is stored as well.
    void profileAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("status");
        QTest::addColumn<bool>("replacesStored");
        QTest::addColumn<QString>("name");
        QTest::newRow("verified object") << signedProfile(profilePayload) << true << true << "Анна Петрова";
        QTest::newRow("refused with an object: stored all the same")
            << signedProfile(profilePayload, false) << false << true << "Анна Петрова";
        // The signature is valid and the status true, but a list is not a profile, so the stored
        // visitor stays and the answer's own visitor is empty.
        QTest::newRow("verified list") << signedProfile("[{\"name\":\"X\"}]") << true << false << "";
        QTest::newRow("no payload") << QByteArray(R"({"status":true})") << true << false << "";
        // The payload itself is a good profile. Only the signing key differs, which is enough to
        // make the status false and to keep the data out of the store.
        QTest::newRow("another key") << Envelope::signedBody(m_otherKey, QJsonValue(parseObject(profilePayload)))
                                     << false << false << "";
    }
    void profileAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, replacesStored);
        const auto before = storeVisitor();
        const GetProfileAnswer a(http(), body);
        QTEST(a.status(), "status");
        // The answer has a visitor even when nothing could be read from the body, so its name can
        // be read without a null check.
        QVERIFY(a.visitor());
        QTEST(a.visitor()->name(), "name");
        // The answer only posts its write to the store; without this step the store would still
        // hold the old visitor and the rows that replace it would fail.
        runPosted();
        if (replacesStored) {
            QCOMPARE(StorageVisitor::shared().visitor(), a.visitor()); // the same record
            QCOMPARE(barrierNames(*StorageVisitor::shared().visitor()), QStringList({"B", "D", "A", "C"}));
        } else {
            // The old record must be the same object and also unchanged, so neither replacing it
            // nor writing into it would go unnoticed.
            QCOMPARE(StorageVisitor::shared().visitor(), before);
            QCOMPARE(before->name(), QString("Старое"));
        }
    }

    // A save answer does not replace the stored visitor; it writes name, phone and e-mail into it.
    // As with the profile answer, a verified object is what counts, not the status.
    void saveAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::newRow("all three") << signedProfile(R"({"name":"Новое","phone":"79990000000","email":"new@x"})") << true
                                   << "Новое"
                                   << "79990000000"
                                   << "new@x";
        // All three fields are written, so a key missing from the payload empties its field rather
        // than leaving the old value.
        QTest::newRow("phone missing empties it")
            << signedProfile(R"({"name":"Новое","email":"new@x"})") << true << "Новое"
            << ""
            << "new@x";
        QTest::newRow("name as number") << signedProfile(R"({"name":1,"phone":"2","email":"e"})") << true << ""
                                        << "2"
                                        << "e";
        QTest::newRow("refused with an object writes too")
            << signedProfile(R"({"name":"Новое","phone":"3","email":"e"})", false) << true << "Новое"
            << "3"
            << "e";
        // Neither a list, nor a missing payload, nor a foreign signature writes anything, so these
        // rows expect the values given by storeVisitor().
        QTest::newRow("list payload") << signedProfile(R"([{"name":"Новое"}])") << false << "Старое"
                                      << "1"
                                      << "old@x";
        QTest::newRow("no payload") << QByteArray(R"({"status":true})") << false << "Старое"
                                    << "1"
                                    << "old@x";
        QTest::newRow("another key") << Envelope::signedBody(m_otherKey, QJsonValue(parseObject(R"({"name":"Новое"})")))
                                     << false << "Старое"
                                     << "1"
                                     << "old@x";
    }
    void saveAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, writes);
        QFETCH(QString, name);
        setSession("u-7", "Старое");
        // Puts the old user name into the user defaults, so the check below has a saved value that
        // must survive the answer.
        StorageAuthentication::shared().save();
        const auto stored = storeVisitor();
        // Both lists are taken before the answer, as the record itself is about to be written to.
        const auto carNumbers = stored->carNumbers();
        const auto barriers = stored->barriers();

        const SetProfileAnswer a(http(), body);
        runPosted();
        const auto session = StorageAuthentication::shared().authentication();
        // The session's user name follows the visitor's name, so after a write both hold the same
        // value, even an empty one.
        QCOMPARE(session->userName(), writes ? name : QString("Старое"));
        QCOMPARE(session->userUID(), QString("u-7"));
        // The name changes in memory only.
        QCOMPARE(kit::UserDefaults::standard().string("user_name"), std::optional<QString>("Старое"));
        // Same object as before: whoever already holds this visitor sees the new values.
        QCOMPARE(StorageVisitor::shared().visitor(), stored);
        QCOMPARE(stored->name(), name);
        QTEST(stored->phone(), "phone");
        QTEST(stored->email(), "email");
        // A save answer brings no lists, so those the visitor already had must stay.
        QCOMPARE(stored->carNumbers(), carNumbers);
        QCOMPARE(stored->barriers(), barriers);
    }

    void answerTable_data()
    {
        QTest::addColumn<int>("request");
        QTest::newRow("profile") << 0;
        QTest::newRow("save") << 1;
        QTest::newRow("reset") << 2;
    }
    // Once the table is installed, the connector must build the answer class that belongs to the
    // question it is given.
    void answerTable()
    {
        QFETCH(int, request);
        Connector connector;
        installAnswerTable(connector);
        // The body has an error code but no text, so the message compared at the end has to be
        // derived from the code.
        const QByteArray body = R"({"status":false,"error_code":"VISITOR_NOT_FOUND"})";
        std::shared_ptr<Answer> answer;
        bool rightClass = false;
        switch (request) {
        case 0:
            answer = connector.makeAnswer(GetProfileQuestion(), http(), body);
            rightClass = bool(std::dynamic_pointer_cast<GetProfileAnswer>(answer));
            break;
        case 1:
            // A null visitor is enough here, since the question is neither checked nor turned into
            // a body.
            answer = connector.makeAnswer(SetProfileQuestion(nullptr, false), http(), body);
            rightClass = bool(std::dynamic_pointer_cast<SetProfileAnswer>(answer));
            break;
        default:
            answer = connector.makeAnswer(ResetPasswordQuestion("a@x"), http(), body);
            rightClass = bool(std::dynamic_pointer_cast<ResetPasswordAnswer>(answer));
            break;
        }
        // A null answer also fails the cast, so this line has to come before the answer is used.
        QVERIFY(rightClass);
        QVERIFY(!answer->status());
        QCOMPARE(answer->message(), QString("Пользователь(-и) не найдены"));
    }

    // Over HTTPS: by the time a completion's own posted work runs, the stored visitor and the
    // session already hold what the answers brought.
    void writesArePostedBeforeTheCompletion()
    {
        // The server uses a certificate made for this run. Its authority is passed to
        // Configuration below, so that the connector accepts the connection.
        const TestTls tls = TestTls::make();
        TestHttpsServer server(tls);
        QVERIFY(server.listen());
        // The method alone tells the requests apart, as both go to the same path: a PATCH gets the
        // three saved fields, anything else the full profile.
        server.setHandler([this](const TestHttpsServer::Request& r) {
            const bool save = r.method == "PATCH";
            const QByteArray body =
                save ? signedProfile(R"({"name":"После","phone":"5","email":"p@x"})") : signedProfile(profilePayload);
            return TestHttpsServer::Response{200, body, {}, 0, false};
        });
        Configuration::current().setApiHost(server.hostAndPort());
        Configuration::current().setCaCertificatesPem(tls.ca.toPem());
        // The requests go through the shared connector, which needs the table to build profile
        // answers rather than plain ones.
        installAnswerTable(Connector::shared());
        setSession("u-7", "До");

        // Sends a question and waits in a local event loop until the work posted by the completion
        // has run. It returns false if that did not happen in time.
        auto sendAndLook = [](std::shared_ptr<Question> q, std::function<void(const Answer&)> look) {
            bool done = false;
            QEventLoop loop;
            Connector::shared().send(std::move(q), [&](std::shared_ptr<Answer> answer) {
                // look runs from work the completion posts to the main queue, not from the
                // completion itself. If an answer posted its own writes later than this, look
                // would still see the old values and the test would fail. The answer is captured
                // by copy to keep it alive until then.
                kit::DispatchQueue::main().async([&, answer] {
                    look(*answer);
                    done = true;
                    loop.quit();
                });
            });
            // Ends the wait after 20 seconds, so a lost answer makes the test fail through done
            // instead of hanging.
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            loop.exec();
            return done;
        };

        std::shared_ptr<Visitor> seen;
        std::shared_ptr<Visitor> answered;
        QVERIFY(sendAndLook(std::make_shared<GetProfileQuestion>(), [&](const Answer& a) {
            // The store is read inside look, because a read after the loop would say nothing about
            // the order of the writes.
            seen = StorageVisitor::shared().visitor();
            if (auto p = dynamic_cast<const GetProfileAnswer*>(&a))
                answered = p->visitor();
        }));
        QVERIFY(answered);
        // Compares pointers: the stored visitor is the very record the answer holds.
        QCOMPARE(seen, answered);
        QCOMPARE(seen->name(), QString("Анна Петрова"));

        QString seenName;
        QString seenPhone;
        // The visitor sent holds X, Y and Z while the server returns other values, so what is seen
        // afterwards can only come from the answer.
        QVERIFY(sendAndLook(std::make_shared<SetProfileQuestion>(std::make_shared<Visitor>("X", "Y", "Z"), false),
                            [&](const Answer&) {
                                seenName = StorageAuthentication::shared().authentication()->userName();
                                seenPhone = StorageVisitor::shared().visitor()->phone();
                            }));
        QCOMPARE(seenName, QString("После"));
        QCOMPARE(seenPhone, QString("5"));

        // Exactly two requests, with no retry or extra load between them. They share one path and
        // differ only in the method.
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).path, QByteArray("/api/mobileVisitorApp/v1.0/profile"));
        QCOMPARE(server.requests().at(0).method, QByteArray("POST"));
        QCOMPARE(server.requests().at(1).path, QByteArray("/api/mobileVisitorApp/v1.0/profile"));
        QCOMPARE(server.requests().at(1).method, QByteArray("PATCH"));
    }
};

// A core application is enough, as these tests need an event loop but no widgets or display.
QTEST_GUILESS_MAIN(TestProfileRecords)
#include "tst_ProfileRecords.moc"
