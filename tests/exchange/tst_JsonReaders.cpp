/*
 * Runs one JSON value at a time through the json readers and checks that every way of reaching the
 * value gives the result listed in the table. A data function lists JSON texts with the expected
 * results, parsed() wraps each text in an object, and the test slot reads the member by key and
 * through inPlace(). A reader does not report a wrong type as an error: scalar readers fall back
 * to an empty text, 0 or false, and container readers to an empty optional.
 */
#include "exchange/Json.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

// The typed readers give the same value whether a record looks its key up or reads the member in
// place while going over the object once, for values as the service's parsed JSON holds them.
class TestJsonReaders : public QObject {
    Q_OBJECT

    // {"v": <member>} parsed from text, as an answer's payload is.
    static QJsonObject parsed(const QByteArray& member)
    {
        QJsonParseError error;
        // The value goes through the real parser, so numbers such as 17.0 or 1e20 have the form
        // that parsing gives them. The extra member "other" makes the lookup choose and makes
        // inPlace() step past an entry.
        const QJsonDocument doc = QJsonDocument::fromJson("{\"other\":1,\"v\":" + member + "}", &error);
        if (error.error != QJsonParseError::NoError)
            qFatal("bad test JSON: %s", member.constData());
        return doc.object();
    }
    // The member "v" read in place.
    template <class F> static auto inPlace(const QJsonObject& o, F read)
    {
        // Walking the const object yields a QJsonValueConstRef, the argument type of the in-place
        // overloads, without a second lookup by key.
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            if (it.key() == "v"_L1)
                return read(it.value());
        // qFatal ends the program, so no value has to be returned after it.
        qFatal("no member v");
    }

private Q_SLOTS:
    // One member, four expected results: a value that suits one reader must give the fallback in
    // the others.
    void scalars_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<qint64>("fromTextOrNumber");
        QTest::newRow("whole number") << QByteArray("17") << "" << qint64(17) << false << qint64(17);
        // How a number is written does not matter, only its value: 17, 17.0 and 1.7e1 all read as
        // 17.
        QTest::newRow("whole number as a fraction") << QByteArray("17.0") << "" << qint64(17) << false << qint64(17);
        QTest::newRow("exponent") << QByteArray("1.7e1") << "" << qint64(17) << false << qint64(17);
        // A fraction gives 0 and is not cut down to 17.
        QTest::newRow("fraction") << QByteArray("17.5") << "" << qint64(0) << false << qint64(0);
        QTest::newRow("negative") << QByteArray("-3") << "" << qint64(-3) << false << qint64(-3);
        // 1e20 lies above the largest qint64, about 9.2e18, and gives 0 instead of being clamped
        // to the limit.
        QTest::newRow("beyond 64 bits") << QByteArray("1e20") << "" << qint64(0) << false << qint64(0);
        // The lower limit, -2^63, still fits and must come through exactly.
        QTest::newRow("smallest 64-bit") << QByteArray("-9223372036854775808") << ""
                                         << std::numeric_limits<qint64>::min() << false
                                         << std::numeric_limits<qint64>::min();
        // Of the numbers here only those equal to 1 count as true; 2 and 0 read as false.
        QTest::newRow("one is true") << QByteArray("1") << "" << qint64(1) << true << qint64(1);
        QTest::newRow("one as a fraction is true") << QByteArray("1.0") << "" << qint64(1) << true << qint64(1);
        QTest::newRow("zero") << QByteArray("0") << "" << qint64(0) << false << qint64(0);
        QTest::newRow("two is no boolean") << QByteArray("2") << "" << qint64(2) << false << qint64(2);
        // The conversion does not work the other way: true is not the integer 1.
        QTest::newRow("true") << QByteArray("true") << "" << qint64(0) << true << qint64(0);
        QTest::newRow("false") << QByteArray("false") << "" << qint64(0) << false << qint64(0);
        QTest::newRow("null") << QByteArray("null") << "" << qint64(0) << false << qint64(0);
        // Digits in quotes are a number only for integerFromTextOrNumber; integerOrZero gives 0
        // for the same member.
        QTest::newRow("digits as text") << QByteArray("\"17\"") << "17" << qint64(0) << false << qint64(17);
        QTest::newRow("signed text") << QByteArray("\"+17\"") << "+17" << qint64(0) << false << qint64(17);
        // A leading plus sign is accepted but a leading space is not, so text is not trimmed
        // before conversion.
        QTest::newRow("text with a space") << QByteArray("\" 17\"") << " 17" << qint64(0) << false << qint64(0);
        QTest::newRow("Russian text") << QByteArray("\"Въезд\"") << "Въезд" << qint64(0) << false << qint64(0);
        QTest::newRow("\"true\" is text") << QByteArray("\"true\"") << "true" << qint64(0) << false << qint64(0);
        QTest::newRow("list") << QByteArray("[1]") << "" << qint64(0) << false << qint64(0);
        QTest::newRow("object") << QByteArray("{\"a\":1}") << "" << qint64(0) << false << qint64(0);
    }
    void scalars()
    {
        QFETCH(QByteArray, member);
        const QJsonObject o = parsed(member);
        const QString key = u"v"_s;
        // QTEST compares with the named column of the current row. The QString key, the Latin-1
        // key and the in-place read share one expectation, so they cannot drift apart unnoticed.
        QTEST(json::textOrEmpty(o, key), "text");
        QTEST(json::textOrEmpty(o, "v"_L1), "text");
        QTEST(inPlace(o, [](QJsonValueConstRef v) { return json::textOrEmpty(v); }), "text");
        QTEST(json::integerOrZero(o, key), "integer");
        QTEST(json::integerOrZero(o, "v"_L1), "integer");
        QTEST(inPlace(o, [](QJsonValueConstRef v) { return json::integerOrZero(v); }), "integer");
        QTEST(json::booleanOrFalse(o, key), "boolean");
        QTEST(json::booleanOrFalse(o, "v"_L1), "boolean");
        QTEST(inPlace(o, [](QJsonValueConstRef v) { return json::booleanOrFalse(v); }), "boolean");
        QTEST(json::integerFromTextOrNumber(o, key), "fromTextOrNumber");
        QTEST(inPlace(o, [](QJsonValueConstRef v) { return json::integerFromTextOrNumber(v); }), "fromTextOrNumber");
    }

    void containers_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<bool>("isTextList");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("isObject");
        QTest::addColumn<int>("objects"); // -1: no list of objects
        QTest::newRow("texts") << QByteArray("[\"3\",\"Въезд\"]") << true << QStringList{"3", "Въезд"} << false << -1;
        // With no element to contradict it, an empty list is both a list of texts and a list of 0
        // objects.
        QTest::newRow("empty list") << QByteArray("[]") << true << QStringList{} << false << 0;
        // A single element of another type rejects the whole list; the fitting elements are not
        // returned on their own.
        QTest::newRow("a number among texts") << QByteArray("[\"3\",5]") << false << QStringList{} << false << -1;
        QTest::newRow("a null among texts") << QByteArray("[\"3\",null]") << false << QStringList{} << false << -1;
        QTest::newRow("objects") << QByteArray("[{},{\"a\":1}]") << false << QStringList{} << false << 2;
        QTest::newRow("an object and a number") << QByteArray("[{},1]") << false << QStringList{} << false << -1;
        QTest::newRow("object") << QByteArray("{\"a\":1}") << false << QStringList{} << true << -1;
        QTest::newRow("text") << QByteArray("\"a\"") << false << QStringList{} << false << -1;
    }
    void containers()
    {
        QFETCH(QByteArray, member);
        QFETCH(bool, isTextList);
        QFETCH(bool, isObject);
        QFETCH(int, objects);
        const QJsonObject o = parsed(member);
        const auto keyed = json::textList(o, u"v"_s);
        const auto read = inPlace(o, [](QJsonValueConstRef v) { return json::textList(v); });
        QCOMPARE(keyed.has_value(), isTextList);
        QCOMPARE(read.has_value(), isTextList);
        // The optionals may be read only when they hold a list; the checks above have already
        // settled that.
        if (isTextList) {
            QTEST(*keyed, "texts");
            QTEST(*read, "texts");
        }
        QCOMPARE(json::object(o, u"v"_s).has_value(), isObject);
        QCOMPARE(inPlace(o, [](QJsonValueConstRef v) { return json::object(v); }).has_value(), isObject);
        const auto keyedObjects = json::objectList(o, u"v"_s);
        const auto readObjects = inPlace(o, [](QJsonValueConstRef v) { return json::objectList(v); });
        // Maps "no list of objects" to -1, which keeps it apart from an empty list, whose size is
        // 0.
        QCOMPARE(keyedObjects ? int(keyedObjects->size()) : -1, objects);
        QCOMPARE(readObjects ? int(readObjects->size()) : -1, objects);
    }
};

QTEST_GUILESS_MAIN(TestJsonReaders)
#include "tst_JsonReaders.moc"
