#include "exchange/EnvelopeReader.h"
#include "kit/Base64.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

// The fast envelope reader must never disagree with the general JSON parser: whenever it accepts a
// body, the parser accepts it too, with the same members and the same decoded "data".
class TestEnvelopeReader : public QObject {
    Q_OBJECT

    static QString agree(const QByteArray& body)
    {
        const auto flat = EnvelopeReader::readFlat(body);
        if (!flat)
            return QString(); // giving up is always allowed
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return QStringLiteral("accepted a body the parser refuses");
        QJsonObject general = doc.object();
        QByteArray payload;
        if (general.value("data").isString()) {
            const auto decoded = kit::Base64::decodeStrict(general.value("data").toString().toLatin1());
            if (!decoded)
                return QStringLiteral("accepted \"data\" that is not base64");
            payload = *decoded;
        }
        general.remove("data");
        if (general != flat->object)
            return QStringLiteral("members differ");
        if (payload != flat->payload)
            return QStringLiteral("payload differs");
        return QString();
    }

private Q_SLOTS:
    void accepts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("usual") << QByteArray(R"({"status":true,"message":"","timestamp":1700000000,"data":"e30=","signature":"AAAA"})");
        QTest::newRow("spaces") << QByteArray(" {\n\t\"status\" : false , \"timestamp\" : -5 }\r\n");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("null and zero") << QByteArray(R"({"error_code":null,"timestamp":0})");
    }
    void accepts()
    {
        QFETCH(QByteArray, body);
        QVERIFY(EnvelopeReader::readFlat(body));
        const QString problem = agree(body);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Shapes the fast reader leaves to the general parser.
    void givesUp_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("escape") << QByteArray("{\"message\":\"a\\\"b\"}");
        QTest::newRow("escaped slash in data") << QByteArray("{\"data\":\"ab\\/c\"}");
        QTest::newRow("non-ASCII") << QByteArray("{\"message\":\"\xd0\x9e\xd0\xba\"}");
        QTest::newRow("nested") << QByteArray(R"({"data":{"a":1}})");
        QTest::newRow("fraction") << QByteArray(R"({"timestamp":1.5})");
        QTest::newRow("exponent") << QByteArray(R"({"timestamp":1e3})");
        QTest::newRow("leading zero") << QByteArray(R"({"timestamp":01})");
        QTest::newRow("huge") << QByteArray(R"({"timestamp":12345678901234567890})");
        QTest::newRow("duplicate") << QByteArray(R"({"status":true,"status":false})");
        QTest::newRow("data not a text") << QByteArray(R"({"data":true})");
        QTest::newRow("data not base64") << QByteArray(R"({"data":"not base64"})");
        QTest::newRow("trailing comma") << QByteArray(R"({"status":true,})");
        QTest::newRow("trailing garbage") << QByteArray(R"({"status":true}x)");
        QTest::newRow("list") << QByteArray(R"([{"status":true}])");
        QTest::newRow("unterminated") << QByteArray(R"({"status":tru)");
        QTest::newRow("control character") << QByteArray("{\"message\":\"a\x01\"}");
    }
    void givesUp()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!EnvelopeReader::readFlat(body));
    }

    // Mutations of real envelopes: every accepted one must agree with the parser.
    void mutations()
    {
        const QByteArray seed = R"({"status":true,"message":"ok","error_code":"X","timestamp":1700000000,"data":"eyJhIjoxfQ==","signature":"c2ln"})";
        const char alphabet[] = "{}[]\":,0123456789-+.eE tfnrulasbcd\\=/A\x80\xd0\n";
        QRandomGenerator rng(20261220);
        int accepted = 0;
        for (int i = 0; i < 20000; ++i) {
            QByteArray body = seed;
            const int edits = 1 + int(rng.bounded(3));
            for (int e = 0; e < edits; ++e) {
                const int pos = int(rng.bounded(body.size()));
                const char c = alphabet[rng.bounded(int(sizeof(alphabet) - 1))];
                switch (rng.bounded(3)) {
                case 0: body[pos] = c; break;
                case 1: body.insert(pos, c); break;
                default: body.remove(pos, 1); break;
                }
            }
            const QString problem = agree(body);
            QVERIFY2(problem.isEmpty(), qPrintable(problem + QStringLiteral(": ") + QString::fromLatin1(body)));
            if (EnvelopeReader::readFlat(body))
                ++accepted;
        }
        QVERIFY(accepted > 100); // the mutations did exercise the accepting path
    }

    void base64Strict_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray("") << true << QByteArray("");
        QTest::newRow("one pad") << QByteArray("YWI=") << true << QByteArray("ab");
        QTest::newRow("two pads") << QByteArray("YQ==") << true << QByteArray("a");
        QTest::newRow("no pad") << QByteArray("YWJj") << true << QByteArray("abc");
        QTest::newRow("missing padding") << QByteArray("YQ") << false << QByteArray();
        QTest::newRow("pad in the middle") << QByteArray("YQ==YWJj") << false << QByteArray();
        QTest::newRow("three pads") << QByteArray("Y===") << false << QByteArray();
        QTest::newRow("url-safe") << QByteArray("-_8=") << false << QByteArray();
        QTest::newRow("space") << QByteArray("YW Jj") << false << QByteArray();
        QTest::newRow("newline") << QByteArray("YWJj\n") << false << QByteArray();
        QTest::newRow("binary") << QByteArray("/+8A") << true << QByteArray("\xff\xef\x00", 3);
    }
    void base64Strict()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const auto decoded = kit::Base64::decodeStrict(text);
        QCOMPARE(bool(decoded), valid);
        if (valid)
            QCOMPARE(*decoded, bytes);
    }
};

QTEST_GUILESS_MAIN(TestEnvelopeReader)
#include "tst_EnvelopeReader.moc"
