// The service's database layer on its own, on a throwaway database: what a request can make it keep.

#include "PasswordHash.h"
#include "Store.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The offsets a page can start at: each of the first and last pages, around every page boundary of
// each limit, the end and past it.
QList<qint64> offsetsFor(qint64 count)
{
    QList<qint64> offsets;
    for (qint64 o = 0; o <= count + 3; ++o)
        if (o < 45 || o > count - 45 || o % 20 <= 1 || o % 20 == 19 || o % 7 == 0)
            offsets.append(o);
    offsets.append(count + 100);
    return offsets;
}

} // namespace

class ServiceStoreTest : public QObject {
    Q_OBJECT

private:
    // Two accounts whose records interleave, so that the other account's rows lie between this one's
    // in every index. Journal: dates from a handful of seconds (many visits share one), three devices,
    // both directions, three sources. Guests: namesakes with the same car number (one search text for
    // several guests), some deleted.
    struct Fixture {
        QTemporaryDir dir;
        std::unique_ptr<Store> store;
        qint64 user = 0;
        QList<qint64> devices;
    };
    std::unique_ptr<Fixture> m_fixture;

private Q_SLOTS:
    void initTestCase()
    {
        Store::configureLibrary();
        m_fixture = std::make_unique<Fixture>();
        Fixture& f = *m_fixture;
        QVERIFY(f.dir.isValid());
        f.store = std::make_unique<Store>(QDir(f.dir.path()).filePath(u"kestrova.db"_s));
        Store& store = *f.store;
        store.transaction([&] {
            f.user = store.addUser(u"a@test"_s, u"A"_s, {}, u"a@test"_s, PasswordHash::make(u"x"_s, 1)).id;
            const qint64 other = store.addUser(u"b@test"_s, u"B"_s, {}, u"b@test"_s, PasswordHash::make(u"x"_s, 1)).id;
            for (int i = 0; i < 3; ++i) {
                DeviceRecord d;
                d.uid = u"device-%1"_s.arg(i);
                d.name = u"Въезд %1"_s.arg(i);
                d.active = true;
                f.devices.append(store.addDevice(d));
                store.grantDevice(f.user, f.devices.last(), i);
                store.grantDevice(other, f.devices.last(), i);
            }
            const QStringList sources{u"app"_s, u"barrier"_s, u"card"_s};
            for (int i = 0; i < 260; ++i) {
                NewVisit v;
                v.userId = i % 5 == 4 ? other : f.user;
                v.deviceId = f.devices.at((i * 7) % 3);
                v.date = 1700000000 + (i * 7) % 11; // eleven seconds: about 20 visits in each
                v.directionOut = i % 2 == 1;
                v.source = sources.at((i / 2) % 3);
                v.carNumber = u"А%1ВС77"_s.arg(i, 3, 10, QChar(u'0'));
                store.addVisit(v);
            }
            for (int i = 0; i < 150; ++i) {
                const int n = i % 4 == 3 ? i - 1 : i; // every fourth a namesake of the one before
                const qint64 owner = i % 6 == 5 ? other : f.user;
                const qint64 guest = store.addGuest(owner, u"Гость %1"_s.arg(n % 40), u"А%1ВС77"_s.arg(n % 40));
                if ((i / 4) % 3 == 1) // a namesake goes with the one before
                    store.deleteGuest(owner, guest);
            }
        });
    }

    void visitPagesAreTheRowsAtTheirOffsets_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<int>("fromSecond"); // -1: no start
        QTest::addColumn<int>("toSecond");   // -1: no end
        QTest::addColumn<QList<int>>("devices");
        QTest::addColumn<int>("direction"); // -1 any, 0 in, 1 out
        QTest::addColumn<QString>("source");
        QTest::newRow("newest first, everything") << false << -1 << -1 << QList<int>{} << -1 << QString();
        QTest::newRow("oldest first, everything") << true << -1 << -1 << QList<int>{} << -1 << QString();
        QTest::newRow("newest first, a period") << false << 2 << 8 << QList<int>{} << -1 << QString();
        QTest::newRow("oldest first, a period") << true << 2 << 8 << QList<int>{} << -1 << QString();
        QTest::newRow("newest first, from a second on") << false << 5 << -1 << QList<int>{} << -1 << QString();
        QTest::newRow("oldest first, up to a second") << true << -1 << 5 << QList<int>{} << -1 << QString();
        QTest::newRow("newest first, one second") << false << 4 << 4 << QList<int>{} << -1 << QString();
        QTest::newRow("two devices, going out") << false << 1 << 9 << QList<int>{0, 2} << 1 << QString();
        QTest::newRow("coming in, from barriers") << true << -1 << -1 << QList<int>{} << 0 << u"barrier"_s;
        QTest::newRow("one device, from the app") << false << -1 << 10 << QList<int>{1} << -1 << u"app"_s;
    }

    void visitPagesAreTheRowsAtTheirOffsets()
    {
        // A page is the run of rows at its offset in the journal's order, as OFFSET would give it: with
        // many visits in one second the row a page starts after must be told apart by its id.
        QFETCH(bool, ascending);
        QFETCH(int, fromSecond);
        QFETCH(int, toSecond);
        QFETCH(QList<int>, devices);
        QFETCH(int, direction);
        QFETCH(QString, source);
        const Fixture& f = *m_fixture;
        VisitQuery q;
        q.ascending = ascending;
        if (fromSecond >= 0)
            q.fromSecs = 1700000000 + fromSecond;
        if (toSecond >= 0)
            q.toSecs = 1700000000 + toSecond;
        if (!devices.isEmpty()) {
            QList<qint64> ids;
            for (int d : devices)
                ids.append(f.devices.at(d));
            q.deviceIds = ids;
        }
        if (direction >= 0)
            q.directionOut = direction == 1;
        q.source = source;
        q.limit = 1000;
        q.offset = 0;
        const Page whole = f.store->visits(f.user, q);
        QVERIFY(whole.count >= 10);
        QCOMPARE(whole.items.size(), whole.count);
        qint64 previous = ascending ? 0 : std::numeric_limits<qint64>::max();
        for (const QJsonValue& item : whole.items) { // the order the pages follow
            const qint64 key = item[u"date"_s].toInteger() * 1000 + item[u"id"_s].toInteger();
            QVERIFY(ascending ? key > previous : key < previous);
            previous = key;
        }
        for (qint64 limit : {1, 7, 20}) {
            for (qint64 offset : offsetsFor(whole.count)) {
                q.limit = limit;
                q.offset = offset;
                const Page page = f.store->visits(f.user, q);
                QCOMPARE(page.count, whole.count);
                QCOMPARE(page.items, QJsonArray::fromVariantList(whole.items.toVariantList().mid(offset, limit)));
            }
        }
    }

    void guestPagesAreTheGuestsAtTheirOffsets_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("query");
        QTest::newRow("all") << false << QString();
        QTest::newRow("deleted ones") << true << QString();
        QTest::newRow("a search") << false << u"гость 1"_s;
        QTest::newRow("a search, other case") << false << u"ГОСТЬ 2"_s;
        QTest::newRow("a car number") << false << u"ВС77"_s;
    }

    void guestPagesAreTheGuestsAtTheirOffsets()
    {
        // The same for guests, whose order is their search text (name and car number): namesakes with
        // the same car number share it and are told apart by their ids.
        QFETCH(bool, deleted);
        QFETCH(QString, query);
        const Fixture& f = *m_fixture;
        const Page whole = f.store->guests(f.user, deleted, query, 1000, 0);
        QVERIFY(whole.count >= 10);
        QCOMPARE(whole.items.size(), whole.count);
        int namesakes = 0;
        for (qsizetype i = 1; i < whole.items.size(); ++i)
            namesakes += whole.items.at(i)[u"name"_s] == whole.items.at(i - 1)[u"name"_s] &&
                         whole.items.at(i)[u"car_number"_s] == whole.items.at(i - 1)[u"car_number"_s];
        QVERIFY(namesakes > 0);
        for (qint64 limit : {1, 7, 20}) {
            for (qint64 offset : offsetsFor(whole.count)) {
                const Page page = f.store->guests(f.user, deleted, query, limit, offset);
                QCOMPARE(page.count, whole.count);
                QCOMPARE(page.items, QJsonArray::fromVariantList(whole.items.toVariantList().mid(offset, limit)));
            }
        }
    }

    void journalFiltersKeepAFixedSetOfStatements()
    {
        // Each connection keeps its statements prepared. A journal filter with any number of devices,
        // in any combination with the other filters, must not add statements of its own: otherwise
        // every new list length a client sends is memory the service keeps.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Store store(QDir(dir.path()).filePath(u"kestrova.db"_s));
        QList<qint64> devices;
        qint64 userId = 0;
        store.transaction([&] {
            userId = store.addUser(u"a@test"_s, u"A"_s, {}, u"a@test"_s, PasswordHash::make(u"x"_s, 1)).id;
            for (int i = 0; i < 3; ++i) {
                DeviceRecord d;
                d.name = u"Въезд %1"_s.arg(i);
                d.active = true;
                devices.append(store.addDevice(d));
                store.grantDevice(userId, devices.last(), i);
                for (int v = 0; v <= i; ++v) {
                    NewVisit visit;
                    visit.userId = userId;
                    visit.deviceId = devices.last();
                    visit.date = 1700000000 + v;
                    visit.source = u"app"_s;
                    store.addVisit(visit);
                }
            }
        });
        auto ask = [&](int length, bool direction, const QString& source) {
            VisitQuery q;
            q.fromSecs = 1600000000;
            QList<qint64> ids;
            for (int i = 0; i < length; ++i)
                ids.append(i < 2 ? devices.at(i) : 1000 + i); // the first two, then devices of no one
            q.deviceIds = ids;
            if (direction)
                q.directionOut = false;
            q.source = source;
            return store.visits(userId, q).count;
        };
        const QStringList sources{QString(), u"barrier"_s, u"app"_s};
        for (bool direction : {false, true})
            for (const QString& source : sources)
                ask(1, direction, source);
        const int kept = store.preparedStatements();
        for (int length = 2; length <= 60; ++length)
            for (bool direction : {false, true})
                for (const QString& source : sources)
                    QCOMPARE(ask(length, direction, source), source == u"barrier"_s ? 0 : 3);
        QCOMPARE(store.preparedStatements(), kept);
        QCOMPARE(ask(1, false, {}), 1);
    }
};

QTEST_GUILESS_MAIN(ServiceStoreTest)
#include "tst_ServiceStore.moc"
