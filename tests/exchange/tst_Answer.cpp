/*
 * Feeds JSON envelopes built in memory to Answer together with an HTTP status, then checks what
 * the object reports or which exception leaves its constructor. Signed cases are made with m_key,
 * whose public half initTestCase() stores in the shared Configuration; Answer finds the key there,
 * not among its arguments. That key is state shared by all the slots, so a test that replaces it
 * must put it back. In the table-driven tests a _data slot fills the rows and Qt Test runs the
 * slot of the matching name once per row.
 */
#include "TestCrypto.h"
#include "exchange/Answer.h"
#include "exchange/Configuration.h"
#include "exchange/KestrovaException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The envelope parse: outcome, message, error codes, time stamp, payload and its signature.
class TestAnswer : public QObject {
    Q_OBJECT
    TestSigningKey m_key;
    // Never handed to Configuration, so its signatures are well formed but must fail verification.
    TestSigningKey m_otherKey;

    // The body stays out of the response because Answer receives it as a separate argument.
    static kit::HttpResponse http(int status = 200) { return kit::HttpResponse{status, {}, {}}; }

    // Serialising again may change the key order, which is harmless here: the signature covers the
    // payload and time stamp, not the envelope's own bytes.
    static QByteArray envelope(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
    // Returned as an object so that a test can still add fields before serialising. Fields other
    // than the payload, time stamp and signature can be added without breaking the signature.
    QJsonObject signedEnvelope(const QByteArray& payload, qint64 ts, bool status = true) const
    {
        return QJsonDocument::fromJson(Envelope::signedBody(m_key, payload, ts, status)).object();
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test; without the key no signed payload would be
    // accepted.
    void initTestCase() { Configuration::current().setPublicKeyPEM(m_key.publicKeyPEM()); }

    void onlyStatus()
    {
        const Answer a(http(), R"({"status":true})");
        QVERIFY(a.status());
        QCOMPARE(a.message(), QString());
        QCOMPARE(a.getTimestamp(), 0);
        // Fields missing from a parsed envelope become present but empty values. An Answer built
        // from a bare text has no value here at all, see failureAnswer().
        QCOMPARE(a.errorCode(), std::optional<QString>(QString()));
        QCOMPARE(a.signature(), std::optional<QString>(QString()));
        QVERIFY(a.responseData());
        QVERIFY(a.responseData()->isString());
        QCOMPARE(a.responseData()->toString(), QString());
        QCOMPARE(a.getCode(), 200);
    }

    void statusValues_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("status");
        QTest::newRow("true") << QByteArray(R"({"status":true})") << true;
        QTest::newRow("false") << QByteArray(R"({"status":false})") << false;
        QTest::newRow("one") << QByteArray(R"({"status":1})") << true;
        QTest::newRow("zero") << QByteArray(R"({"status":0})") << false;
        // Not the usual number-to-bool rule: 1 counts as success, but 2 does not.
        QTest::newRow("two") << QByteArray(R"({"status":2})") << false;
        QTest::newRow("text") << QByteArray(R"({"status":"true"})") << false;
        QTest::newRow("missing") << QByteArray(R"({"message":"x"})") << false;
    }
    void statusValues()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, status);
        QCOMPARE(Answer(http(), body).status(), status);
    }

    // The body is valid JSON with the wrong root, so the constructor reports failure through the
    // object and does not throw. The first row holds a good status inside the list to show that it
    // is not looked for there.
    void notAnObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("list") << QByteArray("[{\"status\":true}]");
        QTest::newRow("empty list") << QByteArray("[]");
    }
    void notAnObject()
    {
        QFETCH(QByteArray, body);
        const Answer a(http(404), body);
        QVERIFY(!a.status());
        QCOMPARE(a.message(), QStringLiteral("Не удалось разобрать ответ сервера"));
        QCOMPARE(a.code(), std::optional<qint64>(404)); // the HTTP status is kept
    }

    void notJsonThrows_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("html") << QByteArray("<html>oops</html>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"status\":tr");
    }
    void notJsonThrows()
    {
        QFETCH(QByteArray, body);
        try {
            Answer a(http(), body);
            // Reached only when the constructor did not throw; QFAIL then records the failure.
            QFAIL("the parse should throw");
        } catch (const KestrovaException& e) {
            QCOMPARE(e, KestrovaException(KestrovaException::decodingProblem));
        }
    }

    void errorCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("status");
        QTest::addColumn<QString>("message");
        const QString unknown = QStringLiteral("Неизвестная ошибка, проверьте версию приложения");
        QTest::newRow("temporary") << "TEMPORARY_UNAVAILABLE" << false << "Действие временное не доступно";
        QTest::newRow("deactivated") << "DEVICE_DEACTIVATED" << false << "Устройство деактивированно";
        // A known code replaces the message but does not touch the outcome: status stays true as
        // sent.
        QTest::newRow("deactivated, status true") << "DEVICE_DEACTIVATED" << true << "Устройство деактивированно";
        QTest::newRow("empty uuid") << "DEVICE_EMPTY_UUID" << false << "Не передан UUID устройства";
        QTest::newRow("unregistered") << "DEVICE_UNREGISTERED" << false << "Устройство не зарегистрированно";
        QTest::newRow("visitor empty") << "VISITOR_EMPTY_ID" << false << "Не передан ID посетителя";
        QTest::newRow("visitor not found") << "VISITOR_NOT_FOUND" << false << "Пользователь(-и) не найдены";
        // An unrecognised code also discards the sent message, in favour of one general text.
        QTest::newRow("unknown") << "SOMETHING_NEW" << false << unknown;
        QTest::newRow("lower case is unknown") << "device_deactivated" << false << unknown;
        // An empty code here means that the field is left out, so the service's own message
        // survives.
        QTest::newRow("no code keeps message") << "" << false << "Сервис говорит";
    }
    void errorCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, status);
        QFETCH(QString, message);
        QJsonObject o{{"status", status}, {"message", "Сервис говорит"}};
        if (!code.isEmpty())
            o.insert("error_code", code);
        const Answer a(http(), envelope(o));
        QCOMPARE(a.status(), status);
        QCOMPARE(a.message(), message);
        // For the row without a code this expects a present, empty string.
        QCOMPARE(a.errorCode(), std::optional<QString>(code));
    }

    void timestamps_data()
    {
        QTest::addColumn<QJsonValue>("timestamp");
        QTest::addColumn<qint64>("signedAs");
        // Undefined marks the row where the field is not written at all.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("42") << QJsonValue(42) << qint64(42);
        QTest::newRow("negative") << QJsonValue(-17) << qint64(-17);
        QTest::newRow("whole double") << QJsonValue(1700000000.0) << qint64(1700000000);
        // A fraction is not cut down to 1; it makes the whole value unusable and is read as 0.
        QTest::newRow("fraction") << QJsonValue(1.5) << qint64(0);
        QTest::newRow("text") << QJsonValue("42") << qint64(0);
        // 1e30 is far beyond the qint64 range of about 9.2e18, so it is read as 0 and not clamped.
        QTest::newRow("too large") << QJsonValue(1e30) << qint64(0);
    }
    // The signed message is payload + ";" + the time stamp as read (0 when unusable).
    void timestamps()
    {
        QFETCH(QJsonValue, timestamp);
        QFETCH(qint64, signedAs);
        const QByteArray payload = R"({"a":1})";
        QJsonObject o{{"status", true}, {"data", QString::fromLatin1(payload.toBase64())}};
        // Signed by hand because the number signed can differ from the one sent. For 42 the signed
        // text is {"a":1};42, while for 1.5 the envelope carries 1.5 and the signed text is
        // {"a":1};0.
        o.insert("signature", QString::fromLatin1(m_key.sign(payload + ";" + QByteArray::number(signedAs)).toBase64()));
        if (!timestamp.isUndefined())
            o.insert("timestamp", timestamp);
        const Answer a(http(), envelope(o));
        QCOMPARE(a.getTimestamp(), signedAs);
        // A failed verification would turn status false, so this also proves that the time stamp
        // as read went into the check. On failure the message is printed.
        QVERIFY2(a.status(), qPrintable(a.message()));
        QVERIFY(a.payloadObject());
        QCOMPARE(a.payloadObject()->value("a").toInt(), 1);
    }

    void verifiedPayloads()
    {
        {
            const Answer a(http(), envelope(signedEnvelope("[]", 5)));
            QVERIFY(a.status());
            // An empty list is still a payload, distinct from having none.
            QVERIFY(a.payloadList());
            QCOMPARE(a.payloadList()->size(), 0);
        }
        {
            const Answer a(http(), envelope(signedEnvelope(R"([{"id":1},{"id":2}])", 5)));
            QVERIFY(a.payloadList());
            QCOMPARE(a.payloadList()->size(), 2);
        }
        {
            // Non-ASCII text has to survive both the base64 step and the UTF-8 decoding.
            const Answer a(http(), envelope(signedEnvelope(R"({"user_name":"Иван"})", 5)));
            QVERIFY(a.payloadObject());
            QCOMPARE(a.payloadObject()->value("user_name").toString(), QStringLiteral("Иван"));
        }
    }

    // These payloads are properly signed, so it is their shape that is refused: a payload must be
    // an object or a list of objects.
    void badVerifiedPayloadThrows_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("text value") << QByteArray(R"("hello")");
        // Valid JSON, yet refused because of the space before the brace.
        QTest::newRow("leading space object") << QByteArray(R"( {"a":1})");
        QTest::newRow("list of numbers") << QByteArray("[1,2]");
        // One element that is not an object rejects the whole list, not just that element.
        QTest::newRow("mixed list") << QByteArray(R"([{"a":1},2])");
        QTest::newRow("broken object") << QByteArray(R"({"a":)");
        QTest::newRow("number") << QByteArray("12");
    }
    void badVerifiedPayloadThrows()
    {
        QFETCH(QByteArray, payload);
        try {
            Answer a(http(), envelope(signedEnvelope(payload, 9)));
            QFAIL("the parse should throw");
        } catch (const KestrovaException& e) {
            QCOMPARE(e.kind(), KestrovaException::decodingProblem);
        }
    }

    void untrustedPayload_data()
    {
        QTest::addColumn<QJsonValue>("signature");
        const QByteArray payload = R"({"a":1})";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("not base64") << QJsonValue("%%%not-base64%%%");
        QTest::newRow("not a text") << QJsonValue(12);
        // The signed text is exactly right for time stamp 7; only the key is wrong.
        QTest::newRow("other key") << QJsonValue(QString::fromLatin1(m_otherKey.sign(payload + ";7").toBase64()));
        // The right key, but it signed {"a":1};8 while the envelope says 7, so a time stamp cannot
        // be swapped under an existing signature.
        QTest::newRow("other time stamp") << QJsonValue(QString::fromLatin1(m_key.sign(payload + ";8").toBase64()));
        QTest::newRow("garbage bytes") << QJsonValue(QString::fromLatin1(QByteArray(256, 'x').toBase64()));
    }
    void untrustedPayload()
    {
        QFETCH(QJsonValue, signature);
        const QByteArray payload = R"({"a":1})";
        QJsonObject o{
            {"status", true}, {"message", "ok"}, {"timestamp", 7}, {"data", QString::fromLatin1(payload.toBase64())}};
        if (!signature.isUndefined())
            o.insert("signature", signature);
        const Answer a(http(), envelope(o));
        // The envelope says true and "ok"; a failed check overrides both.
        QVERIFY(!a.status());
        QCOMPARE(a.message(), QStringLiteral("Ответ от сервера ненадёжен"));
        QVERIFY(!a.payloadObject()); // the payload stays text
        QCOMPARE(a.responseData()->toString(), QString::fromLatin1(payload));
    }

    // "data" that is not a text, not base64 or not UTF-8 counts as no payload: nothing to verify.
    void unusableData_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::newRow("number") << QJsonValue(5);
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}});
        QTest::newRow("not base64") << QJsonValue("not base64!");
        // Decoding is strict: a single trailing newline makes otherwise good base64 unusable.
        QTest::newRow("base64 with newline")
            << QJsonValue(QString::fromLatin1(QByteArray(R"({"a":1})").toBase64()) + "\n");
        QTest::newRow("not utf-8") << QJsonValue(QString::fromLatin1(QByteArray("\xff\xfe{}", 4).toBase64()));
    }
    void unusableData()
    {
        QFETCH(QJsonValue, data);
        const QJsonObject o{{"status", true}, {"message", "готово"}, {"data", data}};
        const Answer a(http(), envelope(o));
        // No signature is sent here either, but unlike the "absent" row of untrustedPayload()
        // there is no decodable payload, so the outcome stands.
        QVERIFY(a.status());
        QCOMPARE(a.message(), QStringLiteral("готово"));
        QCOMPARE(a.responseData()->toString(), QString());
    }

    // Bytes that are not UTF-8 are no payload even when properly signed: nothing is trusted or thrown,
    // and the status stays as sent.
    void signedButNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("payload");
        // C0 AF is a two-byte form of "/" (U+002F), which UTF-8 allows only as the single byte 2F.
        QTest::newRow("overlong") << QByteArray("{\"a\":\"\xC0\xAF\"}");
        // ED A0 80 would encode U+D800, a surrogate, which UTF-8 forbids.
        QTest::newRow("surrogate") << QByteArray("{\"a\":\"\xED\xA0\x80\"}");
        // D0 opens a two-byte sequence, but a quote follows where the second byte belongs.
        QTest::newRow("truncated") << QByteArray("[{\"a\":\"\xD0\"}]");
        // The bad byte comes after the closing brace, so the check must cover the whole payload
        // and not just its strings.
        QTest::newRow("outside strings") << QByteArray("{\"a\":1}\xFF");
    }
    void signedButNotUtf8()
    {
        QFETCH(QByteArray, payload);
        const Answer a(http(), envelope(signedEnvelope(payload, 4, true)));
        QVERIFY(a.status());
        QCOMPARE(a.responseData()->toString(), QString());
        QVERIFY(!a.payloadObject());
    }

    // A service error with a signed payload: the code's text, and the payload still verified.
    void errorCodeWithSignedPayload()
    {
        QJsonObject o = signedEnvelope(R"({"a":1})", 3, false);
        // Added after signing; the signature still holds because it does not cover this field.
        o.insert("error_code", "VISITOR_NOT_FOUND");
        const Answer a(http(500), envelope(o));
        QVERIFY(!a.status());
        QCOMPARE(a.message(), QStringLiteral("Пользователь(-и) не найдены"));
        QVERIFY(a.payloadObject());
        QCOMPARE(a.getCode(), 500);
    }

    void failureAnswer()
    {
        // Built from a message alone, with no response behind it. The optional getters stay empty,
        // while getCode() falls back to 400 and getTimestamp() to 0.
        const Answer a(QStringLiteral("Неизвестный запрос"));
        QVERIFY(!a.status());
        QCOMPARE(a.message(), QStringLiteral("Неизвестный запрос"));
        QVERIFY(!a.code());
        QCOMPARE(a.getCode(), 400);
        QVERIFY(!a.timestamp());
        QCOMPARE(a.getTimestamp(), 0);
        QVERIFY(!a.responseData());
        QVERIFY(!a.errorCode());
    }

    // Without a usable key nothing signed is trusted, and a payload-less envelope is still read.
    void keyThatDoesNotLoad()
    {
        Configuration::current().setPublicKeyPEM(
            QStringLiteral("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
        // m_key signs correctly here, so the refusal comes from the configured public key alone.
        const Answer signedOne(http(), envelope(signedEnvelope(R"({"a":1})", 3)));
        QVERIFY(!signedOne.status());
        QCOMPARE(signedOne.message(), QStringLiteral("Ответ от сервера ненадёжен"));
        const Answer plain(http(), R"({"status":true,"message":"ок"})");
        QVERIFY(plain.status());
        // Configuration is shared, so the good key must return. The check that follows shows that
        // the next Answer already uses it.
        Configuration::current().setPublicKeyPEM(m_key.publicKeyPEM());
        QVERIFY(Answer(http(), envelope(signedEnvelope(R"({"a":1})", 3))).status());
    }
};

// Runs the slots under QCoreApplication, so no display is needed. The moc include after it is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAnswer)
#include "tst_Answer.moc"
