// The whole app with the keyboard alone, against the seeded stand-in service: sign in, open a
// barrier, read a cut name, make a guest's rule (days and times on the pickers, a barrier), go to
// every screen and back, and sign out, pressing only Tab, arrows, PageDown, Enter, Space and Escape. On every screen
// the focus visits only shown, named controls and the accessibility tree names every control.
#include "AccessibilityTesting.h"
#include "ScreenHarness.h"
#include "StandInService.h"

#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/DeviceViewCell.h"
#include "barriers/ui/MainViewController.h"
#include "exchange/Configuration.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/StorageGuest.h"
#include "guests/ui/CreateGuestRuleViewController.h"
#include "guests/ui/GuestDetailViewController.h"
#include "guests/ui/GuestsViewController.h"
#include "journal/ui/FilterDevicesViewController.h"
#include "journal/ui/FiltersViewController.h"
#include "journal/ui/VisitViewCell.h"
#include "journal/ui/VisitsViewController.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/DropDown.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PickerWheel.h"
#include "kit/ui/Switch.h"
#include "kit/ui/Window.h"
#include "profile/ui/ChangePasswordViewController.h"
#include "profile/ui/ResetPasswordViewController.h"
#include "profile/ui/VisitorEditorViewController.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return node ? node->text(QAccessible::Name) : QString();
}

QString describe(QWidget* widget)
{
    if (!widget)
        return u"nothing"_s;
    return QString::fromLatin1(widget->metaObject()->className()) + u'/' + widget->objectName() + u" \""_s +
           accessibleName(widget) + u'"';
}

} // namespace

class TestKeyboardWalk : public QObject {
    Q_OBJECT

    StandInService m_service;
    std::unique_ptr<ScreenHarness> m_app;
    QStringList m_picked; // the rule's first day, start time and last day, as picked by keys

    kit::Window* window() const { return m_app->window(); }
    static QWidget* focused() { return QApplication::focusWidget(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window()->windowHandle(), key, modifiers);
    }

    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Presses Tab until the focused control's accessible name starts with `name`; false when a whole
    // round of the screen's stops does not reach it.
    bool tabTo(const QString& name)
    {
        for (int i = 0; i < 80; ++i) {
            press(Qt::Key_Tab);
            if (accessibleName(focused()).startsWith(name))
                return true;
        }
        return false;
    }

    // One round of Tab over the screen as it is (at most 80 stops): every stop is shown, lies in the
    // window and has a name, and Shift+Tab goes back over the same stops. Returns the stops' names in
    // Tab order, and a problem found as a name in angle brackets.
    QStringList tabRound()
    {
        QStringList names;
        QStringList problems;
        const auto settle = [&](const char* key) {
            // A list may load its next page when the focus reaches its end.
            if (!QTest::qWaitFor([this] { return loaded(); }, 10000))
                problems.append(u"<still loading after "_s + QLatin1String(key) + u" to "_s + describe(focused()) +
                                u'>');
        };
        press(Qt::Key_Tab);
        settle("Tab");
        QWidget* first = focused();
        if (!first)
            return {u"<no focus after Tab>"_s};
        for (QWidget* w = first; w && names.size() < 80;) {
            names.append(accessibleName(w));
            const QRect inWindow(w->mapTo(window(), QPoint(0, 0)), w->size());
            if (!w->isVisible() || names.last().trimmed().isEmpty() || !window()->rect().intersects(inWindow))
                problems.append(u"<bad stop: "_s + describe(w) + u'>');
            QWidget* before = w;
            press(Qt::Key_Tab);
            settle("Tab");
            w = focused();
            if (w == before && accessibleName(w) == names.last()) {
                problems.append(u"<Tab stayed on "_s + describe(w) + u'>');
                break;
            }
            if (w == first)
                break;
        }
        // The focus is on the first stop again, or on the one after the last checked. Rows are told
        // by what they read: a list may lay its rows out anew after a page.
        for (qsizetype i = names.size() - 1; i >= 0 && problems.isEmpty(); --i) {
            press(Qt::Key_Backtab);
            settle("Shift+Tab");
            if (accessibleName(focused()) != names.at(i))
                problems.append(u"<Shift+Tab went to "_s + describe(focused()) + u" instead of \""_s + names.at(i) +
                                u"\" after "_s + QString::number(names.size() - i) + u" of "_s +
                                QString::number(names.size()) + u'>');
        }
        return names + problems;
    }

    // What the user reaches on the screen shown now: every stop good and every control named.
    void checkScreen(const char* where)
    {
        QTRY_VERIFY(!m_app->navigation()->isTransitioning());
        const QStringList names = tabRound();
        for (const QString& n : names)
            QVERIFY2(!n.startsWith(u'<'), qPrintable(QString::fromLatin1(where) + u": "_s + n));
        QVERIFY2(!names.isEmpty(), where);
        const QStringList unnamed = unnamedControls(window());
        QVERIFY2(unnamed.isEmpty(), qPrintable(QString::fromLatin1(where) + u": "_s + unnamed.join(u", "_s)));
    }

    // No loading overlay is shown on the screen on top, nor a list's row for the page on its way.
    bool loaded() const
    {
        for (QWidget* overlay : m_app->top()->findChildren<QWidget*>(u"loadingOverlay"_s))
            if (overlay->isVisible())
                return false;
        for (auto* row : m_app->top()->findChildren<kit::CollectionViewCell*>())
            if (row->isVisible() && row->accessibleName() == u"Загрузка"_s && !row->visibleRegion().isEmpty())
                return false;
        return true;
    }

    MainViewController* barrierScreen() const { return m_app->topAs<MainViewController>(); }

    // Opens the barrier screen's menu from the keyboard and chooses the row with this title.
    void chooseFromMenu(const QString& title)
    {
        QVERIFY(barrierScreen());
        QVERIFY(tabTo(u"Меню"_s));
        press(Qt::Key_Return);
        kit::DropDown* menu = barrierScreen()->menu();
        QVERIFY(menu->isShown());
        for (int i = 0; i < 10 && accessibleName(focused()) != title; ++i)
            press(Qt::Key_Down);
        QCOMPARE(accessibleName(focused()), title);
        press(Qt::Key_Return);
    }

    // The rule editor's days and times with keys alone: Tab into the calendar, the arrows and
    // PageDown move the day, Return is "Ок"; Tab from the time field to the hours, on to the
    // minutes, Up and Down turn them, Tab to "Ок" and Space; Escape on a calendar is "Отмена".
    void pickADayAndATime()
    {
        auto* editor = m_app->topAs<CreateGuestRuleViewController>();
        QVERIFY(editor);
        const QString today = editor->rule()->dateFrom();
        QVERIFY(tabTo(u"Первый день"_s));
        QTRY_VERIFY(editor->datePicker()->calendar()->isVisible());
        press(Qt::Key_Tab);
        QCOMPARE(accessibleName(focused()), u"Календарь"_s);
        const QDate start = editor->datePicker()->date().date();
        press(Qt::Key_Right);
        press(Qt::Key_Down);
        press(Qt::Key_PageDown);
        const QDate day = start.addDays(8).addMonths(1);
        QCOMPARE(editor->datePicker()->date().date(), day);
        press(Qt::Key_Return);
        QTRY_VERIFY(!editor->datePicker()->isVisible());
        QCOMPARE(editor->rule()->dateFrom(), day.toString(u"yyyy-MM-dd"_s));
        QVERIFY(editor->dateFrom()->text().contains(QString::number(day.year())));

        // Tab goes on after the day's field, to the start time and into its wheels.
        press(Qt::Key_Tab);
        QCOMPARE(accessibleName(focused()), u"Время начала"_s);
        QTRY_VERIFY(editor->timePicker()->hourWheel()->isVisible());
        const QTime from = editor->timePicker()->date().time();
        press(Qt::Key_Tab);
        QCOMPARE(accessibleName(focused()), u"Часы"_s);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Tab);
        QCOMPARE(accessibleName(focused()), u"Минуты"_s);
        press(Qt::Key_Up);
        press(Qt::Key_Tab);
        QCOMPARE(accessibleName(focused()), u"Ок"_s);
        press(Qt::Key_Tab);
        QCOMPARE(accessibleName(focused()), u"Отмена"_s);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(accessibleName(focused()), u"Ок"_s);
        press(Qt::Key_Space);
        QTRY_VERIFY(!editor->timePicker()->isVisible());
        const QTime time((from.hour() + 2) % 24, (from.minute() + 59) % 60);
        QCOMPARE(editor->rule()->timeFrom(), time.toString(u"HH:mm"_s));
        QCOMPARE(editor->timeFrom()->text(), time.toString(u"HH:mm"_s));

        // Escape closes the last day's calendar without a change, and the editor stays.
        QVERIFY(tabTo(u"Последний день"_s));
        QTRY_VERIFY(editor->datePicker()->calendar()->isVisible());
        press(Qt::Key_Tab);
        QCOMPARE(accessibleName(focused()), u"Календарь"_s);
        press(Qt::Key_Left);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!editor->datePicker()->isVisible());
        QCOMPARE(editor->rule()->dateTo(), today);
        QCOMPARE(m_app->top(), editor);

        // The last day two months on, so that the rule can be saved.
        QVERIFY(tabTo(u"Последний день"_s));
        press(Qt::Key_Tab);
        QCOMPARE(accessibleName(focused()), u"Календарь"_s);
        const QDate last = editor->datePicker()->date().date().addMonths(1).addMonths(1);
        press(Qt::Key_PageDown);
        press(Qt::Key_PageDown);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(!editor->datePicker()->isVisible());
        QCOMPARE(editor->rule()->dateTo(), last.toString(u"yyyy-MM-dd"_s));
        m_picked = {day.toString(u"yyyy-MM-dd"_s), time.toString(u"HH:mm"_s), last.toString(u"yyyy-MM-dd"_s)};
    }

    // On the device screen the first barrier's switch is turned on with Space; Escape goes back to the
    // editor, a comment is typed, and "Сохранить" sends the rule picked by keys.
    void chooseABarrierAndSave()
    {
        for (int i = 0; i < 20 && !qobject_cast<kit::Switch*>(focused()); ++i)
            press(Qt::Key_Tab);
        auto* on = qobject_cast<kit::Switch*>(focused());
        QVERIFY2(on, "no barrier's switch reached with Tab");
        press(Qt::Key_Space);
        QVERIFY(on->isOn());
        escapeBackTo<CreateGuestRuleViewController>();
        QTRY_VERIFY(m_app->topAs<CreateGuestRuleViewController>()->heightViewBarriers() > 0);
        const qsizetype rules = StorageGuest::shared().guest()->rules().size();
        QVERIFY(tabTo(u"Комментарий"_s));
        type(u"Курьер"_s);
        press(Qt::Key_Return);
        QVERIFY(tabTo(u"Сохранить"_s));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->topAs<GuestDetailViewController>(), 10000);
        QTRY_VERIFY(!m_app->navigation()->isTransitioning());
        const auto saved = StorageGuest::shared().guest()->rules();
        QCOMPARE(saved.size(), rules + 1);
        const std::shared_ptr<GuestRule> rule = saved.last();
        QCOMPARE((QStringList{rule->dateFrom(), rule->timeFrom(), rule->dateTo()}), m_picked);
        QCOMPARE(rule->comment(), u"Курьер"_s);
    }

    // Escape goes back one screen.
    template <class Screen> void escapeBackTo()
    {
        kit::ViewController* from = m_app->top();
        press(Qt::Key_Escape);
        QTRY_VERIFY2(m_app->topAs<Screen>() && m_app->top() != from, qPrintable(describe(m_app->top())));
        QTRY_VERIFY(!m_app->navigation()->isTransitioning());
    }

private Q_SLOTS:
    void initTestCase()
    {
        prepareScreenTests();
        QString error;
        QVERIFY2(m_service.start(), qPrintable(m_service.failure()));
        ScreenHarness::resetStoredState();
        m_app = std::make_unique<ScreenHarness>();
        // The harness points the configuration at its own server; this walk talks to the service.
        QVERIFY2(Configuration::current().loadFile(m_service.configPath(), &error), qPrintable(error));
        QVERIFY(m_app->launch());
        QApplication::setActiveWindow(window());
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_service.stop();
    }

    void signIn()
    {
        QVERIFY(m_app->topAs<AuthViewController>());
        checkScreen("sign-in");
        QVERIFY(tabTo(u"Логин"_s));
        type(m_service.demoLogin());
        QVERIFY(tabTo(u"Пароль"_s));
        type(m_service.demoPassword());
        QVERIFY(tabTo(u"Войти"_s));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(barrierScreen() && !barrierScreen()->aView() && !barrierScreen()->devices().isEmpty(),
                                 15000);
        checkScreen("barriers");
    }

    void openABarrierAndReadACutName()
    {
        QVERIFY(barrierScreen());
        QVERIFY(tabTo(u"Открыть"_s));
        press(Qt::Key_Space);
        QTRY_VERIFY(m_app->alert());
        checkScreen("open confirmation");
        QVERIFY(tabTo(u"Открыть"_s)); // the round ended elsewhere in the box
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->toast(), u"Шлагбаум получил команду на открытие"_s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->toastShown(), 10000);

        // The arrows go from card to card; the card with the cut name reads whole.
        DeviceViewCell* cut = nullptr;
        for (int i = 0; i < 20 && !cut; ++i) {
            for (QWidget* w = focused(); w; w = w->parentWidget())
                if (auto* card = qobject_cast<DeviceViewCell*>(w); card && card->name()->text().endsWith(u"..."_s))
                    cut = card;
            if (!cut)
                press(Qt::Key_Right);
        }
        QVERIFY2(cut, "no card with a cut name reached with the arrow keys");
        QCOMPARE(accessibleName(cut), u"Шлагбаум у детской площадки"_s);
        QCOMPARE(cut->name()->toolTip(), u"Шлагбаум у детской площадки"_s);
    }

    void personalData()
    {
        chooseFromMenu(u"Личные данные"_s);
        QTRY_VERIFY(m_app->topAs<VisitorEditorViewController>());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 10000);
        checkScreen("personal data");
        escapeBackTo<MainViewController>();
    }

    void guests()
    {
        chooseFromMenu(u"Гости"_s);
        QTRY_VERIFY(m_app->topAs<GuestsViewController>());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->topAs<GuestsViewController>()->guests().size() == 20, 10000);
        checkScreen("guests");

        QVERIFY(tabTo(u"Открыть гостя"_s));
        press(Qt::Key_Return);
        QTRY_VERIFY(m_app->topAs<GuestDetailViewController>());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 10000);
        checkScreen("guest");

        QVERIFY(tabTo(u"Добавить правило"_s));
        press(Qt::Key_Return);
        QTRY_VERIFY(m_app->topAs<CreateGuestRuleViewController>());
        checkScreen("rule editor");
        pickADayAndATime();
        checkScreen("rule editor, a day and a time picked");
        QVERIFY(tabTo(u"Выбрать барьеры"_s));
        press(Qt::Key_Return);
        QTRY_VERIFY(m_app->topAs<FilterDevicesViewController>());
        checkScreen("rule barriers");
        chooseABarrierAndSave();
        checkScreen("guest with the new rule");
        escapeBackTo<GuestsViewController>();

        QVERIFY(tabTo(u"Добавить гостя"_s));
        press(Qt::Key_Return);
        QTRY_VERIFY(m_app->topAs<GuestDetailViewController>());
        checkScreen("new guest");
        escapeBackTo<GuestsViewController>();
        escapeBackTo<MainViewController>();
    }

    void journal()
    {
        chooseFromMenu(u"Журнал"_s);
        QTRY_VERIFY(m_app->topAs<VisitsViewController>());
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->topAs<VisitsViewController>()->visits().isEmpty(), 10000);
        checkScreen("journal");

        // A row with a photograph opens it with Enter; Escape closes it.
        bool reached = false;
        for (int i = 0; i < 30 && !reached; ++i) {
            press(Qt::Key_Tab);
            reached = qobject_cast<VisitViewCell*>(focused()) && static_cast<VisitViewCell*>(focused())->magnifier();
        }
        QVERIFY2(reached, "no row with a photograph reached with Tab");
        auto* row = static_cast<VisitViewCell*>(focused());
        QVERIFY(row->mediaZoom());
        press(Qt::Key_Return);
        QTRY_VERIFY(row->mediaZoom()->isPresented());
        press(Qt::Key_Escape);
        QTRY_VERIFY(!row->mediaZoom()->isPresented());
        QVERIFY(m_app->topAs<VisitsViewController>());

        QVERIFY(tabTo(u"Фильтр"_s));
        press(Qt::Key_Return);
        QTRY_VERIFY(m_app->topAs<FiltersViewController>());
        checkScreen("journal filters");
        QVERIFY(tabTo(u"Барьеры"_s));
        press(Qt::Key_Return);
        QTRY_VERIFY(m_app->topAs<FilterDevicesViewController>());
        checkScreen("journal barriers");
        escapeBackTo<FiltersViewController>();
        escapeBackTo<VisitsViewController>();
        escapeBackTo<MainViewController>();
    }

    void changePassword()
    {
        chooseFromMenu(u"Смена пароля"_s);
        QTRY_VERIFY(m_app->topAs<ChangePasswordViewController>());
        checkScreen("change password");
        escapeBackTo<MainViewController>();
    }

    void signOutAndTheResetScreen()
    {
        chooseFromMenu(u"Выход"_s);
        QTRY_VERIFY(m_app->topAs<AuthViewController>());
        QVERIFY(tabTo(u"Забыли пароль?"_s));
        press(Qt::Key_Space);
        QTRY_VERIFY(m_app->topAs<ResetPasswordViewController>());
        checkScreen("reset password");
        escapeBackTo<AuthViewController>();
    }
};

QTEST_MAIN(TestKeyboardWalk)
#include "tst_KeyboardWalk.moc"
