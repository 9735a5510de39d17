// What one account or one request can do to the service: texts and records past their limits, answers
// past what the app takes in, ambiguous request framing, lone UTF-16 halves in JSON; and the fair queue
// of password hashes on its own.

#include "Api.h"
#include "RequestHandler.h"
#include "StandInService.h"
#include "WorkerPool.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString ownerPassword = u"owner-secret-1"_s;
const QString otherPassword = u"other-secret-1"_s;

// The service's resident memory, in bytes (0 when unknown).
qint64 residentBytes(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// The answers to `bytes` written at once on one new HTTPS connection, until it closes or the bound passes.
QByteArray exchangeRaw(const ServiceClient& like, const QByteArray& bytes, bool* closed)
{
    QSslSocket socket;
    socket.setSslConfiguration(like.tls());
    socket.connectToHostEncrypted(u"127.0.0.1"_s, like.port());
    if (!socket.waitForEncrypted(10000))
        return {};
    socket.write(bytes);
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 5000) {
        socket.waitForReadyRead(200);
        received += socket.readAll();
    }
    received += socket.readAll();
    *closed = socket.state() != QAbstractSocket::ConnectedState;
    return received;
}

enum class Text { CarCreate, CarUpdate, GuestName, GuestCar, GuestUpdateName, Name, Phone, Email, Comment, Query };

} // namespace

Q_DECLARE_METATYPE(Text)

class ServiceHardeningTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    std::unique_ptr<StandInService> m_service;
    std::unique_ptr<ServiceClient> m_client;
    QString m_owner;
    QString m_other;
    qint64 m_guest = 0; // one of the owner's guests
    qint64 m_car = 0;   // one of the owner's car numbers
    qint64 m_barrier = 0;

    ServiceEnvelope send(const QByteArray& method, const QString& way, const QString& uid,
                         const QJsonObject& params = {})
    {
        return m_client->call(method, way, ServiceClient::body(uid, params));
    }

    // What a text of `kind` is sent as, and where what is stored is read back.
    ServiceEnvelope store(Text kind, const QString& text)
    {
        switch (kind) {
        case Text::CarCreate:
            return send("PUT", u"profile/carNumber"_s, m_owner, {{u"number"_s, text}});
        case Text::CarUpdate:
            return send("PATCH", u"profile/carNumber"_s, m_owner, {{u"id"_s, m_car}, {u"number"_s, text}});
        case Text::GuestName:
            return send("PUT", u"guest"_s, m_owner, {{u"name"_s, text}, {u"car_number"_s, u"А1"_s}});
        case Text::GuestCar:
            return send("PUT", u"guest"_s, m_owner, {{u"name"_s, u"Гость"_s}, {u"car_number"_s, text}});
        case Text::GuestUpdateName:
            return send("PATCH", u"guest/%1"_s.arg(m_guest), m_owner, {{u"name"_s, text}, {u"car_number"_s, u"А1"_s}});
        case Text::Name:
            return send("PATCH", u"profile"_s, m_owner, {{u"name"_s, text}});
        case Text::Phone:
            return send("PATCH", u"profile"_s, m_owner, {{u"phone"_s, text}});
        case Text::Email:
            return send("PATCH", u"profile"_s, m_owner, {{u"email"_s, text}});
        case Text::Comment:
            return send("PUT", u"guest/%1/rule"_s.arg(m_guest), m_owner,
                        {{u"date_from"_s, u"2030-01-01"_s},
                         {u"time_from"_s, u"08:00"_s},
                         {u"date_to"_s, u"2030-01-02"_s},
                         {u"time_to"_s, u"09:00"_s},
                         {u"barrier_ids"_s, QJsonArray{QString::number(m_barrier)}},
                         {u"comment"_s, text}});
        case Text::Query:
            return send("POST", u"guest"_s, m_owner, {{u"query"_s, text}});
        }
        return {};
    }

    // Everything of the owner's a refused text could have reached.
    QJsonObject snapshot()
    {
        QJsonObject all{{u"profile"_s, send("POST", u"profile"_s, m_owner).object()},
                        {u"guests"_s, send("POST", u"guest"_s, m_owner, {{u"limit"_s, 100}}).object()},
                        {u"rules"_s, send("POST", u"guest/%1/rule"_s.arg(m_guest), m_owner).payload.toArray()}};
        return all;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_service = std::make_unique<StandInService>(QDir(m_root.path()).filePath(u"data"_s));
        QVERIFY(m_service->addUser(u"owner@test"_s, ownerPassword));
        QVERIFY(m_service->addUser(u"other@test"_s, otherPassword));
        QVERIFY(m_service->start({}));
        m_client = std::make_unique<ServiceClient>(*m_service);
        m_owner = m_client->signIn(u"owner@test"_s, ownerPassword);
        m_other = m_client->signIn(u"other@test"_s, otherPassword);
        QVERIFY(!m_owner.isEmpty() && !m_other.isEmpty());
        const ServiceEnvelope guest = store(Text::GuestName, u"Первый гость"_s);
        QVERIFY(guest.status);
        m_guest = guest.object().value(u"id"_s).toInteger();
        const ServiceEnvelope car = store(Text::CarCreate, u"А111АА"_s);
        QVERIFY(car.status);
        m_car = car.object().value(u"id"_s).toInteger();
        const QJsonArray barriers = send("POST", u"profile"_s, m_owner).object().value(u"barriers"_s).toArray();
        QVERIFY(!barriers.isEmpty());
        m_barrier = barriers.first().toObject().value(u"id"_s).toInteger();
    }

    // --- texts -------------------------------------------------------------------------------------

    void textsHaveLimits_data()
    {
        QTest::addColumn<Text>("kind");
        QTest::addColumn<QString>("unit");   // repeated up to the limit
        QTest::addColumn<QString>("suffix"); // ends the text (counted in the limit)
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("message");
        const auto name = int(Api::maxNameLength);
        QTest::newRow("car number") << Text::CarCreate << u"А"_s << QString() << int(Api::maxCarNumberLength)
                                    << u"Слишком длинный номер: не более 10 символов"_s;
        QTest::newRow("car number changed") << Text::CarUpdate << u"В"_s << QString() << int(Api::maxCarNumberLength)
                                            << u"Слишком длинный номер: не более 10 символов"_s;
        QTest::newRow("guest's name") << Text::GuestName << u"я"_s << QString() << name
                                      << u"Слишком длинное ФИО: не более 200 символов"_s;
        QTest::newRow("guest's name in characters, not UTF-16 units")
            << Text::GuestName << u"\U0001F600"_s << QString() << name
            << u"Слишком длинное ФИО: не более 200 символов"_s;
        QTest::newRow("guest's car number") << Text::GuestCar << u"Е"_s << QString() << int(Api::maxCarNumberLength)
                                            << u"Слишком длинный номер: не более 10 символов"_s;
        QTest::newRow("guest's name changed")
            << Text::GuestUpdateName << u"ю"_s << QString() << name << u"Слишком длинное ФИО: не более 200 символов"_s;
        QTest::newRow("profile name") << Text::Name << u"ф"_s << QString() << name
                                      << u"Слишком длинное ФИО: не более 200 символов"_s;
        QTest::newRow("phone") << Text::Phone << u"7"_s << QString() << int(Api::maxPhoneLength)
                               << u"Слишком длинный номер телефона: не более 32 символов"_s;
        QTest::newRow("e-mail") << Text::Email << u"x"_s << u"@y.ru"_s << int(Api::maxEmailLength)
                                << u"Слишком длинный e-mail: не более 254 символов"_s;
        QTest::newRow("rule comment") << Text::Comment << u"к"_s << QString() << int(Api::maxCommentLength)
                                      << u"Слишком длинный комментарий: не более 1000 символов"_s;
        QTest::newRow("search query") << Text::Query << u"п"_s << QString() << int(Api::maxQueryLength)
                                      << u"Слишком длинный поисковый запрос: не более 100 символов"_s;
    }
    void textsHaveLimits()
    {
        // At the limit the text is taken; one character more is refused with 400 and nothing changes.
        QFETCH(Text, kind);
        QFETCH(QString, unit);
        QFETCH(QString, suffix);
        QFETCH(int, limit);
        QFETCH(QString, message);
        const QString longest = unit.repeated(limit - suffix.size()) + suffix;
        const ServiceEnvelope taken = store(kind, longest);
        QVERIFY2(taken.status, qPrintable(taken.message));
        QVERIFY(taken.signatureValid);
        if (kind == Text::GuestName || kind == Text::Name)
            QCOMPARE(taken.object().value(u"name"_s).toString(), longest);
        const QJsonObject before = snapshot();
        const ServiceEnvelope refused = store(kind, unit + longest);
        QCOMPARE(refused.http, 400);
        QCOMPARE(refused.status, false);
        QCOMPARE(refused.message, message);
        QCOMPARE(snapshot(), before);
    }

    void recordsHaveLimits()
    {
        // Car numbers of one account and rules of one guest are bounded as well, so no profile or rule
        // list grows without end. The other account is untouched by the owner's.
        const QJsonArray cars = send("POST", u"profile"_s, m_other).object().value(u"carNumbers"_s).toArray();
        for (qsizetype i = cars.size(); i < Api::maxCarNumbers; ++i)
            QVERIFY(send("PUT", u"profile/carNumber"_s, m_other, {{u"number"_s, u"М%1"_s.arg(i)}}).status);
        const ServiceEnvelope oneMore = send("PUT", u"profile/carNumber"_s, m_other, {{u"number"_s, u"М99"_s}});
        QCOMPARE(oneMore.http, 400);
        QCOMPARE(oneMore.message, u"Можно добавить не более 20 номеров"_s);
        QCOMPARE(send("POST", u"profile"_s, m_other).object().value(u"carNumbers"_s).toArray().size(),
                 qsizetype(Api::maxCarNumbers));

        const ServiceEnvelope guest =
            send("PUT", u"guest"_s, m_other, {{u"name"_s, u"Курьер"_s}, {u"car_number"_s, u"К1"_s}});
        QVERIFY(guest.status);
        const QString rules = u"guest/%1/rule"_s.arg(guest.object().value(u"id"_s).toInteger());
        const qint64 barrier = send("POST", u"profile"_s, m_other)
                                   .object()
                                   .value(u"barriers"_s)
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value(u"id"_s)
                                   .toInteger();
        const QJsonObject rule{{u"date_from"_s, u"2030-01-01"_s},       {u"time_from"_s, u"08:00"_s},
                               {u"date_to"_s, u"2030-01-02"_s},         {u"time_to"_s, u"09:00"_s},
                               {u"barrier_ids"_s, QJsonArray{barrier}}, {u"comment"_s, u"Доставка"_s}};
        for (int i = 0; i < Api::maxRulesPerGuest; ++i)
            QVERIFY(send("PUT", rules, m_other, rule).status);
        const ServiceEnvelope tooMany = send("PUT", rules, m_other, rule);
        QCOMPARE(tooMany.http, 400);
        QCOMPARE(tooMany.message, u"У гостя может быть не более 100 правил"_s);
        QCOMPARE(send("POST", rules, m_other).payload.toArray().size(), qsizetype(Api::maxRulesPerGuest));
    }

    void hugeNamesKeepMemoryAndPagesBounded()
    {
        // 24 bodies with names of 400 KB from one account, sent at once: each is refused, the service's
        // memory grows by at most 96 MB, and every page of the account stays within what the app takes.
        const qint64 before = residentBytes(m_service->processId());
        QVERIFY(before > 0);
        const QString huge(400 * 1000, u'x');
        QNetworkAccessManager nam;
        QList<QNetworkReply*> replies;
        const QByteArray body =
            QJsonDocument(ServiceClient::body(m_owner, {{u"name"_s, huge}, {u"car_number"_s, u"А1"_s}}))
                .toJson(QJsonDocument::Compact);
        for (int i = 0; i < 24; ++i) {
            QNetworkRequest request(
                QUrl(u"https://127.0.0.1:%1/api/mobileVisitorApp/v1.0/guest"_s.arg(m_service->port())));
            request.setSslConfiguration(m_client->tls());
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            request.setTransferTimeout(60000);
            replies.append(nam.sendCustomRequest(request, "PUT", body));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply* r) { return r->isFinished(); }), 60000);
        for (QNetworkReply* r : std::as_const(replies)) {
            QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
            r->deleteLater();
        }
        const qint64 after = residentBytes(m_service->processId());
        qInfo("resident memory %lld MB before, %lld MB after 24 bodies of 400 KB names (+%lld MB)", before >> 20,
              after >> 20, (after - before) >> 20);
#if !defined(__SANITIZE_ADDRESS__)
        // (Under the address sanitizer freed memory is held back on purpose: there the figure only shows.)
        QVERIFY2(after - before <= 96LL * 1024 * 1024, qPrintable(u"grew by %1 bytes"_s.arg(after - before)));
#endif
        qint64 listed = 0;
        for (qint64 offset = 0;; offset += 100) {
            const ServiceEnvelope page = send("POST", u"guest"_s, m_owner, {{u"limit"_s, 100}, {u"offset"_s, offset}});
            QVERIFY(page.status && page.signatureValid);
            QVERIFY2(page.bytes < RequestHandler::answerLimit, qPrintable(QString::number(page.bytes)));
            const QJsonArray items = page.object().value(u"items"_s).toArray();
            for (const QJsonValue& v : items)
                QVERIFY(v.toObject().value(u"name"_s).toString().size() <= 2 * Api::maxNameLength);
            listed += items.size();
            if (items.isEmpty())
                break;
        }
        QVERIFY(listed > 0);
    }

    void answerIsBuiltOnceAndBounded_data()
    {
        QTest::addColumn<qsizetype>("payloadBytes");
        QTest::addColumn<int>("http");
        QTest::newRow("small") << qsizetype(10) << 200;
        QTest::newRow("12 MB: 16 MB of base64, still within") << qsizetype(12 * 1000 * 1000) << 200;
        QTest::newRow("13 MB: over 16 MiB as base64") << qsizetype(13 * 1000 * 1000) << 503;
    }
    void answerIsBuiltOnceAndBounded()
    {
        // The envelope is the one the app reads: its keys, the payload's base64 and the signature over
        // the payload text and the time stamp; an answer over 16 MiB is not sent at all.
        QFETCH(qsizetype, payloadBytes);
        QFETCH(int, http);
        Reply reply;
        reply.http = 200;
        reply.status = true;
        reply.message = u"Гость \"сохранён\""_s;
        reply.payload = QJsonObject{{u"name"_s, QString(payloadBytes, u'n')}};
        QByteArray signedText;
        const QByteArray response = RequestHandler::apiResponse(reply, [&](const QByteArray& message) {
            signedText = message;
            return QByteArray("signature");
        });
        const qsizetype end = response.indexOf("\r\n\r\n");
        QVERIFY(end > 0);
        QVERIFY2(response.startsWith("HTTP/1.1 " + QByteArray::number(http)), response.left(end).constData());
        const QByteArray body = response.mid(end + 4);
        QVERIFY(response.left(end + 2).contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
        QVERIFY(body.size() <= RequestHandler::answerLimit);
        const QJsonObject envelope = QJsonDocument::fromJson(body).object();
        if (http != 200) {
            QCOMPARE(envelope.value(u"status"_s).toBool(), false);
            QCOMPARE(envelope.value(u"error_code"_s).toString(), u"TEMPORARY_UNAVAILABLE"_s);
            QVERIFY(!envelope.contains(u"data"_s));
            return;
        }
        QCOMPARE(envelope.keys(), (QStringList{u"data"_s, u"message"_s, u"signature"_s, u"status"_s, u"timestamp"_s}));
        QCOMPARE(envelope.value(u"message"_s).toString(), reply.message);
        QCOMPARE(envelope.value(u"status"_s).toBool(), true);
        const QByteArray text = QByteArray::fromBase64(envelope.value(u"data"_s).toString().toLatin1());
        QCOMPARE(QJsonDocument::fromJson(text).object(), reply.payload->toObject());
        QCOMPARE(signedText, text + ';' + QByteArray::number(envelope.value(u"timestamp"_s).toInteger()));
        QCOMPARE(envelope.value(u"signature"_s).toString(), QString::fromLatin1(QByteArray("signature").toBase64()));
        // The bytes a JSON writer makes of the same envelope.
        QCOMPARE(body, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    }

    // --- framing and text --------------------------------------------------------------------------

    void ambiguousFramingIsRefused_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("refused");
        QTest::newRow("two lengths that differ") << QByteArray("Content-Length: 2\r\nContent-Length: 40\r\n") << true;
        QTest::newRow("length and chunked")
            << QByteArray("Content-Length: 2\r\nTransfer-Encoding: chunked\r\n") << true;
        QTest::newRow("chunked and length, other case")
            << QByteArray("transfer-encoding: chunked\r\nCONTENT-LENGTH: 2\r\n") << true;
        QTest::newRow("the same length twice") << QByteArray("Content-Length: 2\r\nContent-Length: 2\r\n") << false;
    }
    void ambiguousFramingIsRefused()
    {
        // A second request is hidden in what one reading of the head takes as body: it is never answered.
        QFETCH(QByteArray, headers);
        QFETCH(bool, refused);
        const QByteArray second = "POST /api/mobileVisitorApp/v1.0/profile HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  "Content-Length: 2\r\n\r\n{}";
        const QByteArray first =
            "POST /api/mobileVisitorApp/v1.0/profile HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n{}";
        bool closed = false;
        const QByteArray answers = exchangeRaw(*m_client, first + second, &closed);
        if (refused) {
            QVERIFY2(answers.startsWith("HTTP/1.1 400 "), answers.constData());
            QVERIFY(answers.contains("\r\nConnection: close\r\n"));
            QCOMPARE(answers.count("HTTP/1.1 "), 1);
            QVERIFY(closed);
        } else {
            QCOMPARE(answers.count("HTTP/1.1 401 "), 2);
        }
        QVERIFY(send("POST", u"profile"_s, m_owner).status);
    }

    void loneSurrogatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name"); // as it stands in the JSON text
        QTest::addColumn<QString>("stored");  // empty: refused with 400
        QTest::newRow("high half, then a letter") << QByteArray(R"(A\ud800B)") << QString();
        QTest::newRow("high half, then a letter's escape") << QByteArray(R"(A\uD800\u0042)") << QString();
        QTest::newRow("high half at the end") << QByteArray(R"(A\ud800)") << QString();
        QTest::newRow("low half alone") << QByteArray(R"(A\udc00B)") << QString();
        QTest::newRow("two high halves") << QByteArray(R"(\ud800\ud800\udc00)") << QString();
        QTest::newRow("a whole pair") << QByteArray(R"(A\ud83d\ude00B)") << u"A\U0001F600B"_s;
        QTest::newRow("an escaped backslash before u") << QByteArray(R"(A\\ud800)") << u"A\\ud800"_s;
    }
    void loneSurrogatesAreRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, stored);
        const QByteArray body = "{\"user_uid\":\"" + m_owner.toLatin1() + "\",\"params\":{\"name\":\"" + name +
                                "\",\"car_number\":\"А1\"}}";
        const QJsonObject before = snapshot();
        const ServiceEnvelope e = m_client->callRaw("PUT", u"guest"_s, body);
        if (stored.isEmpty()) {
            QCOMPARE(e.http, 400);
            QCOMPARE(e.message, u"Некорректный запрос"_s);
            QCOMPARE(snapshot(), before);
        } else {
            QCOMPARE(e.http, 201);
            QCOMPARE(e.object().value(u"name"_s).toString(), stored);
        }
    }

    // --- the hash queue ----------------------------------------------------------------------------

    void hashQueueTakesAddressesInTurn()
    {
        using Queue = FairQueue<int>;
        Queue queue({4, 2, 100});
        QVERIFY(queue.push(u"a"_s, u"x"_s, 1, 1));
        QVERIFY(queue.push(u"a"_s, u"y"_s, 1, 2));
        QVERIFY(queue.push(u"a"_s, u"x"_s, 1, 3));
        QVERIFY(queue.push(u"a"_s, u"y"_s, 1, 4));
        QVERIFY2(!queue.push(u"a"_s, u"x"_s, 1, 5), "an address held more than its share");
        QVERIFY(queue.push(u"b"_s, u"z"_s, 2, 10));
        QVERIFY(queue.push(u"b"_s, u"z"_s, 2, 11));
        // Addresses in turn, whatever came first.
        QCOMPARE(queue.pop()->job, 1);
        QCOMPARE(queue.pop()->job, 10);
        QCOMPARE(queue.pop()->job, 2);
        // Address a runs two at once at most, an account one at a time.
        QVERIFY(!queue.ready());
        QVERIFY(!queue.pop());
        queue.done(u"a"_s, u"x"_s);
        QVERIFY(queue.ready());
        QCOMPARE(queue.pop()->job, 3);
        queue.done(u"b"_s, u"z"_s);
        QCOMPARE(queue.pop()->job, 11);
        // Two running and one queued: one more makes the share, the next fits once one is done.
        QVERIFY(queue.push(u"a"_s, u"x"_s, 1, 6));
        QVERIFY(!queue.push(u"a"_s, u"x"_s, 1, 7));
        queue.done(u"a"_s, u"y"_s);
        QVERIFY(queue.push(u"a"_s, u"x"_s, 1, 7));
    }

    void hashQueueTakesAccountsInTurn()
    {
        FairQueue<int> queue({16, 16, 100});
        for (int i = 1; i <= 3; ++i)
            QVERIFY(queue.push(u"a"_s, u"login:x"_s, 1, i));
        QVERIFY(queue.push(u"a"_s, u"login:y"_s, 1, 10));
        QCOMPARE(queue.pop()->job, 1);
        QCOMPARE(queue.pop()->job, 10);
        // One check of a login from an address at a time.
        QVERIFY(!queue.pop());
        queue.done(u"a"_s, u"login:x"_s);
        QCOMPARE(queue.pop()->job, 2);
        queue.done(u"a"_s, u"login:x"_s);
        QCOMPARE(queue.pop()->job, 3);
    }

    void hashQueueDropsJobsOfGoneConnections()
    {
        FairQueue<int> queue({3, 1, 100});
        QVERIFY(queue.push(u"a"_s, u"x"_s, 7, 1));
        QVERIFY(queue.push(u"a"_s, u"x"_s, 7, 2));
        QVERIFY(queue.push(u"a"_s, u"x"_s, 8, 3));
        QVERIFY(!queue.push(u"a"_s, u"x"_s, 8, 4));
        QCOMPARE(queue.dropOwner(7), 2);
        QCOMPARE(queue.queued(), 1);
        QVERIFY(queue.push(u"a"_s, u"x"_s, 8, 4)); // the share is free again
        QCOMPARE(queue.pop()->job, 3);
        queue.done(u"a"_s, u"x"_s);
        QCOMPARE(queue.pop()->job, 4);
    }

    void cleanupTestCase()
    {
        if (m_service)
            QVERIFY(m_service->stop());
    }
};

QTEST_MAIN(ServiceHardeningTest)
#include "tst_ServiceHardening.moc"
