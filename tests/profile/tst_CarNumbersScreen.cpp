// The car-number tab as a user meets it: rows added, edited, saved and deleted with clicks and typed
// text, the requests answered by a local HTTPS service.
#include "EditorFixture.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "profile/CarNumber.h"
#include "profile/ui/CarNumberViewCell.h"
#include "profile/ui/CarNumbersViewController.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using EditorFixture::type;

namespace {

// Used both to register the answers in openTab and to look up the received requests, so the two
// refer to the same endpoint.
const QString carWay = u"profile/carNumber"_s;

// Starts from the harness's common profile and sets its "carNumbers" list. The pairs keep their
// order in the array, and the tests expect the rows and the stored list in that same order.
QJsonObject payloadWith(const QList<QPair<int, QString>>& cars)
{
    QJsonArray list;
    for (const auto& [id, number] : cars)
        list.append(QJsonObject{{u"id"_s, id}, {u"number"_s, number}});
    QJsonObject o = profilePayload({});
    o.insert(u"carNumbers"_s, list);
    return o;
}

// The visible car-number cells from top to bottom; cells of another type are skipped. Sorting by y
// makes at(0) the top row and last() the bottom one, whatever order visibleCells() gives.
QList<CarNumberViewCell*> rows(CarNumbersViewController* screen)
{
    QList<CarNumberViewCell*> list;
    for (kit::CollectionViewCell* cell : screen->collectionView()->visibleCells())
        if (auto* row = qobject_cast<CarNumberViewCell*>(cell))
            list.append(row);
    std::sort(list.begin(), list.end(), [](CarNumberViewCell* a, CarNumberViewCell* b) { return a->y() < b->y(); });
    return list;
}

// The model's side of a comparison: each car as "id:number", for example "5:А123ВС77", in stored
// order. With the ID included, a record replaced by another with the same text still shows as a
// difference.
QStringList storedNumbers()
{
    QStringList numbers;
    for (const auto& car : StorageVisitor::shared().visitor()->carNumbers())
        numbers.append(u"%1:%2"_s.arg(car->ID()).arg(car->number()));
    return numbers;
}

// The screen's side of a comparison. It reads the text fields themselves, so text typed but not
// yet saved appears here while storedNumbers() still gives the old value.
QStringList shownNumbers(CarNumbersViewController* screen)
{
    QStringList numbers;
    for (CarNumberViewCell* row : rows(screen))
        numbers.append(row->txtNumber()->text());
    return numbers;
}

// True only when every sign of editing agrees: the flag, the enabled field, both icons and the
// colours. It is not the negation of inDisplayMode(): a row that switched only partly fails both
// checks.
bool inEditMode(CarNumberViewCell* row)
{
    return row->isEditMode() && row->txtNumber()->isEnabled() && row->iconEdit()->imageName() == u"ic_save"_s &&
           row->iconEdit()->backgroundColor() == kit::Colors::systemGreen() &&
           row->iconDelete()->imageName() == u"ic_close"_s && row->txtNumber()->textColor() == kit::Colors::black();
}

// The same two icons serve both modes. Here a click on iconEdit starts editing and one on
// iconDelete deletes; in edit mode the same clicks save and cancel.
bool inDisplayMode(CarNumberViewCell* row)
{
    return !row->isEditMode() && !row->txtNumber()->isEnabled() && row->iconEdit()->imageName() == u"ic_edit"_s &&
           row->iconEdit()->backgroundColor() == kit::Colors::systemBlue() &&
           row->iconDelete()->imageName() == u"ic_delete"_s && row->txtNumber()->textColor() == kit::Colors::gray();
}

// Filters the car-number requests by HTTP method: PUT creates, PATCH updates, DELETE deletes.
// Requests go out asynchronously, so the tests poll the size with QTRY_COMPARE before they call
// first(), which must not be used on an empty list.
QList<TestHttpsServer::Request> requestsWith(const ScreenHarness& app, const QByteArray& method)
{
    QList<TestHttpsServer::Request> found;
    for (const TestHttpsServer::Request& r : app.requests(carWay))
        if (r.method == method)
            found.append(r);
    return found;
}

// The body is an object with the arguments under "params". A body that is not JSON or lacks the
// key gives an empty object, so a comparison fails instead of crashing.
QJsonObject params(const TestHttpsServer::Request& r)
{
    return QJsonDocument::fromJson(r.body).object().value(u"params"_s).toObject();
}

} // namespace

// Each test runs its own ScreenHarness, opens the tab through openTab, acts with clicks and keys,
// then compares three things: the stored visitor, the rows shown and the requests received. Checks
// right after a click use QCOMPARE or QVERIFY, to show that the change is immediate; those that
// depend on the network or on redrawing poll with the QTRY macros. The stored visitor and m_delete
// outlive a single test, so init() resets both.
class TestCarNumbersScreen : public QObject {
    Q_OBJECT

private:
    // The answer to DELETE for the current test. Empty means the default acceptance in openTab.
    ScreenHarness::Handler m_delete;

    // The service: a create gets ID 77 and the sent text, an update is echoed, a delete as the test says.
    CarNumbersViewController* openTab(ScreenHarness& app, const QJsonObject& profile)
    {
        app.on(carWay, [this](const TestHttpsServer::Request& r) {
            const QJsonObject p = params(r);
            // 77 differs from the IDs the tests put in the profile, so a stored "77:..." can only
            // have come from this answer.
            if (r.method == "PUT")
                return ScreenHarness::envelope(QJsonObject{{u"id"_s, 77}, {u"number"_s, p.value(u"number"_s)}});
            if (r.method == "PATCH")
                return ScreenHarness::envelope(
                    QJsonObject{{u"id"_s, p.value(u"id"_s)}, {u"number"_s, p.value(u"number"_s)}});
            // Reached by methods other than PUT and PATCH. m_delete is read when the request
            // arrives, not when the handler is registered, so a test may set it before or after
            // openTab.
            if (m_delete)
                return m_delete(r);
            return ScreenHarness::envelope(QJsonObject{{u"id"_s, p.value(u"id"_s)}, {u"number"_s, QString()}});
        });
        // The handler above is registered before this call launches the app. A null result means
        // that a step on the way to the editor failed or timed out, hence the QVERIFY(screen)
        // after each openTab.
        VisitorEditorViewController* editor = EditorFixture::open(app, profile);
        if (!editor)
            return nullptr;
        QTest::mouseClick(editor->tabButton(1), Qt::LeftButton);
        return editor->carNumbers();
    }

    // Replaces a row's number and saves it, from either mode. A row already being edited must not
    // get the first click, because there iconEdit saves and would end the editing before anything
    // is typed.
    static void saveRow(CarNumberViewCell* row, const QString& text)
    {
        if (!row->isEditMode())
            QTest::mouseClick(row->iconEdit(), Qt::LeftButton);
        // The old text is selected and erased with keys, so the new text replaces it instead of
        // being added to it, and the field sees the same events as from a user.
        row->txtNumber()->selectAll();
        QTest::keyClick(row->txtNumber(), Qt::Key_Backspace);
        type(row->txtNumber(), text);
        QTest::mouseClick(row->iconEdit(), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { prepareScreenTests(); }
    // Qt Test calls this before each test function and again before each data row. The stored
    // visitor is shared by the whole process: EditorFixture::open waits for a visitor with an
    // e-mail, and one left by the previous test could end that wait before the new profile
    // arrives.
    void init()
    {
        ScreenHarness::resetStoredState();
        StorageVisitor::shared().setVisitor(nullptr);
        m_delete = {};
    }

    void showsTheStoredNumbersInDisplayMode()
    {
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}, {6, u"X001XX"_s}}));
        QVERIFY(screen);
        QCOMPARE(app.navigation()->navigationBar()->title(), u"Номера авто"_s);
        const QList<CarNumberViewCell*> list = rows(screen);
        QCOMPARE(shownNumbers(screen), (QStringList{u"А123ВС77"_s, u"X001XX"_s}));
        for (CarNumberViewCell* row : list) {
            QVERIFY(inDisplayMode(row));
            QCOMPARE(row->height(), 56);
            QCOMPARE(row->layer()->cornerRadius(), 5.0);
        }
        // The numbers come with the profile answer; opening the tab sends no car-number request of
        // its own.
        QVERIFY(app.requests(carWay).isEmpty());
    }

    // A second add ends the editing of the first new row but keeps that row, although it is still
    // empty.
    void addingTwiceGivesTwoLocalRowsOnlyTheLastEditing()
    {
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}}));
        QVERIFY(screen);
        QTest::mouseClick(screen->btnAddCarNumber(), Qt::LeftButton);
        QTest::mouseClick(screen->btnAddCarNumber(), Qt::LeftButton);
        const QList<CarNumberViewCell*> list = rows(screen);
        QCOMPARE(list.size(), 3);
        QVERIFY(inDisplayMode(list.at(0)));
        QVERIFY(inDisplayMode(list.at(1)));
        QVERIFY(inEditMode(list.at(2)));
        QVERIFY(list.at(2)->txtNumber()->isFirstResponder());
        // Index 0 is the stored car; 1 and 2 are the local records, still marked as to be created.
        // Only the last is active, which matches the one row in edit mode.
        const auto cars = StorageVisitor::shared().visitor()->carNumbers();
        QVERIFY(cars.at(1)->isCreate() && !cars.at(1)->isActive());
        QVERIFY(cars.at(2)->isCreate() && cars.at(2)->isActive());
        QVERIFY(app.requests(carWay).isEmpty());
    }

    // What the user types against what must be stored and sent. For example "a123bc77rus9" becomes
    // "A123BC77RUS9" in upper case and is cut after ten characters to "A123BC77RU"; in "жа1-б2"
    // the letters Ж and Б and the dash are dropped, which leaves "А12".
    void savingANewNumberCreatesItAtTheService_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("lower-case Cyrillic with a space: upper case, no space") << u"ав 123 с"_s << u"АВ123С"_s;
        QTest::newRow("twelve characters: ten kept") << u"a123bc77rus9"_s << u"A123BC77RU"_s;
        QTest::newRow("letters outside the plate set dropped") << u"жа1-б2"_s << u"А12"_s;
    }

    void savingANewNumberCreatesItAtTheService()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}, {6, u"X001XX"_s}}));
        QVERIFY(screen);
        QTest::mouseClick(screen->btnAddCarNumber(), Qt::LeftButton);
        // The added row stands last and is already in edit mode, so the text is typed straight
        // into it and the next click on iconEdit saves.
        CarNumberViewCell* row = rows(screen).last();
        type(row->txtNumber(), typed);
        QTest::mouseClick(row->iconEdit(), Qt::LeftButton);
        // At once: display mode, the stored text shown.
        QVERIFY(inDisplayMode(row));
        QCOMPARE(row->txtNumber()->text(), sent);
        QTRY_COMPARE(requestsWith(app, "PUT").size(), 1);
        // The whole object is compared, so a create must send the number alone: the local record
        // has no service ID to send.
        QCOMPARE(params(requestsWith(app, "PUT").first()), (QJsonObject{{u"number"_s, sent}}));
        // The answer: the service's record at the end, the placeholder gone.
        QTRY_COMPARE(storedNumbers(), (QStringList{u"5:А123ВС77"_s, u"6:X001XX"_s, u"77:"_s + sent}));
        QTRY_COMPARE(shownNumbers(screen), (QStringList{u"А123ВС77"_s, u"X001XX"_s, sent}));
        QTRY_VERIFY(!row->aView() && !screen->findChild<kit::LoadingOverlay*>());
        // The last record is now the one from the answer, so a later save of it would be an update
        // and not a second create.
        QVERIFY(!StorageVisitor::shared().visitor()->carNumbers().last()->isCreate());
        QVERIFY(!app.toastShown());
    }

    void editingAnExistingNumberUpdatesIt()
    {
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}, {6, u"X001XX"_s}}));
        QVERIFY(screen);
        CarNumberViewCell* row = rows(screen).at(1);
        QTest::mouseClick(row->iconEdit(), Qt::LeftButton);
        QVERIFY(inEditMode(row));
        QVERIFY(row->txtNumber()->isFirstResponder());
        // The row is already in edit mode here, so saveRow only replaces the text and clicks save.
        saveRow(row, u"м777мм"_s);
        QVERIFY(inDisplayMode(row));
        QTRY_COMPARE(requestsWith(app, "PATCH").size(), 1);
        // Unlike a create, an update names the record by its ID. The Cyrillic letters arrive in
        // upper case.
        QCOMPARE(params(requestsWith(app, "PATCH").first()), (QJsonObject{{u"id"_s, 6}, {u"number"_s, u"М777ММ"_s}}));
        // The overlay disappears once the answer has been handled; only then does the next line
        // show that the record kept its ID and its place after the echo.
        QTRY_VERIFY(!screen->findChild<kit::LoadingOverlay*>());
        QCOMPARE(storedNumbers(), (QStringList{u"5:А123ВС77"_s, u"6:М777ММ"_s}));
    }

    // Cancel shows the number as stored again: what the field shows is what the service holds.
    void cancelPutsTheStoredNumberBack()
    {
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}}));
        QVERIFY(screen);
        CarNumberViewCell* row = rows(screen).first();
        QTest::mouseClick(row->iconEdit(), Qt::LeftButton);
        row->txtNumber()->selectAll();
        QTest::keyClick(row->txtNumber(), Qt::Key_Backspace);
        type(row->txtNumber(), u"в777ор"_s);
        // In edit mode this icon is the cross, so the click cancels the editing and asks nothing.
        QTest::mouseClick(row->iconDelete(), Qt::LeftButton);
        QVERIFY(inDisplayMode(row));
        QCOMPARE(row->txtNumber()->text(), u"А123ВС77"_s);
        QCOMPARE(storedNumbers(), QStringList{u"5:А123ВС77"_s});
        // Editing again starts from the stored number.
        QTest::mouseClick(row->iconEdit(), Qt::LeftButton);
        QVERIFY(inEditMode(row));
        QCOMPARE(row->txtNumber()->text(), u"А123ВС77"_s);
        QVERIFY(app.requests(carWay).isEmpty());
    }

    // The bin asks first, as for guests and rules; "Отмена" or Escape keep the number.
    void theBinAsksBeforeDeleting_data()
    {
        // Both ways of declining must leave the same state, so they share one test body.
        QTest::addColumn<bool>("escape");
        QTest::newRow("Отмена") << false;
        QTest::newRow("Escape") << true;
    }

    void theBinAsksBeforeDeleting()
    {
        QFETCH(bool, escape);
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}, {6, u"X001XX"_s}}));
        QVERIFY(screen);
        // The second row is used, so the number in the question must come from the row clicked and
        // not from the first one.
        QTest::mouseClick(rows(screen).at(1)->iconDelete(), Qt::LeftButton);
        QTRY_VERIFY(app.alert());
        QCOMPARE(app.alert()->title(), u"Подтверждение"_s);
        auto* alert = qobject_cast<kit::AlertController*>(app.alert());
        QVERIFY(alert);
        QCOMPARE(alert->message(), u"Вы точно хотите удалить номер X001XX?"_s);
        QVERIFY(app.alertButton(u"Подтвердить"_s));
        // While the question is open nothing has been removed yet; the deletion waits for the
        // confirmation.
        QCOMPARE(storedNumbers(), (QStringList{u"5:А123ВС77"_s, u"6:X001XX"_s}));
        if (escape)
            QTest::keyClick(app.alert(), Qt::Key_Escape);
        else
            QTest::mouseClick(app.alertButton(u"Отмена"_s), Qt::LeftButton);
        QTRY_VERIFY(!app.alert());
        QCOMPARE(storedNumbers(), (QStringList{u"5:А123ВС77"_s, u"6:X001XX"_s}));
        QCOMPARE(shownNumbers(screen), (QStringList{u"А123ВС77"_s, u"X001XX"_s}));
        QVERIFY(app.requests(carWay).isEmpty());
    }

    void savingAnEmptyExistingNumberIsRefusedHere()
    {
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}}));
        QVERIFY(screen);
        CarNumberViewCell* row = rows(screen).first();
        // The space and the dash are both dropped from a number, so what remains to save is an
        // empty text.
        saveRow(row, u" -"_s);
        QTRY_COMPARE(app.toast(), u"Заполните номер"_s);
        QVERIFY(inDisplayMode(row));
        QCOMPARE(storedNumbers(), QStringList{u"5:"_s});
        QTRY_VERIFY(!screen->findChild<kit::LoadingOverlay*>());
        // The message comes from the app itself: an empty number never reaches the service.
        QVERIFY(app.requests(carWay).isEmpty());
    }

    // A row the service has never seen is removed without a question and without a request. The
    // two clicks hit the same icon: the first cancels the editing, the second deletes.
    void deletingALocalRowSendsNothing()
    {
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}}));
        QVERIFY(screen);
        QTest::mouseClick(screen->btnAddCarNumber(), Qt::LeftButton);
        CarNumberViewCell* row = rows(screen).last();
        type(row->txtNumber(), u"B2"_s);
        QTest::mouseClick(row->iconDelete(), Qt::LeftButton); // cancel
        QVERIFY(inDisplayMode(row));
        QTest::mouseClick(row->iconDelete(), Qt::LeftButton); // delete
        // Compared without waiting, because a local row leaves the stored list within the click;
        // the rows on the screen may follow a little later.
        QCOMPARE(storedNumbers(), QStringList{u"5:А123ВС77"_s});
        QTRY_COMPARE(rows(screen).size(), 1);
        QVERIFY(app.requests(carWay).isEmpty());
        QVERIFY(!app.toastShown());
    }

    // The service's answer, the toast expected (empty: none is checked) and the stored list
    // afterwards. After a failure the list must equal the original, so the row returns to its old
    // first place and not to the end.
    void deletingAnExistingNumber_data()
    {
        QTest::addColumn<TestHttpsServer::Response>("response");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after");
        const QStringList both{u"5:А123ВС77"_s, u"6:X001XX"_s};
        QTest::newRow("accepted") << ScreenHarness::envelope(QJsonObject{{u"id"_s, 5}}) << QString()
                                  << QStringList{u"6:X001XX"_s};
        QTest::newRow("refused: the row comes back")
            << ScreenHarness::bare(false, u"Номер используется"_s) << u"Номер используется"_s << both;
        // The body is not JSON and carries no message, so the app shows its general error text.
        QTest::newRow("transport failure: the row comes back")
            << ScreenHarness::raw(500, "oops") << u"Неизвестная ошибка"_s << both;
    }

    void deletingAnExistingNumber()
    {
        QFETCH(TestHttpsServer::Response, response);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        // The delay holds the answer back long enough to see the row gone. With an immediate
        // refusal the row could be back before the checks below look for its absence.
        TestHttpsServer::Response delayed = response;
        delayed.delayMs = 200;
        m_delete = [delayed](const TestHttpsServer::Request&) { return delayed; };
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}, {6, u"X001XX"_s}}));
        QVERIFY(screen);
        QTest::mouseClick(rows(screen).first()->iconDelete(), Qt::LeftButton);
        QTRY_VERIFY(app.alertButton(u"Подтвердить"_s));
        QTest::mouseClick(app.alertButton(u"Подтвердить"_s), Qt::LeftButton);
        // The row leaves at once.
        QCOMPARE(storedNumbers(), QStringList{u"6:X001XX"_s});
        QTRY_COMPARE(shownNumbers(screen), QStringList{u"X001XX"_s});
        QTRY_COMPARE(requestsWith(app, "DELETE").size(), 1);
        QCOMPARE(params(requestsWith(app, "DELETE").first()), (QJsonObject{{u"id"_s, 5}}));
        // Once the overlay is gone the answer has been applied, so the stored list can be compared
        // without polling.
        QTRY_VERIFY(!screen->findChild<kit::LoadingOverlay*>());
        if (!message.isEmpty())
            QTRY_COMPARE(app.toast(), message);
        QCOMPARE(storedNumbers(), after);
        QTRY_COMPARE(shownNumbers(screen).size(), after.size());
    }

    // The list may change while the question is shown (a new number's create answer moves it): the
    // number asked about is the one deleted, wherever it stands by then.
    void theNumberAskedAboutIsTheOneDeleted()
    {
        ScreenHarness app;
        CarNumbersViewController* screen = openTab(app, payloadWith({{5, u"А123ВС77"_s}, {6, u"X001XX"_s}}));
        QVERIFY(screen);
        QTest::mouseClick(rows(screen).at(0)->iconDelete(), Qt::LeftButton);
        QTRY_VERIFY(app.alertButton(u"Подтвердить"_s));
        // Puts a car with ID 9 in front while the question is open, which moves the car asked
        // about, ID 5, from index 0 to index 1. A deletion by the remembered index would remove 9
        // instead.
        auto list = StorageVisitor::shared().visitor()->carNumbers();
        list.prepend(std::make_shared<CarNumber>(QJsonObject{{u"id"_s, 9}, {u"number"_s, u"Е009ЕЕ"_s}}));
        StorageVisitor::shared().visitor()->setCarNumbers(list);
        // The list was changed directly in the stored visitor, so the screen is told to show it
        // again; the next line waits for the third row before the answer is clicked.
        screen->updateCollection();
        QTRY_COMPARE(shownNumbers(screen).size(), 3);
        QTest::mouseClick(app.alertButton(u"Подтвердить"_s), Qt::LeftButton);
        QCOMPARE(storedNumbers(), (QStringList{u"9:Е009ЕЕ"_s, u"6:X001XX"_s}));
        QTRY_COMPARE(requestsWith(app, "DELETE").size(), 1);
        QCOMPARE(params(requestsWith(app, "DELETE").first()), (QJsonObject{{u"id"_s, 5}}));
        QTRY_VERIFY(!screen->findChild<kit::LoadingOverlay*>());
        // Compared a second time after the answer, to show that handling it neither brings back 5
        // nor removes another car.
        QCOMPARE(storedNumbers(), (QStringList{u"9:Е009ЕЕ"_s, u"6:X001XX"_s}));
        QTRY_COMPARE(shownNumbers(screen), (QStringList{u"Е009ЕЕ"_s, u"X001XX"_s}));
    }
};

QTEST_MAIN(TestCarNumbersScreen)
#include "tst_CarNumbersScreen.moc"
