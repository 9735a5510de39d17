// One round through the guest screens against the seeded stand-in service, as a user does it with
// clicks and keys: "Гости" from the barrier screen's menu, a new guest with a name and a car number,
// opened from the list, a rule made in the editor (days, times, a barrier chosen on the device screen,
// a comment), a rule of the user's deleted and an administrator's rule refused. Then the service is
// stopped and started again on the same data, and the app is run again (a new process of this
// program, started with --child, with the stored session): the guest and its rule are there.
#include "GuestTesting.h"
#include "ScreenHarness.h"
#include "StandInService.h"

#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/MainViewController.h"
#include "exchange/Configuration.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/StorageGuest.h"
#include "guests/ui/CreateGuestRuleViewController.h"
#include "guests/ui/GuestDetailViewController.h"
#include "guests/ui/GuestRuleViewCell.h"
#include "guests/ui/GuestViewCell.h"
#include "guests/ui/GuestsViewController.h"
#include "journal/StorageFilters.h"
#include "journal/ui/FilterDeviceViewCell.h"
#include "journal/ui/FilterDevicesViewController.h"
#include "kit/Graphemes.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PickerWheel.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "profile/ui/ProfileViewCell.h"
#include "screens/FilterToolBarViewCell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString guestName = u"Аистова Вера Павловна"_s;
const QString admin = u"Нельзя удалить правило созданное администратором"_s;

// Types key by key, as a keyboard would (any script).
void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Scrolls the list page by page until the guest with `name` is loaded; its row, or -1.
int findGuest(GuestsViewController* list, const QString& name)
{
    for (int round = 0; round < 20; ++round) {
        if (!QTest::qWaitFor([&] { return idle(list) && !list->guests().isEmpty(); }, 15000))
            return -1;
        const auto guests = list->guests();
        for (int i = 0; i < guests.size(); ++i)
            if (guests.at(i)->name() == name)
                return i;
        const qsizetype had = guests.size();
        list->collectionView()->scrollToItem(kit::IndexPath::forItem(int(had) - 1),
                                             kit::CollectionView::ScrollPosition::bottom);
        if (!QTest::qWaitFor([&] { return list->guests().size() > had; }, 15000))
            return -1;
    }
    return -1;
}

// Opens the detail screen of the list's row `item` with its edit button; waits for its rules.
GuestDetailViewController* openDetail(ScreenHarness& app, GuestsViewController* list, int item)
{
    GuestDetailViewController* detail = tapEdit(app, list, item);
    if (!detail)
        return nullptr;
    // The rules load with the overlay on every appearance.
    [[maybe_unused]] const bool covered = QTest::qWaitFor([&] { return !idle(detail); }, 300);
    if (!QTest::qWaitFor([&] { return idle(detail); }, 15000))
        return nullptr;
    return detail;
}

// What a rule shows, for comparing across the restart.
QJsonObject ruleReport(const GuestRule& rule)
{
    return QJsonObject{{u"dateFrom"_s, rule.dateFrom()},
                       {u"timeFrom"_s, rule.timeFrom()},
                       {u"dateTo"_s, rule.dateTo()},
                       {u"timeTo"_s, rule.timeTo()},
                       {u"barrierIDs"_s, QJsonArray::fromStringList(rule.barrierIDs())},
                       {u"barriers"_s, QJsonArray::fromStringList(rule.barriers())},
                       {u"comment"_s, rule.comment()},
                       {u"creatorType"_s, rule.creatorType()}};
}

// --- the child: the app run again, the guest looked up as a user would --------------------------

int runChild(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    prepareScreenTests();
    const QString config = QCoreApplication::arguments().value(2);
    ScreenHarness app;
    QString error;
    if (!Configuration::current().loadFile(config, &error)) {
        std::fprintf(stderr, "child: %s\n", qPrintable(error));
        return 3;
    }
    if (!app.launch())
        return 4;
    if (!QTest::qWaitFor(
            [&] {
                auto* main = app.topAs<MainViewController>();
                return main && !main->aView() && !main->devices().isEmpty();
            },
            15000))
        return 5;
    if (!chooseMenuRow(app.topAs<MainViewController>(), 1) ||
        !QTest::qWaitFor([&] { return app.topAs<GuestsViewController>() != nullptr; }))
        return 6;
    auto* list = app.topAs<GuestsViewController>();
    const int row = findGuest(list, guestName);
    QJsonObject report{{u"found"_s, row >= 0}};
    if (row >= 0) {
        report.insert(u"carNumber"_s, list->guests().at(row)->carNumber());
        GuestDetailViewController* detail = openDetail(app, list, row);
        if (!detail)
            return 7;
        QJsonArray rules;
        for (const auto& rule : StorageGuest::shared().guest()->rules())
            rules.append(ruleReport(*rule));
        report.insert(u"rules"_s, rules);
        report.insert(u"rowsShown"_s, detail->rulesCollectionView()->numberOfItems(0));
    }
    std::printf("REPORT %s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestGuestRound : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_data;
    StandInService m_service;
    QString m_login;
    QString m_password;
    std::unique_ptr<ScreenHarness> m_app;
    qint64 m_guestID = 0;
    QJsonObject m_kept; // the rule that stays, as the detail screen showed it

    // Starts the service on the round's data (seeded once) and points the app at it.
    QString configPath() const { return m_service.configPath(); }

    void startService()
    {
        QString error;
        QVERIFY2(m_service.start(), qPrintable(m_service.failure()));
        m_login = m_service.demoLogin();
        m_password = m_service.demoPassword();
        QVERIFY2(Configuration::current().loadFile(m_service.configPath(), &error), qPrintable(error));
    }

    void stopService() { QVERIFY(m_service.stop()); }

    GuestsViewController* list() const { return m_app->topAs<GuestsViewController>(); }
    GuestDetailViewController* detail() const { return m_app->topAs<GuestDetailViewController>(); }

    QAbstractButton* pickerButton(const QString& title) const { return m_app->pickerButton(title); }

    // Back one screen with the navigation bar's back button.
    void back()
    {
        kit::ViewController* from = m_app->top();
        QTest::mouseClick(m_app->navigation()->navigationBar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(m_app->top() != from);
    }

    // Makes a rule in the editor opened from the detail screen; barrier rows on the device screen are
    // switched on in the given order. Returns to the detail screen with the rules loaded again.
    void makeRule(const QList<int>& barrierRows, const QString& comment, int daysLater, int hourSteps)
    {
        QTest::mouseClick(detail()->btnAddRule(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<CreateGuestRuleViewController>());
        auto* editor = m_app->topAs<CreateGuestRuleViewController>();
        QTRY_VERIFY(editor->btnSave()->isEnabled());

        // The last day: a few days on in the calendar with the arrow keys, then "Ок".
        QTest::mouseClick(editor->dateTo(), Qt::LeftButton);
        QVERIFY(editor->dateTo()->isFirstResponder());
        auto* days = editor->datePicker()->calendar()->findChild<QAbstractItemView*>();
        QVERIFY(days);
        for (int i = 0; i < daysLater; ++i)
            QTest::keyClick(days, Qt::Key_Right);
        const QDate lastDay = editor->datePicker()->date().date();
        QVERIFY(pickerButton(u"Ок"_s));
        QTest::mouseClick(pickerButton(u"Ок"_s), Qt::LeftButton);
        QCOMPARE(editor->rule()->dateTo(), lastDay.toString(u"yyyy-MM-dd"_s));

        // The start time: the hour wheel turned with the arrow keys.
        QTest::mouseClick(editor->timeFrom(), Qt::LeftButton);
        for (int i = 0; i < hourSteps; ++i)
            QTest::keyClick(editor->timePicker()->hourWheel(), Qt::Key_Down);
        const QString start = editor->timePicker()->date().time().toString(u"HH:mm"_s);
        QTest::mouseClick(pickerButton(u"Ок"_s), Qt::LeftButton);
        QCOMPARE(editor->timeFrom()->text(), start);

        // The barriers on the device screen, back with the back button: they come as chips.
        QTest::mouseClick(editor->btnBarriers(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<FilterDevicesViewController>());
        auto* devices = m_app->topAs<FilterDevicesViewController>();
        QStringList names;
        for (int row : barrierRows) {
            FilterDeviceViewCell* cell = nullptr;
            QTRY_VERIFY((cell = qobject_cast<FilterDeviceViewCell*>(
                             devices->collectionView()->cellForItem(kit::IndexPath::forItem(row)))) != nullptr);
            QTest::mouseClick(cell->switchDevice(), Qt::LeftButton);
            // The name as it reads whole (a larger text cuts it on the row and shows it in the tool tip).
            const QLabel* name = cell->txtDeviceName();
            names.append(name->toolTip().isEmpty() ? name->text() : name->toolTip());
        }
        back();
        QTRY_COMPARE(m_app->top(), editor);
        QTRY_COMPARE(editor->barrierIDsCollectionView()->numberOfItems(0), int(names.size()));

        QTest::mouseClick(editor->comment(), Qt::LeftButton);
        type(editor->comment(), comment);
        QTest::keyClick(editor->comment(), Qt::Key_Return);
        QCOMPARE(editor->rule()->comment(), comment);
        QTest::mouseClick(editor->btnSave(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(detail() != nullptr, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(detail()), 15000);
        // The rules were loaded again from the service: the new one is among them, as made.
        std::shared_ptr<GuestRule> made;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto& r : StorageGuest::shared().guest()->rules())
                    if (r->comment() == comment)
                        made = r;
                return made != nullptr;
            }(),
            15000);
        QCOMPARE(made->barriers(), names);
        QCOMPARE(made->dateTo(), lastDay.toString(u"yyyy-MM-dd"_s));
        QCOMPARE(made->timeFrom(), start);
        QCOMPARE(made->timeTo(), u"17:00"_s);
        QCOMPARE(made->creatorType(), u"visitor"_s);
    }

    // The run of the app after the restart; its report.
    QJsonObject runAgain()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KESTROVA_DEFAULTS_FILE"_s, qEnvironmentVariable("KESTROVA_DEFAULTS_FILE"));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"--child"_s, configPath()});
        if (!child.waitForStarted() || !child.waitForFinished(90000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0) {
            qWarning("child: exit %d: %s", child.exitCode(), child.readAllStandardError().constData());
            return {};
        }
        for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith("REPORT "))
                return QJsonDocument::fromJson(line.mid(7)).object();
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One defaults file for this process and the later run of the app: the session is stored there.
        qputenv("KESTROVA_DEFAULTS_FILE", m_data.filePath(u"defaults.conf"_s).toLocal8Bit());
        prepareScreenTests();
        startService();
        ScreenHarness::resetStoredState();
        StorageFilters::shared().filters()->reset();
        m_app = std::make_unique<ScreenHarness>();
        QString error;
        QVERIFY(Configuration::current().loadFile(configPath(), &error));
        QVERIFY(m_app->launch());
    }

    void cleanupTestCase()
    {
        m_app.reset();
        stopService();
    }

    void guestsFromTheMenu()
    {
        auto* signIn = m_app->topAs<AuthViewController>();
        QVERIFY(signIn);
        QTest::mouseClick(signIn->txtLogin(), Qt::LeftButton);
        QTest::keyClicks(signIn->txtLogin(), m_login);
        QTest::mouseClick(signIn->txtPassword(), Qt::LeftButton);
        QTest::keyClicks(signIn->txtPassword(), m_password);
        QTest::mouseClick(signIn->btnAuth(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->topAs<MainViewController>() && !m_app->topAs<MainViewController>()->aView() &&
                                     !m_app->topAs<MainViewController>()->devices().isEmpty(),
                                 15000);
        QVERIFY(chooseMenuRow(m_app->topAs<MainViewController>(), 1));
        QTRY_VERIFY(list());
        QCOMPARE(m_app->navigation()->navigationBar()->title(), u"Гости"_s);
        QTRY_VERIFY_WITH_TIMEOUT(idle(list()) && list()->guests().size() == 20, 15000);
        QVERIFY(list()->countGuests() > 40);
    }

    void addAGuest()
    {
        QVERIFY(list());
        const qint64 before = list()->countGuests();
        QTest::mouseClick(list()->btnAddGuest()->view(), Qt::LeftButton);
        QTRY_VERIFY(detail());
        QTRY_VERIFY(detail()->isVisible());
        QVERIFY(detail()->btnAddRule()->isHidden());
        auto row = [this](int i) {
            return qobject_cast<ProfileViewCell*>(detail()->tableProfile()->cellForItem(kit::IndexPath::forItem(i)));
        };
        QVERIFY(row(0) && row(1));
        QTest::mouseClick(row(0)->txtValue(), Qt::LeftButton);
        type(row(0)->txtValue(), guestName);
        QTest::keyClick(row(0)->txtValue(), Qt::Key_Return);
        QTest::mouseClick(row(1)->txtValue(), Qt::LeftButton);
        type(row(1)->txtValue(), u"а 555 ак 77"_s);
        QTest::keyClick(row(1)->txtValue(), Qt::Key_Return);
        QCOMPARE(row(1)->txtValue()->text(), u"А555АК77"_s);
        QTRY_VERIFY(detail()->btnSave()->isEnabled());
        QTest::mouseClick(detail()->btnSave()->view(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(StorageGuest::shared().guest()->ID() > 0, 15000);
        QTRY_VERIFY(!detail()->btnAddRule()->isHidden());
        m_guestID = StorageGuest::shared().guest()->ID();
        back();
        QTRY_VERIFY(list());
        QTRY_VERIFY_WITH_TIMEOUT(idle(list()) && list()->countGuests() == before + 1, 15000);
    }

    void openTheNewGuest()
    {
        const int row = findGuest(list(), guestName);
        QVERIFY(row >= 0);
        QCOMPARE(list()->guests().at(row)->ID(), m_guestID);
        QCOMPARE(rowAt(list(), row) ? rowAt(list(), row)->carNumber()->text() : QString(), u"А555АК77"_s);
        // The name, cut at its limit, reads whole; with the text twice as large it takes two lines
        // instead of losing its last words.
        QLabel* name = rowAt(list(), row)->name();
        QCOMPARE(name->text(), kit::Graphemes::prefix(guestName, GuestViewCell::kNameLimit) + u"..."_s);
        QVERIFY2(name->heightForWidth(name->contentsRect().width()) <= name->contentsRect().height(),
                 qPrintable(name->text()));
        QVERIFY(openDetail(*m_app, list(), row));
        QCOMPARE(StorageGuest::shared().guest()->ID(), m_guestID);
        QVERIFY(StorageGuest::shared().guest()->rules().isEmpty());
        QVERIFY(detail()->emptyData()->isVisible());
    }

    void addRules()
    {
        makeRule({0, 2}, u"Курьер, по будням"_s, 3, 2);
        makeRule({1}, u"Разовый визит"_s, 0, 0);
        QCOMPARE(StorageGuest::shared().guest()->rules().size(), 2);
        QTRY_COMPARE(detail()->rulesCollectionView()->numberOfItems(0), 2);
        for (const auto& r : StorageGuest::shared().guest()->rules())
            if (r->comment() == u"Курьер, по будням"_s)
                m_kept = ruleReport(*r);
    }

    void deleteOwnRule()
    {
        int item = -1;
        const auto rules = StorageGuest::shared().guest()->rules();
        for (int i = 0; i < rules.size(); ++i)
            if (rules.at(i)->comment() == u"Разовый визит"_s)
                item = i;
        QVERIFY(item >= 0);
        detail()->rulesCollectionView()->scrollToItem(kit::IndexPath::forItem(item),
                                                      kit::CollectionView::ScrollPosition::top);
        QTRY_VERIFY(ruleAt(detail(), item));
        QTest::mouseClick(ruleAt(detail(), item)->iconDelete(), Qt::LeftButton);
        QTRY_VERIFY(m_app->alert());
        QCOMPARE(qobject_cast<kit::AlertController*>(m_app->alert())->message(),
                 u"Вы точно хотите удалить правило ?"_s);
        QTest::mouseClick(m_app->alertButton(u"Подтвердить"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(StorageGuest::shared().guest()->rules().size() == 1, 15000);
        QTRY_VERIFY(idle(detail()));
        QCOMPARE(StorageGuest::shared().guest()->rules().first()->comment(), u"Курьер, по будням"_s);
        // Loaded again from the service, one rule is left.
        back();
        QTRY_VERIFY(list());
        QVERIFY(openDetail(*m_app, list(), findGuest(list(), guestName)));
        QCOMPARE(StorageGuest::shared().guest()->rules().size(), 1);
        QCOMPARE(ruleReport(*StorageGuest::shared().guest()->rules().first()), m_kept);
        back();
        QTRY_VERIFY(list());
    }

    // A demo guest with a rule the administrator made: its delete button is refused on the spot.
    void administratorsRuleIsRefused()
    {
        QTRY_VERIFY_WITH_TIMEOUT(idle(list()) && !list()->guests().isEmpty(), 15000);
        bool refused = false;
        for (int item = 0; item < 20 && !refused; ++item) {
            GuestDetailViewController* screen = openDetail(*m_app, list(), item);
            QVERIFY(screen);
            const auto rules = StorageGuest::shared().guest()->rules();
            for (int i = 0; i < rules.size() && !refused; ++i) {
                if (rules.at(i)->creatorType() == u"visitor"_s)
                    continue;
                screen->rulesCollectionView()->scrollToItem(kit::IndexPath::forItem(i),
                                                            kit::CollectionView::ScrollPosition::top);
                QTRY_VERIFY(ruleAt(screen, i));
                QTest::mouseClick(ruleAt(screen, i)->iconDelete(), Qt::LeftButton);
                QTRY_COMPARE(m_app->toast(), admin);
                QVERIFY(!m_app->alert());
                QCOMPARE(StorageGuest::shared().guest()->rules().size(), rules.size());
                refused = true;
            }
            QTRY_VERIFY_WITH_TIMEOUT(!m_app->toastShown(), 5000);
            back();
            QTRY_VERIFY(list());
            QTRY_VERIFY_WITH_TIMEOUT(idle(list()) && list()->guests().size() >= 20, 15000);
        }
        QVERIFY2(refused, "no administrator's rule among the first twenty demo guests");
    }

    void guestAndRuleSurviveARestart()
    {
        m_app.reset();
        stopService();
        startService();
        const QJsonObject shown = runAgain();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.value(u"found"_s).toBool());
        QCOMPARE(shown.value(u"carNumber"_s).toString(), u"А555АК77"_s);
        QCOMPARE(shown.value(u"rowsShown"_s).toInt(), 1);
        QCOMPARE(shown.value(u"rules"_s).toArray(), QJsonArray{m_kept});
    }
};

int main(int argc, char** argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestGuestRound test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GuestRound.moc"
