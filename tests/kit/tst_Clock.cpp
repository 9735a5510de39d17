#include "kit/Clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <utime.h>

// The system's time zone is held between calls and read again only when, at most once a second,
// the TZ variable or the local-time file is seen to have changed.
class TestClock : public QObject {
    Q_OBJECT

    qint64 m_msecs = 0;
    QTemporaryDir m_dir;
    QString m_localtime;

    static void setTz(const char* zone) { qputenv("TZ", zone); }
    // The local-time file with a new modification time (and size), as a zone change leaves it.
    void touchLocaltime(const QByteArray& content, time_t mtime)
    {
        QFile f(m_localtime);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        utimbuf times{mtime, mtime};
        QCOMPARE(::utime(QFile::encodeName(m_localtime).constData(), &times), 0);
    }

private Q_SLOTS:
    void init()
    {
        m_msecs = 1'000'000;
        m_localtime = m_dir.filePath(QStringLiteral("localtime"));
        touchLocaltime("first", 1'700'000'000);
        kit::Clock::setLocaltimePath(m_localtime);
        kit::Clock::setMonotonicMsecs([this] { return m_msecs; });
        kit::Clock::setTimeZone(QTimeZone());
        setTz("Asia/Tokyo");
    }
    void cleanup()
    {
        kit::Clock::setMonotonicMsecs({});
        kit::Clock::setLocaltimePath(QStringLiteral("/etc/localtime"));
        qunsetenv("TZ");
    }

    void zoneIsReadOnceAndHeld()
    {
        const int before = kit::Clock::systemZoneReads();
        QCOMPARE(kit::Clock::timeZone().id(), QByteArray("Asia/Tokyo"));
        for (int i = 0; i < 1000; ++i) {
            m_msecs += 10; // ten seconds in all, nothing changed
            QCOMPARE(kit::Clock::timeZone().id(), QByteArray("Asia/Tokyo"));
        }
        QCOMPARE(kit::Clock::systemZoneReads(), before + 1);
    }

    void changedTzIsSeenWithinASecond()
    {
        QCOMPARE(kit::Clock::timeZone().id(), QByteArray("Asia/Tokyo"));
        setTz("Europe/Berlin");
        m_msecs += 999;
        QCOMPARE(kit::Clock::timeZone().id(), QByteArray("Asia/Tokyo")); // not looked at yet
        m_msecs += 1;
        QCOMPARE(kit::Clock::timeZone().id(), QByteArray("Europe/Berlin"));
        QCOMPARE(kit::Clock::now().timeZone().id(), QByteArray("Europe/Berlin"));
        // Unset again: the system's own zone, whatever it is.
        qunsetenv("TZ");
        m_msecs += 1000;
        QCOMPARE(kit::Clock::timeZone(), QTimeZone::systemTimeZone());
    }

    void changedLocaltimeFileIsReadAgain()
    {
        kit::Clock::timeZone();
        const int before = kit::Clock::systemZoneReads();
        touchLocaltime("second zone", 1'700'000'100);
        m_msecs += 500;
        kit::Clock::timeZone();
        QCOMPARE(kit::Clock::systemZoneReads(), before);
        m_msecs += 500;
        kit::Clock::timeZone();
        QCOMPARE(kit::Clock::systemZoneReads(), before + 1);
        // The file gone is a change too.
        QVERIFY(QFile::remove(m_localtime));
        m_msecs += 1000;
        kit::Clock::timeZone();
        QCOMPARE(kit::Clock::systemZoneReads(), before + 2);
    }

    void monotonicClockGoingBackLooksAgain()
    {
        kit::Clock::timeZone();
        setTz("America/New_York");
        m_msecs -= 5000;
        QCOMPARE(kit::Clock::timeZone().id(), QByteArray("America/New_York"));
    }

    void pinnedZoneWins()
    {
        kit::Clock::setTimeZone(QTimeZone("Asia/Vladivostok"));
        QCOMPARE(kit::Clock::timeZone().id(), QByteArray("Asia/Vladivostok"));
        kit::Clock::setTimeZone(QTimeZone());
        QCOMPARE(kit::Clock::timeZone().id(), QByteArray("Asia/Tokyo"));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_Clock.moc"
