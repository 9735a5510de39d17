// The rule editor's summary: the fields as they are -> one sentence and the warnings.
#include "barriers/Device.h"
#include "guests/GuestRule.h"
#include "guests/RuleSummary.h"

#include <QJsonObject>
#include <QTest>

// The _data slot fills a table and Qt Test then runs sentenceAndWarnings() once per row, so a new
// wording case needs only a new row. Barriers enter that table as ready names; turning IDs into
// names is tested apart, in barriersAreNamedFromTheProfile().
class TestRuleSummary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The values streamed into a row are matched to the columns by position, and QFETCH finds them
    // by column name and type. Adding or moving a column therefore means changing each row in
    // step. Plain string literals are stored as QString, which is why they fit the QString
    // columns.
    void sentenceAndWarnings_data()
    {
        QTest::addColumn<QString>("dateFrom");
        QTest::addColumn<QString>("timeFrom");
        QTest::addColumn<QString>("dateTo");
        QTest::addColumn<QString>("timeTo");
        QTest::addColumn<QStringList>("barriers");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QStringList>("warnings");

        const QStringList one{"Главный въезд"};
        const QStringList two{"Главный въезд", "Выезд на Садовую"};
        const QStringList three{"A", "B", "C"};
        const QString noBarrier = "Не выбран ни один барьер: гость не сможет проехать.";
        const QString reversedDays = "Последний день раньше первого: правило не будет действовать ни одного дня.";
        const QString reversedTimes = "Время окончания раньше времени начала: окно задаётся внутри одного дня, "
                                      "поэтому такое окно пустое и гость не сможет проехать ни в какое время.";

        // Today is 2026-12-21 in every row.
        QTest::newRow("one day, one barrier")
            << "2026-12-21"
            << "08:00"
            << "2026-12-21"
            << "17:00" << one << "Гость сможет проехать 21 декабря 2026 г. с 08:00 до 17:00 через «Главный въезд»."
            << QStringList{};
        // Both days share month and year, so these are written once, after the second day: "с 21
        // по 31 декабря 2026 г.". Two names are joined by "и" alone.
        QTest::newRow("days in one month, two barriers")
            << "2026-12-21"
            << "08:00"
            << "2026-12-31"
            << "17:00" << two
            << "Гость сможет проехать с 21 по 31 декабря 2026 г. каждый день с 08:00 до 17:00 через «Главный въезд» "
               "и «Выезд на Садовую»."
            << QStringList{};
        // The years differ, so each day carries its own. Three names show the list rule: a comma
        // between the first two, "и" before the last.
        QTest::newRow("days across months, three barriers")
            << "2026-12-21"
            << "09:30"
            << "2027-01-10"
            << "18:00" << three
            << "Гость сможет проехать с 21 декабря 2026 г. по 10 января 2027 г. каждый день с 09:30 до 18:00 через "
               "«A», «B» и «C»."
            << QStringList{};
        // Different months of the same year: each day keeps its month, but the year is written
        // once, at the end.
        QTest::newRow("days across months of one year")
            << "2027-02-27"
            << "08:00"
            << "2027-03-02"
            << "17:00" << one
            << "Гость сможет проехать с 27 февраля по 2 марта 2027 г. каждый день с 08:00 до 17:00 через «Главный "
               "въезд»."
            << QStringList{};
        // Without barriers the sentence still states days and hours, and the "через" part gives
        // way to a clause saying that barriers are yet to be chosen.
        QTest::newRow("no barrier")
            << "2026-12-21"
            << "08:00"
            << "2026-12-22"
            << "17:00" << QStringList{}
            << "Гость сможет проехать с 21 по 22 декабря 2026 г. каждый день с 08:00 до 17:00, когда будут выбраны "
               "барьеры."
            << QStringList{noBarrier};
        // Both days lie in December 2026, yet each is written in full: the shortened form is kept
        // for days in the right order. The later day, the 31st, is after today, so no "period
        // over" warning joins this one.
        QTest::newRow("last day before the first")
            << "2026-12-31"
            << "08:00"
            << "2026-12-24"
            << "17:00" << one
            << "Гость сможет проехать с 31 декабря 2026 г. по 24 декабря 2026 г. каждый день с 08:00 до 17:00 через "
               "«Главный въезд»."
            << QStringList{reversedDays};
        QTest::newRow("end time before the start")
            << "2026-12-21"
            << "20:00"
            << "2026-12-21"
            << "06:00" << one << "Гость сможет проехать 21 декабря 2026 г. с 20:00 до 06:00 через «Главный въезд»."
            << QStringList{reversedTimes};
        // Only an end strictly before the start is warned about; 08:00 to 08:00 passes.
        QTest::newRow("equal times are no warning")
            << "2026-12-21"
            << "08:00"
            << "2026-12-21"
            << "08:00" << one << "Гость сможет проехать 21 декабря 2026 г. с 08:00 до 08:00 через «Главный въезд»."
            << QStringList{};
        // The last day is yesterday. The first row ends on today's date, the 21st, and has no
        // warning, so a period counts as over only from the day after its last day.
        QTest::newRow("period over")
            << "2026-12-01"
            << "08:00"
            << "2026-12-20"
            << "17:00" << one
            << "Гость сможет проехать с 1 по 20 декабря 2026 г. каждый день с 08:00 до 17:00 через «Главный въезд»."
            << QStringList{"Период уже закончился: последний день, 20 декабря 2026 г., прошёл."};
        // With reversed days the end of the period is taken as the later of the two: 20 December,
        // not 1 December, is compared with today and named in the warning.
        QTest::newRow("reversed and over: the later day counts")
            << "2026-12-20"
            << "08:00"
            << "2026-12-01"
            << "17:00" << one
            << "Гость сможет проехать с 20 декабря 2026 г. по 1 декабря 2026 г. каждый день с 08:00 до 17:00 через "
               "«Главный въезд»."
            << QStringList{reversedDays, "Период уже закончился: последний день, 20 декабря 2026 г., прошёл."};
        // Fixes the order of the warnings: days, times, period over, no barrier. The lists are
        // compared element by element, so another order fails.
        QTest::newRow("everything at once")
            << "2026-12-10"
            << "18:00"
            << "2026-12-05"
            << "07:00" << QStringList{}
            << "Гость сможет проехать с 10 декабря 2026 г. по 5 декабря 2026 г. каждый день с 18:00 до 07:00, когда "
               "будут выбраны барьеры."
            << QStringList{reversedDays, reversedTimes,
                           "Период уже закончился: последний день, 10 декабря 2026 г., прошёл.", noBarrier};
        // Unfilled fields drop out of the sentence and raise no warnings, so an untouched form is
        // not reported as reversed or over.
        QTest::newRow("empty times and days")
            << ""
            << ""
            << ""
            << "" << one << "Гость сможет проехать через «Главный въезд»." << QStringList{};
    }

    void sentenceAndWarnings()
    {
        QFETCH(QString, dateFrom);
        QFETCH(QString, timeFrom);
        QFETCH(QString, dateTo);
        QFETCH(QString, timeTo);
        QFETCH(QStringList, barriers);
        QFETCH(QString, sentence);
        QFETCH(QStringList, warnings);
        // Today is passed in as an argument, so the "period over" rows do not depend on the
        // machine's clock.
        const RuleSummary summary({dateFrom, timeFrom, dateTo, timeTo, barriers}, QDate(2026, 12, 21));
        QCOMPARE(summary.sentence(), sentence);
        QCOMPARE(summary.warnings(), warnings);
        // The text is the sentence followed by one warning per line; with no warnings it equals
        // the sentence, with no trailing line break.
        QCOMPARE(summary.text(), (QStringList{sentence} + warnings).join(u'\n'));
    }

    // The rule's barrier IDs are named as the profile names its barriers, in the rule's order.
    void barriersAreNamedFromTheProfile()
    {
        GuestRule rule;
        rule.setDateFrom("2026-12-21");
        rule.setDateTo("2026-12-22");
        rule.setTimeFrom("08:00");
        rule.setTimeTo("17:00");
        // The rule holds IDs as strings while the devices below have numeric ones, so the lookup
        // has to bridge the two types. ID 9 matches no device and comes out as "барьер 9" instead
        // of being dropped.
        rule.setBarrierIDs({"3", "1", "9"});
        const QList<std::shared_ptr<Device>> barriers{
            std::make_shared<Device>(QJsonObject{{"id", 1}, {"name", "Главный въезд"}}, "barriers"),
            std::make_shared<Device>(QJsonObject{{"id", 3}, {"name", "Калитка"}}, "barriers")};
        const RuleSummary::Fields fields = RuleSummary::fieldsOf(rule, barriers);
        QCOMPARE(fields.barriers, (QStringList{"Калитка", "Главный въезд", "барьер 9"}));
        QCOMPARE(fields.dateFrom, QStringLiteral("2026-12-21"));
        QCOMPARE(fields.timeTo, QStringLiteral("17:00"));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include that
// follows is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRuleSummary)
#include "tst_RuleSummary.moc"
