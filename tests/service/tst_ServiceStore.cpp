// The service's database layer on its own, on a throwaway database: what a request can make it keep.

#include "PasswordHash.h"
#include "Store.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class ServiceStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Store::configureLibrary(); }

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
