// The profile editor's personal-data tab as a user meets it: opened from the barrier screen's menu,
// typed into, saved against a local HTTPS service.
#include "EditorFixture.h"

#include "barriers/ui/MainViewController.h"
#include "exchange/StorageAuthentication.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NotificationCenter.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "profile/StorageVisitor.h"
#include "profile/ui/CarNumbersViewController.h"
#include "profile/ui/ProfileViewCell.h"
#include "profile/ui/ProfileViewController.h"
#include "profile/ui/VisitorEditorViewController.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using EditorFixture::profileWay;

// Starts from the fixture's profile and sets the top-level phone key, replacing any value already
// there. The phone goes in exactly as given, so a test can store digits, an empty string or text
// with spaces.
QJsonObject payload(const QString& phone, const QString& name = u"Мария"_s)
{
    QJsonObject o = profilePayload({}, name);
    o.insert(u"phone"_s, phone);
    return o;
}

// The rows top to bottom.
QList<ProfileViewCell*> rows(ProfileViewController* screen)
{
    // Holds borrowed pointers: the cells belong to the table, so a list is good for immediate use
    // and is built afresh on every call.
    QList<ProfileViewCell*> list;
    for (kit::CollectionViewCell* cell : screen->table()->visibleCells())
        if (auto* row = qobject_cast<ProfileViewCell*>(cell))
            list.append(row);
    // The order of visibleCells() is not relied on. Sorting by y makes index 0 the name row, 1 the
    // phone row and 2 the e-mail row, which the tests count on.
    std::sort(list.begin(), list.end(), [](ProfileViewCell* a, ProfileViewCell* b) { return a->y() < b->y(); });
    return list;
}

// Looks the row up again on every call and gives nullptr when there are too few rows. Callers pass
// 0 to 2 and use the result unchecked, so a missing row would crash the test rather than fail a
// comparison.
kit::TextField* field(ProfileViewController* screen, int row)
{
    const QList<ProfileViewCell*> list = rows(screen);
    return row < list.size() ? list.at(row)->txtValue() : nullptr;
}

using EditorFixture::type;

// Clears and refills the field with a click and key presses instead of setText(), so the input
// takes the path a user's typing takes, including the phone row's formatting. The click comes
// first because it gives the field the focus.
void replaceText(kit::TextField* f, const QString& text)
{
    QTest::mouseClick(f, Qt::LeftButton);
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_Backspace);
    type(f, text);
}

// Checks both the enabled flag and the picture. If the two disagree, saveActive() and
// saveInactive() are both false, so neither may be replaced by the negation of the other.
bool saveActive(ProfileViewController* screen)
{
    return screen->btnSave()->isEnabled() && screen->btnSave()->backgroundImageName() == u"bg_btn_save_active"_s;
}

bool saveInactive(ProfileViewController* screen)
{
    return !screen->btnSave()->isEnabled() && screen->btnSave()->backgroundImageName() == u"bg_btn_save_inactive"_s;
}

// Picks the PATCH requests out of the traffic on the profile path, since other methods may use
// that path too. A body that isn't a JSON object still counts, as an empty object, so the size is
// the number of save attempts that reached the server.
QList<QJsonObject> saves(const ScreenHarness& app)
{
    QList<QJsonObject> bodies;
    for (const TestHttpsServer::Request& r : app.requests(profileWay))
        if (r.method == "PATCH")
            bodies.append(QJsonDocument::fromJson(r.body).object());
    return bodies;
}

} // namespace

// Each test builds its own ScreenHarness, opens the editor through openEditor() and checks the
// pointer before using it. The helpers sit in the plain private section because QtTest runs
// private slots as tests.
class TestProfileScreen : public QObject {
    Q_OBJECT

private:
    static VisitorEditorViewController* openEditor(ScreenHarness& app, const QJsonObject& profile,
                                                   ScreenHarness::Handler save = {})
    {
        return EditorFixture::open(app, profile, std::move(save));
    }

    // Plays a server that accepts the save: it answers with the name, phone and e-mail it was sent
    // and leaves out the password keys. The 200 ms delay keeps the request pending long enough for
    // a test to see aView() set before it is cleared.
    static TestHttpsServer::Response saved(const TestHttpsServer::Request& r)
    {
        const QJsonObject params = QJsonDocument::fromJson(r.body).object().value(u"params"_s).toObject();
        QJsonObject echo{{u"name"_s, params.value(u"name"_s)},
                         {u"phone"_s, params.value(u"phone"_s)},
                         {u"email"_s, params.value(u"email"_s)}};
        TestHttpsServer::Response response = ScreenHarness::envelope(echo);
        response.delayMs = 200;
        return response;
    }

private Q_SLOTS:
    void initTestCase() { prepareScreenTests(); }
    // Runs before every test function and every data row. The storages are process-wide
    // singletons, so without this a visitor or session from one case would carry over into the
    // next.
    void init()
    {
        ScreenHarness::resetStoredState();
        StorageVisitor::shared().setVisitor(nullptr);
    }

    void opensWithTheStoredValuesAndThePhoneMasked_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("shown");
        QTest::newRow("digits only") << u"79123456789"_s << u"+7 (912) 345-67-89"_s;
        QTest::newRow("empty") << QString() << QString();
        // The spaces are dropped first, leaving 891234. The mask then gives 8 after the plus, 912
        // in brackets and 34 as the start of the next group.
        QTest::newRow("stored with literals") << u"8 912 34"_s << u"+8 (912) 34"_s;
    }

    void opensWithTheStoredValuesAndThePhoneMasked()
    {
        QFETCH(QString, phone);
        QFETCH(QString, shown);
        ScreenHarness app;
        VisitorEditorViewController* editor = openEditor(app, payload(phone));
        QVERIFY(editor);
        ProfileViewController* screen = editor->profile();
        QCOMPARE(editor->selectedViewController(), screen);
        QCOMPARE(app.navigation()->navigationBar()->title(), u"Личные данные"_s);
        const QList<ProfileViewCell*> list = rows(screen);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0)->txtTitle()->text(), u"ФИО"_s);
        QCOMPARE(list.at(1)->txtTitle()->text(), u"Номер телефона"_s);
        QCOMPARE(list.at(2)->txtTitle()->text(), u"E-mail"_s);
        QCOMPARE(list.at(0)->txtValue()->text(), u"Мария"_s);
        QCOMPARE(list.at(1)->txtValue()->text(), shown);
        QCOMPARE(list.at(2)->txtValue()->text(), u"maria@example.org"_s);
        QCOMPARE(list.at(1)->txtValue()->keyboardType(), kit::TextField::KeyboardType::phonePad);
        QCOMPARE(list.at(2)->txtValue()->keyboardType(), kit::TextField::KeyboardType::emailAddress);
        QCOMPARE(list.at(1)->txtValue()->accessibleName(), u"Номер телефона"_s);
        // Nothing has been edited yet, so Save has to start out disabled.
        QVERIFY(saveInactive(screen));
        QCOMPARE(screen->btnSave()->objectName(), u"btnSave"_s);
        // Opening sends nothing of its own.
        QVERIFY(saves(app).isEmpty());
    }

    void typingMasksThePhoneRowOnly()
    {
        ScreenHarness app;
        VisitorEditorViewController* editor = openEditor(app, payload(QString()));
        QVERIFY(editor);
        ProfileViewController* screen = editor->profile();
        // The name and e-mail texts contain pieces that look like a masked phone. They must come
        // back unchanged, which shows that masking depends on the row and not on what is typed.
        replaceText(field(screen, 0), u"Анна +7(9"_s);
        QCOMPARE(field(screen, 0)->text(), u"Анна +7(9"_s);
        QTest::mouseClick(field(screen, 1), Qt::LeftButton);
        type(field(screen, 1), u"8"_s);
        QCOMPARE(field(screen, 1)->text(), u"+8"_s);
        // The letter is discarded, so the digits are 8912 and the field shows +8 (912. The closing
        // bracket is absent until a digit follows the area code.
        type(field(screen, 1), u"9a12"_s);
        QCOMPARE(field(screen, 1)->text(), u"+8 (912"_s);
        replaceText(field(screen, 2), u"a+7(9@x.ru"_s);
        QCOMPARE(field(screen, 2)->text(), u"a+7(9@x.ru"_s);
    }

    // Mending the area code in the middle of a stored number, with the keys: the cursor stays where
    // the digits go, and what Return takes is the number as shown.
    void editingInTheMiddleOfThePhoneKeepsTheCursorThere()
    {
        ScreenHarness app;
        VisitorEditorViewController* editor = openEditor(app, payload(u"79990001122"_s));
        QVERIFY(editor);
        ProfileViewController* screen = editor->profile();
        kit::TextField* phone = field(screen, 1);
        QCOMPARE(phone->text(), u"+7 (999) 000-11-22"_s);
        QTest::mouseClick(phone, Qt::LeftButton);
        QTest::keyClick(phone, Qt::Key_Home);
        // Seven steps from the start pass "+7 (999" and leave the cursor just before the closing
        // bracket, after the last digit of the area code.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(phone, Qt::Key_Right);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(phone, Qt::Key_Backspace);
        // Removing 999 leaves the digits 70001122, which are regrouped from the left: 7, 000, 112,
        // 2. The later digits move up into the area code until new ones are typed.
        QCOMPARE(phone->text(), u"+7 (000) 112-2"_s);
        type(phone, u"912"_s);
        QCOMPARE(phone->text(), u"+7 (912) 000-11-22"_s);
        QCOMPARE(phone->cursorPosition(), 7);
        // A paste in the middle goes in there too (and the twelfth digit falls off the end).
        QGuiApplication::clipboard()->setText(u"5"_s);
        QTest::keyClick(phone, Qt::Key_V, Qt::ControlModifier);
        // The pasted 5 makes twelve digits, 791250001122. The mask keeps eleven, so the final 2 is
        // lost, and the cursor lands at 10, right after the 5 in "+7 (912) 5".
        QCOMPARE(phone->text(), u"+7 (912) 500-01-12"_s);
        QCOMPARE(phone->cursorPosition(), 10);
        QTest::keyClick(phone, Qt::Key_Return);
        // The stored phone is the bare digits, without the mask's plus, brackets, spaces or
        // dashes.
        QCOMPARE(StorageVisitor::shared().visitor()->phone(), u"79125000112"_s);
    }

    void returnStoresTheDigitsAndActivatesSaveOnce()
    {
        ScreenHarness app;
        VisitorEditorViewController* editor = openEditor(app, payload(u"79990001122"_s), &TestProfileScreen::saved);
        QVERIFY(editor);
        ProfileViewController* screen = editor->profile();
        kit::TextField* phone = field(screen, 1);
        replaceText(phone, u"89123456789"_s);
        QCOMPARE(phone->text(), u"+8 (912) 345-67-89"_s);
        // Typed but not collected: not in the stored visitor.
        QCOMPARE(StorageVisitor::shared().visitor()->phone(), u"79990001122"_s);
        QTest::keyClick(phone, Qt::Key_Return);
        QVERIFY(!phone->isFirstResponder());
        QCOMPARE(StorageVisitor::shared().visitor()->phone(), u"89123456789"_s);
        // The button changes on the next turn of the main loop.
        QVERIFY(saveInactive(screen));
        QTRY_VERIFY(saveActive(screen));

        // Saved: inactive again; another return without a change leaves it so.
        QTest::mouseClick(screen->btnSave(), Qt::LeftButton);
        // Waits for aView() to appear and then to go. Waiting just for it to be gone could succeed
        // at once, before the save had begun.
        QTRY_VERIFY(screen->aView());
        QTRY_VERIFY(!screen->aView());
        QVERIFY(saveInactive(screen));
        QTest::mouseClick(phone, Qt::LeftButton);
        QTest::keyClick(phone, Qt::Key_Return);
        // Gives a deferred button update the chance to happen. Without it the next check would
        // pass even if the unchanged return had activated Save.
        QCoreApplication::processEvents();
        QVERIFY(saveInactive(screen));
        QCOMPARE(saves(app).size(), 1);
    }

    void saveSendsTheStoredValuesAndTheAnswerUpdatesTheSession()
    {
        ScreenHarness app;
        VisitorEditorViewController* editor = openEditor(app, payload(u"79990001122"_s), &TestProfileScreen::saved);
        QVERIFY(editor);
        ProfileViewController* screen = editor->profile();
        replaceText(field(screen, 0), u"Анна Иванова"_s);
        replaceText(field(screen, 2), u"anna@example.org"_s);
        // A tap on the background collects as Return does.
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(10, screen->height() - 80));
        QVERIFY(!field(screen, 2)->isFirstResponder());
        QCOMPARE(StorageVisitor::shared().visitor()->name(), u"Анна Иванова"_s);
        QCOMPARE(StorageVisitor::shared().visitor()->email(), u"anna@example.org"_s);
        QTRY_VERIFY(saveActive(screen));

        QTest::mouseClick(screen->btnSave(), Qt::LeftButton);
        QTRY_VERIFY(screen->aView());
        QTRY_VERIFY(!screen->aView());
        QVERIFY(saveInactive(screen));
        QVERIFY(!app.toastShown());
        const QList<QJsonObject> bodies = saves(app);
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(u"user_uid"_s).toString(), u"uid-1"_s);
        // The whole object is compared, so an extra or missing key fails. The untouched phone is
        // sent along with the edited values, and both password keys are present as empty strings.
        QCOMPARE(bodies.first().value(u"params"_s).toObject(), (QJsonObject{{u"name"_s, u"Анна Иванова"_s},
                                                                            {u"phone"_s, u"79990001122"_s},
                                                                            {u"email"_s, u"anna@example.org"_s},
                                                                            {u"password"_s, QString()},
                                                                            {u"password_repeat"_s, QString()}}));
        // The session's user name follows the name echoed in the answer.
        QCOMPARE(StorageAuthentication::shared().authentication()->userName(), u"Анна Иванова"_s);
    }

    void aSaveNotAcceptedKeepsTheButtonActive_data()
    {
        QTest::addColumn<TestHttpsServer::Response>("response");
        QTest::addColumn<QString>("message");
        // A refusal carries its own message, which is shown as it is. The two rows below give no
        // usable message and share one general text.
        QTest::newRow("refused") << ScreenHarness::bare(false, u"Некорректный e-mail"_s) << u"Некорректный e-mail"_s;
        QTest::newRow("connection dropped") << ScreenHarness::dropped() << u"Неизвестная ошибка"_s;
        QTest::newRow("not JSON") << ScreenHarness::raw(502, "<html/>") << u"Неизвестная ошибка"_s;
    }

    void aSaveNotAcceptedKeepsTheButtonActive()
    {
        QFETCH(TestHttpsServer::Response, response);
        QFETCH(QString, message);
        ScreenHarness app;
        // The lambda holds its own copy of the response and returns it for every save, so the
        // second attempt below meets the same failure.
        VisitorEditorViewController* editor = openEditor(
            app, payload(u"79990001122"_s), [response](const TestHttpsServer::Request&) { return response; });
        QVERIFY(editor);
        ProfileViewController* screen = editor->profile();
        replaceText(field(screen, 0), u"Анна"_s);
        QTest::keyClick(field(screen, 0), Qt::Key_Return);
        QTRY_VERIFY(saveActive(screen));
        QTest::mouseClick(screen->btnSave(), Qt::LeftButton);
        QTRY_COMPARE(app.toast(), message);
        QTRY_VERIFY(!screen->aView());
        QVERIFY(saveActive(screen));
        QCOMPARE(StorageVisitor::shared().visitor()->name(), u"Анна"_s);
        // Waits for the first toast to leave before saving again, allowing up to four seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!app.toastShown(), 4000);
        // Still active: the same stored values go again, without a new change collected.
        const qsizetype before = saves(app).size();
        QTest::mouseClick(screen->btnSave(), Qt::LeftButton);
        // Compares with the count taken just before the click, so the check doesn't depend on how
        // many requests the first attempt made.
        QTRY_VERIFY(saves(app).size() > before);
        QCOMPARE(saves(app).last().value(u"params"_s).toObject().value(u"name"_s).toString(), u"Анна"_s);
    }

    void withoutASessionNothingIsSent()
    {
        ScreenHarness app;
        VisitorEditorViewController* editor = openEditor(app, payload(QString()), &TestProfileScreen::saved);
        QVERIFY(editor);
        ProfileViewController* screen = editor->profile();
        replaceText(field(screen, 0), u"Анна"_s);
        QTest::keyClick(field(screen, 0), Qt::Key_Return);
        QTRY_VERIFY(saveActive(screen));
        // Signing out comes after Save is active, so the click really starts a save and the
        // missing user is found at that point. The edit stays, and so does the active button.
        StorageAuthentication::shared().signOut();
        QTest::mouseClick(screen->btnSave(), Qt::LeftButton);
        QTRY_COMPARE(app.toast(), u"Не удалось получить индентификатор пользователя"_s);
        QTRY_VERIFY(!screen->aView());
        QVERIFY(saves(app).isEmpty());
        QVERIFY(saveActive(screen));
    }

    void tabsNameTheScreenAndEscapeGoesBack()
    {
        ScreenHarness app;
        VisitorEditorViewController* editor = openEditor(app, payload(QString()));
        QVERIFY(editor);
        QCOMPARE(editor->tabButton(0)->text(), u"Личные данные"_s);
        QCOMPARE(editor->tabButton(1)->text(), u"Номера авто"_s);
        QTest::mouseClick(editor->tabButton(1), Qt::LeftButton);
        QCOMPARE(editor->selectedViewController(), editor->carNumbers());
        QCOMPARE(app.navigation()->navigationBar()->title(), u"Номера авто"_s);
        // Back with the keyboard: Tab reaches the tabs, Space picks one.
        editor->tabButton(1)->setFocus();
        // Shift+Tab moves the focus from the second tab back to the first, and Space then selects
        // it.
        QTest::keyClick(editor->tabButton(1), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), editor->tabButton(0));
        QTest::keyClick(editor->tabButton(0), Qt::Key_Space);
        QCOMPARE(editor->selectedViewController(), editor->profile());
        QCOMPARE(app.navigation()->navigationBar()->title(), u"Личные данные"_s);

        QTest::mouseClick(field(editor->profile(), 0), Qt::LeftButton);
        // Escape is pressed while a text field has the focus, so the field must not swallow it.
        QTest::keyClick(field(editor->profile(), 0), Qt::Key_Escape);
        QTRY_VERIFY(app.topAs<MainViewController>());
    }

    void tabGoesThroughTheRowsToSaveAndEnterSaves()
    {
        ScreenHarness app;
        VisitorEditorViewController* editor = openEditor(app, payload(u"79990001122"_s), &TestProfileScreen::saved);
        QVERIFY(editor);
        ProfileViewController* screen = editor->profile();
        replaceText(field(screen, 0), u"Анна"_s);
        QTest::keyClick(field(screen, 0), Qt::Key_Return);
        // Save must be enabled before the walk starts, because Qt doesn't give a disabled widget
        // the focus and Tab would pass it by.
        QTRY_VERIFY(saveActive(screen));
        QTest::mouseClick(field(screen, 0), Qt::LeftButton);
        // Keys go to whatever has the focus now, so each step continues from where the last one
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field(screen, 1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field(screen, 2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen->btnSave());
        QTest::keyClick(screen->btnSave(), Qt::Key_Return);
        QTRY_COMPARE(saves(app).size(), 1);
        // The answer arrives about 200 ms after the request, so the button's change is waited for.
        QTRY_VERIFY(saveInactive(screen));
    }

    void keyboardOverTheEditedRowMovesTheScreenUp()
    {
        ScreenHarness app;
        VisitorEditorViewController* editor = openEditor(app, payload(QString()));
        QVERIFY(editor);
        ProfileViewController* screen = editor->profile();
        kit::TextField* email = field(screen, 2);
        QTest::mouseClick(email, Qt::LeftButton);
        QCOMPARE(screen->activeTextField(), email);
        const int h = app.window()->height();
        // The keyboard covers everything below the top 100 pixels, to reach the e-mail row, the
        // lowest of the three. In a window 800 high it would be 700 tall with its top at 100.
        const int keyboard = h - 100;
        kit::NotificationCenter::defaultCenter().post(
            kit::Notification{kit::NotificationCenter::keyboardWillShowNotification(),
                              QRect(0, h - keyboard, app.window()->width(), keyboard),
                              {}});
        // The screen rises by the full keyboard height, -700 in that example, and the hide
        // notification brings it back to 0. Both are read at once, so the handlers must move it
        // without animation or delay.
        QCOMPARE(screen->y(), -keyboard);
        kit::NotificationCenter::defaultCenter().post(kit::NotificationCenter::keyboardWillHideNotification());
        QCOMPARE(screen->y(), 0);
    }
};

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is declared in a .cpp file.
QTEST_MAIN(TestProfileScreen)
#include "tst_ProfileScreen.moc"
