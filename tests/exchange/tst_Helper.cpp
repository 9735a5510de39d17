/*
 * Checks the static functions of Helper against fixed inputs: plate filtering, date texts,
 * regular-expression replacement, error messages and loading of public keys. Most cases run as
 * tables, where a data slot feeds rows to the test of the same name. The tests that depend on time
 * steer kit::Clock, which is shared by the whole process, so cleanup() has to undo their settings.
 * The key tests sign with a fresh TestSigningKey and verify with the key that Helper read back
 * from its PEM text.
 */
#include "TestCrypto.h"
#include "exchange/Helper.h"
#include "exchange/KestrovaException.h"
#include "kit/Clock.h"
#include "kit/Log.h"
#include "kit/SecKey.h"

#include <QTest>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

// Qt Test pairs a slot with the one named the same plus _data and runs it once for each row.
// QFETCH finds a column by the name given to addColumn, so the two must be spelled alike and have
// the same type.
class TestHelper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and each data row, also when a check has failed, so a moment or zone
    // set by one test cannot reach the next.
    void cleanup()
    {
        kit::Clock::setFixedNow(QDateTime());
        kit::Clock::setTimeZone(QTimeZone());
    }

    void filterCarNumber_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("cyrillic plate with space") << "А123ВС 77"
                                                   << "А123ВС77";
        QTest::newRow("dot") << "a.b"
                             << "ab";
        QTest::newRow("bracket") << "x(y"
                                 << "xy";
        QTest::newRow("only Ё") << "ЁЁЁ"
                                << "";
        // These letters are Cyrillic but look like no Latin capital or small letter used on
        // plates, so the whole text goes and the result is empty rather than an error.
        QTest::newRow("non look-alike cyrillic") << "БГДжз"
                                                 << "";
        QTest::newRow("all look-alikes") << "авекмнорстухАВЕКМНОРСТУХ"
                                         << "авекмнорстухАВЕКМНОРСТУХ";
        // The emoji takes two UTF-16 units; both must be dropped, or half a character would stay
        // between the digits.
        QTest::newRow("emoji and digits") << "1😀2"
                                          << "12";
        QTest::newRow("empty") << ""
                               << "";
    }
    void filterCarNumber()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(Helper::filterCarNumber(input), output);
    }

    void formatDisplayDate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("march") << "2021-03-05"
                               << "05 мар. 2021";
        QTest::newRow("december") << "2026-12-31"
                                  << "31 дек. 2026";
        // A readable date in another order is not parsed as a guess: it falls back to the clock's
        // day like any garbage.
        QTest::newRow("other form gives today") << "05.03.2021"
                                                << "20 дек. 2026";
        QTest::newRow("garbage gives today") << "завтра"
                                             << "20 дек. 2026";
        // The shape is right but February has no day 30, so matching digits alone is not enough;
        // the date itself must be valid.
        QTest::newRow("impossible date gives today") << "2021-02-30"
                                                     << "20 дек. 2026";
    }
    void formatDisplayDate()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        // Noon UTC is 20 December in zones from UTC-12 up to just below UTC+12, which keeps the
        // fallback rows well away from a change of day.
        kit::Clock::setFixedNow(QDateTime(QDate(2026, 12, 20), QTime(12, 0), QTimeZone::utc()));
        QCOMPARE(Helper::formatDisplayDate(input), output);
    }

    void formatTimestamp_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<quint64>("seconds");
        QTest::addColumn<QString>("output");
        QTest::newRow("epoch in UTC") << QByteArray("UTC") << quint64(0) << "01.01.1970 00:00:00";
        QTest::newRow("epoch in Moscow") << QByteArray("Europe/Moscow") << quint64(0) << "01.01.1970 03:00:00";
        // New York is five hours behind UTC at that moment, so the epoch falls on the last evening
        // of the year before.
        QTest::newRow("epoch in New York") << QByteArray("America/New_York") << quint64(0) << "31.12.1969 19:00:00";
        // 1766224800 is 20 December 2025, 10:00 in UTC; Moscow adds three hours, giving 13:00.
        QTest::newRow("a visit") << QByteArray("Europe/Moscow") << quint64(1766224800) << "20.12.2025 13:00:00";
    }
    void formatTimestamp()
    {
        QFETCH(QByteArray, zone);
        QFETCH(quint64, seconds);
        QFETCH(QString, output);
        kit::Clock::setTimeZone(QTimeZone(zone));
        QCOMPARE(Helper::formatTimestamp(seconds), output);
    }

    void weekAgoDate_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("output");
        QTest::newRow("month boundary") << QDateTime(QDate(2026, 3, 3), QTime(10, 0), QTimeZone::utc()) << "2026-02-24";
        QTest::newRow("year boundary") << QDateTime(QDate(2027, 1, 2), QTime(10, 0), QTimeZone::utc()) << "2026-12-26";
        // 2028 has a 29 February: five days back from 5 March is the 29th, two more the 27th. A
        // common year would give the 26th.
        QTest::newRow("leap year") << QDateTime(QDate(2028, 3, 5), QTime(0, 30), QTimeZone::utc()) << "2028-02-27";
    }
    void weekAgoDate()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, output);
        // The zone is pinned because the leap-year row is at 00:30 UTC: in a zone west of UTC it
        // would still be 4 March and the result one day earlier.
        kit::Clock::setTimeZone(QTimeZone::utc());
        kit::Clock::setFixedNow(now);
        QCOMPARE(Helper::weekAgoDate(), output);
    }

    // "Today" and "a week ago" are days of the device's zone, not of UTC.
    void weekAgoUsesDeviceZone()
    {
        kit::Clock::setTimeZone(QTimeZone("Asia/Vladivostok"));                                // UTC+10
        kit::Clock::setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(20, 0), QTimeZone::utc())); // 3 March there
        // Counting from the UTC day, 2 March, would give 2026-02-23, so this text tells the two
        // readings apart.
        QCOMPARE(Helper::weekAgoDate(), QStringLiteral("2026-02-24"));
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("output");
        QTest::newRow("groups") << "2021-03-05"
                                << "(\\d+)-(\\d+)-(\\d+)"
                                << "$3.$2.$1"
                                << "05.03.2021";
        QTest::newRow("every match") << "a1b22c333"
                                     << "\\d+"
                                     << "#"
                                     << "a#b#c#";
        // $0 stands for the whole match, so no group is needed in the pattern.
        QTest::newRow("whole match") << "ab"
                                     << "b"
                                     << "[$0]"
                                     << "a[b]";
        // The C++ literal holds a backslash, a dollar and a 1: the backslash makes the dollar
        // plain text and is itself dropped.
        QTest::newRow("escaped dollar") << "x"
                                        << "x"
                                        << "\\$1"
                                        << "$1";
        // The pattern has one group, so $2 refers to nothing and is replaced with nothing instead
        // of staying as text.
        QTest::newRow("missing group is empty") << "x"
                                                << "(x)"
                                                << "$2"
                                                << "";
        // With (?m) the ^ matches at the start of each line, and the dot stops at a line break.
        // Both dashed lines vanish while their breaks remain around the body.
        QTest::newRow("multi-line header") << "----A\nbody\n----B"
                                           << "(?m)^----.*"
                                           << ""
                                           << "\nbody\n";
        QTest::newRow("surrogates intact") << "😀a😀"
                                           << "a"
                                           << "b"
                                           << "😀b😀";
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, output);
        QCOMPARE(Helper::replaceAll(text, pattern, replacement), output);
    }

    void replaceAllBadPatternLogs()
    {
        QStringList lines;
        kit::Log::setSink([&lines](const QString& l) { lines.append(l); });
        QCOMPARE(Helper::replaceAll("keep me", "(unclosed", "x"), QStringLiteral("keep me"));
        kit::Log::setSink(nullptr);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith("replaceAll error: "));
        // Some reason must follow the prefix; its wording is left open.
        QVERIFY(lines.first().size() > QStringLiteral("replaceAll error: ").size());
    }

    void messageForCaughtErrors()
    {
        // Turns a throw into its message. messageFor is called inside the handler because
        // std::current_exception() is null once the handler has ended, and catch (...) is needed
        // for the thrown int.
        const auto caught = [](auto thrower) {
            try {
                thrower();
            } catch (...) {
                return Helper::messageFor(std::current_exception());
            }
            // Reached when nothing was thrown; the empty text equals none of the expected
            // messages, so the comparison fails.
            return QString();
        };
        QCOMPARE(caught([] { throw KestrovaException(KestrovaException::badBarrier); }),
                 QStringLiteral("Шлагбаум недоступен"));
        QCOMPARE(caught([] { throw std::runtime_error("boom"); }), QStringLiteral("Неизвестная проблема"));
        QCOMPARE(caught([] { throw 42; }), QStringLiteral("Неизвестная проблема"));
        QCOMPARE(Helper::messageFor(nullptr), QStringLiteral("Неизвестная проблема"));
    }

    void publicKeyFromPEM()
    {
        TestSigningKey key;
        const QString pem = key.publicKeyPEM();
        // The armour lines with their breaks take 27 and 25 characters, and 392 base64 characters
        // on seven lines take 399, together 451.
        QCOMPARE(pem.size(), 451); // 450 characters and the final line break
        const auto loaded = Helper::publicKeyFromPEM(pem);
        QVERIFY(loaded);
        QCOMPARE(loaded->bits(), 2048);
        QVERIFY(loaded->verifySignature("m", key.sign("m")));
        QVERIFY(!loaded->verifySignature("n", key.sign("m")));
        QVERIFY(!loaded->verifySignature("m", QByteArray()));
    }

    // One key checks many signatures, one after another and from several threads at once: every
    // check answers for its own message and signature only (good, tampered, in pieces).
    void oneKeyChecksManySignatures()
    {
        TestSigningKey key;
        const auto loaded = Helper::publicKeyFromPEM(key.publicKeyPEM());
        QVERIFY(loaded);
        QList<QByteArray> messages;
        QList<QByteArray> signatures;
        // Index i ties a message to its signature in both lists; the number in the text makes each
        // message different, so a neighbour's signature must not fit.
        for (int i = 0; i < 24; ++i) {
            messages.append("message " + QByteArray::number(i));
            signatures.append(key.sign(messages.last()));
        }
        // Atomic because four threads add to it. They only count, and the comparison is made on
        // the test's own thread.
        std::atomic<int> wrong{0};
        const auto run = [&](int offset) {
            for (int round = 0; round < 4; ++round)
                for (int i = 0; i < messages.size(); ++i) {
                    const int k = (i + offset) % int(messages.size());
                    const QByteArray& m = messages.at(k);
                    // Even rounds: the message's own signature; odd rounds: the next message's.
                    const bool own = round % 2 == 0;
                    // In an odd round message 23 wraps round to signature 0, so each message meets
                    // a foreign signature and the expected answer is false.
                    const QByteArray& sig = signatures.at(own ? k : (k + 1) % int(signatures.size()));
                    if (loaded->verifySignature(m, sig) != own)
                        ++wrong;
                    // Cuts "message 7" into "mess" and "age 7". The views copy nothing and rely on
                    // the list staying unchanged during the run.
                    const QByteArrayView head(m.constData(), 4);
                    const QByteArrayView tail(m.constData() + 4, m.size() - 4);
                    if (loaded->verifySignature({head, tail}, sig) != own)
                        ++wrong;
                }
        };
        // A first pass on one thread separates plain verification errors from those that appear
        // only under concurrency.
        run(0);
        QCOMPARE(wrong.load(), 0);
        std::vector<std::thread> threads;
        // Offsets 0, 5, 10 and 15 start the threads on different messages, so they use the one key
        // with different data.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(run, t * 5);
        // Joined before the count is read, and before the lists and the key that the threads use
        // by reference go away.
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
    }

    void publicKeyFromBadPEM_data()
    {
        QTest::addColumn<QString>("pem");
        QTest::newRow("empty") << "";
        QTest::newRow("only armour") << "-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n";
        QTest::newRow("not base64") << "-----BEGIN PUBLIC KEY-----\n@@@@\n-----END PUBLIC KEY-----\n";
        // The body is valid base64 here, so what has to be refused is the decoded content.
        QTest::newRow("base64 of junk") << "-----BEGIN PUBLIC KEY-----\nAAAAAAAA\n-----END PUBLIC KEY-----\n";
    }
    void publicKeyFromBadPEM()
    {
        QFETCH(QString, pem);
        QVERIFY(!Helper::publicKeyFromPEM(pem));
    }
};

QTEST_GUILESS_MAIN(TestHelper)
#include "tst_Helper.moc"
