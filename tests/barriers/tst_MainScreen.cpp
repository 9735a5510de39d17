// The barrier screen as a user meets it: cards, the open command, the menu, layouts and sign-out,
// offscreen against a local HTTPS service.
#include "ScreenHarness.h"

#include "barriers/Device.h"
#include "barriers/StorageSetting.h"
#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/DeviceViewCell.h"
#include "barriers/ui/MainViewController.h"
#include "barriers/ui/MyCell.h"
#include "exchange/StorageAuthentication.h"
#include "kit/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/DropDown.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "profile/StorageVisitor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString profileWay = u"profile"_s;
const QString openWay = u"barrier/open"_s;
const QString authWay = u"authorization"_s;
// Shown when the profile reply cannot be read at all; a refusal brings a text of its own, as
// profileFailures_data() lists.
const QString unavailable = u"Шлагбаумы недоступны. Проверьте доступность шлагбаумов и перезапустите приложение"_s;

// The count is in units, not in QChars, so characters made of several UTF-16 units stay whole:
// nineteen of a four-unit emoji give 76 QChars.
QString repeated(const QString& unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Another run's view of the stored defaults.
kit::UserDefaults freshDefaults()
{
    // A new object on the standard path, so what it reports has been written out and is not merely
    // held in the application's own object.
    return kit::UserDefaults(kit::UserDefaults::standardPath());
}

QColor barBlue()
{
    return QColor::fromRgbF(0.18413597f, 0.4987284f, 0.9307379f, 1.0f);
}

} // namespace

class TestMainScreen : public QObject {
    Q_OBJECT

private:
    // Signed in as "Мария" with the given barriers; the barrier screen shown and loaded.
    MainViewController* openScreen(ScreenHarness& app, const QList<BarrierRow>& barriers)
    {
        // Both must be in place before launch(): the stored session leads past sign-in, and the
        // barrier screen then asks for the profile.
        app.answer(profileWay, profilePayload(barriers));
        ScreenHarness::storeSession(u"Мария"_s, u"uid-1"_s);
        if (!app.launch())
            return nullptr;
        // Null stands for a step that timed out, so callers check the result before they touch the
        // screen.
        if (!QTest::qWaitFor([&] { return app.topAs<MainViewController>() != nullptr; }))
            return nullptr;
        auto* screen = app.topAs<MainViewController>();
        // Loaded means that the cover is gone and each row has become a device.
        if (!QTest::qWaitFor([&] { return !screen->aView() && screen->devices().size() == barriers.size(); }))
            return nullptr;
        return screen;
    }

    static QStringList names(const QList<std::shared_ptr<Device>>& devices)
    {
        QStringList result;
        for (const auto& d : devices)
            result.append(d->name());
        return result;
    }

private Q_SLOTS:
    void initTestCase() { prepareScreenTests(); }
    // Also runs before each row of a table; a session or layout stored by one row would otherwise
    // decide how the next one starts.
    void init() { ScreenHarness::resetStoredState(); }

    void showsActiveBarriersFirstFromTheProfile()
    {
        ScreenHarness app;
        MainViewController* screen = openScreen(app, {{u"A"_s, u"a"_s, false, u"a"_s},
                                                      {u"B"_s, u"b"_s, true, u"b"_s},
                                                      {u"C"_s, u"c"_s, false, u"c"_s},
                                                      {u"D"_s, u"d"_s, true, u"d"_s}});
        QVERIFY(screen);
        // The screen's list is compared first and the cards after it, which tells a wrong order in
        // the data from a wrong order on display.
        QCOMPARE(names(screen->devices()), QStringList({u"B"_s, u"D"_s, u"A"_s, u"C"_s}));
        QStringList shown;
        for (DeviceViewCell* card : visibleCards(screen))
            shown.append(card->name()->text());
        QCOMPARE(shown, QStringList({u"B"_s, u"D"_s, u"A"_s, u"C"_s}));

        // One profile request: the session's identifier and nothing else.
        const auto requests = app.requests(profileWay);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(QJsonDocument::fromJson(requests.first().body).object(), (QJsonObject{{u"user_uid"_s, u"uid-1"_s}}));
        // A successful load is silent.
        QVERIFY(!app.toastShown());
    }

    void coversTheScreenWhileTheProfileLoads()
    {
        ScreenHarness app;
        // The reply is held back for 300 ms so that the cover can be seen. openScreen() would not
        // do here, as it returns only once the cover has gone.
        app.on(profileWay, [](const TestHttpsServer::Request&) {
            TestHttpsServer::Response r = ScreenHarness::envelope(profilePayload({{u"A"_s, u"a"_s, true, u"a"_s}}));
            r.delayMs = 300;
            return r;
        });
        ScreenHarness::storeSession(u"Мария"_s, u"uid-1"_s);
        QVERIFY(app.launch());
        QTRY_VERIFY(app.topAs<MainViewController>());
        auto* screen = app.topAs<MainViewController>();
        // aView() is the cover while the request runs and null afterwards, so the test waits for
        // it to appear and then to go, in that order.
        QTRY_VERIFY(screen->aView());
        // The whole screen is covered, so no part of it can be pressed before the barriers are
        // known.
        QCOMPARE(screen->aView()->geometry(), screen->rect());
        QVERIFY(screen->aView()->isVisible());
        QTRY_VERIFY(!screen->aView());
        QCOMPARE(screen->devices().size(), 1);
    }

    void styleOfTheNavigationBar()
    {
        ScreenHarness app;
        MainViewController* screen = openScreen(app, {});
        QVERIFY(screen);
        kit::NavigationBar* bar = app.navigation()->navigationBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->barTintColor(), barBlue());
        // Compared through rgba(), because QColor's own comparison also takes in the colour model
        // a value is stored in.
        QCOMPARE(bar->titleTextColor().rgba(), QColor(Qt::white).rgba());
        QCOMPARE(bar->tintColor().rgba(), QColor(Qt::white).rgba());
        QCOMPARE(bar->title(), u"Мария"_s);
        QVERIFY(!bar->isBackButtonShown());
        QVERIFY(screen->navigationItem()->hidesBackButton());
        // The bar is painted in its colour.
        const QImage image = bar->grab().toImage();
        // Taken 4 pixels from the left at mid height, where plain background is expected: the back
        // button is hidden and the title lies elsewhere.
        QCOMPARE(image.pixelColor(4, image.height() / 2).rgb(), barBlue().rgb());
    }

    // In the grid a name keeps 18 characters and gains three dots when it is longer; in the column
    // it is shown whole. Characters are counted as a reader sees them, not as UTF-16 units.
    void nameIsShortenedInTheGridOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("catalog");
        QTest::addColumn<QString>("shown");
        const QString eighteen = u"Восточные ворота 1"_s;
        const QString nineteen = u"Восточные ворота 12"_s;
        // The samples must lie exactly on both sides of the limit, or the rows below would not
        // test it.
        QCOMPARE(eighteen.size(), 18);
        QCOMPARE(nineteen.size(), 19);
        const QString thumb = u"👍🏽"_s;   // one character of four UTF-16 units
        const QString accented = u"е\u0301"_s; // e with a combining accent
        QTest::newRow("18 in the grid") << eighteen << false << eighteen;
        QTest::newRow("18 in the column") << eighteen << true << eighteen;
        QTest::newRow("19 in the grid") << nineteen << false << u"Восточные ворота 1..."_s;
        QTest::newRow("19 in the column") << nineteen << true << nineteen;
        // Nineteen of these are 76 UTF-16 units. A cut after 18 units would leave four whole
        // characters and half of the fifth, as 18 = 4 * 4 + 2.
        QTest::newRow("19 emoji in the grid") << repeated(thumb, 19) << false << repeated(thumb, 18) + u"..."_s;
        // Eighteen characters are 72 units, so a limit counted in units would cut this row, which
        // must stay whole.
        QTest::newRow("18 emoji in the grid") << repeated(thumb, 18) << false << repeated(thumb, 18);
        // The letter and its accent are two code points but one character. Counting code points
        // would keep 9 of them, not 18.
        QTest::newRow("19 accented in the grid")
            << repeated(accented, 19) << false << repeated(accented, 18) + u"..."_s;
        // The placeholder replaces an empty name in both layouts; at 14 characters it is within
        // the grid's limit.
        QTest::newRow("empty in the grid") << QString() << false << u"Имя не указано"_s;
        QTest::newRow("empty in the column") << QString() << true << u"Имя не указано"_s;
    }

    void nameIsShortenedInTheGridOnly()
    {
        QFETCH(QString, name);
        QFETCH(bool, catalog);
        QFETCH(QString, shown);
        // Stored before openScreen(), because a new screen takes its layout from StorageSetting.
        StorageSetting::shared().setIsViewWithCatalog(catalog);
        ScreenHarness app;
        MainViewController* screen = openScreen(app, {{name, u"Лесная, 1"_s, true, u"b-1"_s}});
        QVERIFY(screen);
        QCOMPARE(screen->isViewWithCatalog(), catalog);
        const auto cards = visibleCards(screen);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first()->name()->text(), shown);
    }

    void addressIsShortenedAfterAHundredCharacters_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        // The unit is ten characters with its trailing space, so ten of them make exactly 100 and
        // one more character is the first that forces a cut.
        const QString hundred = repeated(u"Лесная 12 "_s, 10);
        QCOMPARE(hundred.size(), 100);
        const QString flag = u"🇷🇺"_s; // two code points, one character
        QTest::newRow("100") << hundred << hundred;
        QTest::newRow("101") << hundred + u"X"_s << hundred + u"..."_s;
        // A flag is two code points and four UTF-16 units, so the 100 that are kept are 400 units
        // long.
        QTest::newRow("101 flags") << repeated(flag, 101) << repeated(flag, 100) + u"..."_s;
        QTest::newRow("100 flags") << repeated(flag, 100) << repeated(flag, 100);
        QTest::newRow("empty") << QString() << u"Адрес не задан"_s;
    }

    void addressIsShortenedAfterAHundredCharacters()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        // Both layouts run within one row, since the address, unlike the name, is cut alike in
        // both. init() has run once for the row, so the state is reset here for each pass, and the
        // layout is set after the reset.
        for (bool catalog : {false, true}) {
            ScreenHarness::resetStoredState();
            StorageSetting::shared().setIsViewWithCatalog(catalog);
            ScreenHarness app;
            MainViewController* screen = openScreen(app, {{u"Ворота"_s, address, true, u"b-1"_s}});
            QVERIFY(screen);
            QCOMPARE(visibleCards(screen).value(0)->address()->text(), shown);
        }
    }

    void longTextsStayInsideTheCard_data()
    {
        QTest::addColumn<bool>("catalog");
        QTest::newRow("grid") << false;
        QTest::newRow("column") << true;
    }

    // Tests geometry as well as text: the parts stand one below the other without overlapping, and
    // each line a label shows fits its width and height.
    void longTextsStayInsideTheCard()
    {
        QFETCH(bool, catalog);
        StorageSetting::shared().setIsViewWithCatalog(catalog);
        ScreenHarness app;
        const QString name = u"Шлагбаум северного въезда на территорию жилого комплекса у реки"_s;
        const QString address = u"Московская область, городской округ Красногорск, посёлок Светлые Горы, улица "
                                "Центральная, дом 7, корпус 2, строение 1"_s;
        MainViewController* screen = openScreen(app, {{name, address, true, u"b-1"_s}});
        QVERIFY(screen);
        DeviceViewCell* card = visibleCards(screen).value(0);
        QVERIFY(card);
        kit::Label* labels[] = {card->name(), card->address()};
        // Where a part of the card is, in the card's own coordinates.
        const auto inCard = [card](const QWidget* part) { return QRect(part->mapTo(card, QPoint()), part->size()); };
        // QRect::bottom() is top + height - 1, so with a strict comparison parts that touch still
        // pass, while one shared row of pixels fails.
        QVERIFY(inCard(card->icon()).bottom() < inCard(card->name()).top());
        QVERIFY(inCard(card->name()).bottom() < inCard(card->address()).top());
        QVERIFY(inCard(card->address()).bottom() < inCard(card->btnOpen()).top());
        QVERIFY(inCard(card->btnOpen()).bottom() < card->cardRect().bottom());
        for (kit::Label* label : labels) {
            // These are the lines after wrapping, which can hold less than text() does.
            const QStringList lines = label->visibleLines();
            QVERIFY(!lines.isEmpty());
            const int lineHeight = QFontMetrics(label->font()).lineSpacing();
            // All lines together must fit the label's height, so the last one is not sliced
            // through.
            QVERIFY(lines.size() * lineHeight <= label->height());
            // Each line is measured in the label's own font, and a line that is too wide is
            // printed with the failure.
            for (const QString& line : lines)
                QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(line) <= label->width(), qPrintable(line));
            // What is shown starts as the text does; a cut ends in an ellipsis.
            QVERIFY(label->text().startsWith(lines.first()));
            // Two kinds of cut meet here. The rules for names and addresses put three dots into
            // the text itself; a label that runs out of room ends its last line with the single
            // character U+2026.
            if (label->isTruncated())
                QVERIFY(lines.last().endsWith(QChar(0x2026)));
        }
        // The card's text stays what the rules make of it, whatever fits on screen.
        QCOMPARE(card->address()->text(), DeviceViewCell::addressText(address));
        // The cut counts characters and only happens to fall between words: "Шлагбаум" is 8, the
        // space 1, "северного" 9, together 18.
        QCOMPARE(card->name()->text(), catalog ? name : u"Шлагбаум северного..."_s);
    }

    void inactiveBarrierIsTintedAndCannotBeOpened()
    {
        ScreenHarness app;
        MainViewController* screen =
            openScreen(app, {{u"Въезд"_s, u"a"_s, true, u"b-1"_s}, {u"Калитка"_s, u"b"_s, false, u"b-2"_s}});
        QVERIFY(screen);
        const auto cards = visibleCards(screen);
        QCOMPARE(cards.size(), 2);
        DeviceViewCell* active = cards.at(0);
        DeviceViewCell* inactive = cards.at(1);

        // The two cards come in the order active, inactive, so the same properties can be compared
        // in pairs below.
        QVERIFY(active->btnOpen()->isEnabled());
        QCOMPARE(active->btnOpen()->titleColor(), kit::Colors::white());
        QCOMPARE(active->btnOpen()->backgroundColor(), kit::Colors::systemGreen());
        QCOMPARE(active->btnOpen()->backgroundImageName(), u"bg_btn_open_active"_s);
        QCOMPARE(active->layer()->backgroundColor(), kit::Colors::white());
        QCOMPARE(active->icon()->imageName(), u"ic_barrier_active"_s);

        // The button is disabled and not just painted grey; that is what stops the click at the
        // end of this test.
        QVERIFY(!inactive->btnOpen()->isEnabled());
        QCOMPARE(inactive->btnOpen()->titleColor(), kit::Colors::lightGray());
        QCOMPARE(inactive->btnOpen()->backgroundColor(), kit::Colors::darkGray());
        QCOMPARE(inactive->btnOpen()->backgroundImageName(), u"bg_btn_open_inactive"_s);
        QCOMPARE(inactive->layer()->backgroundColor(), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f));
        QCOMPARE(inactive->icon()->imageName(), u"ic_barrier_inactive"_s);

        for (DeviceViewCell* card : cards) {
            // borderColor() is optional, so a card with no border colour set fails here too.
            QCOMPARE(card->layer()->borderColor(), std::optional<QColor>(kit::Colors::gray()));
            QCOMPARE(card->layer()->borderWidth(), 0.5);
            QCOMPARE(card->layer()->cornerRadius(), 5.0);
            QCOMPARE(card->btnOpen()->cornerRadius(), 3.0);
        }

        // The tint is what the user sees: the inactive card is darker than the active one.
        const QPoint inside(active->width() / 2, active->height() - 60 - DeviceViewCell::kCardGap);
        // Both cards are sampled at the same point, centred across and 70 pixels plus kCardGap
        // above the bottom edge, so that the two values can be compared.
        const int activeGrey = qGray(active->grab().toImage().pixel(inside.x(), inside.y() - 10));
        const int inactiveGrey = qGray(inactive->grab().toImage().pixel(inside.x(), inside.y() - 10));
        // Over white, grey 0.5 at alpha 0.2 gives 0.2 * 0.5 + 0.8 = 0.9, about 230 against 255.
        // The difference of some 25 is above the margin of 20, which mere rounding would not
        // reach.
        QVERIFY2(inactiveGrey < activeGrey - 20, qPrintable(u"%1 vs %2"_s.arg(inactiveGrey).arg(activeGrey)));

        // Neither the confirmation nor a request may follow a click on the inactive card.
        QTest::mouseClick(inactive->btnOpen(), Qt::LeftButton);
        QVERIFY(!app.alert());
        QVERIFY(app.requests(openWay).isEmpty());
    }

    void confirmationNamesTheBarrierAndCancelSendsNothing()
    {
        ScreenHarness app;
        MainViewController* screen = openScreen(app, {{u"Главный въезд"_s, u"a"_s, true, u"b-1"_s}});
        QVERIFY(screen);
        QTest::mouseClick(visibleCards(screen).value(0)->btnOpen(), Qt::LeftButton);
        // Null both when there is no box and when the box is of another class, so the check below
        // covers the two cases.
        auto* alert = qobject_cast<kit::AlertController*>(app.alert());
        QVERIFY(alert);
        QCOMPARE(alert->title(), u"Открыть доступ для <Главный въезд>"_s);
        QCOMPARE(alert->message(), QString());
        // The order matters as well as the texts: the opening action is first and the cancelling
        // one second.
        QCOMPARE(alert->actions().size(), 2);
        QCOMPARE(alert->actions().at(0).title(), u"Открыть"_s);
        QCOMPARE(alert->actions().at(0).style(), kit::AlertAction::Style::defaultStyle);
        QCOMPARE(alert->actions().at(1).title(), u"Отмена"_s);
        QCOMPARE(alert->actions().at(1).style(), kit::AlertAction::Style::cancel);
        QTest::mouseClick(app.alertButton(u"Отмена"_s), Qt::LeftButton);
        QTRY_VERIFY(!app.alert());
        // One more turn of the event loop, so that a send or a message queued while the box closed
        // has a chance to show before its absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(app.requests(openWay).isEmpty());
        QVERIFY(!app.toastShown());
    }

    // Each row pairs a reply with the text the user sees. A refusal brings the server's message or
    // the text of a known code; a reply that cannot be read gives the general text about the
    // barrier.
    void openCommandOutcomes_data()
    {
        QTest::addColumn<TestHttpsServer::Response>("reply");
        QTest::addColumn<QString>("message");
        // Differs from testSigningKey(), so the payload signed with it below must be refused.
        const TestSigningKey other;
        QTest::newRow("accepted") << ScreenHarness::bare(true) << u"Шлагбаум получил команду на открытие"_s;
        QTest::newRow("refused with a message")
            << ScreenHarness::bare(false, u"Шлагбаум на обслуживании"_s) << u"Шлагбаум на обслуживании"_s;
        // The text for the code replaces the message "deactivated" that came with it.
        QTest::newRow("refused with a known code")
            << ScreenHarness::bare(false, u"deactivated"_s, u"DEVICE_DEACTIVATED"_s) << u"Устройство деактивированно"_s;
        // A lost connection and a body that is not JSON end in the same text: for the user the
        // barrier is out of reach either way.
        QTest::newRow("connection dropped") << ScreenHarness::dropped() << u"Шлагбаум недоступен"_s;
        QTest::newRow("not JSON") << ScreenHarness::raw(200, "<html>") << u"Шлагбаум недоступен"_s;
        QTest::newRow("payload with a bad signature")
            << ScreenHarness::raw(200, Envelope::signedBody(other, QByteArray("{}"), 5))
            << u"Ответ от сервера ненадёжен"_s;
        // The signature holds, but the payload is a bare number. The user gets the text of an
        // unreadable reply, not the one for a failed signature.
        QTest::newRow("verified payload of the wrong shape")
            << ScreenHarness::raw(200, Envelope::signedBody(testSigningKey(), QByteArray("7"), 5))
            << u"Шлагбаум недоступен"_s;
    }

    void openCommandOutcomes()
    {
        QFETCH(TestHttpsServer::Response, reply);
        QFETCH(QString, message);
        ScreenHarness app;
        // Gives the cover time to be seen. It must be set before the handler below is made, as the
        // lambda takes a copy of reply.
        reply.delayMs = 200;
        app.on(openWay, [reply](const TestHttpsServer::Request&) { return reply; });
        MainViewController* screen = openScreen(app, {{u"Въезд"_s, u"a"_s, true, u"b-1"_s}});
        QVERIFY(screen);
        DeviceViewCell* card = visibleCards(screen).value(0);
        QTest::mouseClick(card->btnOpen(), Qt::LeftButton);
        QVERIFY(app.alertButton(u"Открыть"_s));
        QTest::mouseClick(app.alertButton(u"Открыть"_s), Qt::LeftButton);
        QTRY_VERIFY(card->aView());
        // The cover is reached through the card but lies on the screen and fills it, so the other
        // cards are covered too while the command runs.
        QCOMPARE(card->aView()->parentWidget(), screen);
        QCOMPARE(card->aView()->geometry(), screen->rect());
        QTRY_COMPARE(app.toast(), message);
        // The cover must go whatever the outcome; left behind after a failure, it would block the
        // screen.
        QTRY_VERIFY(!card->aView());

        const auto sent = app.requests(openWay);
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // The whole body is compared, so an extra member would fail as surely as a missing one.
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(),
                 (QJsonObject{{u"user_uid"_s, u"uid-1"_s}, {u"params"_s, QJsonObject{{u"barrier_uid"_s, u"b-1"_s}}}}));
    }

    // The barrier is active, so its button works and the box appears; the refusal comes from the
    // request's own check of the empty identifier, after the user has confirmed.
    void barrierWithoutIdentifierIsRefusedBeforeSending()
    {
        ScreenHarness app;
        // A successful reply is ready, so a command sent in spite of the check would be counted
        // and would show a different message.
        app.answer(openWay, QJsonObject());
        MainViewController* screen = openScreen(app, {{u"Без uid"_s, u"a"_s, true, QString()}});
        QVERIFY(screen);
        QTest::mouseClick(visibleCards(screen).value(0)->btnOpen(), Qt::LeftButton);
        QTest::mouseClick(app.alertButton(u"Открыть"_s), Qt::LeftButton);
        QTRY_COMPARE(app.toast(), u"Шлагбаум недоступен"_s);
        // The cover must also go when no request was made and so no answer will come.
        QTRY_VERIFY(!visibleCards(screen).value(0)->aView());
        QVERIFY(app.requests(openWay).isEmpty());
    }

    void profileFailures_data()
    {
        QTest::addColumn<TestHttpsServer::Response>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << ScreenHarness::bare(false, u"Профиль заблокирован"_s) << u"Профиль заблокирован"_s;
        // As with the open command, the text for a known code takes the place of the server's
        // message.
        QTest::newRow("refused with a code")
            << ScreenHarness::bare(false, u"x"_s, u"VISITOR_NOT_FOUND"_s) << u"Пользователь(-и) не найдены"_s;
        // The next two rows bring nothing the user could be told, so the screen falls back on its
        // general text.
        QTest::newRow("connection dropped") << ScreenHarness::dropped() << unavailable;
        QTest::newRow("not JSON") << ScreenHarness::raw(200, "{broken") << unavailable;
        // An account without barriers is a success: the list is as empty as after a failure, but
        // nothing is said. The empty text tells the test to expect silence.
        QTest::newRow("no barriers: no message") << ScreenHarness::envelope(profilePayload({})) << QString();
    }

    void profileFailures()
    {
        QFETCH(TestHttpsServer::Response, reply);
        QFETCH(QString, message);
        ScreenHarness app;
        app.on(profileWay, [reply](const TestHttpsServer::Request&) { return reply; });
        ScreenHarness::storeSession(u"Мария"_s, u"uid-1"_s);
        QVERIFY(app.launch());
        QTRY_VERIFY(app.topAs<MainViewController>());
        auto* screen = app.topAs<MainViewController>();
        // The request is awaited before the cover's absence, because the cover is also absent
        // before loading begins.
        QTRY_VERIFY(!app.requests(profileWay).isEmpty());
        QTRY_VERIFY(!screen->aView());
        if (message.isEmpty()) {
            // Lets queued events run first, so that a message already on its way is not missed.
            QCoreApplication::processEvents();
            QVERIFY(!app.toastShown());
        } else {
            QTRY_COMPARE(app.toast(), message);
        }
        // After a failure the user stays on the barrier screen with an empty list and is not sent
        // back to sign-in.
        QVERIFY(screen->devices().isEmpty());
        QCOMPARE(screen->collectionView()->numberOfItems(0), 0);
        QCOMPARE(app.top(), screen);
    }

    // The order of the rows matters to other tests, which choose them by index: 3 switches the
    // layout and 5 signs out.
    void menuListsSixItemsWithIcons()
    {
        ScreenHarness app;
        MainViewController* screen = openScreen(app, {});
        QVERIFY(screen);
        QWidget* button = screen->menuButton()->view();
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(screen->menu()->isShown());
        const QStringList texts{u"Личные данные"_s,     u"Гости"_s,        u"Журнал"_s,
                                u"Смена отображения"_s, u"Смена пароля"_s, u"Выход"_s};
        const QStringList icons{u"ic_visitor"_s,   u"ic_guests"_s,     u"ic_flag"_s,
                                u"ic_dashboard"_s, u"ic_lock_reset"_s, u"ic_exit"_s};
        const auto rows = screen->menu()->cells();
        QCOMPARE(rows.size(), 6);
        for (int i = 0; i < 6; ++i) {
            auto* row = qobject_cast<MyCell*>(rows.at(i));
            QVERIFY(row);
            QCOMPARE(row->optionLabel()->text(), texts.at(i));
            QCOMPARE(row->myImageView()->imageName(), icons.at(i));
            // The name alone would match even if no picture had been loaded; a null image shows
            // that.
            QVERIFY(!row->myImageView()->image().isNull());
            QCOMPARE(row->myImageView()->tintColor(), std::optional<QColor>(kit::Colors::darkGray()));
            QCOMPARE(row->myImageView()->contentMode(), kit::ImageView::ContentMode::scaleAspectFit);
            // The icon in the row's margin, centred on the row, and the text after it to the margin.
            const QRect icon = row->myImageView()->geometry();
            const QRect text = row->optionLabel()->geometry();
            QCOMPARE(icon, QRect(16, (row->height() - 24) / 2, 24, 24));
            // The row is a margin of 16, an icon of 24, a gap of 14, the text and a margin of 16.
            // QRect::right() is the last pixel inside, here 39, so the text starts at 39 + 1 + 14
            // = 54 and is the row's width less 70.
            QCOMPARE(text, QRect(icon.right() + 1 + 14, 0, row->width() - 16 - 24 - 14 - 16, row->height()));
        }
        // Under its button, inside the window.
        QWidget* list = screen->menu()->listView();
        // The list and the button are each mapped to the window, the one frame in which their
        // positions can be compared.
        const QRect listRect(list->mapTo(app.window(), QPoint()), list->size());
        QVERIFY(listRect.top() >= button->mapTo(app.window(), QPoint(0, button->height())).y());
        QVERIFY(app.window()->rect().contains(listRect));
        // A tap outside closes it and changes nothing.
        const QPoint outside(20, 600);
        // The click goes to whatever widget lies at that point, in that widget's own coordinates,
        // as a tap would. Sent straight to the screen, it would pass by anything the menu lays
        // over the window.
        QWidget* under = app.window()->childAt(outside);
        QVERIFY(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(app.window(), outside));
        QVERIFY(!screen->menu()->isShown());
        QCOMPARE(app.top(), screen);
    }

    // Rows 3 and 5 are not listed: they switch the layout and sign out, and other tests cover
    // them.
    void menuOpensTheOtherScreens_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("title");
        QTest::newRow("profile") << 0 << u"VisitorEditorViewController"_s << u"Личные данные"_s;
        QTest::newRow("guests") << 1 << u"GuestsViewController"_s << u"Гости"_s;
        QTest::newRow("journal") << 2 << u"VisitsViewController"_s << u"Журнал"_s;
        QTest::newRow("password") << 4 << u"ChangePasswordViewController"_s << u"Смена пароля"_s;
    }

    void menuOpensTheOtherScreens()
    {
        QFETCH(int, row);
        QFETCH(QString, identifier);
        QFETCH(QString, title);
        ScreenHarness app;
        MainViewController* screen = openScreen(app, {{u"Въезд"_s, u"a"_s, true, u"b-1"_s}});
        QVERIFY(screen);
        QVERIFY(chooseMenuRow(screen, row));
        // The new screen is recognised by its object name, so the test needs none of the other
        // screens' headers.
        QTRY_COMPARE(app.top()->objectName(), identifier);
        QCOMPARE(app.navigation()->navigationBar()->title(), title);
        QVERIFY(app.navigation()->navigationBar()->isBackButtonShown());
        // The bar keeps the same blue on the screen that was opened.
        QCOMPARE(app.navigation()->navigationBar()->barTintColor(), barBlue());

        // Back: the bar is styled again, the list is not loaded again.
        QTest::mouseClick(app.navigation()->navigationBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(app.top(), screen);
        QVERIFY(!app.navigation()->navigationBar()->isBackButtonShown());
        QCOMPARE(app.navigation()->navigationBar()->title(), u"Мария"_s);
        QCOMPARE(app.requests(profileWay).size(), 1);
        QCOMPARE(screen->devices().size(), 1);
    }

    void layoutSwitchesAndIsStoredEachTime()
    {
        ScreenHarness app;
        const QString longName = u"Шлагбаум у детской площадки"_s;
        MainViewController* screen =
            openScreen(app, {{longName, u"a"_s, true, u"b-1"_s}, {u"Второй"_s, u"b"_s, true, u"b-2"_s}});
        QVERIFY(screen);
        const int w = app.window()->width();
        auto cards = visibleCards(screen);
        QCOMPARE(cards.size(), 2);
        // Two columns with 10 at each side and 10 between them: (w - 30) / 2 is w / 2 - 15.
        QCOMPARE(cards.at(0)->geometry(), QRect(10, 10, w / 2 - 15, 300));
        // The same height on the screen shows that the cards stand side by side.
        QCOMPARE(cards.at(1)->y(), cards.at(0)->y());
        QCOMPARE(cards.at(0)->name()->text(), u"Шлагбаум у детской..."_s);

        QVERIFY(chooseMenuRow(screen, 3));
        QVERIFY(screen->isViewWithCatalog());
        // Three places must agree after a switch: the screen, the shared setting and the stored
        // defaults.
        QVERIFY(StorageSetting::shared().isViewWithCatalog());
        QVERIFY(freshDefaults().boolValue(StorageSetting::isViewWithCatalogKey));
        // Fetched again after the switch, so the checks do not rest on cards from the old layout.
        cards = visibleCards(screen);
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0)->geometry(), QRect(10, 10, w - 20, 280));
        // One card to a row, 10 from each side. The second starts where the first ends: 10 + 280 =
        // 290.
        QCOMPARE(cards.at(1)->geometry(), QRect(10, 290, w - 20, 280));
        QCOMPARE(cards.at(0)->name()->text(), longName);

        QVERIFY(chooseMenuRow(screen, 3));
        QVERIFY(!screen->isViewWithCatalog());
        QVERIFY(!StorageSetting::shared().isViewWithCatalog());
        // Tells a stored false from a key that is missing, so switching back must write the value
        // and not just drop it.
        QVERIFY(freshDefaults().contains(StorageSetting::isViewWithCatalogKey));
        QVERIFY(!freshDefaults().boolValue(StorageSetting::isViewWithCatalogKey));
        cards = visibleCards(screen);
        QCOMPARE(cards.at(0)->geometry(), QRect(10, 10, w / 2 - 15, 300));
        QCOMPARE(cards.at(0)->name()->text(), u"Шлагбаум у детской..."_s);
        // Switching lays out the devices already held; the profile is not requested again.
        QCOMPARE(app.requests(profileWay).size(), 1);
    }

    void cardWidthFollowsTheWindow()
    {
        ScreenHarness app;
        MainViewController* screen = openScreen(app, {{u"A"_s, u"a"_s, true, u"a"_s}, {u"B"_s, u"b"_s, true, u"b"_s}});
        QVERIFY(screen);
        app.window()->resize(500, 844);
        // In the grid (500 - 30) / 2 = 235. It is waited for, as a resize may reach the layout
        // through later events.
        QTRY_COMPARE(visibleCards(screen).value(0)->width(), 235);
        QVERIFY(chooseMenuRow(screen, 3));
        // In the column the same window gives 500 - 20 = 480.
        QCOMPARE(visibleCards(screen).value(0)->width(), 480);
    }

    // Walks through a change of accounts within one run: sign out, check what is forgotten in
    // memory and in the stored defaults, then sign in as someone else and see that nothing of the
    // first account is used.
    void signOutReturnsToSignInAndForgetsTheSession()
    {
        ScreenHarness app;
        MainViewController* screen = openScreen(app, {{u"Въезд"_s, u"a"_s, true, u"b-1"_s}});
        QVERIFY(screen);
        QVERIFY(chooseMenuRow(screen, 3)); // the column layout, stored
        QVERIFY(freshDefaults().boolValue(StorageSetting::isViewWithCatalogKey));
        // Shows that there is a profile to forget; without it the emptiness check after sign-out
        // would prove nothing.
        QCOMPARE(StorageVisitor::shared().visitor()->barriers().size(), 1);

        QVERIFY(chooseMenuRow(screen, 5));
        QTRY_VERIFY(app.topAs<AuthViewController>());
        // Sign-in is the only screen left on the stack, so there is no way back to the former
        // account's barriers.
        QCOMPARE(app.navigation()->viewControllers().size(), 1);
        auto* signIn = app.topAs<AuthViewController>();
        QCOMPARE(signIn->txtLogin()->text(), QString());
        QCOMPARE(signIn->txtPassword()->text(), QString());
        QVERIFY(app.navigation()->isNavigationBarHidden());

        // Both keys emptied and the layout stored as the grid; the holder keeps its value in memory.
        kit::UserDefaults stored = freshDefaults();
        // The keys are emptied, not removed: the optional holds an empty text, where a missing key
        // would give no value.
        QCOMPARE(stored.string(StorageAuthentication::userUIDKey), std::optional<QString>(QString()));
        QCOMPARE(stored.string(StorageAuthentication::userNameKey), std::optional<QString>(QString()));
        QVERIFY(!stored.boolValue(StorageSetting::isViewWithCatalogKey));
        // The stored layout and the one in memory part here: the file says grid, while this run
        // goes on with the column, which the last check of this test relies on.
        QVERIFY(StorageSetting::shared().isViewWithCatalog());
        // The session in memory is over too: the next sign-in is sent without the old identifier.
        QCOMPARE(StorageAuthentication::shared().authentication()->userUID(), QString());
        // And so is the profile: the next account sees nothing of this one's while its own is on the way.
        QVERIFY(StorageVisitor::shared().visitor()->barriers().isEmpty());
        QCOMPARE(StorageVisitor::shared().visitor()->email(), QString());
        // Set only now, as this is the first point in the test where a sign-in request is sent.
        app.answer(authWay, QJsonObject{{u"user_name"_s, u"Пётр"_s}, {u"user_uid"_s, u"uid-2"_s}});
        QTest::keyClicks(signIn->txtLogin(), u"petr@example.org"_s);
        QTest::keyClicks(signIn->txtPassword(), u"pw"_s);
        QTest::mouseClick(signIn->btnAuth(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<MainViewController>());
        // The member must be absent altogether; an empty user_uid would fail as well.
        QVERIFY(!app.lastBody(authWay).contains(u"user_uid"_s));
        // The title is the name from the new sign-in reply, no longer "Мария".
        QCOMPARE(app.top()->title(), u"Пётр"_s);
        // In this run the new barrier screen takes the layout held in memory.
        QVERIFY(app.topAs<MainViewController>()->isViewWithCatalog());
    }
};

QTEST_MAIN(TestMainScreen)
#include "tst_MainScreen.moc"
