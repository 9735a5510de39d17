/*
 * Tests the path of a journal page from the filter record to the list of visits. A Filters record
 * is shown as chips and turned by GetVisitsQuestion into the body of a POST request; the signed
 * reply is read by GetVisitsAnswer into Visit records, whose photo paths are confined to the API
 * host. The cases share process-wide state: the configuration, the clock, the session and the one
 * record in StorageFilters. The clock is fixed at 20 December 2026 in Moscow before the first
 * case, and the default week expected below is counted from that day. Cases that change the
 * session or the shared record rely on init() or on a reset to put it back.
 */
#include "TestCrypto.h"
#include "core/AnswerTable.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "exchange/KestrovaException.h"
#include "exchange/StorageAuthentication.h"
#include "journal/FilterChips.h"
#include "journal/Filters.h"
#include "journal/GetVisitsAnswer.h"
#include "journal/GetVisitsQuestion.h"
#include "journal/StorageFilters.h"
#include "journal/Visit.h"
#include "kit/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

kit::HttpResponse http(int status = 200)
{
    return kit::HttpResponse{status, {}, {}};
}

QJsonObject parseObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Replaces the session held by the process-wide StorageAuthentication, so the change outlives the
// calling test until init() sets it again.
void setSession(const QString& uid)
{
    StorageAuthentication::shared().setAuthentication(std::make_shared<const Authentication>(QString("N"), uid));
}

std::shared_ptr<Device> device(qint64 id, const QString& name)
{
    auto d = std::make_shared<Device>();
    d->setID(id);
    d->setName(name);
    return d;
}

// Flattens each chip to "type:value" so that a whole row is compared at once, order included. The
// type is the number of the FilterType value, so renumbering that enum changes the expected texts
// throughout.
QStringList chipTexts(const QList<Filter>& chips)
{
    QStringList out;
    for (const Filter& f : chips)
        out.append(QString::number(int(f.type)) + ':' + f.value);
    return out;
}

QList<quint64> dates(const QList<std::shared_ptr<Visit>>& visits)
{
    QList<quint64> out;
    for (const auto& v : visits)
        out.append(v->date());
    return out;
}

// The chip of the default period under the fixed clock: today, 20 December 2026, and the day seven
// days earlier.
const QString weekChip = "0:c 13 дек. 2026 по 20 дек. 2026";

} // namespace

// The journal's filter record, its chips, the visit record and the journal request and answer.
class TestJournalRecords : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Its public half goes into the configuration in initTestCase(), so bodies signed with this
    // key are accepted, while answerUnsigned() makes a second key to get a refusal.
    TestSigningKey m_key;

private Q_SLOTS:
    // Runs once, before the first test. The variable is set ahead of the first
    // Configuration::current() call here, so code reading it from then on gets a path in the
    // temporary directory. Zone and moment are both fixed because the default period depends on
    // what day it is now.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("KESTROVA_DEFAULTS_FILE", m_dir.filePath("defaults.conf").toLocal8Bit());
        Configuration::current().setPublicKeyPEM(m_key.publicKeyPEM());
        Configuration::current().setApiHost("api.example.ru:8443");
        kit::Clock::setTimeZone(QTimeZone("Europe/Moscow"));
        kit::Clock::setFixedNow(QDateTime(QDate(2026, 12, 20), QTime(10, 0), QTimeZone("Europe/Moscow")));
    }
    // Runs once after the last test, so the fixed moment and zone stay in force for all the cases.
    void cleanupTestCase()
    {
        kit::Clock::setFixedNow(QDateTime());
        kit::Clock::setTimeZone(QTimeZone());
    }
    // Qt Test calls this before each test function and each data row, so a case that clears the
    // session does not affect the next one.
    void init() { setSession("u-7"); }

    // The record.

    void freshRecord()
    {
        // The default period runs from today minus seven days to today: 20 - 7 gives the 13th. The
        // query is an empty optional, which differs from an empty string.
        const Filters f;
        QCOMPARE(f.dateFrom(), QString("2026-12-13"));
        QCOMPARE(f.dateTo(), QString("2026-12-20"));
        QVERIFY(f.deviceIDs().isEmpty());
        QVERIFY(!f.directionOut() && !f.directionInput() && !f.sourceApp() && !f.sourceBarrier());
        QVERIFY(!f.useFilters() && !f.showData() && !f.useGuestRule());
        QCOMPARE(f.query(), std::nullopt);
        QCOMPARE(f.limit(), 20);
        QCOMPARE(f.offset(), 0);
    }

    // Each field is first given a value unlike its default, so a field that reset() forgets shows
    // up below. A new field of Filters needs a line in both halves.
    void resetRestoresEverything()
    {
        Filters f;
        f.setDateFrom("2020-01-01");
        f.setDateTo("2020-01-02");
        f.addDeviceID(3);
        f.setDirectionOut(true);
        f.setDirectionInput(true);
        f.setSourceApp(true);
        f.setSourceBarrier(true);
        f.setUseFilters(true);
        f.setShowData(true);
        f.setUseGuestRule(true);
        f.setQuery(QString("Иван"));
        f.setLimit(50);
        f.setOffset(40);
        f.reset();
        QCOMPARE(f.dateFrom(), QString("2026-12-13"));
        QCOMPARE(f.dateTo(), QString("2026-12-20"));
        QVERIFY(f.deviceIDs().isEmpty());
        QVERIFY(!f.directionOut() && !f.directionInput() && !f.sourceApp() && !f.sourceBarrier());
        QVERIFY(!f.useFilters() && !f.showData() && !f.useGuestRule());
        QCOMPARE(f.query(), std::nullopt);
        QCOMPARE(f.limit(), 20);
        QCOMPARE(f.offset(), 0);
    }

    // The identifiers form a list, not a set: adding 5 twice keeps both. Removal takes out the
    // first match only, so {5, 3, 5} becomes {3, 5}, and removing an absent identifier changes
    // nothing.
    void deviceIDsAddAndRemove()
    {
        Filters f;
        f.addDeviceID(5);
        f.addDeviceID(3);
        f.addDeviceID(5);
        QCOMPARE(f.deviceIDs(), QList<qint64>({5, 3, 5}));
        f.removeDeviceID(5);
        QCOMPARE(f.deviceIDs(), QList<qint64>({3, 5}));
        f.removeDeviceID(9);
        QCOMPARE(f.deviceIDs(), QList<qint64>({3, 5}));
    }

    void storageSharesOneRecord()
    {
        // Compares pointers: two calls must give the very same record, so an offset set through
        // one is seen through the other.
        const auto a = StorageFilters::shared().filters();
        a->setOffset(60);
        QCOMPARE(StorageFilters::shared().filters(), a);
        QCOMPARE(StorageFilters::shared().filters()->offset(), 60);
        a->reset();
        // A list of its own (the guest list) is another record.
        const auto own = std::make_shared<Filters>();
        // The shared record was reset just before, so its offset of 0 shows that the separate
        // record's 20 did not reach it.
        own->setOffset(20);
        QCOMPARE(a->offset(), 0);
    }

    // Chips.

    void chips_data()
    {
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("in");
        QTest::addColumn<bool>("app");
        QTest::addColumn<bool>("barrier");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QStringList>("chips");
        const QList<qint64> none;
        // The period chip is present even on a fresh record, so it comes first in each row.
        QTest::newRow("fresh record: the week") << false << false << false << false << none << QStringList{weekChip};
        QTest::newRow("all four switches") << true << true << true << true << none
                                           << QStringList{weekChip, "1:Выезд", "2:Въезд", "3:Приложение", "4:Шлагбаум"};
        QTest::newRow("entries and the barrier")
            << false << true << false << true << none << QStringList{weekChip, "2:Въезд", "4:Шлагбаум"};
        // The barriers are passed as A (3), then B (5), yet the names come out as "B;  A": the
        // order is that of the filter's identifiers, not of the barrier list.
        QTest::newRow("names in the order of the identifiers")
            << false << false << false << false << QList<qint64>{5, 3} << QStringList{weekChip, "5:B;  A"};
        // A chip appears as soon as the identifier list is not empty, even if no name is found,
        // which leaves its text empty.
        QTest::newRow("unknown identifiers: an empty chip")
            << false << false << false << false << QList<qint64>{77, 78} << QStringList{weekChip, "5:"};
        // An unknown identifier adds neither a name nor a separator: {77, 3} gives "A", not ";
        // A".
        QTest::newRow("a known and an unknown one")
            << false << false << false << false << QList<qint64>{77, 3} << QStringList{weekChip, "5:A"};
        QTest::newRow("a duplicate twice")
            << false << false << false << false << QList<qint64>{3, 3} << QStringList{weekChip, "5:A;  A"};
        // The search does not stop at the first match: identifier 8 belongs to two barriers, and
        // both names are shown.
        QTest::newRow("two barriers with one identifier")
            << false << false << false << false << QList<qint64>{8} << QStringList{weekChip, "5:C1;  C2"};
        QTest::newRow("switches before the devices") << true << false << true << false << QList<qint64>{3}
                                                     << QStringList{weekChip, "1:Выезд", "3:Приложение", "5:A"};
    }
    void chips()
    {
        QFETCH(bool, out);
        QFETCH(bool, in);
        QFETCH(bool, app);
        QFETCH(bool, barrier);
        QFETCH(QList<qint64>, ids);
        Filters f;
        f.setDirectionOut(out);
        f.setDirectionInput(in);
        f.setSourceApp(app);
        f.setSourceBarrier(barrier);
        f.setDeviceIDs(ids);
        const QList<std::shared_ptr<Device>> barriers{device(3, "A"), device(5, "B"), device(8, "C1"), device(8, "C2")};
        const QList<Filter> list = FilterChips::build(f, barriers);
        QTEST(chipTexts(list), "chips");
        // Chips built from the record carry no identifier of their own, not even the devices chip,
        // which stands for the whole list.
        for (const Filter& chip : list)
            QCOMPARE(chip.ID, 0);
    }

    // The chip shows a reversed period as it is set, 5 March to 1 February. Swapping the days is
    // left to GetVisitsQuestion, see periodSwapWrittenBack().
    void chipOfAChangedPeriod()
    {
        Filters f;
        f.setDateFrom("2021-03-05");
        f.setDateTo("2021-02-01");
        QCOMPARE(FilterChips::build(f, {}).first().value, QString("c 05 мар. 2021 по 01 февр. 2021"));
    }

    void removeChip_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("after");
        // Removing the period chip does not leave the record without a period: 1 to 10 March 2021
        // goes back to the default week, so the chip stays with a new text.
        QTest::newRow("date: the week again")
            << int(FilterType::date)
            << QStringList{weekChip, "1:Выезд", "2:Въезд", "3:Приложение", "4:Шлагбаум", "5:A"};
        QTest::newRow("exits") << int(FilterType::directionOut)
                               << QStringList{"0:c 01 мар. 2021 по 10 мар. 2021", "2:Въезд", "3:Приложение",
                                              "4:Шлагбаум", "5:A"};
        QTest::newRow("entries") << int(FilterType::directionInput)
                                 << QStringList{"0:c 01 мар. 2021 по 10 мар. 2021", "1:Выезд", "3:Приложение",
                                                "4:Шлагбаум", "5:A"};
        QTest::newRow("application") << int(FilterType::sourceApp)
                                     << QStringList{"0:c 01 мар. 2021 по 10 мар. 2021", "1:Выезд", "2:Въезд",
                                                    "4:Шлагбаум", "5:A"};
        QTest::newRow("barrier") << int(FilterType::sourceBarrier)
                                 << QStringList{"0:c 01 мар. 2021 по 10 мар. 2021", "1:Выезд", "2:Въезд",
                                                "3:Приложение", "5:A"};
        QTest::newRow("devices") << int(FilterType::deviceIDs)
                                 << QStringList{"0:c 01 мар. 2021 по 10 мар. 2021", "1:Выезд", "2:Въезд",
                                                "3:Приложение", "4:Шлагбаум"};
        // The type deviceID is distinct from deviceIDs. The journal's record ignores it, although
        // the chip passed in has identifier 3, which is in the record's list.
        QTest::newRow("a rule's barrier: nothing")
            << int(FilterType::deviceID)
            << QStringList{
                   "0:c 01 мар. 2021 по 10 мар. 2021", "1:Выезд", "2:Въезд", "3:Приложение", "4:Шлагбаум", "5:A"};
    }
    void removeChip()
    {
        QFETCH(int, type);
        Filters f;
        f.setDateFrom("2021-03-01");
        f.setDateTo("2021-03-10");
        f.setDirectionOut(true);
        f.setDirectionInput(true);
        f.setSourceApp(true);
        f.setSourceBarrier(true);
        f.setDeviceIDs({3});
        f.setUseFilters(true);
        f.setShowData(true);
        f.setUseGuestRule(true);
        f.setLimit(30);
        f.setOffset(40);
        // The chip's text is left empty, so removal has to work from the type. One deviceIDs chip
        // covers the device list, and removing it takes the chip away.
        FilterChips::remove(f, Filter{3, QString(), FilterType(type)});
        QTEST(chipTexts(FilterChips::build(f, {device(3, "A")})), "after");
        // Paging and the screens' flags are left alone.
        QVERIFY(f.useFilters() && f.showData() && f.useGuestRule());
        QCOMPARE(f.limit(), 30);
        QCOMPARE(f.offset(), 40);
    }

    // Visit records.

    void visitFields()
    {
        // The key "photoExist" is in camel case while the other compound keys are in snake case;
        // the spelling has to match exactly, as a row of visitDefaults_data() shows.
        const Visit v(parseObject(R"({"device_id":7,"department_id":2,"date":1700000000,"device_type":"barrier",
            "source":"app","car_number":"А123ВС77","direction_out":true,"visitor_name":"Анна","department_name":"Отдел",
            "device_name":"Въезд 1","photo":"/photos/ab.jpg","photoExist":true})"));
        QCOMPARE(v.deviceID(), 7);
        QCOMPARE(v.departmentID(), 2);
        QCOMPARE(v.date(), quint64(1700000000));
        QCOMPARE(v.deviceType(), QString("barrier"));
        QCOMPARE(v.source(), QString("app"));
        QCOMPARE(v.carNumber(), QString("А123ВС77"));
        QVERIFY(v.directionOut());
        QCOMPARE(v.visitorName(), QString("Анна"));
        QCOMPARE(v.departmentName(), QString("Отдел"));
        QCOMPARE(v.deviceName(), QString("Въезд 1"));
        QCOMPARE(v.photoPath(), QString("/photos/ab.jpg"));
        QCOMPARE(v.photo(), QString("https://api.example.ru:8443/photos/ab.jpg"));
        QVERIFY(v.photoExist());
        QCOMPARE(v.photoUrl(), std::optional<QUrl>(QUrl("https://api.example.ru:8443/photos/ab.jpg")));
    }

    // Each row must give the same default record: a missing key, a wrong type and an unusable
    // number are treated alike, and none of them is an error.
    void visitDefaults_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty object") << QByteArray("{}");
        // Values are not converted between types: the text "7" is no number and the text "true" is
        // no boolean.
        QTest::newRow("every key mistyped") << QByteArray(
            R"({"device_id":"7","department_id":true,"date":"1700000000","device_type":1,"source":["app"],
                "car_number":{},"direction_out":"true","visitor_name":null,"department_name":5,"device_name":false,
                "photo":7,"photoExist":"yes"})");
        // Fractions are not rounded or cut, so 7.5 gives 0 and not 7. The date is unsigned, and -5
        // gives 0 instead of wrapping round to a huge value. Numbers do not count as booleans.
        QTest::newRow("fractions and a negative date")
            << QByteArray(R"({"device_id":7.5,"department_id":0.1,"date":-5,"direction_out":0.5,"photoExist":2})");
        QTest::newRow("fractional date") << QByteArray(R"({"date":1700000000.5})");
        QTest::newRow("photo flag in snake case") << QByteArray(R"({"photo_exist":true,"PhotoExist":true})");
    }
    void visitDefaults()
    {
        QFETCH(QByteArray, json);
        const Visit v(parseObject(json));
        QCOMPARE(v.deviceID(), 0);
        QCOMPARE(v.departmentID(), 0);
        QCOMPARE(v.date(), quint64(0));
        QCOMPARE(v.deviceType(), QString());
        QCOMPARE(v.source(), QString());
        QCOMPARE(v.carNumber(), QString());
        QVERIFY(!v.directionOut());
        QCOMPARE(v.visitorName(), QString());
        QCOMPARE(v.departmentName(), QString());
        QCOMPARE(v.deviceName(), QString());
        // With no path photo() is still the bare host, so it cannot tell whether there is a
        // picture; photoUrl() can, being empty here.
        QCOMPARE(v.photo(), QString("https://api.example.ru:8443"));
        QVERIFY(!v.photoExist());
        QCOMPARE(v.photoUrl(), std::nullopt);
    }

    // An empty url column means that no URL may be given. The first rows keep the configured host
    // and port; the refused ones could change them once appended to the host, or hold characters
    // that URL readers treat differently.
    void photoConfinement_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("a path") << "/photos/ab.jpg"
                                << "https://api.example.ru:8443/photos/ab.jpg";
        QTest::newRow("a query") << "/p?id=5"
                                 << "https://api.example.ru:8443/p?id=5";
        // Dot segments are kept as written. They can only move within the path, so the host stays
        // the same.
        QTest::newRow("dot segments stay on the host") << "/../x"
                                                       << "https://api.example.ru:8443/../x";
        // An encoded slash is not decoded on the way: "%2F%2F" turned into "//" would look like
        // the start of a host name.
        QTest::newRow("encoded slashes stay in the path") << "/%2F%2Fevil.example/x"
                                                          << "https://api.example.ru:8443/%2F%2Fevil.example/x";
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("user info") << "@evil.example/x"
                                   << "";
        // A reference starting with two slashes names a host when it is resolved against a base
        // URL, so a single leading slash is required.
        QTest::newRow("another host") << "//evil.example/x"
                                      << "";
        QTest::newRow("a longer host name") << ".evil.example/x"
                                            << "";
        QTest::newRow("another port") << ":8080/x"
                                      << "";
        QTest::newRow("a relative path") << "photos/x.jpg"
                                         << "";
        // Some URL readers, browsers among them, take a backslash for a slash, which would make
        // this the same as the two-slash case.
        QTest::newRow("a backslash") << "/\\evil.example/x"
                                     << "";
        QTest::newRow("backslashes") << "\\\\evil.example\\x"
                                     << "";
        QTest::newRow("a new line") << "/x\n.jpg"
                                    << "";
        QTest::newRow("a tab") << "/x\t"
                               << "";
        // The NUL is appended as a QChar because a string literal converted to QString would end
        // at it.
        QTest::newRow("a nul") << QString("/x") + QChar(0) << "";
        QTest::newRow("delete") << QString("/x") + QChar(0x7f) << "";
        QTest::newRow("a C1 control") << QString("/x") + QChar(0x85) << "";
        QTest::newRow("a whole URL") << "https://evil.example/x"
                                     << "";
        QTest::newRow("a space") << "/a b"
                                 << "";
    }
    void photoConfinement()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        // The photo flag is true in each row, so a missing URL is due to the path and not to the
        // flag.
        QJsonObject o{{"photo", path}, {"photoExist", true}};
        const Visit v(o);
        // photo() is plain joining, with no check, even for paths that are refused. Code that
        // loads the picture has to go through photoUrl().
        QCOMPARE(v.photo(), "https://api.example.ru:8443" + path);
        const auto got = v.photoUrl();
        QCOMPARE(got ? got->toString() : QString(), url);
        // The static function is called with the same host and path, so that it and photoUrl()
        // cannot drift apart.
        const auto direct = Visit::confinedUrl("https://api.example.ru:8443", path);
        QCOMPARE(direct ? direct->toString() : QString(), url);
    }

    void reorder_data()
    {
        QTest::addColumn<QList<int>>("in");
        QTest::addColumn<QList<int>>("out");
        QTest::newRow("undated last") << QList<int>{0, 20, 10} << QList<int>{20, 10, 0};
        // Dated visits keep the order received, even with the earlier one first: sorting by time
        // is asked of the server, see "sort" in body_data().
        QTest::newRow("no sorting by time") << QList<int>{10, 20} << QList<int>{10, 20};
        // The dated 5 and 7 move ahead of both zeros, and each group keeps its own order.
        QTest::newRow("stable among the undated") << QList<int>{0, 5, 0, 7} << QList<int>{5, 7, 0, 0};
        QTest::newRow("empty") << QList<int>{} << QList<int>{};
    }
    void reorder()
    {
        QFETCH(QList<int>, in);
        QFETCH(QList<int>, out);
        QList<QJsonObject> objects;
        // The car number records the position received, so undated visits, which all have date 0,
        // can still be told apart after reordering.
        for (int i = 0; i < in.size(); ++i)
            objects.append(QJsonObject{{"date", in[i]}, {"car_number", QString::number(i)}});
        const auto visits = Visit::listFromJSON(objects);
        QList<quint64> expected;
        for (int d : out)
            expected.append(quint64(d));
        QCOMPARE(dates(visits), expected);
        // Among the undated, the order received (car numbers keep their rank).
        QStringList undated;
        for (const auto& v : visits)
            if (v->date() == 0)
                undated.append(v->carNumber());
        QStringList sortedUndated = undated;
        // The positions are sorted as text, which agrees with numeric order only while a row has
        // at most ten items: "10" sorts before "2".
        std::sort(sortedUndated.begin(), sortedUndated.end());
        QCOMPARE(undated, sortedUndated);
    }

    // The request.

    void body_data()
    {
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("in");
        QTest::addColumn<bool>("app");
        QTest::addColumn<bool>("barrier");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QByteArray>("params");
        // The parts common to all rows. "date" ends with a comma and "tail" does not, so optional
        // keys go between them, each with its own comma. Both sides are compared as parsed
        // objects, so the order of keys does not matter.
        const QByteArray tail = R"("limit":20,"offset":40,"sort":{"field":"date","asc":false})";
        const QByteArray date = R"("date":{"from":"2026-12-01","to":"2026-12-10"},)";
        const QList<qint64> none;
        QTest::newRow("nothing on") << false << false << false << false << none << "{" + date + tail + "}";
        // Both switches of a pair on mean the same as both off: nothing is narrowed, and the key
        // is left out.
        QTest::newRow("both sources, both directions")
            << true << true << true << true << none << "{" + date + tail + "}";
        QTest::newRow("application only")
            << false << false << true << false << none << "{" + date + R"("source":"app",)" + tail + "}";
        QTest::newRow("barrier only") << false << false << false << true << none
                                      << "{" + date + R"("source":"barrier",)" + tail + "}";
        QTest::newRow("exits only") << true << false << false << false << none
                                    << "{" + date + R"("direction_out":true,)" + tail + "}";
        // Entries are sent as an explicit false. Leaving the key out would ask for both
        // directions, so false and absent must not be merged.
        QTest::newRow("entries only") << false << true << false << false << none
                                      << "{" + date + R"("direction_out":false,)" + tail + "}";
        // The identifiers go out as they are held, in their order and with the duplicate 9.
        QTest::newRow("devices in order") << false << false << false << false << QList<qint64>{9, 2, 9}
                                          << "{" + date + R"("device_ids":[9,2,9],)" + tail + "}";
        QTest::newRow("everything") << false << true << true << false << QList<qint64>{4}
                                    << "{" + date + R"("device_ids":[4],"direction_out":false,"source":"app",)" + tail +
                                           "}";
    }
    void body()
    {
        QFETCH(bool, out);
        QFETCH(bool, in);
        QFETCH(bool, app);
        QFETCH(bool, barrier);
        QFETCH(QList<qint64>, ids);
        QFETCH(QByteArray, params);
        auto f = std::make_shared<Filters>();
        f->setDateFrom("2026-12-01");
        f->setDateTo("2026-12-10");
        f->setDirectionOut(out);
        f->setDirectionInput(in);
        f->setSourceApp(app);
        f->setSourceBarrier(barrier);
        f->setDeviceIDs(ids);
        f->setOffset(40);
        const GetVisitsQuestion q(f);
        QCOMPARE(q.way(), QString("visits"));
        QCOMPARE(q.method(), QString("POST"));
        const QJsonObject body = parseObject(Connector::buildRequest(q).body);
        QCOMPARE(body.value("user_uid").toString(), QString("u-7"));
        QCOMPARE(body.value("params").toObject(), parseObject(params));
        // QJsonObject returns its keys sorted, so this list is stable, and it proves that the body
        // has no other top-level key.
        QCOMPARE(body.keys(), QStringList({"params", "user_uid"}));
    }

    void periodSwapWrittenBack_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("sentFrom");
        QTest::addColumn<QString>("sentTo");
        // The swap is expected in three places: in the question, in the body sent and in the
        // filter record itself, so the chip afterwards shows the period that was really asked for.
        QTest::newRow("later first day: swapped") << "2026-12-10"
                                                  << "2026-12-01"
                                                  << "2026-12-01"
                                                  << "2026-12-10";
        QTest::newRow("in order") << "2026-12-01"
                                  << "2026-12-10"
                                  << "2026-12-01"
                                  << "2026-12-10";
        QTest::newRow("equal days") << "2026-12-05"
                                    << "2026-12-05"
                                    << "2026-12-05"
                                    << "2026-12-05";
        // The first day has the smaller month and day but the larger year, so a comparison that
        // ignored the year would fail here.
        QTest::newRow("across a year") << "2027-01-01"
                                       << "2026-12-31"
                                       << "2026-12-31"
                                       << "2027-01-01";
    }
    void periodSwapWrittenBack()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const auto shared = StorageFilters::shared().filters();
        // A failed check returns from the function before the reset at its end, so the shared
        // record is also cleaned at the start.
        shared->reset();
        shared->setDateFrom(from);
        shared->setDateTo(to);
        const GetVisitsQuestion q(shared);
        QTEST(q.dateFrom(), "sentFrom");
        QTEST(q.dateTo(), "sentTo");
        const QJsonObject date = parseObject(Connector::buildRequest(q).body)["params"].toObject()["date"].toObject();
        QTEST(date["from"].toString(), "sentFrom");
        QTEST(date["to"].toString(), "sentTo");
        // Reads the record through the storage again instead of the local pointer, as another
        // screen would.
        QTEST(StorageFilters::shared().filters()->dateFrom(), "sentFrom");
        QTEST(StorageFilters::shared().filters()->dateTo(), "sentTo");
        shared->reset();
    }

    void unreadableDayIsNotSent_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("result");
        // The day is real but not in the year-month-day form that the other rows use, so it counts
        // as unreadable.
        QTest::newRow("first day") << "05.03.2021"
                                   << "2021-03-10" << int(KestrovaException::emptyDateFrom);
        QTest::newRow("last day") << "2021-03-01"
                                  << "" << int(KestrovaException::emptyDateTo);
        // The form is right, but February has no 30th day. It is refused rather than moved on to 2
        // March.
        QTest::newRow("no such day") << "2021-02-30"
                                     << "2021-03-01" << int(KestrovaException::emptyDateFrom);
    }
    void unreadableDayIsNotSent()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto f = std::make_shared<Filters>();
        f->setDateFrom(from);
        f->setDateTo(to);
        // Stays -1 if nothing is thrown. The exception has to come from the constructor, so an
        // unreadable period never becomes a question that could be sent.
        int result = -1;
        try {
            GetVisitsQuestion q(f);
        } catch (const KestrovaException& e) {
            result = e.kind();
        }
        QTEST(result, "result");
        // A refused question leaves the first day in the record as the user's side set it, with
        // nothing replaced or swapped.
        QCOMPARE(f->dateFrom(), from);
    }

    void withoutSessionNoUserUID()
    {
        // An empty user ID stands for no session. Building the request still works and leaves the
        // key out instead of sending an empty text; it is validate() that refuses the question.
        setSession(QString());
        const GetVisitsQuestion q(std::make_shared<Filters>());
        const QJsonObject body = parseObject(Connector::buildRequest(q).body);
        QVERIFY(!body.contains("user_uid"));
        QVERIFY(body.contains("params"));
        QVERIFY_THROWS_EXCEPTION(KestrovaException, q.validate());
    }

    // The answer.

    void answer_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QList<int>>("dates");
        // The undated item moves to the end, {3, 0, 1} to {3, 1, 0}, as Visit::listFromJSON()
        // does. The count of 45 is the server's and is independent of the three items on this
        // page.
        QTest::newRow("a page") << QByteArray(R"({"count":45,"items":[{"date":3},{"date":0},{"date":1}]})")
                                << qint64(45) << QList<int>{3, 1, 0};
        // A missing count is 0 and is not replaced by the number of items, so callers can meet a
        // filled page with a count of 0.
        QTest::newRow("no count, three items")
            << QByteArray(R"({"items":[{"date":3},{"date":2},{"date":1}]})") << qint64(0) << QList<int>{3, 2, 1};
        QTest::newRow("a count as text") << QByteArray(R"({"count":"45","items":[]})") << qint64(0) << QList<int>{};
        QTest::newRow("a fractional count")
            << QByteArray(R"({"count":4.5,"items":[{"date":1}]})") << qint64(0) << QList<int>{1};
        // One bad item discards the whole page instead of being skipped, while the count is kept.
        QTest::newRow("an item not an object empties the page")
            << QByteArray(R"({"count":45,"items":[{"date":3},7,{"date":1}]})") << qint64(45) << QList<int>{};
        QTest::newRow("items not a list")
            << QByteArray(R"({"count":45,"items":{"date":3}})") << qint64(45) << QList<int>{};
        QTest::newRow("no items") << QByteArray(R"({"count":45})") << qint64(45) << QList<int>{};
        QTest::newRow("a list payload") << QByteArray(R"([{"date":3}])") << qint64(0) << QList<int>{};
    }
    void answer()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QList<int>, dates);
        const GetVisitsAnswer a(http(), Envelope::signedBody(m_key, payload));
        // The status is true in each row: it speaks for the response code and the signature, while
        // a payload of the wrong shape only leaves the defaults.
        QVERIFY(a.status());
        QTEST(a.count(), "count");
        QList<quint64> expected;
        for (int d : dates)
            expected.append(quint64(d));
        // The fetched variable hides the helper of the same name, hence the leading "::".
        QCOMPARE(::dates(a.visits()), expected);
    }

    void answerUnsigned()
    {
        // The payload is well formed and the response code is 200; only the key differs from the
        // configured one. Count and visits must stay empty, so nothing from an unverified body
        // gets through.
        TestSigningKey other;
        const GetVisitsAnswer a(http(), Envelope::signedBody(other, QByteArray(R"({"count":3,"items":[{"date":1}]})")));
        QVERIFY(!a.status());
        QCOMPARE(a.count(), 0);
        QVERIFY(a.visits().isEmpty());
    }

    void answerTable()
    {
        Connector connector;
        // Tells the connector which answer class belongs to which question. makeAnswer() returns
        // the answer through a more general pointer, so the cast below succeeds only if the table
        // led to GetVisitsAnswer; otherwise the answer's message is printed.
        installAnswerTable(connector);
        const auto answer =
            connector.makeAnswer(GetVisitsQuestion(std::make_shared<Filters>()), http(),
                                 Envelope::signedBody(m_key, QByteArray(R"({"count":1,"items":[{}]})")));
        const auto visits = std::dynamic_pointer_cast<GetVisitsAnswer>(answer);
        QVERIFY2(visits, qPrintable(answer->message()));
        QCOMPARE(visits->count(), 1);
        // An empty object is a valid item and gives one visit with default fields, unlike the
        // number 7 in answer_data(), which empties the page.
        QCOMPARE(visits->visits().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJournalRecords)
#include "tst_JournalRecords.moc"
