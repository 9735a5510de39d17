/*
 * Tests the fast envelope reader against QJsonDocument, and the strict base64 decoder it is
 * compared with. agree() is the judge: it runs both parsers on one body and names the first
 * difference, treating a refusal by the fast reader as agreement. Fixed rows pin down which bodies
 * must be accepted and which refused, and then thousands of random edits of valid envelopes go
 * through agree() to look for cases the rows miss.
 */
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
        // An empty result means no disagreement; otherwise the text says what differed. As giving
        // up also counts as agreement, callers that need acceptance must check readFlat()
        // themselves.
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
        // The fast reader returns "data" decoded in payload and keeps it out of object, so it has
        // to leave the general object as well before the two are compared.
        general.remove("data");
        if (general != flat->object)
            return QStringLiteral("members differ");
        // Without a "data" member both sides are empty, so such a body agrees too.
        if (payload != flat->payload)
            return QStringLiteral("payload differs");
        return QString();
    }

private Q_SLOTS:
    void accepts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("usual") << QByteArray(
            R"({"status":true,"message":"","timestamp":1700000000,"data":"e30=","signature":"AAAA"})");
        QTest::newRow("spaces") << QByteArray(" {\n\t\"status\" : false , \"timestamp\" : -5 }\r\n");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("null and zero") << QByteArray(R"({"error_code":null,"timestamp":0})");
        QTest::newRow("Russian message") << QByteArray(
            "{\"status\":false,\"message\":"
            "\"\xd0\xa3\xd1\x81\xd1\x82\xd1\x80\xd0\xbe\xd0\xb9\xd1\x81\xd1\x82\xd0\xb2\xd0\xbe "
            "\xc2\xab\xd0\x9a\xd0\x9f\xd0\x9f-2\xc2\xbb\",\"data\":\"e30=\"}");
        QTest::newRow("four-byte UTF-8") << QByteArray("{\"message\":\"\xf0\x9f\x98\x80!\"}");
        QTest::newRow("UTF-8 key") << QByteArray("{\"\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87\":1}");
        QTest::newRow("escaped quote") << QByteArray("{\"message\":\"a\\\"b\"}");
        QTest::newRow("escaped backslash") << QByteArray("{\"message\":\"a\\\\b\\\\\"}");
        QTest::newRow("escaped slash") << QByteArray("{\"message\":\"\\/photos\\/1.jpg\"}");
        QTest::newRow("control escapes") << QByteArray("{\"message\":\"1\\n2\\t3\\r4\\b5\\f\"}");
        QTest::newRow("u escapes") << QByteArray("{\"message\":\"\\u041e\\u043a \\u00e9\\u00E9 \\u0041\"}");
        // The zero character is part of the text, so the value must keep its full length and not
        // end at it.
        QTest::newRow("u escape of NUL") << QByteArray("{\"message\":\"a\\u0000b\"}");
        QTest::newRow("surrogate pair") << QByteArray("{\"message\":\"\\ud83d\\ude00\"}");
        // Halves without a partner are accepted in escaped form and must come out just as
        // QJsonDocument gives them.
        QTest::newRow("lone surrogates") << QByteArray("{\"message\":\"\\ud83d x \\ude00\"}");
        // Alternates raw multi-byte letters with escapes, so a slip in joining the pieces would
        // show as a differing member.
        QTest::newRow("UTF-8 between escapes")
            << QByteArray("{\"message\":\"\xd0\x9e\\n\xd0\xba\\\"\xd0\xb0\\u0431\xd0\xb2\"}");
        QTest::newRow("only escapes") << QByteArray("{\"message\":\"\\\\\\\"\\/\"}");
        QTest::newRow("escape in key") << QByteArray("{\"mes\\u0073age\":\"x\"}");
        QTest::newRow("escaped key of data") << QByteArray("{\"d\\u0061ta\":\"YWJj\"}");
        // The escape has to be resolved before base64 decoding: ab\/c is five characters as
        // written but the valid quad ab/c afterwards.
        QTest::newRow("escaped slash in data") << QByteArray("{\"data\":\"ab\\/c\"}");
        QTest::newRow("u escapes in data") << QByteArray("{\"data\":\"\\u0059\\u0057Jj\"}");
    }
    void accepts()
    {
        QFETCH(QByteArray, body);
        // Needed beside agree(), which would also be content if the reader gave up.
        QVERIFY(EnvelopeReader::readFlat(body));
        const QString problem = agree(body);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Shapes the fast reader leaves to the general parser.
    void givesUp_data()
    {
        // Refusal does not mean the JSON is wrong: nested values, fractions and exponents are
        // valid and simply go to the general parser. The remaining rows mix broken syntax, bad
        // UTF-8, duplicates and unusable "data".
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unknown escape") << QByteArray("{\"message\":\"\\a\"}");
        QTest::newRow("short u escape") << QByteArray("{\"message\":\"\\u12\"}");
        QTest::newRow("u escape not hex") << QByteArray("{\"message\":\"\\u12g4\"}");
        // The body ends right after the backslash, so the reader must check for the end before it
        // looks at the escaped character.
        QTest::newRow("backslash at the end") << QByteArray("{\"message\":\"a\\");
        QTest::newRow("truncated UTF-8") << QByteArray("{\"message\":\"\xd0\"}");
        // C0 AF is a two-byte spelling of "/", which UTF-8 allows only as the single byte 2F.
        QTest::newRow("overlong UTF-8") << QByteArray("{\"message\":\"\xc0\xaf\"}");
        QTest::newRow("UTF-8 surrogate") << QByteArray("{\"message\":\"\xed\xa0\x80\"}");
        QTest::newRow("Latin-1 byte") << QByteArray("{\"message\":\"caf\xe9\"}");
        QTest::newRow("raw newline") << QByteArray("{\"message\":\"a\nb\"}");
        QTest::newRow("non-ASCII in data") << QByteArray("{\"data\":\"\\u00e9AAA\"}");
        // After unescaping, a line break stands inside the text, and the strict decoder takes no
        // white space.
        QTest::newRow("escaped data not base64") << QByteArray("{\"data\":\"YW\\nJj\"}");
        QTest::newRow("duplicate data") << QByteArray(R"({"data":"YWJj","data":"YWJj"})");
        QTest::newRow("duplicate by escape") << QByteArray("{\"status\":true,\"st\\u0061tus\":false}");
        QTest::newRow("nested") << QByteArray(R"({"data":{"a":1}})");
        QTest::newRow("fraction") << QByteArray(R"({"timestamp":1.5})");
        QTest::newRow("exponent") << QByteArray(R"({"timestamp":1e3})");
        QTest::newRow("leading zero") << QByteArray(R"({"timestamp":01})");
        // Above 9223372036854775807, the largest signed 64-bit value.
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
    void mutations_data()
    {
        QTest::addColumn<QByteArray>("seed");
        QTest::addColumn<QByteArray>("alphabet");
        // The alphabet is mostly JSON punctuation, digits and letters of the literals, so many
        // edits land close to valid JSON, where two parsers are likeliest to differ.
        QTest::newRow("ASCII")
            << QByteArray(
                   R"({"status":true,"message":"ok","error_code":"X","timestamp":1700000000,"data":"eyJhIjoxfQ==","signature":"c2ln"})")
            << QByteArray("{}[]\":,0123456789-+.eE tfnrulasbcd\\=/A\x80\xd0\n");
        // Here the alphabet holds escape letters, hex digits and UTF-8 lead and continuation
        // bytes, so edits break up and rebuild escapes and multi-byte letters.
        QTest::newRow("UTF-8 and escapes")
            << QByteArray("{\"status\":false,\"message\":\"\xd0\x9e\xd0\xba "
                          "\\\"\xc2\xab\\u041e\\ud83d\\ude00\\n\\/\",\"data\":\"YWJj\\/w==\",\"timestamp\":7}")
            << QByteArray("\\\"u0123456789abcdefABCDEFnrtbf/\xd0\x9e\xba\xc2\xab\xed\xf0\x80\xbf :,{}");
    }
    void mutations()
    {
        QFETCH(QByteArray, seed);
        QFETCH(QByteArray, alphabet);
        QVERIFY(EnvelopeReader::readFlat(seed));
        // A fixed seed gives the same mutations on each run, so a failure can be repeated.
        QRandomGenerator rng(20261220);
        // Counts the bodies that were really compared. A reader refusing everything would pass
        // agree() each time and be caught only by this count.
        int accepted = 0;
        for (int i = 0; i < 20000; ++i) {
            QByteArray body = seed;
            // bounded(3) gives 0 to 2, so each body gets one to three edits.
            const int edits = 1 + int(rng.bounded(3));
            for (int e = 0; e < edits; ++e) {
                // The size cannot reach zero here: at most three bytes are removed and both seeds
                // are far longer.
                const int pos = int(rng.bounded(body.size()));
                const char c = alphabet[rng.bounded(int(alphabet.size()))];
                switch (rng.bounded(3)) {
                case 0:
                    body[pos] = c;
                    break;
                case 1:
                    body.insert(pos, c);
                    break;
                default:
                    body.remove(pos, 1);
                    break;
                }
            }
            const QString problem = agree(body);
            // The failing body is printed percent-encoded, so control and non-ASCII bytes can be
            // read from the log and rebuilt.
            QVERIFY2(problem.isEmpty(),
                     qPrintable(problem + QStringLiteral(": ") + QString::fromLatin1(body.toPercentEncoding())));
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
        // An empty text is valid and gives an empty result, which differs from the missing result
        // of a refused one.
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
        // The length is given because the last byte is zero and would otherwise be taken as the
        // end of the string.
        QTest::newRow("binary") << QByteArray("/+8A") << true << QByteArray("\xff\xef\x00", 3);
        // Uses each letter once, in order of value 0 to 63: 64 letters of 6 bits make 48 bytes.
        // The first quad ABCD has the values 0, 1, 2, 3, whose bits regroup into 00 10 83, the
        // start of the expected bytes.
        QTest::newRow("every letter")
            << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") << true
            << QByteArray::fromHex(
                   "00108310518720928b30d38f41149351559761969b71d79f8218a39259a7a29aabb2dbafc31cb3d35db7e39ebbf3dfbf");
        // Where a lenient decoder would accept.
        QTest::newRow("missing padding, six letters") << QByteArray("YWJjZA") << false << QByteArray();
        QTest::newRow("one of two pads") << QByteArray("YWJjZA=") << false << QByteArray();
        QTest::newRow("pad before the last letter") << QByteArray("YQ=a") << false << QByteArray();
        // Eight characters, so a check of the length alone would pass; the pad has to be refused
        // because more letters follow it.
        QTest::newRow("pad in the middle, whole quads") << QByteArray("YWI=YWJj") << false << QByteArray();
        QTest::newRow("pads only") << QByteArray("====") << false << QByteArray();
        QTest::newRow("four pads after a quad") << QByteArray("YWJj====") << false << QByteArray();
        QTest::newRow("url-safe, whole quad") << QByteArray("ab-_") << false << QByteArray();
        QTest::newRow("url-safe padded") << QByteArray("_w==") << false << QByteArray();
        QTest::newRow("space, whole quads") << QByteArray("YWJ jYWJ") << false << QByteArray();
        // The line break brings the length to eight, a multiple of four, so it is the characters
        // that must be refused and not the length.
        QTest::newRow("line break, whole quads") << QByteArray("YW\r\nJj==") << false << QByteArray();
        QTest::newRow("tab, whole quad") << QByteArray("YW\tJ") << false << QByteArray();
        QTest::newRow("trailing space after pad") << QByteArray("YWI= ") << false << QByteArray();
        QTest::newRow("non-ASCII byte") << QByteArray("\xd0\x9e==") << false << QByteArray();
        // Needs the explicit length of 4, or the array would end at the zero byte and hold only
        // YW.
        QTest::newRow("NUL") << QByteArray("YW\0j", 4) << false << QByteArray();
    }
    void base64Strict()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        // Every entry point gives the same answer; the one that takes the text decodes in its buffer.
        const auto fromView = kit::Base64::decodeStrict(text.constData(), text.size());
        const auto fromArray = kit::Base64::decodeStrict(text);
        // Built from pointer and size to get a buffer of its own. The moved array is decoded in
        // place, and text must stay as it was.
        QByteArray own(text.constData(), text.size());
        const auto inPlace = kit::Base64::decodeStrict(std::move(own));
        QCOMPARE(bool(fromView), valid);
        QCOMPARE(bool(fromArray), valid);
        QCOMPARE(bool(inPlace), valid);
        // A refused text has no value to look at, so the bytes are compared only for valid rows.
        if (valid) {
            QCOMPARE(*fromView, bytes);
            QCOMPARE(*fromArray, bytes);
            QCOMPARE(*inPlace, bytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestEnvelopeReader)
#include "tst_EnvelopeReader.moc"
