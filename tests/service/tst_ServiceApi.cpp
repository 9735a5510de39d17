// The service's ways, end to end: a seeded service on a free loopback port, two further accounts for
// ownership checks, every answer read as the app reads it and every payload checked against the key.

#include "StandInService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Drives a running StandInService over HTTPS through ServiceClient and compares the parsed
// envelopes with what each way must answer. The test case starts one service with one client and
// signs in three accounts; their user uids identify the caller in nearly all later requests.
// Stored records and profiles carry over from one test to the next, so the declaration order of
// the slots, which is the order Qt Test runs them in, is part of the test. Data rows hold JSON as
// text, with placeholders for ids that exist only at run time. Expected lists for paging and
// filters are worked out here from the full unfiltered answer and then compared with what the
// service returns.
const QString alicePassword = u"alice-secret-1"_s;
const QString bobPassword = u"bob-secret-1"_s;
const QString carolPassword = u"carol-secret-1"_s;
const QString davePassword = u"dave-secret-1"_s;

// Text that is empty or does not parse to an object gives an empty object instead of an error.
// Rows use this on purpose to send no params, but a typing mistake in a row's JSON would go out as
// empty params too.
QJsonObject parseObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Keeps the order and the length of the list, which the paging tests compare. An item whose id is
// missing or is not a whole number yields 0, so it shows up as a wrong id and not as a shorter
// list.
QList<qint64> idsOf(const QJsonArray& items)
{
    QList<qint64> ids;
    for (const QJsonValue& v : items)
        ids.append(v.toObject().value(u"id"_s).toInteger());
    return ids;
}

} // namespace

// The accounts have different jobs. The demo account brings the seeded data whose exact counts are
// asserted, so no test may add to it. Alice and Bob own records that must stay apart. Carol and
// Dave are the ones whose passwords change. A new test that writes to an account has to be checked
// against the tests declared after it.
class ServiceApiTest : public QObject {
    Q_OBJECT

private:
    // Returns the envelope whether the service accepted or refused, and asserts nothing itself,
    // because the refusal tests need to look at failures. Callers have to check status on their
    // own.
    ServiceEnvelope post(const QString& way, const QString& uid, const QJsonObject& params = {})
    {
        return m_client->call("POST", way, ServiceClient::body(uid, params));
    }
    // The method is a parameter because one way does different work under each: for "guest", POST
    // lists and PUT creates, while PATCH and DELETE act on "guest/ID".
    ServiceEnvelope send(const QByteArray& method, const QString& way, const QString& uid,
                         const QJsonObject& params = {})
    {
        return m_client->call(method, way, ServiceClient::body(uid, params));
    }
    // The whole demo journal, page by page, in the service's order.
    QJsonArray allVisits(const QString& uid, qint64* count = nullptr)
    {
        QJsonArray all;
        // The total is known only after the first answer; -1 lets the loop in for that first page.
        qint64 total = -1;
        // The total is read again from every page. With 250 passages the offsets are 0, 100 and
        // 200, and the loop ends at 300. With none, the first page sets the total to 0 and the
        // loop ends after one request.
        for (int offset = 0; total < 0 || offset < total; offset += 100) {
            const ServiceEnvelope e =
                post(u"visits"_s, uid,
                     {{u"date"_s, QJsonObject{{u"from"_s, u"2000-01-01"_s}, {u"to"_s, u"2100-12-31"_s}}},
                      {u"limit"_s, 100},
                      {u"offset"_s, offset},
                      {u"sort"_s, QJsonObject{{u"field"_s, u"date"_s}, {u"asc"_s, false}}}});
            // One bad page throws away what was collected, so a partial journal is not mistaken
            // for a whole one. QVERIFY cannot be used here, as its bare return does not fit a
            // function with a result. The caller's count is left unwritten in this case.
            if (!e.status || !e.signatureValid)
                return {};
            total = e.object().value(u"count"_s).toInteger();
            for (const QJsonValue& v : e.object().value(u"items"_s).toArray())
                all.append(v);
        }
        // This is the total the service reports, not the number of items gathered, so
        // openingRecordsAVisit() checks the service's own count.
        if (count)
            *count = total;
        return all;
    }
    // Asks for a single page of 100, so the result is complete only while an account has at most
    // 100 guests that are not deleted. The demo account has 45, and foreignRecordsAreRefused()
    // adds one guest to Alice for each of its rows.
    QJsonArray allGuests(const QString& uid)
    {
        const ServiceEnvelope e =
            post(u"guest"_s, uid, {{u"is_deleted"_s, false}, {u"limit"_s, 100}, {u"offset"_s, 0}});
        return e.object().value(u"items"_s).toArray();
    }
    QJsonArray barriersOf(const QString& uid)
    {
        return post(u"profile"_s, uid).object().value(u"barriers"_s).toArray();
    }
    // Gives the first barrier of that name in the account's profile, or an empty object when there
    // is none; an id read from that is 0 and a uid is empty. Names are unique at most within an
    // account: Alice and Bob both have a "Въезд", with different ids.
    QJsonObject barrierNamed(const QString& uid, const QString& name)
    {
        for (const QJsonValue& v : barriersOf(uid))
            if (v.toObject().value(u"name"_s).toString() == name)
                return v.toObject();
        return {};
    }
    // A refusal is reported as 0, which cannot be mistaken for a guest because callers require the
    // id to be above 0 before they use it.
    qint64 makeGuest(const QString& uid, const QString& name, const QString& car)
    {
        const ServiceEnvelope e = send("PUT", u"guest"_s, uid, {{u"name"_s, name}, {u"car_number"_s, car}});
        return e.status ? e.object().value(u"id"_s).toInteger() : 0;
    }
    // A complete rule the service accepts. ruleRefusals() replaces one value in it per row, so a
    // refusal can be put down to that value alone. The barrier ids go out as texts although a
    // profile lists them as numbers, hence the QString::number() at the callers.
    QJsonObject ruleParams(const QStringList& barrierIds, const QString& comment = u"Доставка"_s) const
    {
        return {{u"date_from"_s, u"2026-12-01"_s},
                {u"time_from"_s, u"08:00"_s},
                {u"date_to"_s, u"2026-12-31"_s},
                {u"time_to"_s, u"17:00"_s},
                {u"barrier_ids"_s, QJsonArray::fromStringList(barrierIds)},
                {u"comment"_s, comment}};
    }

    // Members are destroyed in reverse order, so the client goes first, then the service it was
    // built from, and last the folder that holds the service's data. Moving this declaration below
    // the service would remove the folder while the service object still exists.
    QTemporaryDir m_root;
    std::unique_ptr<StandInService> m_service;
    std::unique_ptr<ServiceClient> m_client;
    // The three user uids are filled by initTestCase() and stay in use for the whole run. This
    // works only because a later sign-in or profile change does not give an account a new uid,
    // which signIn() and changePassword() check.
    QString m_demo;
    QString m_alice;
    QString m_bob;
    int m_plates = 0; // car numbers made so far, each one different

private Q_SLOTS:
    // The accounts are added before the service starts, and the client is built only after it
    // runs. If a check here fails, Qt Test runs none of the test functions, so they may rely on
    // the members being set.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_service = std::make_unique<StandInService>(QDir(m_root.path()).filePath(u"data"_s));
        QVERIFY(m_service->addUser(u"alice@test"_s, alicePassword));
        QVERIFY(m_service->addUser(u"bob@test"_s, bobPassword));
        // Carol and Dave are not signed in here. Their passwords are replaced by changePassword()
        // and resetPassword(), which sign them in themselves, and so the passwords of Alice and
        // Bob stay valid for the whole run.
        QVERIFY(m_service->addUser(u"carol@test"_s, carolPassword));
        QVERIFY(m_service->addUser(u"dave@test"_s, davePassword));
        QVERIFY(m_service->start());
        // The demo password comes from the service and not from this test. Checking it here tells
        // a missing password apart from a sign-in that was refused.
        QVERIFY(!m_service->demoPassword().isEmpty());
        m_client = std::make_unique<ServiceClient>(*m_service);
        m_demo = m_client->signIn(m_service->demoLogin(), m_service->demoPassword());
        m_alice = m_client->signIn(u"alice@test"_s, alicePassword);
        m_bob = m_client->signIn(u"bob@test"_s, bobPassword);
        // signIn() hands back an empty uid when the service refuses. Without these checks a failed
        // sign-in would surface much later, as identity errors in unrelated tests.
        QVERIFY(!m_demo.isEmpty());
        QVERIFY(!m_alice.isEmpty());
        QVERIFY(!m_bob.isEmpty());
        // The ownership tests prove nothing if both sign-ins lead to one account.
        QVERIFY(m_alice != m_bob);
    }

    // The result of stopping is checked as well, so a service that does not stop properly fails
    // the run even when all the tests before it passed.
    void cleanupTestCase() { QVERIFY(m_service->stop()); }

    // --- sign-in -------------------------------------------------------------------------------

    void signIn_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << u"alice@test"_s << alicePassword << true;
        // The login is matched without regard to case. The accepted branch also compares the uid
        // with m_alice, so the other spelling has to reach the same account.
        QTest::newRow("login in other case") << u"ALICE@test"_s << alicePassword << true;
        QTest::newRow("wrong password") << u"alice@test"_s << u"alice-secret-2"_s << false;
        // This password is a valid one, only not for this login, so a check of the password
        // without its owner would be caught.
        QTest::newRow("password of another account") << u"alice@test"_s << bobPassword << false;
        QTest::newRow("unknown login") << u"nobody@test"_s << alicePassword << false;
        QTest::newRow("empty password") << u"alice@test"_s << QString() << false;
        QTest::newRow("empty login") << QString() << alicePassword << false;
    }
    // Has to run before saveProfile(): an accepted answer must still report the login as
    // user_name, and saveProfile() gives Alice another name.
    void signIn()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // Sign-in has no user uid yet, so the first argument of body() is empty and the login
        // travels in params under the key "email".
        const ServiceEnvelope e = m_client->call(
            "POST", u"authorization"_s, ServiceClient::body({}, {{u"email"_s, login}, {u"password"_s, password}}));
        QVERIFY(e.isJson);
        QCOMPARE(e.status, accepted);
        // The time stamp is required of refusals too, unlike the signature, which is checked only
        // when there is a payload to sign.
        QVERIFY(e.hasTimestamp);
        if (accepted) {
            QCOMPARE(e.http, 200);
            QVERIFY(e.signatureValid);
            const QJsonObject p = e.object();
            // The same uid as in initTestCase(): signing in again must not replace it, since
            // m_alice is used in later requests.
            QCOMPARE(p.value(u"user_uid"_s).toString(), m_alice);
            QCOMPARE(p.value(u"user_name"_s).toString(), u"alice@test"_s);
            QVERIFY(p.value(u"api_key"_s).isString());
        } else {
            // A refusal says the same for every reason and carries nothing to sign.
            QCOMPARE(e.message, u"Неверный логин или пароль"_s);
            // The raw object is searched so that the keys must be absent altogether; a key with an
            // empty value would fail here.
            QVERIFY(!e.raw.contains(u"data"_s));
            QVERIFY(!e.raw.contains(u"signature"_s));
            QVERIFY(!e.raw.contains(u"error_code"_s));
        }
    }

    void userUidIsRandomHex()
    {
        // The form is what gets checked: 32 lower-case hex digits of 4 bits each make 128 bits.
        // The anchors rule out anything before or after them.
        static const QRegularExpression hex128(u"^[0-9a-f]{32}$"_s);
        for (const QString& uid : {m_demo, m_alice, m_bob})
            QVERIFY2(hex128.match(uid).hasMatch(), qPrintable(uid));
    }

    // --- the envelope --------------------------------------------------------------------------

    void envelopeIsSigned_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("params");
        QTest::addColumn<bool>("payloadIsList");
        // The empty params text turns into an empty object in parseObject(), so the profile is
        // asked for without any parameters.
        QTest::newRow("profile") << QByteArray("POST") << u"profile"_s << QString() << false;
        QTest::newRow("guest page") << QByteArray("POST") << u"guest"_s << u"{\"limit\":20,\"offset\":0}"_s << false;
        QTest::newRow("visits page") << QByteArray("POST") << u"visits"_s << u"{\"limit\":20,\"offset\":0}"_s << false;
        // The one payload here that is a list. The placeholder is replaced in envelopeIsSigned()
        // by the id of the first demo guest, so a guest with id 12 gives "guest/12/rule".
        QTest::newRow("rules of a guest") << QByteArray("POST") << u"guest/{guest}/rule"_s << QString() << true;
    }
    void envelopeIsSigned()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, way);
        QFETCH(QString, params);
        QFETCH(bool, payloadIsList);
        const QJsonArray guests = allGuests(m_demo);
        QVERIFY(!guests.isEmpty());
        way.replace(u"{guest}"_s, QString::number(guests.first().toObject().value(u"id"_s).toInteger()));
        const ServiceEnvelope e = send(method, way, m_demo, parseObject(params));
        QVERIFY(e.status);
        QVERIFY(e.hasPayload);
        QVERIFY(e.signatureValid);
        // Both kinds are compared, because a payload that is neither a list nor an object would
        // pass one of the two checks alone.
        QCOMPARE(e.payload.isArray(), payloadIsList);
        QCOMPARE(e.payload.isObject(), !payloadIsList);
        // The stamp is in seconds since the epoch, and the check leaves two minutes either way for
        // a slow run.
        QVERIFY(qAbs(e.timestamp - QDateTime::currentSecsSinceEpoch()) < 120);
        // The signature covers both the payload text and the time stamp.
        const QByteArray signature = QByteArray::fromBase64(e.raw.value(u"signature"_s).toString().toLatin1());
        // The signed text is the payload, a semicolon and the decimal time stamp. signatureValid
        // above has shown that the unchanged text verifies, so a failure here comes from the one
        // second added to the stamp.
        QVERIFY(!verifySha1Signature(m_service->publicKeyPem(),
                                     e.payloadText + ';' + QByteArray::number(e.timestamp + 1), signature));
        // One space more leaves the JSON value the same but must break the signature. It covers
        // the exact bytes received, so a payload that was parsed and written out again cannot be
        // used for verifying.
        QVERIFY(!verifySha1Signature(m_service->publicKeyPem(),
                                     e.payloadText + ' ' + ';' + QByteArray::number(e.timestamp), signature));
        // The payload is compact UTF-8 JSON text, as the app parses it.
        QVERIFY(!e.payloadText.startsWith(' '));
        QCOMPARE(e.payloadText.at(0), payloadIsList ? '[' : '{');
    }

    // --- who may call --------------------------------------------------------------------------

    void identityIsRequired_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("code");
        // The ways that need a signed-in user; sign-in and the password reset are absent because
        // they work without one. Each entry becomes two rows, 28 in all. The ids in the paths need
        // not exist, because the answer must be about the caller's identity before any record is
        // looked for.
        const QList<std::pair<QByteArray, QString>> ways{{"POST", u"profile"_s},
                                                         {"PATCH", u"profile"_s},
                                                         {"POST", u"barrier/open"_s},
                                                         {"PUT", u"profile/carNumber"_s},
                                                         {"PATCH", u"profile/carNumber"_s},
                                                         {"DELETE", u"profile/carNumber"_s},
                                                         {"POST", u"guest"_s},
                                                         {"PUT", u"guest"_s},
                                                         {"PATCH", u"guest/1"_s},
                                                         {"DELETE", u"guest/1"_s},
                                                         {"POST", u"guest/1/rule"_s},
                                                         {"PUT", u"guest/1/rule"_s},
                                                         {"DELETE", u"guest/1/rule/1"_s},
                                                         {"POST", u"visits"_s}};
        for (const auto& [method, way] : ways) {
            const QByteArray base = method + ' ' + way.toUtf8();
            QTest::newRow(base + ", no user_uid") << method << way << QString() << u"VISITOR_EMPTY_ID"_s;
            QTest::newRow(base + ", unknown user_uid")
                << method << way << u"0123456789abcdef0123456789abcdef"_s << u"VISITOR_NOT_FOUND"_s;
        }
    }
    void identityIsRequired()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, way);
        QFETCH(QString, uid);
        QFETCH(QString, code);
        // The params are incomplete for several of these ways, for instance a guest without a car
        // number. The identity error must still be the one reported, so identity has to be checked
        // before the params.
        const ServiceEnvelope e = send(method, way, uid, {{u"name"_s, u"x"_s}});
        QVERIFY(e.isJson);
        QCOMPARE(e.status, false);
        QCOMPARE(e.errorCode, code);
        QVERIFY(!e.hasPayload);
    }

    // Writes the body by hand to be sure that the key is there with an empty text. The service
    // must answer as it does for a request without a user uid, not as for an unknown one.
    void emptyUserUidTextIsMissing()
    {
        const ServiceEnvelope e = m_client->call("POST", u"profile"_s, {{u"user_uid"_s, QString()}});
        QCOMPARE(e.errorCode, u"VISITOR_EMPTY_ID"_s);
    }

    // --- profile and passwords -----------------------------------------------------------------

    void saveProfile()
    {
        // An empty password pair means that the password is not being changed, which is why no
        // current password has to be sent along.
        const QJsonObject changes{{u"name"_s, u"Алиса Петрова"_s},
                                  {u"phone"_s, u"79990001122"_s},
                                  {u"email"_s, u"alice.petrova@example.ru"_s},
                                  {u"password"_s, QString()},
                                  {u"password_repeat"_s, QString()}};
        const ServiceEnvelope saved = send("PATCH", u"profile"_s, m_alice, changes);
        QVERIFY(saved.status);
        QVERIFY(saved.signatureValid);
        QCOMPARE(saved.object().value(u"name"_s).toString(), u"Алиса Петрова"_s);
        QCOMPARE(saved.object().value(u"phone"_s).toString(), u"79990001122"_s);
        QCOMPARE(saved.object().value(u"email"_s).toString(), u"alice.petrova@example.ru"_s);
        // Reads the profile again in a second request, so the values must have been stored and not
        // just echoed in the answer to the save.
        const QJsonObject profile = post(u"profile"_s, m_alice).object();
        QCOMPARE(profile.value(u"name"_s).toString(), u"Алиса Петрова"_s);
        QCOMPARE(profile.value(u"phone"_s).toString(), u"79990001122"_s);
        QCOMPARE(profile.value(u"email"_s).toString(), u"alice.petrova@example.ru"_s);
        // The login stays what it was: the e-mail of the profile is contact data.
        QVERIFY(!m_client->signIn(u"alice@test"_s, alicePassword).isEmpty());
        // The new name is what sign-in reports from now on.
        const ServiceEnvelope signIn =
            m_client->call("POST", u"authorization"_s,
                           ServiceClient::body({}, {{u"email"_s, u"alice@test"_s}, {u"password"_s, alicePassword}}));
        // The name has changed for good from here on, which is why signIn(), expecting the old
        // one, stands earlier in the class.
        QCOMPARE(signIn.object().value(u"user_name"_s).toString(), u"Алиса Петрова"_s);
    }

    void profileWithAMalformedEmailIsRefused_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("no at sign") << u"alice.example.ru"_s;
        QTest::newRow("nothing before it") << u"@example.ru"_s;
        QTest::newRow("nothing after it") << u"alice@"_s;
        QTest::newRow("two of them") << u"a@b@example.ru"_s;
    }

    void profileWithAMalformedEmailIsRefused()
    {
        QFETCH(QString, email);
        const QJsonObject before = post(u"profile"_s, m_alice).object();
        // A good name travels with the bad address. The comparison of both fields afterwards shows
        // that a refusal saves nothing, not even the valid part.
        const ServiceEnvelope e = send("PATCH", u"profile"_s, m_alice, {{u"name"_s, u"Другая"_s}, {u"email"_s, email}});
        QVERIFY(!e.status);
        QCOMPARE(e.message, u"Некорректный e-mail"_s);
        const QJsonObject after = post(u"profile"_s, m_alice).object();
        QCOMPARE(after.value(u"name"_s), before.value(u"name"_s));
        QCOMPARE(after.value(u"email"_s), before.value(u"email"_s));
    }

    void profileKeysNotSentAreKept()
    {
        const QJsonObject before = post(u"profile"_s, m_alice).object();
        // A key that is left out means "keep", in contrast to a key sent with an empty text, which
        // clears the field in profileSaveMayEmptyFields().
        const ServiceEnvelope e = send("PATCH", u"profile"_s, m_alice, {{u"phone"_s, u"70000000000"_s}});
        QVERIFY(e.status);
        const QJsonObject after = post(u"profile"_s, m_alice).object();
        QCOMPARE(after.value(u"name"_s), before.value(u"name"_s));
        QCOMPARE(after.value(u"email"_s), before.value(u"email"_s));
        QCOMPARE(after.value(u"phone"_s).toString(), u"70000000000"_s);
    }

    void changePasswordRefusals_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("message");
        QTest::newRow("no current password")
            << u"{\"password\":\"newpass1\",\"password_repeat\":\"newpass1\"}"_s << u"Заполните текущий пароль"_s;
        QTest::newRow("wrong current password")
            << u"{\"password\":\"newpass1\",\"password_repeat\":\"newpass1\",\"password_current\":\"wrong-one\"}"_s
            << u"Неверный текущий пароль"_s;
        QTest::newRow("repetition differs")
            << u"{\"password\":\"newpass1\",\"password_repeat\":\"newpass2\",\"password_current\":\"carol-secret-1\"}"_s
            << u"Пароли не совпадают"_s;
        // An empty new password with a filled repetition is not taken for "no change", as the
        // empty pair in saveProfile() is; the two texts differ and the request is refused.
        QTest::newRow("only the repetition")
            << u"{\"password\":\"\",\"password_repeat\":\"newpass1\",\"password_current\":\"carol-secret-1\"}"_s
            << u"Пароли не совпадают"_s;
        // Five Cyrillic letters take ten bytes in UTF-8. The refusal shows that the minimum of six
        // counts characters; a count of bytes would let this password through.
        QTest::newRow("five characters")
            << u"{\"password\":\"абвгд\",\"password_repeat\":\"абвгд\",\"password_current\":\"carol-secret-1\"}"_s
            << u"Пароль должен состоять не менее, чем из 6 символов"_s;
    }
    void changePasswordRefusals()
    {
        QFETCH(QString, params);
        QFETCH(QString, message);
        // Signing in with the first password at the start of each row also catches a refused
        // change that took effect in an earlier row. For the same reason these rows must run
        // before changePassword().
        const QString carol = m_client->signIn(u"carol@test"_s, carolPassword);
        QVERIFY(!carol.isEmpty());
        const ServiceEnvelope e = send("PATCH", u"profile"_s, carol, parseObject(params));
        QCOMPARE(e.status, false);
        QCOMPARE(e.message, message);
        QVERIFY(!e.hasPayload);
    }

    // Changes Carol's password twice and leaves her with the second one, so any test that signs
    // her in with the constant has to be declared above this.
    void changePassword()
    {
        const QString carol = m_client->signIn(u"carol@test"_s, carolPassword);
        QVERIFY(!carol.isEmpty()); // the refusals above left the password as it was
        const ServiceEnvelope e = send("PATCH", u"profile"_s, carol,
                                       {{u"name"_s, u"Карина"_s},
                                        {u"phone"_s, u"71234567890"_s},
                                        {u"email"_s, u"k@example.ru"_s},
                                        {u"password"_s, u"шесть6"_s},
                                        {u"password_repeat"_s, u"шесть6"_s},
                                        {u"password_current"_s, carolPassword}});
        QVERIFY(e.status);
        QVERIFY(e.signatureValid);
        QCOMPARE(e.object().value(u"name"_s).toString(), u"Карина"_s);
        QVERIFY(m_client->signIn(u"carol@test"_s, carolPassword).isEmpty());
        // Six characters are enough, the lower end of the allowed length. The uid must equal the
        // one from before the change, so a new password does not make a new identity.
        QCOMPARE(m_client->signIn(u"carol@test"_s, u"шесть6"_s), carol);
        QCOMPARE(post(u"profile"_s, carol).object().value(u"phone"_s).toString(), u"71234567890"_s);

        // A change sent with an empty profile (the app's copy was never loaded) keeps the stored profile
        // and reports it, so the app's copy is right again.
        const ServiceEnvelope blank = send("PATCH", u"profile"_s, carol,
                                           {{u"name"_s, QString()},
                                            {u"phone"_s, QString()},
                                            {u"email"_s, QString()},
                                            {u"password"_s, u"седьмой7"_s},
                                            {u"password_repeat"_s, u"седьмой7"_s},
                                            {u"password_current"_s, u"шесть6"_s}});
        QVERIFY(blank.status);
        QCOMPARE(blank.object().value(u"name"_s).toString(), u"Карина"_s);
        QCOMPARE(blank.object().value(u"phone"_s).toString(), u"71234567890"_s);
        QCOMPARE(blank.object().value(u"email"_s).toString(), u"k@example.ru"_s);
        const QJsonObject profile = post(u"profile"_s, carol).object();
        QCOMPARE(profile.value(u"name"_s).toString(), u"Карина"_s);
        QCOMPARE(profile.value(u"email"_s).toString(), u"k@example.ru"_s);
        // The blank fields were ignored but the password in the same request was not: the second
        // new password is in force.
        QCOMPARE(m_client->signIn(u"carol@test"_s, u"седьмой7"_s), carol);
    }

    void profileSaveMayEmptyFields()
    {
        // Without a password change, what the user sends is what is kept, empty texts included.
        const QString bob = m_bob;
        // Stores a phone first. Without it the phone might be empty from the start, and the check
        // below would pass even if the service ignored the empty text.
        QVERIFY(send("PATCH", u"profile"_s, bob, {{u"name"_s, u"Борис"_s}, {u"phone"_s, u"79000000000"_s}}).status);
        const ServiceEnvelope e = send("PATCH", u"profile"_s, bob,
                                       {{u"name"_s, u"Борис"_s},
                                        {u"phone"_s, QString()},
                                        {u"email"_s, u"b@example.ru"_s},
                                        {u"password"_s, QString()},
                                        {u"password_repeat"_s, QString()}});
        QVERIFY(e.status);
        // With no password change in the request, an empty text is a real value and replaces the
        // old phone. This is the opposite of the blank profile sent with a password change in
        // changePassword().
        QCOMPARE(e.object().value(u"phone"_s).toString(), QString());
        QCOMPARE(post(u"profile"_s, bob).object().value(u"phone"_s).toString(), QString());
    }

    // The service writes the new password to outbox.txt in its data folder, where the test picks
    // it up. Dave is used for this alone, because his first password stops working here.
    void resetPassword()
    {
        const QString outboxPath = QDir(m_service->dataDir()).filePath(u"outbox.txt"_s);
        const ServiceEnvelope e =
            m_client->call("POST", u"resetPassword"_s, ServiceClient::body({}, {{u"email"_s, u"dave@test"_s}}));
        QVERIFY(e.status);
        QVERIFY(!e.message.isEmpty());
        QFile outbox(outboxPath);
        QVERIFY(outbox.open(QIODevice::ReadOnly));
        // The file holds passwords in plain text, so its group and others must have neither read
        // nor write permission. The mask leaves out the owner's bits, and the result has to be
        // empty.
        QCOMPARE(outbox.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                         QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        const QString text = QString::fromUtf8(outbox.readAll());
        outbox.close();
        // Takes everything between the label and the line end as the password. It contains no
        // white space, so \S+ captures it whole.
        static const QRegularExpression line(u"login: dave@test\tnew password: (\\S+)\n"_s);
        const QRegularExpressionMatch m = line.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const QString fresh = m.captured(1);
        QVERIFY(fresh.size() >= 10);
        // The mailed password signs in, and from then on it alone counts. (The old one used first would
        // have ended the reset: see the service's lifecycle test.)
        const QString dave = m_client->signIn(u"dave@test"_s, fresh);
        QVERIFY(!dave.isEmpty());
        QVERIFY(m_client->signIn(u"dave@test"_s, davePassword).isEmpty());
        // A second sign-in with the mailed password must work too and lead to the same uid: it is
        // an ordinary password from now on, not one that is used up.
        QCOMPARE(m_client->signIn(u"dave@test"_s, fresh), dave);

        // An unknown login is answered alike and sends nothing.
        const qint64 size = QFileInfo(outboxPath).size();
        const ServiceEnvelope unknown =
            m_client->call("POST", u"resetPassword"_s, ServiceClient::body({}, {{u"email"_s, u"nobody@test"_s}}));
        // Status and text equal those for a known login, so the answer does not reveal whether an
        // account exists. The unchanged size of the outbox shows that nothing was written for it.
        QCOMPARE(unknown.status, e.status);
        QCOMPARE(unknown.message, e.message);
        QCOMPARE(QFileInfo(outboxPath).size(), size);

        const ServiceEnvelope empty =
            m_client->call("POST", u"resetPassword"_s, ServiceClient::body({}, {{u"email"_s, QString()}}));
        // An empty login may be refused openly, since that says nothing about which accounts
        // exist.
        QCOMPARE(empty.status, false);
        QCOMPARE(empty.message, u"Введите логин"_s);
    }

    // --- barriers ------------------------------------------------------------------------------

    void openBarrier_data()
    {
        // A barrier is written as "owner:name" and looked up in that account's profile. The prefix
        // "raw:" sends the rest as it stands, and an empty text leaves barrier_uid out of the
        // request.
        QTest::addColumn<QString>("barrier");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("code");
        QTest::newRow("own active barrier") << u"alice:Въезд"_s << true << QString();
        QTest::newRow("own inactive barrier") << u"alice:Выезд"_s << false << u"DEVICE_DEACTIVATED"_s;
        QTest::newRow("no barrier_uid") << QString() << false << u"DEVICE_EMPTY_UUID"_s;
        QTest::newRow("unknown barrier") << u"raw:00000000000000000000000000000000"_s << false
                                         << u"DEVICE_UNREGISTERED"_s;
        // The barrier exists and is looked up with its owner's uid, yet Alice must get the same
        // code as for an unknown one.
        QTest::newRow("barrier of another account") << u"demo:Главный въезд"_s << false << u"DEVICE_UNREGISTERED"_s;
    }
    void openBarrier()
    {
        QFETCH(QString, barrier);
        QFETCH(bool, opened);
        QFETCH(QString, code);
        QJsonObject params;
        if (barrier.startsWith(u"raw:"_s)) {
            params.insert(u"barrier_uid"_s, barrier.mid(4));
        } else if (!barrier.isEmpty()) {
            // For "demo:Главный въезд" section 0 is "demo" and everything from section 1 on is the
            // name. Any owner other than "demo" means Alice.
            const QString owner = barrier.section(u':', 0, 0);
            const QJsonObject device = barrierNamed(owner == u"demo"_s ? m_demo : m_alice, barrier.section(u':', 1));
            QVERIFY(!device.isEmpty());
            params.insert(u"barrier_uid"_s, device.value(u"uid"_s).toString());
        }
        // Sent as Alice in every row, whoever owns the barrier.
        const ServiceEnvelope e = post(u"barrier/open"_s, m_alice, params);
        QCOMPARE(e.status, opened);
        QCOMPARE(e.errorCode, code);
        if (opened) {
            QVERIFY(e.signatureValid);
            QCOMPARE(e.message, u"Шлагбаум получил команду на открытие"_s);
        }
    }

    void openingRecordsAVisit()
    {
        // Counts are compared before and after instead of with a fixed number, because other tests
        // open Alice's barrier as well and each opening adds to her journal.
        qint64 before = 0;
        allVisits(m_alice, &before);
        const QJsonObject device = barrierNamed(m_alice, u"Въезд"_s);
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        QVERIFY(post(u"barrier/open"_s, m_alice, {{u"barrier_uid"_s, device.value(u"uid"_s).toString()}}).status);
        qint64 after = 0;
        const QJsonArray visits = allVisits(m_alice, &after);
        QCOMPARE(after, before + 1);
        // allVisits() asks for the newest first, so the passage just made must be the first item.
        const QJsonObject newest = visits.first().toObject();
        QCOMPARE(newest.value(u"source"_s).toString(), u"app"_s);
        QCOMPARE(newest.value(u"device_id"_s).toInteger(), device.value(u"id"_s).toInteger());
        QCOMPARE(newest.value(u"device_name"_s).toString(), u"Въезд"_s);
        QCOMPARE(newest.value(u"direction_out"_s).toBool(), false);
        QCOMPARE(newest.value(u"photoExist"_s).toBool(), false);
        // One second of leeway, because both times are cut to whole seconds.
        QVERIFY(newest.value(u"date"_s).toInteger() >= start - 1);
    }

    // --- car numbers ---------------------------------------------------------------------------

    void carNumbers()
    {
        const ServiceEnvelope created = send("PUT", u"profile/carNumber"_s, m_alice, {{u"number"_s, u"А001АА77"_s}});
        QVERIFY(created.status);
        QCOMPARE(created.http, 201);
        QVERIFY(created.signatureValid);
        const qint64 id = created.object().value(u"id"_s).toInteger();
        QVERIFY(id > 0);
        QCOMPARE(created.object().value(u"number"_s).toString(), u"А001АА77"_s);

        // A car number's id goes into params, while a guest's id is part of the path.
        const ServiceEnvelope updated =
            send("PATCH", u"profile/carNumber"_s, m_alice, {{u"id"_s, id}, {u"number"_s, u"В002ВВ99"_s}});
        QVERIFY(updated.status);
        QCOMPARE(updated.object().value(u"id"_s).toInteger(), id);
        QCOMPARE(updated.object().value(u"number"_s).toString(), u"В002ВВ99"_s);
        QJsonArray cars = post(u"profile"_s, m_alice).object().value(u"carNumbers"_s).toArray();
        // Expects this number to be the only one, so Alice must hold none when the test starts.
        // foreignRecordsAreRefused() leaves numbers on her account and therefore has to stay
        // further down.
        QCOMPARE(cars.size(), 1);
        QCOMPARE(cars.first().toObject().value(u"number"_s).toString(), u"В002ВВ99"_s);

        const ServiceEnvelope deleted = send("DELETE", u"profile/carNumber"_s, m_alice, {{u"id"_s, id}});
        QVERIFY(deleted.status);
        QCOMPARE(deleted.object().value(u"id"_s).toInteger(), id);
        cars = post(u"profile"_s, m_alice).object().value(u"carNumbers"_s).toArray();
        QVERIFY(cars.isEmpty());
    }

    void carNumberRefusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("http");
        QTest::addColumn<QString>("message");
        // An empty number and a missing one get the same message asking to fill it in. A value of
        // the wrong type is a malformed request instead, as the third row shows.
        QTest::newRow("create, empty number")
            << QByteArray("PUT") << u"{\"number\":\"\"}"_s << 400 << u"Заполните номер"_s;
        QTest::newRow("create, no number") << QByteArray("PUT") << u"{}"_s << 400 << u"Заполните номер"_s;
        QTest::newRow("create, number not a text")
            << QByteArray("PUT") << u"{\"number\":77}"_s << 400 << u"Некорректный запрос"_s;
        QTest::newRow("update, no id") << QByteArray("PATCH") << u"{\"number\":\"А1\"}"_s << 400
                                       << u"Некорректный запрос"_s;
        QTest::newRow("update, unknown id")
            << QByteArray("PATCH") << u"{\"id\":987654,\"number\":\"А1\"}"_s << 404 << u"Номер не найден"_s;
        // The id has to be a JSON number. The text "5" is refused as malformed before any search
        // for the record, hence 400 and not 404.
        QTest::newRow("update, id as text")
            << QByteArray("PATCH") << u"{\"id\":\"5\",\"number\":\"А1\"}"_s << 400 << u"Некорректный запрос"_s;
        QTest::newRow("delete, unknown id")
            << QByteArray("DELETE") << u"{\"id\":987654}"_s << 404 << u"Номер не найден"_s;
    }
    void carNumberRefusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, params);
        QFETCH(int, http);
        QFETCH(QString, message);
        const ServiceEnvelope e = send(method, u"profile/carNumber"_s, m_alice, parseObject(params));
        QCOMPARE(e.status, false);
        QCOMPARE(e.http, http);
        QCOMPARE(e.message, message);
    }

    // The same number twice on one account is refused, on create and on update, whatever its case;
    // another account may hold it, and a record may keep its own number.
    void aCarNumberIsHeldOnce()
    {
        const auto create = [this](const QString& uid, const QString& number) {
            return send("PUT", u"profile/carNumber"_s, uid, {{u"number"_s, number}});
        };
        // Works on Bob's account only, where both records under test are kept.
        const auto update = [this](qint64 id, const QString& number) {
            return send("PATCH", u"profile/carNumber"_s, m_bob, {{u"id"_s, id}, {u"number"_s, number}});
        };
        const ServiceEnvelope first = create(m_bob, u"А123ВС77"_s);
        QVERIFY(first.status);
        const qint64 firstID = first.object().value(u"id"_s).toInteger();
        const ServiceEnvelope second = create(m_bob, u"Х555ХХ77"_s);
        QVERIFY(second.status);
        const qint64 secondID = second.object().value(u"id"_s).toInteger();

        // Tries the number as stored and in lower case. In each round a new record with it is
        // refused, and so is changing the second record to it, with the same status and message.
        for (const QString& again : {u"А123ВС77"_s, u"а123вс77"_s}) {
            const ServiceEnvelope refused = create(m_bob, again);
            QCOMPARE(refused.status, false);
            QCOMPARE(refused.http, 409);
            QCOMPARE(refused.message, u"Такой номер уже есть в профиле"_s);
            const ServiceEnvelope moved = update(secondID, again);
            QCOMPARE(moved.status, false);
            QCOMPARE(moved.http, 409);
            QCOMPARE(moved.message, u"Такой номер уже есть в профиле"_s);
        }
        // The search for duplicates must leave out the record being saved, or saving a number
        // unchanged would be refused.
        QVERIFY(update(firstID, u"А123ВС77"_s).status); // its own number, saved again
        // Changes just the case of the record's own number. This is allowed, and the new spelling
        // is stored, which the list below relies on.
        QVERIFY(update(firstID, u"а123вс77"_s).status);
        const ServiceEnvelope elsewhere = create(m_alice, u"А123ВС77"_s); // another account
        QVERIFY(elsewhere.status);

        QStringList held;
        for (const QJsonValue& car : post(u"profile"_s, m_bob).object().value(u"carNumbers"_s).toArray())
            held.append(car.toObject().value(u"number"_s).toString());
        // The first record carries the lower-case spelling from the last update, and the second
        // one is unchanged after two refused updates. The order is compared as well.
        QCOMPARE(held, (QStringList{u"а123вс77"_s, u"Х555ХХ77"_s}));

        // Left as found for the other tests.
        for (const auto& [uid, id] : {std::pair{m_bob, firstID}, std::pair{m_bob, secondID},
                                      std::pair{m_alice, elsewhere.object().value(u"id"_s).toInteger()}})
            QVERIFY(send("DELETE", u"profile/carNumber"_s, uid, {{u"id"_s, id}}).status);
    }

    // --- guests and rules ----------------------------------------------------------------------

    void guestLifecycle()
    {
        const ServiceEnvelope created =
            send("PUT", u"guest"_s, m_alice, {{u"name"_s, u"Сидоров Пётр Ильич"_s}, {u"car_number"_s, u"Е777КХ77"_s}});
        QVERIFY(created.status);
        QCOMPARE(created.http, 201);
        QVERIFY(created.signatureValid);
        const QJsonObject guest = created.object();
        // The id must be a JSON number; toInteger() alone would turn a text into 0 without saying
        // why.
        QVERIFY(guest.value(u"id"_s).isDouble());
        const qint64 id = guest.value(u"id"_s).toInteger();
        QCOMPARE(guest.value(u"name"_s).toString(), u"Сидоров Пётр Ильич"_s);
        QCOMPARE(guest.value(u"car_number"_s).toString(), u"Е777КХ77"_s);
        // A new guest has the key with an empty list, not a missing key. toArray() gives an empty
        // list for both, so the type is checked first.
        QVERIFY(guest.value(u"rules"_s).isArray());
        QVERIFY(guest.value(u"rules"_s).toArray().isEmpty());
        QCOMPARE(guest.value(u"rule_info"_s).toObject().value(u"amount"_s).toInteger(), 0);

        const ServiceEnvelope updated = send("PATCH", u"guest/%1"_s.arg(id), m_alice,
                                             {{u"name"_s, u"Сидоров Пётр"_s}, {u"car_number"_s, u"Е778КХ77"_s}});
        QVERIFY(updated.status);
        QCOMPARE(updated.object().value(u"id"_s).toInteger(), id);
        QCOMPARE(updated.object().value(u"name"_s).toString(), u"Сидоров Пётр"_s);
        QCOMPARE(updated.object().value(u"car_number"_s).toString(), u"Е778КХ77"_s);
        QVERIFY(idsOf(allGuests(m_alice)).contains(id));

        // No rules is still a full answer: a signed payload with an empty list, and not a refusal
        // or a missing payload.
        const ServiceEnvelope rules = post(u"guest/%1/rule"_s.arg(id), m_alice);
        QVERIFY(rules.status);
        QVERIFY(rules.signatureValid);
        QVERIFY(rules.payload.isArray());
        QVERIFY(rules.payload.toArray().isEmpty());

        const ServiceEnvelope deleted = send("DELETE", u"guest/%1"_s.arg(id), m_alice);
        QVERIFY(deleted.status);
        QVERIFY(!idsOf(allGuests(m_alice)).contains(id));
        // A deleted guest can be neither changed nor deleted again, and the second deletion reads
        // as if the guest had not existed.
        QCOMPARE(send("PATCH", u"guest/%1"_s.arg(id), m_alice, {{u"name"_s, u"x"_s}, {u"car_number"_s, u"y"_s}}).status,
                 false);
        QCOMPARE(send("DELETE", u"guest/%1"_s.arg(id), m_alice).message, u"Гость не найден"_s);
        // Deleted guests are kept and can still be listed as such.
        const ServiceEnvelope bin =
            post(u"guest"_s, m_alice, {{u"is_deleted"_s, true}, {u"limit"_s, 20}, {u"offset"_s, 0}});
        // Deletion moves the guest from one listing to the other: the id is gone from the list
        // with is_deleted false and appears in the one with true.
        QVERIFY(idsOf(bin.object().value(u"items"_s).toArray()).contains(id));
    }

    void guestRefusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("message");
        QTest::newRow("create, empty name")
            << QByteArray("PUT") << u"guest"_s << u"{\"name\":\"\",\"car_number\":\"А1\"}"_s << u"Заполните ФИО"_s;
        // Two spaces count as an empty name.
        QTest::newRow("create, blank name")
            << QByteArray("PUT") << u"guest"_s << u"{\"name\":\"  \",\"car_number\":\"А1\"}"_s << u"Заполните ФИО"_s;
        QTest::newRow("create, empty car number")
            << QByteArray("PUT") << u"guest"_s << u"{\"name\":\"Гость\",\"car_number\":\"\"}"_s << u"Заполните номер"_s;
        QTest::newRow("update, unknown guest")
            << QByteArray("PATCH") << u"guest/987654"_s << u"{\"name\":\"Гость\",\"car_number\":\"А1\"}"_s
            << u"Гость не найден"_s;
        QTest::newRow("update, guest 0") << QByteArray("PATCH") << u"guest/0"_s
                                         << u"{\"name\":\"Гость\",\"car_number\":\"А1\"}"_s << u"Гость не найден"_s;
        QTest::newRow("delete, unknown guest")
            << QByteArray("DELETE") << u"guest/987654"_s << u"{}"_s << u"Гость не найден"_s;
        QTest::newRow("rules, unknown guest")
            << QByteArray("POST") << u"guest/987654/rule"_s << u"{}"_s << u"Гость не найден"_s;
        // A limit that is too large is refused and not cut down to a permitted one. The 100 that
        // allGuests() asks for is accepted.
        QTest::newRow("page too large") << QByteArray("POST") << u"guest"_s << u"{\"limit\":1000,\"offset\":0}"_s
                                        << u"Некорректные параметры страницы"_s;
        QTest::newRow("negative offset") << QByteArray("POST") << u"guest"_s << u"{\"limit\":20,\"offset\":-1}"_s
                                         << u"Некорректные параметры страницы"_s;
    }
    void guestRefusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, way);
        QFETCH(QString, params);
        QFETCH(QString, message);
        // The number of guests is taken before and after, so a request that is refused but still
        // adds or removes a guest is caught.
        const qsizetype before = allGuests(m_alice).size();
        const ServiceEnvelope e = send(method, way, m_alice, parseObject(params));
        QCOMPARE(e.status, false);
        QCOMPARE(e.message, message);
        QCOMPARE(allGuests(m_alice).size(), before);
    }

    void ruleLifecycle()
    {
        const qint64 guest = makeGuest(m_alice, u"Гость с правилом"_s, u"К100КК77"_s);
        QVERIFY(guest > 0);
        const QJsonObject entry = barrierNamed(m_alice, u"Въезд"_s);
        const QJsonObject exit = barrierNamed(m_alice, u"Выезд"_s);
        const QString entryId = QString::number(entry.value(u"id"_s).toInteger());
        const QString exitId = QString::number(exit.value(u"id"_s).toInteger());

        // The exit is put before the entry so that the order in the answer can be checked. The
        // exit is also the inactive barrier that openBarrier() may not open, and a rule may name
        // it all the same.
        const ServiceEnvelope created =
            send("PUT", u"guest/%1/rule"_s.arg(guest), m_alice, ruleParams({exitId, entryId}, u"Курьер"_s));
        QVERIFY(created.status);
        QVERIFY(created.signatureValid);
        const QJsonObject rule = created.object();
        const qint64 ruleId = rule.value(u"id"_s).toInteger();
        QVERIFY(ruleId > 0);
        QCOMPARE(rule.value(u"guest_id"_s).toInteger(), guest);
        QCOMPARE(rule.value(u"creator_type"_s).toString(), u"visitor"_s);
        QCOMPARE(rule.value(u"date_from"_s).toString(), u"2026-12-01"_s);
        QCOMPARE(rule.value(u"time_from"_s).toString(), u"08:00"_s);
        QCOMPARE(rule.value(u"date_to"_s).toString(), u"2026-12-31"_s);
        QCOMPARE(rule.value(u"time_to"_s).toString(), u"17:00"_s);
        QCOMPARE(rule.value(u"comment"_s).toString(), u"Курьер"_s);
        // Identifiers as texts in the order chosen, with the names of those barriers beside them.
        QCOMPARE(rule.value(u"barrier_ids"_s).toArray(), QJsonArray({exitId, entryId}));
        QCOMPARE(rule.value(u"barriers"_s).toArray(), QJsonArray({u"Выезд"_s, u"Въезд"_s}));

        const ServiceEnvelope listed = post(u"guest/%1/rule"_s.arg(guest), m_alice);
        QCOMPARE(listed.payload.toArray().size(), 1);
        // The listed rule must equal the answer to its creation in every key, so both come out in
        // one form.
        QCOMPARE(listed.payload.toArray().first().toObject(), rule);

        // The list's summary shows the rule and the number of rules.
        QJsonObject summary;
        for (const QJsonValue& g : allGuests(m_alice))
            if (g.toObject().value(u"id"_s).toInteger() == guest)
                summary = g.toObject().value(u"rule_info"_s).toObject();
        // With a single rule the summary's data is that whole rule, again equal in every key, and
        // the amount is 1.
        QCOMPARE(summary.value(u"amount"_s).toInteger(), 1);
        QCOMPARE(summary.value(u"data"_s).toObject(), rule);

        const ServiceEnvelope deleted = send("DELETE", u"guest/%1/rule/%2"_s.arg(guest).arg(ruleId), m_alice);
        QVERIFY(deleted.status);
        QVERIFY(post(u"guest/%1/rule"_s.arg(guest), m_alice).payload.toArray().isEmpty());
        QCOMPARE(send("DELETE", u"guest/%1/rule/%2"_s.arg(guest).arg(ruleId), m_alice).message,
                 u"Правило не найдено"_s);
    }

    void ruleRefusals_data()
    {
        // Each row holds the one key that spoils the valid rule from ruleParams().
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such month") << u"{\"date_from\":\"2026-13-01\"}"_s << u"Некорректная дата начала"_s;
        QTest::newRow("day first") << u"{\"date_from\":\"01.12.2026\"}"_s << u"Некорректная дата начала"_s;
        QTest::newRow("empty first day") << u"{\"date_from\":\"\"}"_s << u"Некорректная дата начала"_s;
        QTest::newRow("hour 25") << u"{\"time_from\":\"25:00\"}"_s << u"Некорректное время начала"_s;
        QTest::newRow("hour without zero") << u"{\"time_from\":\"8:00\"}"_s << u"Некорректное время начала"_s;
        QTest::newRow("empty last day") << u"{\"date_to\":\"\"}"_s << u"Некорректная дата окончания"_s;
        // A JSON null replaces the valid time and must be treated as missing, with the message for
        // the end time.
        QTest::newRow("end time missing") << u"{\"time_to\":null}"_s << u"Некорректное время окончания"_s;
        // One day before the first day in ruleParams(), which is 2026-12-01. Both dates are valid,
        // so it is their order that is refused.
        QTest::newRow("last day before first")
            << u"{\"date_to\":\"2026-11-30\"}"_s << u"Дата окончания раньше даты начала"_s;
        QTest::newRow("no barriers") << u"{\"barrier_ids\":[]}"_s << u"Выберите шлагбаумы для проезда"_s;
        QTest::newRow("barrier of another account")
            << u"{\"barrier_ids\":[\"{demoBarrier}\"]}"_s << u"Шлагбаум недоступен"_s;
        QTest::newRow("unknown barrier") << u"{\"barrier_ids\":[\"987654\"]}"_s << u"Шлагбаум недоступен"_s;
        QTest::newRow("barrier id not a number") << u"{\"barrier_ids\":[\"один\"]}"_s << u"Некорректный запрос"_s;
        QTest::newRow("barrier ids not a list") << u"{\"barrier_ids\":\"1\"}"_s << u"Некорректный запрос"_s;
        QTest::newRow("empty comment") << u"{\"comment\":\"\"}"_s << u"Заполните комментарий"_s;
        QTest::newRow("comment not a text") << u"{\"comment\":5}"_s << u"Некорректный запрос"_s;
    }
    void ruleRefusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        // One guest serves all rows; 0 means not made yet. Since each row must be refused, the
        // guest keeps an empty list of rules, and a rule that slipped through would fail the check
        // at the end.
        static qint64 guest = 0;
        if (!guest)
            guest = makeGuest(m_alice, u"Гость для отказов"_s, u"О200ОО77"_s);
        QVERIFY(guest > 0);
        const QString entryId = QString::number(barrierNamed(m_alice, u"Въезд"_s).value(u"id"_s).toInteger());
        const QString demoBarrier =
            QString::number(barrierNamed(m_demo, u"Главный въезд"_s).value(u"id"_s).toInteger());
        QJsonObject params = ruleParams({entryId});
        const QJsonObject delta = parseObject(QString(change).replace(u"{demoBarrier}"_s, demoBarrier));
        // insert() replaces the value of a key that is there already, so the other five keep their
        // valid values.
        for (auto it = delta.begin(); it != delta.end(); ++it)
            params.insert(it.key(), it.value());
        const ServiceEnvelope e = send("PUT", u"guest/%1/rule"_s.arg(guest), m_alice, params);
        QCOMPARE(e.status, false);
        QCOMPARE(e.message, message);
        QVERIFY(post(u"guest/%1/rule"_s.arg(guest), m_alice).payload.toArray().isEmpty());
    }

    void administratorRuleIsKept()
    {
        // Find a rule of the demo account that the administrator made.
        qint64 guest = 0;
        qint64 rule = 0;
        for (const QJsonValue& g : allGuests(m_demo)) {
            const qint64 id = g.toObject().value(u"id"_s).toInteger();
            for (const QJsonValue& r : post(u"guest/%1/rule"_s.arg(id), m_demo).payload.toArray()) {
                // Any creator other than "visitor" counts as the administrator; the exact text is
                // not tested.
                if (r.toObject().value(u"creator_type"_s).toString() != u"visitor"_s) {
                    guest = id;
                    rule = r.toObject().value(u"id"_s).toInteger();
                    // Leaves the inner loop only. The check of rule after it ends the outer loop,
                    // so guest and rule belong together.
                    break;
                }
            }
            if (rule)
                break;
        }
        QVERIFY(rule > 0);
        // Sent by the account that owns the guest, so ownership cannot be the reason. That is why
        // 403 with its own message is expected here, where a foreign rule would be reported as not
        // found.
        const ServiceEnvelope e = send("DELETE", u"guest/%1/rule/%2"_s.arg(guest).arg(rule), m_demo);
        QCOMPARE(e.status, false);
        QCOMPARE(e.http, 403);
        QCOMPARE(e.message, u"Правило создано администратором, удалить его нельзя"_s);
        QVERIFY(idsOf(post(u"guest/%1/rule"_s.arg(guest), m_demo).payload.toArray()).contains(rule));
    }

    // --- one account never reaches another's records -------------------------------------------

    void foreignRecordsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("params");
        QTest::newRow("update guest") << QByteArray("PATCH") << u"guest/{guest}"_s
                                      << u"{\"name\":\"Чужой\",\"car_number\":\"Х000ХХ00\"}"_s;
        QTest::newRow("delete guest") << QByteArray("DELETE") << u"guest/{guest}"_s << u"{}"_s;
        QTest::newRow("list rules") << QByteArray("POST") << u"guest/{guest}/rule"_s << u"{}"_s;
        // The barrier is Bob's own, so the guest is the one foreign thing in the request. With
        // Alice's barrier the refusal could have been about the barrier.
        QTest::newRow("add rule")
            << QByteArray("PUT") << u"guest/{guest}/rule"_s
            << u"{\"date_from\":\"2026-12-01\",\"time_from\":\"08:00\",\"date_to\":\"2026-12-02\","
               "\"time_to\":\"09:00\",\"barrier_ids\":[\"{bobBarrier}\"],\"comment\":\"x\"}"_s;
        QTest::newRow("delete rule") << QByteArray("DELETE") << u"guest/{guest}/rule/{rule}"_s << u"{}"_s;
        // The placeholder has no quotes around it because the id must be a number in JSON; the
        // text becomes valid only after fill().
        QTest::newRow("update car number")
            << QByteArray("PATCH") << u"profile/carNumber"_s << u"{\"id\":{car},\"number\":\"Х000ХХ00\"}"_s;
        QTest::newRow("delete car number") << QByteArray("DELETE") << u"profile/carNumber"_s << u"{\"id\":{car}}"_s;
        QTest::newRow("open barrier") << QByteArray("POST") << u"barrier/open"_s
                                      << u"{\"barrier_uid\":\"{barrier}\"}"_s;
    }
    // Bob sends every request twice, once with the ids of Alice's real records and once with ids
    // that do not exist, and must not be able to tell the answers apart. The records are made anew
    // for each row, because a deletion that went through would spoil the rows after it.
    void foreignRecordsAreRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, way);
        QFETCH(QString, params);
        // Alice's records.
        const qint64 guest = makeGuest(m_alice, u"Гость Алисы"_s, u"А555АА55"_s);
        QVERIFY(guest > 0);
        const QJsonObject aliceEntry = barrierNamed(m_alice, u"Въезд"_s);
        const ServiceEnvelope rule = send("PUT", u"guest/%1/rule"_s.arg(guest), m_alice,
                                          ruleParams({QString::number(aliceEntry.value(u"id"_s).toInteger())}));
        QVERIFY(rule.status);
        // A number of its own for each row: an account holds a number once.
        const QString plate = u"А%1АА55"_s.arg(++m_plates);
        const ServiceEnvelope car = send("PUT", u"profile/carNumber"_s, m_alice, {{u"number"_s, plate}});
        QVERIFY(car.status);
        const QString bobBarrier = QString::number(barrierNamed(m_bob, u"Въезд"_s).value(u"id"_s).toInteger());

        // Builds both variants from one template: "guest/{guest}/rule/{rule}" becomes for example
        // "guest/12/rule/7" or "guest/987654/rule/987655". Bob's own barrier is filled in for
        // both, so it cannot cause a difference.
        auto fill = [&](QString text, bool real) {
            text.replace(u"{guest}"_s, real ? QString::number(guest) : u"987654"_s);
            text.replace(u"{rule}"_s, real ? QString::number(rule.object().value(u"id"_s).toInteger()) : u"987655"_s);
            text.replace(u"{car}"_s, real ? QString::number(car.object().value(u"id"_s).toInteger()) : u"987656"_s);
            text.replace(u"{barrier}"_s,
                         real ? aliceEntry.value(u"uid"_s).toString() : u"ffffffffffffffffffffffffffffffff"_s);
            text.replace(u"{bobBarrier}"_s, bobBarrier);
            return text;
        };
        const ServiceEnvelope foreign = send(method, fill(way, true), m_bob, parseObject(fill(params, true)));
        const ServiceEnvelope missing = send(method, fill(way, false), m_bob, parseObject(fill(params, false)));
        QCOMPARE(foreign.status, false);
        // Refused exactly as a record that does not exist: nothing tells Bob that it does.
        QCOMPARE(foreign.http, missing.http);
        QCOMPARE(foreign.message, missing.message);
        QCOMPARE(foreign.errorCode, missing.errorCode);
        QVERIFY(!foreign.hasPayload);

        // Alice's records are as they were.
        bool guestFound = false;
        for (const QJsonValue& g : allGuests(m_alice)) {
            if (g.toObject().value(u"id"_s).toInteger() == guest) {
                guestFound = true;
                QCOMPARE(g.toObject().value(u"name"_s).toString(), u"Гость Алисы"_s);
            }
        }
        QVERIFY(guestFound);
        const QJsonArray rules = post(u"guest/%1/rule"_s.arg(guest), m_alice).payload.toArray();
        // Exactly the one rule made above, so this catches a deleted rule as well as one that Bob
        // managed to add.
        QCOMPARE(idsOf(rules), QList<qint64>{rule.object().value(u"id"_s).toInteger()});
        bool carFound = false;
        for (const QJsonValue& c : post(u"profile"_s, m_alice).object().value(u"carNumbers"_s).toArray())
            if (c.toObject().value(u"id"_s).toInteger() == car.object().value(u"id"_s).toInteger())
                carFound = c.toObject().value(u"number"_s).toString() == plate;
        // True only if the record is still there and still has its number, which covers the rows
        // that change it and those that delete it.
        QVERIFY(carFound);
    }

    void foreignRecordsAreInvisible()
    {
        // Puts at least one passage into Alice's journal. Without it the count of 0 for Bob
        // further down would prove nothing.
        QVERIFY(post(u"barrier/open"_s, m_alice,
                     {{u"barrier_uid"_s, barrierNamed(m_alice, u"Въезд"_s).value(u"uid"_s).toString()}})
                    .status);
        const QList<qint64> aliceGuests = idsOf(allGuests(m_alice));
        QVERIFY(!aliceGuests.isEmpty());
        for (qint64 id : idsOf(allGuests(m_bob)))
            QVERIFY(!aliceGuests.contains(id));
        // Bob's journal filtered by Alice's barrier shows nothing of Alice's passages.
        const qint64 aliceBarrier = barrierNamed(m_alice, u"Въезд"_s).value(u"id"_s).toInteger();
        const ServiceEnvelope journal =
            post(u"visits"_s, m_bob, {{u"device_ids"_s, QJsonArray{aliceBarrier}}, {u"limit"_s, 20}, {u"offset"_s, 0}});
        // A foreign barrier in the filter is not an error. The request is accepted and finds
        // nothing, so it does not tell whether the barrier exists.
        QVERIFY(journal.status);
        QCOMPARE(journal.object().value(u"count"_s).toInteger(), 0);
        const QJsonArray bobBarriers = barriersOf(m_bob);
        QCOMPARE(bobBarriers.size(), 2);
        for (const QJsonValue& b : bobBarriers)
            QVERIFY(b.toObject().value(u"id"_s).toInteger() != aliceBarrier);
    }

    // --- paging and filters --------------------------------------------------------------------

    void guestPaging()
    {
        QList<qint64> seen;
        // 45 guests in pages of 20 make 20, 20 and 5. The fourth page starts at offset 60, past
        // the end, and must be empty while the count still says 45.
        const QList<int> sizes{20, 20, 5};
        for (int page = 0; page < 4; ++page) {
            const ServiceEnvelope e =
                post(u"guest"_s, m_demo, {{u"is_deleted"_s, false}, {u"limit"_s, 20}, {u"offset"_s, page * 20}});
            QVERIFY(e.status);
            QCOMPARE(e.object().value(u"count"_s).toInteger(), 45);
            const QJsonArray items = e.object().value(u"items"_s).toArray();
            QCOMPARE(items.size(), page < 3 ? sizes.at(page) : 0);
            seen += idsOf(items);
        }
        QCOMPARE(seen.size(), 45);
        // As many different ids as ids seen: no guest appears on two pages, and with 45 in total
        // none is left out.
        QCOMPARE(QSet<qint64>(seen.begin(), seen.end()).size(), 45);
        QCOMPARE(seen, idsOf(allGuests(m_demo))); // pages follow one stable order
    }

    void guestQuery_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("surname in lower case") << u"surname"_s;
        QTest::newRow("first name") << u"first name"_s;
        QTest::newRow("car number digits") << u"digits"_s;
        QTest::newRow("nothing matches") << u"none"_s;
        QTest::newRow("percent sign is literal") << u"percent"_s;
    }
    void guestQuery()
    {
        QFETCH(QString, kind);
        const QJsonArray all = allGuests(m_demo);
        QCOMPARE(all.size(), 45);
        // The search text is cut from a seeded guest, so the test does not depend on particular
        // names. A name starts with the surname, followed by the first name.
        const QJsonObject first = all.at(7).toObject();
        QString query;
        if (kind == u"surname"_s)
            query = first.value(u"name"_s).toString().section(u' ', 0, 0).toLower();
        else if (kind == u"first name"_s)
            query = first.value(u"name"_s).toString().section(u' ', 1, 1);
        else if (kind == u"digits"_s)
            query = first.value(u"car_number"_s).toString().mid(1, 2);
        else if (kind == u"none"_s)
            query = u"Щщщщ"_s;
        else
            query = u"%"_s;
        QList<qint64> expected;
        for (const QJsonValue& v : all) {
            const QJsonObject g = v.toObject();
            // The rule the service must follow: the text may stand anywhere in the name or the car
            // number, and case does not matter, also for Cyrillic.
            if (g.value(u"name"_s).toString().toCaseFolded().contains(query.toCaseFolded()) ||
                g.value(u"car_number"_s).toString().toCaseFolded().contains(query.toCaseFolded()))
                expected.append(g.value(u"id"_s).toInteger());
        }
        // Guards against a search that passes because nothing was expected. The other two rows may
        // expect nothing: "%" taken as a wildcard would return all 45 guests.
        if (kind != u"none"_s && kind != u"percent"_s)
            QVERIFY(!expected.isEmpty());
        QList<qint64> got;
        qint64 count = -1;
        // Twelve pages of 5 reach 60, beyond the 45 guests there are. Count ends up with the value
        // from the last page, so it has to be the full number of matches on a page past the end as
        // well.
        for (int offset = 0; offset < 60; offset += 5) {
            const ServiceEnvelope e =
                post(u"guest"_s, m_demo, {{u"query"_s, query}, {u"limit"_s, 5}, {u"offset"_s, offset}});
            QVERIFY(e.status);
            count = e.object().value(u"count"_s).toInteger();
            got += idsOf(e.object().value(u"items"_s).toArray());
        }
        QCOMPARE(count, qint64(expected.size()));
        QCOMPARE(got, expected);
    }

    void journalFilters_data()
    {
        QTest::addColumn<int>("direction"); // -1 any, 0 entries, 1 exits
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("devices"); // "", "first two", "inactive"
        QTest::addColumn<int>("days");        // 0: all time, else the last N days up to today
        QTest::addColumn<bool>("ascending");
        QTest::newRow("everything") << -1 << QString() << QString() << 0 << false;
        QTest::newRow("exits") << 1 << QString() << QString() << 0 << false;
        QTest::newRow("entries") << 0 << QString() << QString() << 0 << false;
        QTest::newRow("opened from the app") << -1 << u"app"_s << QString() << 0 << false;
        QTest::newRow("opened by the barrier") << -1 << u"barrier"_s << QString() << 0 << false;
        QTest::newRow("two barriers") << -1 << QString() << u"first two"_s << 0 << false;
        QTest::newRow("inactive barriers") << -1 << QString() << u"inactive"_s << 0 << false;
        QTest::newRow("last week") << -1 << QString() << QString() << 7 << false;
        QTest::newRow("today only") << -1 << QString() << QString() << 1 << false;
        // Combines all the filters, which must narrow the journal together; a passage has to meet
        // every one of them.
        QTest::newRow("exits from the app on two barriers this fortnight")
            << 1 << u"app"_s << u"first two"_s << 14 << false;
        QTest::newRow("oldest first") << 0 << u"barrier"_s << QString() << 0 << true;
    }
    // Filters the complete journal here by the same rules, then asks the service for the filtered
    // pages and compares them item by item. The passages must agree in every key and in order.
    void journalFilters()
    {
        QFETCH(int, direction);
        QFETCH(QString, source);
        QFETCH(QString, devices);
        QFETCH(int, days);
        QFETCH(bool, ascending);
        const QJsonArray all = allVisits(m_demo);
        QVERIFY(all.size() > 200);
        const QJsonArray barriers = barriersOf(m_demo);
        QList<qint64> deviceIds;
        for (const QJsonValue& b : barriers) {
            const bool active = b.toObject().value(u"is_active"_s).toBool();
            // An empty choice selects no ids, and then the filter is left out of the request; it
            // does not mean "no barrier". For "first two" the growing list itself ends the
            // selection.
            if ((devices == u"first two"_s && deviceIds.size() < 2) || (devices == u"inactive"_s && !active))
                deviceIds.append(b.toObject().value(u"id"_s).toInteger());
        }
        const QDate today = QDate::currentDate();
        // Today counts as one of the days: 7 gives today and the six before it, and 1 gives today
        // alone.
        const QDate from = days ? today.addDays(1 - days) : QDate(2000, 1, 1);

        QList<QJsonObject> expected;
        for (const QJsonValue& v : all) {
            const QJsonObject visit = v.toObject();
            // The day is taken in local time, so the service has to cut its period at local
            // midnight too.
            const QDate day = QDateTime::fromSecsSinceEpoch(visit.value(u"date"_s).toInteger()).date();
            if (day < from || day > today)
                continue;
            if (direction >= 0 && visit.value(u"direction_out"_s).toBool() != (direction == 1))
                continue;
            const bool app = visit.value(u"source"_s).toString() == u"app"_s;
            // The filter "barrier" takes every passage not opened from the app, whatever its
            // source is called.
            if ((source == u"app"_s && !app) || (source == u"barrier"_s && app))
                continue;
            if (!deviceIds.isEmpty() && !deviceIds.contains(visit.value(u"device_id"_s).toInteger()))
                continue;
            expected.append(visit);
        }
        // Turning the list round also reverses passages of the same second, so the service's
        // ascending order must be the exact mirror of the descending one.
        if (ascending)
            std::reverse(expected.begin(), expected.end());

        QJsonObject params{{u"date"_s, QJsonObject{{u"from"_s, from.toString(u"yyyy-MM-dd"_s)},
                                                   {u"to"_s, today.toString(u"yyyy-MM-dd"_s)}}},
                           {u"limit"_s, 20},
                           {u"sort"_s, QJsonObject{{u"field"_s, u"date"_s}, {u"asc"_s, ascending}}}};
        // A direction of -1 means any, and the key is then not sent at all, because false would
        // already mean entries only.
        if (direction >= 0)
            params.insert(u"direction_out"_s, direction == 1);
        if (!source.isEmpty())
            params.insert(u"source"_s, source);
        if (!deviceIds.isEmpty()) {
            QJsonArray ids;
            for (qint64 id : deviceIds)
                ids.append(id);
            params.insert(u"device_ids"_s, ids);
        }
        // Two pages check the offset together with the filters. With 27 matches they hold 20 and
        // 7; with 20 or fewer the second is empty, and mid() gives an empty list for that.
        for (int offset : {0, 20}) {
            params.insert(u"offset"_s, offset);
            const ServiceEnvelope e = post(u"visits"_s, m_demo, params);
            QVERIFY(e.status);
            QVERIFY(e.signatureValid);
            QCOMPARE(e.object().value(u"count"_s).toInteger(), qint64(expected.size()));
            const QJsonArray items = e.object().value(u"items"_s).toArray();
            const QList<QJsonObject> want = expected.mid(offset, 20);
            // Comes before the loop so that want.at() cannot run past its end.
            QCOMPARE(items.size(), want.size());
            for (qsizetype i = 0; i < items.size(); ++i)
                QCOMPARE(items.at(i).toObject(), want.at(i));
        }
    }

    void journalIsNewestFirst()
    {
        const QJsonArray all = allVisits(m_demo);
        QVERIFY(all.size() > 200);
        // Equal times are allowed next to each other; only a later passage after an earlier one is
        // wrong.
        for (qsizetype i = 1; i < all.size(); ++i)
            QVERIFY(all.at(i - 1).toObject().value(u"date"_s).toInteger() >=
                    all.at(i).toObject().value(u"date"_s).toInteger());
        QSet<qint64> ids;
        for (const QJsonValue& v : all)
            ids.insert(v.toObject().value(u"id"_s).toInteger());
        QCOMPARE(ids.size(), all.size()); // pages neither repeat nor skip
    }

    void journalPeriodIsInclusive()
    {
        // A day with passages: asking for that day alone returns exactly the passages of that local day.
        const QJsonArray all = allVisits(m_demo);
        QVERIFY(!all.isEmpty());
        // The day comes from a passage in the middle of the journal, so it has at least one, and
        // the seeded data may move with the current date.
        const QDate day =
            QDateTime::fromSecsSinceEpoch(all.at(all.size() / 2).toObject().value(u"date"_s).toInteger()).date();
        qint64 expected = 0;
        for (const QJsonValue& v : all)
            if (QDateTime::fromSecsSinceEpoch(v.toObject().value(u"date"_s).toInteger()).date() == day)
                ++expected;
        QVERIFY(expected > 0);
        const QString text = day.toString(u"yyyy-MM-dd"_s);
        const ServiceEnvelope e =
            post(u"visits"_s, m_demo,
                 {{u"date"_s, QJsonObject{{u"from"_s, text}, {u"to"_s, text}}}, {u"limit"_s, 100}, {u"offset"_s, 0}});
        // Compares the count and not the items, so a day with more than the 100 passages of one
        // page would not disturb the check.
        QCOMPARE(e.object().value(u"count"_s).toInteger(), expected);
        const ServiceEnvelope reversed =
            post(u"visits"_s, m_demo,
                 {{u"date"_s, QJsonObject{{u"from"_s, day.addDays(1).toString(u"yyyy-MM-dd"_s)},
                                          {u"to"_s, day.addDays(-1).toString(u"yyyy-MM-dd"_s)}}},
                  {u"limit"_s, 20},
                  {u"offset"_s, 0}});
        // A period that ends before it starts is valid input that matches nothing. The request
        // below differs: the 30th of February is not a date, so it is refused.
        QVERIFY(reversed.status);
        QCOMPARE(reversed.object().value(u"count"_s).toInteger(), 0);
        const ServiceEnvelope bad =
            post(u"visits"_s, m_demo,
                 {{u"date"_s, QJsonObject{{u"from"_s, u"2026-02-30"_s}, {u"to"_s, text}}}, {u"limit"_s, 20}});
        QCOMPARE(bad.status, false);
        QCOMPARE(bad.message, u"Некорректный период"_s);
    }

    // --- photographs ---------------------------------------------------------------------------

    void photographs()
    {
        const QJsonArray all = allVisits(m_demo);
        // Fixes the whole form of a path: the folder, 32 lower-case hex digits and the extension.
        // photographPathsAreChecked() tries paths that leave this form.
        static const QRegularExpression path(u"^/photos/[0-9a-f]{32}\\.jpg$"_s);
        int withPhoto = 0;
        int withoutPhoto = 0;
        QStringList fetched;
        for (const QJsonValue& v : all) {
            const QJsonObject visit = v.toObject();
            QVERIFY(visit.value(u"photoExist"_s).isBool());
            // The flag decides about the other key: with true a well-formed path must follow, with
            // false the key must not be there at all.
            if (visit.value(u"photoExist"_s).toBool()) {
                ++withPhoto;
                const QString photo = visit.value(u"photo"_s).toString();
                QVERIFY2(path.match(photo).hasMatch(), qPrintable(photo));
                if (fetched.size() < 3)
                    fetched.append(photo);
            } else {
                ++withoutPhoto;
                QVERIFY(!visit.contains(u"photo"_s));
            }
        }
        // Makes sure that both branches of the loop really ran; a journal without photographs
        // would pass the checks inside it.
        QVERIFY(withPhoto > 100);
        QVERIFY(withoutPhoto > 0);
        for (const QString& photo : fetched) {
            int http = 0;
            QByteArray type;
            const QByteArray jpeg = m_client->get(photo, &http, &type);
            QCOMPARE(http, 200);
            QCOMPARE(type, QByteArray("image/jpeg"));
            // Decodes the picture in full, so a right content type with broken data would fail
            // here.
            const QImage image = QImage::fromData(jpeg, "JPEG");
            QVERIFY(!image.isNull());
            QCOMPARE(image.size(), QSize(480, 270));
        }
    }

    void photographPathsAreChecked_data()
    {
        QTest::addColumn<QString>("path");
        // Has the right form but belongs to no photograph, so this row tests the lookup, while the
        // others break the form.
        QTest::newRow("unknown name") << u"/photos/0123456789abcdef0123456789abcdef.jpg"_s;
        QTest::newRow("upper-case hex") << u"/photos/0123456789ABCDEF0123456789ABCDEF.jpg"_s;
        QTest::newRow("into the data folder") << u"/photos/../kestrova.db"_s;
        // "%2e%2e" is ".." in percent encoding, so it must be refused in this spelling as well as
        // in the plain one.
        QTest::newRow("encoded traversal") << u"/photos/%2e%2e/signing-key.pem"_s;
        QTest::newRow("key file") << u"/signing-key.pem"_s;
        QTest::newRow("root") << u"/"_s;
    }
    void photographPathsAreChecked()
    {
        QFETCH(QString, path);
        int http = 0;
        const QByteArray body = m_client->get(path, &http);
        // The same 404 for a file that exists and for one that does not. The two checks below look
        // for the content itself, since a PEM key contains that text and an SQLite file begins
        // with its name.
        QCOMPARE(http, 404);
        QVERIFY(!body.contains("PRIVATE KEY"));
        QVERIFY(!body.startsWith("SQLite"));
    }

    // --- the demo account ----------------------------------------------------------------------

    void demoShape()
    {
        const QJsonObject profile = post(u"profile"_s, m_demo).object();
        QVERIFY(!profile.value(u"name"_s).toString().isEmpty());
        const QJsonArray barriers = profile.value(u"barriers"_s).toArray();
        QCOMPARE(barriers.size(), 6);
        int inactive = 0;
        bool longName = false;
        bool longAddress = false;
        for (const QJsonValue& v : barriers) {
            const QJsonObject b = v.toObject();
            QVERIFY(b.value(u"id"_s).isDouble());
            QVERIFY(b.value(u"is_active"_s).isBool());
            QVERIFY(!b.value(u"uid"_s).toString().isEmpty());
            inactive += b.value(u"is_active"_s).toBool() ? 0 : 1;
            // The long texts may be on different barriers; it is enough that one barrier has each.
            longName |= b.value(u"name"_s).toString().size() > 18;
            longAddress |= b.value(u"address"_s).toString().size() > 100;
        }
        QCOMPARE(inactive, 2);
        QVERIFY(longName);
        QVERIFY(longAddress);
        const QJsonArray cars = profile.value(u"carNumbers"_s).toArray();
        QCOMPARE(cars.size(), 3);
        for (const QJsonValue& c : cars) {
            QVERIFY(c.toObject().value(u"id"_s).isDouble());
            QVERIFY(!c.toObject().value(u"number"_s).toString().isEmpty());
        }

        const QJsonArray guests = allGuests(m_demo);
        QCOMPARE(guests.size(), 45);
        int withRules = 0;
        int byAdministrator = 0;
        for (const QJsonValue& g : guests) {
            const qint64 id = g.toObject().value(u"id"_s).toInteger();
            const QJsonArray rules = post(u"guest/%1/rule"_s.arg(id), m_demo).payload.toArray();
            // The summary in the list must give the number of rules that the guest's own list
            // returns.
            QCOMPARE(g.toObject().value(u"rule_info"_s).toObject().value(u"amount"_s).toInteger(), rules.size());
            withRules += rules.isEmpty() ? 0 : 1;
            for (const QJsonValue& r : rules)
                byAdministrator += r.toObject().value(u"creator_type"_s).toString() != u"visitor"_s ? 1 : 0;
        }
        QVERIFY(withRules > 30);
        QVERIFY(byAdministrator > 0);

        const QJsonArray visits = allVisits(m_demo);
        QVERIFY(visits.size() >= 200 && visits.size() <= 500);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QSet<QString> sources;
        QSet<bool> directions;
        for (const QJsonValue& v : visits) {
            const qint64 date = v.toObject().value(u"date"_s).toInteger();
            // Nothing may lie in the future, apart from a minute of leeway, or further back than
            // 29 days, which is 2 505 600 seconds. Passages are therefore dated relative to the
            // current time.
            QVERIFY(date <= now + 60 && date >= now - 29LL * 24 * 3600);
            sources.insert(v.toObject().value(u"source"_s).toString());
            directions.insert(v.toObject().value(u"direction_out"_s).toBool());
        }
        QVERIFY(sources.contains(u"app"_s));
        QVERIFY(sources.size() >= 2);
        // Both entries and exits occur, which the direction filters in journalFilters() need.
        QCOMPARE(directions.size(), 2);
    }

    // --- what the service refuses to read --------------------------------------------------------

    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("body");
        // Breaks off after the colon, so the text is not complete JSON.
        QTest::newRow("not JSON") << QByteArray("POST") << u"profile"_s << QByteArray("{\"user_uid\":");
        QTest::newRow("empty body") << QByteArray("POST") << u"profile"_s << QByteArray();
        QTest::newRow("a list") << QByteArray("POST") << u"profile"_s << QByteArray("[{\"user_uid\":\"x\"}]");
        QTest::newRow("a text") << QByteArray("POST") << u"authorization"_s << QByteArray("\"hello\"");
        QTest::newRow("user_uid a number") << QByteArray("POST") << u"profile"_s << QByteArray("{\"user_uid\":42}");
        // The placeholder becomes the real demo uid, so the caller is known and the refusal can
        // only be about the type of params. The other rows with the placeholder work alike.
        QTest::newRow("params a text") << QByteArray("POST") << u"guest"_s
                                       << QByteArray("{\"user_uid\":\"{demo}\",\"params\":\"limit=20\"}");
        QTest::newRow("limit a text") << QByteArray("POST") << u"guest"_s
                                      << QByteArray("{\"user_uid\":\"{demo}\",\"params\":{\"limit\":\"20\"}}");
        QTest::newRow("limit a fraction")
            << QByteArray("POST") << u"visits"_s << QByteArray("{\"user_uid\":\"{demo}\",\"params\":{\"limit\":2.5}}");
        QTest::newRow("period a text") << QByteArray("POST") << u"visits"_s
                                       << QByteArray("{\"user_uid\":\"{demo}\",\"params\":{\"date\":\"2026-12-01\"}}");
        QTest::newRow("device ids of texts")
            << QByteArray("POST") << u"visits"_s
            << QByteArray("{\"user_uid\":\"{demo}\",\"params\":{\"device_ids\":[\"1\"]}}");
        QTest::newRow("direction a number") << QByteArray("POST") << u"visits"_s
                                            << QByteArray("{\"user_uid\":\"{demo}\",\"params\":{\"direction_out\":1}}");
        QTest::newRow("password a number") << QByteArray("POST") << u"authorization"_s
                                           << QByteArray("{\"params\":{\"email\":\"a\",\"password\":123456}}");
        // The bytes FF and FE occur nowhere in UTF-8, so the body is not valid text even though
        // its structure is right.
        QTest::newRow("invalid UTF-8") << QByteArray("POST") << u"guest"_s
                                       << QByteArray("{\"user_uid\":\"{demo}\",\"params\":{\"query\":\"\xff\xfe\"}}");
        // 5000 lists inside one another must end in an ordinary refusal and must not take the
        // service down, which the profile request at the end would show.
        QTest::newRow("deep nesting") << QByteArray("POST") << u"profile"_s
                                      << QByteArray(5000, '[') + QByteArray(5000, ']');
        QTest::newRow("sort by another field")
            << QByteArray("POST") << u"visits"_s
            << QByteArray("{\"user_uid\":\"{demo}\",\"params\":{\"sort\":{\"field\":\"car_number\"}}}");
    }
    void malformedRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, way);
        QFETCH(QByteArray, body);
        body.replace("{demo}", m_demo.toLatin1());
        // callRaw() sends the bytes as they are; most of these bodies cannot be made from a params
        // object.
        const ServiceEnvelope e = m_client->callRaw(method, way, body);
        QVERIFY(e.isJson);
        QCOMPARE(e.status, false);
        QCOMPARE(e.http, 400);
        QVERIFY(!e.message.isEmpty());
        QVERIFY(!e.hasPayload);
        QVERIFY(post(u"profile"_s, m_demo).status); // still serving
    }

    void unknownWays_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("http");
        // The two codes separate an unknown path from a known one asked with the wrong method:
        // "tickets" gives 404, while "profile" by GET gives 405.
        QTest::newRow("no such way") << QByteArray("POST") << u"tickets"_s << 404;
        QTest::newRow("base path alone") << QByteArray("POST") << QString() << 404;
        // An id that is not a number makes the path unknown. It gets the general 404 message and
        // not the one about a missing guest.
        QTest::newRow("guest id not a number") << QByteArray("PATCH") << u"guest/abc"_s << 404;
        QTest::newRow("too deep") << QByteArray("DELETE") << u"guest/1/rule/2/extra"_s << 404;
        QTest::newRow("trailing slash") << QByteArray("POST") << u"profile/"_s << 404;
        QTest::newRow("profile by GET") << QByteArray("GET") << u"profile"_s << 405;
        QTest::newRow("guest list by DELETE") << QByteArray("DELETE") << u"guest"_s << 405;
        QTest::newRow("sign-in by PUT") << QByteArray("PUT") << u"authorization"_s << 405;
        QTest::newRow("rule by PATCH") << QByteArray("PATCH") << u"guest/1/rule/1"_s << 405;
    }
    void unknownWays()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, way);
        QFETCH(int, http);
        const ServiceEnvelope e = m_client->call(method, way, ServiceClient::body(m_demo));
        QVERIFY(e.isJson);
        QCOMPARE(e.http, http);
        QCOMPARE(e.status, false);
        QCOMPARE(e.message, http == 404 ? u"Неизвестный запрос"_s : u"Метод не поддерживается"_s);
    }

    void oversizedBodyIsRefused()
    {
        QByteArray body = "{\"user_uid\":\"" + m_demo.toLatin1() + "\",\"params\":{\"query\":\"";
        // 2 MiB of filler, twice the limit, inside otherwise valid JSON, so the size is the one
        // reason to refuse it.
        body += QByteArray(2 * 1024 * 1024, 'a');
        body += "\"}}";
        const ServiceEnvelope e = m_client->callRaw("POST", u"guest"_s, body);
        QCOMPARE(e.http, 413);
        QVERIFY(e.isJson);
        QCOMPARE(e.status, false);
        QCOMPARE(e.message, u"Слишком большой запрос"_s);
        QVERIFY(post(u"profile"_s, m_demo).status); // still serving
    }

    void bodyLimitIsOneMebibyte_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("http");
        // The limit itself is still allowed: 1 048 576 bytes pass, and 1 048 577 are refused.
        QTest::newRow("exactly 1 MiB") << qint64(1024 * 1024) << 200;
        QTest::newRow("1 MiB and one byte") << qint64(1024 * 1024 + 1) << 413;
    }
    void bodyLimitIsOneMebibyte()
    {
        // The limit is on the body alone, whatever the head adds.
        QFETCH(qint64, size);
        QFETCH(int, http);
        // A key the way does not know, so the size is all that matters.
        const QByteArray start = "{\"user_uid\":\"" + m_demo.toLatin1() + "\",\"params\":{\"padding\":\"";
        const QByteArray end = "\",\"limit\":20,\"offset\":0}}";
        // The filler makes up what the two ends leave. With a uid of 32 digits they take 68 and 25
        // bytes, so 1 048 576 needs 1 048 483 letters. All of it is ASCII, so characters and bytes
        // are the same number.
        const QByteArray body = start + QByteArray(size - start.size() - end.size(), 'q') + end;
        QCOMPARE(body.size(), size);
        const ServiceEnvelope e = m_client->callRaw("POST", u"guest"_s, body);
        QCOMPARE(e.http, http);
        QCOMPARE(e.status, http == 200);
        QVERIFY(post(u"profile"_s, m_demo).status);
    }

    void announcedHugeBodyIsRefusedAtOnce()
    {
        // Only the headers are sent: the answer must not wait for a body of 100 MiB.
        QSslSocket socket;
        socket.setSslConfiguration(m_client->tls());
        socket.connectToHostEncrypted(u"127.0.0.1"_s, m_service->port());
        QVERIFY(socket.waitForEncrypted(30000));
        // Announces 104 857 600 bytes, which is 100 MiB, and sends just the opening brace of them.
        // The request is written by hand on a socket because the body must stay unfinished.
        socket.write("POST /api/mobileVisitorApp/v1.0/guest HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/json\r\nContent-Length: 104857600\r\n\r\n{");
        QByteArray answer;
        // Reads on until the end of the JSON answer has arrived, or until nothing comes for 30
        // seconds. A service that waited for the whole body would leave the answer empty and fail
        // the next check.
        while (!answer.contains("}") && socket.waitForReadyRead(30000))
            answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
        QVERIFY(answer.contains("\"status\":false"));
        // Drops the connection with the announced body still missing; the service must go on
        // serving others.
        socket.abort();
        QVERIFY(post(u"profile"_s, m_demo).status);
    }

    void limitIsPerRequest()
    {
        // Several large requests on one kept-alive connection add up to more than the limit.
        const QString padding(150 * 1024, u'ж'); // 300 KiB of UTF-8 each, under a key the way does not know
        // Six requests come to 1800 KiB. A limit counted over the connection would be passed by
        // the fourth, at 1200 KiB, so the index shown with a failure tells a running total from a
        // single refusal.
        for (int i = 0; i < 6; ++i) {
            const ServiceEnvelope e =
                post(u"guest"_s, m_demo, {{u"padding"_s, padding}, {u"limit"_s, 20}, {u"offset"_s, 0}});
            QVERIFY2(e.status, qPrintable(QString::number(i)));
        }
    }

    void largeBodyWithinLimitIsServed()
    {
        const QString padding(256 * 1024, u'я'); // 512 KiB of UTF-8
        const ServiceEnvelope e =
            post(u"guest"_s, m_demo, {{u"padding"_s, padding}, {u"limit"_s, 20}, {u"offset"_s, 0}});
        QVERIFY(e.status);
        // The answer must equal that for the same page without the filler. This shows that the
        // large body was read to its end, as limit and offset still count, and that the unknown
        // key has no effect.
        QCOMPARE(e.object(), post(u"guest"_s, m_demo, {{u"limit"_s, 20}, {u"offset"_s, 0}}).object());
    }
};

// Supplies main(), which runs the slots of the class in turn. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ServiceApiTest)
#include "tst_ServiceApi.moc"
