// The one way from a question to what the user sees: how an exchange's outcome is sorted (shared with
// kestrova-cli), and what the screen path does with it: overlay, message, effects, and an asker that is
// gone or was reused by the time the answer comes.
#include "ScreenHarness.h"
#include "TestHttpsServer.h"

#include "exchange/Connector.h"
#include "exchange/Exchange.h"
#include "exchange/KestrovaException.h"
#include "exchange/StorageAuthentication.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Colors.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "screens/ScreenExchange.h"
#include "screens/ScreenHelper.h"

#include <QPointer>
#include <QtTest>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Shared by the question and the server's handlers: if the two differed, the replies set up by the
// tests would not reach the exchange.
const QString kWay = u"probe"_s;
// The asker's own text, expected just for outcomes of kind failed. It differs from the refusal
// text, so a mix-up of the two shows.
const QString kFallback = u"Проба недоступна"_s;

// A question of its own type, because answers are registered by question type; see initTestCase.
class ProbeQuestion : public Question {
public:
    ProbeQuestion() : Question(kWay) {}
};

class ProbeAnswer : public Answer {
public:
    using Answer::Answer;
};

using Kind = Outcome<ProbeAnswer>::Kind;
using Build = Exchange::Build;
using Response = TestHttpsServer::Response;

// Hands over a builder, not a finished question: the exchange calls it itself, so errors thrown
// while building become part of the outcome.
Build probe()
{
    return [] { return std::make_shared<ProbeQuestion>(); };
}

// A builder that fails with the given case. The return type has to be spelled out: a body that
// just throws would be deduced as void and not fit Build.
Build throwing(KestrovaException::Case c)
{
    return [c]() -> std::shared_ptr<Question> { throw KestrovaException(c); };
}

// Outcome rows shared by the core and the screen path.
void outcomeRows()
{
    // The last three columns are the expectations: the kind, the user's message (empty for none)
    // and whether a request reaches the server at all.
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<Build>("question");
    QTest::addColumn<Exchange::Check>("check");
    QTest::addColumn<Response>("reply");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sent");

    const Response accepted = ScreenHarness::envelope(QJsonObject{{u"a"_s, 1}});
    const Response refused = ScreenHarness::bare(false, u"Отказано"_s);
    // An exception that is not a KestrovaException. Its own text must not reach the user; the
    // message of otherProblem is expected in its place.
    const Build other = []() -> std::shared_ptr<Question> { throw std::runtime_error("not ours"); };
    const QString unknown = KestrovaException(KestrovaException::otherProblem).message();

    QTest::newRow("accepted") << true << probe() << Exchange::Check::validate << accepted << Kind::accepted << QString()
                              << true;
    QTest::newRow("refused: the answer's message")
        << true << probe() << Exchange::Check::validate << refused << Kind::refused << u"Отказано"_s << true;
    // The reply carries an error code and no message, so the text is derived from the code.
    // Although it comes with 404, it is a readable envelope and therefore counts as refused, not
    // failed.
    QTest::newRow("refused by a service error code")
        << true << probe() << Exchange::Check::none
        << ScreenHarness::bare(false, QString(), u"VISITOR_NOT_FOUND"_s, 404) << Kind::refused
        << u"Пользователь(-и) не найдены"_s << true;
    QTest::newRow("failed in transport: the asker's text")
        << true << probe() << Exchange::Check::validate << ScreenHarness::dropped() << Kind::failed << kFallback
        << true;
    // A successful status is not enough: with 200 and a body that cannot be read as an envelope,
    // the outcome is failed and the fallback text is used.
    QTest::newRow("failed: a body that is not an envelope")
        << true << probe() << Exchange::Check::validate << ScreenHarness::raw(200, "<html>") << Kind::failed
        << kFallback << true;
    // Signed out with validate: the check stops the exchange before anything goes out, so the
    // accepted reply prepared here is never fetched.
    QTest::newRow("not sent: the check refuses")
        << false << probe() << Exchange::Check::validate << accepted << Kind::notSent
        << KestrovaException(KestrovaException::badUserUID).message() << false;
    // The same signed-out state as the row above, now with Check::none: it shows that the check,
    // and not the missing session, held the request back.
    QTest::newRow("sent without a check when none is asked")
        << false << probe() << Exchange::Check::none << accepted << Kind::accepted << QString() << true;
    QTest::newRow("not sent: building throws a case")
        << true << throwing(KestrovaException::emptyName) << Exchange::Check::validate << accepted << Kind::notSent
        << KestrovaException(KestrovaException::emptyName).message() << false;
    // Uses Check::none so that the error can come from nowhere but the builder.
    QTest::newRow("not sent: building throws something else")
        << true << other << Exchange::Check::none << accepted << Kind::notSent << unknown << false;
}

// A plain screen in a window of its own.
struct Host {
    kit::Window window;
    // Becomes null by itself when a test deletes the screen, which is how toast() and the tests
    // notice that it is gone.
    QPointer<kit::ViewController> screen = new kit::ViewController;
    Host()
    {
        window.setRootViewController(screen);
        window.show();
    }
    // Returns an empty string when the screen is gone, when nothing is presented, or when what is
    // presented is not the toast. Comparing with an empty message therefore means that no toast is
    // up.
    QString toast() const
    {
        auto* box = screen ? qobject_cast<kit::AlertController*>(screen->presentedViewController()) : nullptr;
        return box && box->objectName() == u"toast"_s ? box->message() : QString();
    }
};

// A cell-like asker: it holds an overlay slot and shows one item at a time.
class Asker : public QObject {
public:
    OverlaySlot aView;
    // Stands for the content a reused cell shows. A test remembers the number when asking and
    // compares it when the answer comes.
    int item = 1;
};

// The number of overlays over the screen that have not been removed.
int overlaysOn(QWidget* screen)
{
    // Counts visible overlays, so one that is already hidden but not yet deleted does not count.
    // The screen must still exist: the pointer is used unchecked.
    int count = 0;
    for (auto* overlay : screen->findChildren<kit::LoadingOverlay*>())
        count += overlay->isVisible() ? 1 : 0;
    return count;
}

} // namespace

// QTest::addColumn and QFETCH carry values through QMetaType, which has to know these types.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(Exchange::Check)
Q_DECLARE_METATYPE(Kind)

class TestScreenExchange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareScreenTests();
        // Done once, ahead of every exchange: the shared Connector keeps the pairing of question
        // and answer type for the whole run.
        Connector::shared().registerAnswer<ProbeQuestion, ProbeAnswer>();
    }
    // Runs before each data row as well. The signed-out rows depend on it, since a session left by
    // the previous row would let their check pass.
    void init() { ScreenHarness::resetStoredState(); }

    void outcomeOfAnExchange_data() { outcomeRows(); }
    void outcomeOfAnExchange()
    {
        QFETCH(bool, signedIn);
        QFETCH(Build, question);
        QFETCH(Exchange::Check, check);
        QFETCH(Response, reply);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        QFETCH(bool, sent);

        ScreenHarness server;
        server.on(kWay, [reply](const TestHttpsServer::Request&) { return reply; });
        if (signedIn)
            ScreenHarness::storeSession(u"Анна"_s, u"u-1"_s);

        std::optional<Outcome<ProbeAnswer>> outcome;
        int calls = 0;
        // The callback does not touch the locals directly but queues the work to the test object,
        // so outcome and calls are written in the test's own thread, the one that polls them,
        // whichever thread delivers the answer.
        Exchange::ask<ProbeAnswer>(question, check, kFallback, [&](Outcome<ProbeAnswer> o) {
            QMetaObject::invokeMethod(
                this,
                [&, o] {
                    outcome = o;
                    ++calls;
                },
                Qt::QueuedConnection);
        });
        // The generous limit leaves room for the dropped connection, which may be tried again
        // before it is reported.
        QTRY_VERIFY_WITH_TIMEOUT(outcome, 20000);
        QCOMPARE(outcome->kind(), kind);
        QCOMPARE(outcome->message(), message);
        QCOMPARE(outcome->isAccepted(), kind == Kind::accepted);
        // accepted() gives the answer just for the accepted kind, while answer() below is there
        // whenever a request was sent. A dropped connection thus has an answer but no accepted
        // one, and error() stays empty because that is kept for notSent.
        QCOMPARE(bool(outcome->accepted()), kind == Kind::accepted);
        QCOMPARE(bool(outcome->answer()), sent);
        QCOMPARE(outcome->error().has_value(), kind == Kind::notSent);
        // (Qt's HTTP layer may try a dropped connection again; what matters here is whether it went out.)
        QCOMPARE(!server.requests(kWay).isEmpty(), sent);
        // One more turn of the event loop, so that a second, wrongly queued callback would still
        // be counted.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
    }

    // The screen path tells the user the outcome's message, runs the effects only for an accepted
    // answer (the closing step always), and takes its overlay away.
    void screenSeesTheOutcome_data() { outcomeRows(); }
    void screenSeesTheOutcome()
    {
        QFETCH(bool, signedIn);
        QFETCH(Build, question);
        QFETCH(Exchange::Check, check);
        QFETCH(Response, reply);
        QFETCH(Kind, kind);
        QFETCH(QString, message);

        ScreenHarness server;
        Response slow = reply;
        slow.delayMs = 300; // long enough to see the overlay
        server.on(kWay, [slow](const TestHttpsServer::Request&) { return slow; });
        if (signedIn)
            ScreenHarness::storeSession(u"Анна"_s, u"u-1"_s);
        Host host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));

        Asker asker;
        QStringList effects;
        ScreenExchange::ask<ProbeAnswer>(&asker, asker.aView, host.screen,
                                         {.question = question,
                                          .check = check,
                                          .fallback = kFallback,
                                          .accepted =
                                              [&](const ProbeAnswer& a) {
                                                  // A failing QVERIFY returns from this lambda alone;
                                                  // "accepted" is then missing from effects, and the
                                                  // comparison below fails too.
                                                  QVERIFY(a.status());
                                                  effects << u"accepted"_s;
                                              },
                                          .finished = [&] { effects << u"finished"_s; }});
        // The overlay is posted, not shown at once.
        QVERIFY(!asker.aView.view());
        // Either sign will do: an exchange that is never sent has no delay and can be finished
        // before the overlay is ever seen.
        QTRY_VERIFY(asker.aView.view() || !effects.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(effects.isEmpty(), false, 20000);
        // The order matters as well as the content: the accepted step runs before the closing one.
        const QStringList expected =
            kind == Kind::accepted ? QStringList{u"accepted"_s, u"finished"_s} : QStringList{u"finished"_s};
        QCOMPARE(effects, expected);
        QTRY_COMPARE(host.toast(), message);
        // The slot is already empty here, while the overlay widget may take a little longer to
        // leave the screen, hence the waiting check below.
        QVERIFY(!asker.aView.view());
        QTRY_COMPARE(overlaysOn(host.screen), 0);
    }

    void acceptedMessageIsShownOnlyWhenAccepted()
    {
        ScreenHarness server;
        server.answer(kWay, QJsonObject{});
        ScreenHarness::storeSession(u"Анна"_s, u"u-1"_s);
        Host host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        Asker asker;
        // Neither an accepted nor a finished step is given; the message alone is a complete
        // request, and the empty payload is no obstacle to acceptance.
        ScreenExchange::ask<ProbeAnswer>(&asker, asker.aView, host.screen,
                                         {.question = probe(), .fallback = kFallback, .acceptedMessage = u"Готово"_s});
        QTRY_COMPARE_WITH_TIMEOUT(host.toast(), u"Готово"_s, 20000);
    }

    // What happens when the answer comes after the asker changed: a cell shows another item, a cell
    // is gone while its screen stays, the screen itself is gone.
    void askerChangedBeforeTheAnswer_data()
    {
        QTest::addColumn<bool>("reuseTheCell");
        QTest::addColumn<bool>("deleteTheCell");
        QTest::addColumn<bool>("deleteTheScreen");
        QTest::addColumn<bool>("messageWhenMoved");
        QTest::addColumn<bool>("effectsRun");
        QTest::addColumn<bool>("messageShown");

        QTest::newRow("still current") << false << false << false << true << true << true;
        QTest::newRow("cell reused for another item") << true << false << false << true << false << true;
        QTest::newRow("a later load took its place") << true << false << false << false << false << false;
        QTest::newRow("cell gone, screen stays") << false << true << false << true << false << true;
        QTest::newRow("screen gone") << false << false << true << true << false << false;
    }
    void askerChangedBeforeTheAnswer()
    {
        QFETCH(bool, reuseTheCell);
        QFETCH(bool, deleteTheCell);
        QFETCH(bool, deleteTheScreen);
        QFETCH(bool, messageWhenMoved);
        QFETCH(bool, effectsRun);
        QFETCH(bool, messageShown);

        ScreenHarness server;
        bool answered = false;
        server.on(kWay, [&answered](const TestHttpsServer::Request&) {
            answered = true;
            Response r = ScreenHarness::bare(false, u"Отказано"_s);
            r.delayMs = 400;
            return r;
        });
        ScreenHarness::storeSession(u"Анна"_s, u"u-1"_s);
        Host host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));

        auto* asker = new Asker;
        QPointer<Asker> watched(asker);
        const int askedFor = asker->item;
        int effects = 0;
        // Held by the exchange until it is over, answer handled or dropped.
        auto token = std::make_shared<int>();
        const std::weak_ptr<int> running = token;
        ScreenExchange::ask<ProbeAnswer>(
            asker, asker->aView, host.screen,
            {.question = probe(),
             .fallback = kFallback,
             .finished = [&effects, token] { ++effects; },
             .stillCurrent = [watched, askedFor] { return watched && watched->item == askedFor; },
             .messageWhenMoved = messageWhenMoved});
        QTRY_VERIFY(asker->aView.view());
        QCOMPARE(overlaysOn(host.screen), 1);
        if (reuseTheCell)
            asker->item = 2;
        if (deleteTheCell)
            delete asker;
        if (deleteTheScreen)
            delete host.screen.data();
        token.reset();
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(running.expired(), 20000);

        QCOMPARE(effects, effectsRun ? 1 : 0);
        if (messageShown)
            QTRY_COMPARE(host.toast(), u"Отказано"_s);
        else if (host.screen) {
            // A message would be on its way to the screen by now.
            QCoreApplication::processEvents();
            QCOMPARE(host.toast(), QString());
        } else
            QVERIFY(!host.screen);
        if (host.screen)
            QTRY_COMPARE(overlaysOn(host.screen), 0);
        if (watched)
            QVERIFY(!watched->aView.view());
        delete watched.data();
    }

    // Two exchanges from one slot: the first one's answer takes only its own overlay away.
    void eachExchangeRemovesOnlyItsOwnOverlay()
    {
        ScreenHarness server;
        int seen = 0;
        server.on(kWay, [&seen](const TestHttpsServer::Request&) {
            Response r = ScreenHarness::bare(false, u"Отказано"_s);
            // Tied to the order of arrival: the first request sees 0 and waits 100 ms, the second
            // sees 1 and waits 1500 ms, which leaves a clear gap between the two answers.
            r.delayMs = seen++ == 0 ? 100 : 1500;
            return r;
        });
        ScreenHarness::storeSession(u"Анна"_s, u"u-1"_s);
        Host host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        Asker asker;
        int finished = 0;
        const ScreenAsk<ProbeAnswer> how{
            .question = probe(), .fallback = kFallback, .finished = [&finished] { ++finished; }};
        ScreenExchange::ask<ProbeAnswer>(&asker, asker.aView, host.screen, how);
        QTRY_VERIFY(asker.aView.view());
        // The first request has to reach the server before the second is asked; otherwise the two
        // could swap their delays.
        QTRY_COMPARE(seen, 1);
        ScreenExchange::ask<ProbeAnswer>(&asker, asker.aView, host.screen, how);
        QTRY_COMPARE(seen, 2);
        // With these delays the first to finish is the first exchange, and the second is still
        // waiting for its reply.
        QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 20000);
        // The second overlay stays until its own answer.
        QVERIFY(asker.aView.view());
        // Exactly one: the first overlay is gone and the second is still there. Clearing the whole
        // slot at the first answer would give 0.
        QCOMPARE(overlaysOn(host.screen), 1);
        QTRY_COMPARE_WITH_TIMEOUT(finished, 2, 20000);
        QVERIFY(!asker.aView.view());
        QTRY_COMPARE(overlaysOn(host.screen), 0);
    }

    // Nothing escapes a screen action: an effect that throws is told like any other error.
    void effectThatThrowsIsShown()
    {
        ScreenHarness server;
        server.answer(kWay, QJsonObject{});
        ScreenHarness::storeSession(u"Анна"_s, u"u-1"_s);
        Host host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        Asker asker;
        // The effect runs from the event loop, and Qt does not support exceptions passing through
        // it, so the screen path has to catch this one itself. The service's answer is accepted;
        // the error arises only afterwards.
        ScreenExchange::ask<ProbeAnswer>(
            &asker, asker.aView, host.screen,
            {.question = probe(), .fallback = kFallback, .accepted = [](const ProbeAnswer&) {
                 throw KestrovaException(KestrovaException::emptyComment);
             }});
        QTRY_COMPARE_WITH_TIMEOUT(host.toast(), KestrovaException(KestrovaException::emptyComment).message(), 20000);
        // The throwing effect must not skip the clean-up: the overlay goes away as after any other
        // outcome.
        QTRY_COMPARE(overlaysOn(host.screen), 0);
    }

    // The message box is a translucent grey over a light backdrop of its own: over a black screen its
    // grey is that of the light backdrop, not the darker one of the screen showing through.
    void messageBoxStaysLightOverADarkScreen()
    {
        Host host;
        host.screen->setBackgroundColor(kit::Colors::black());
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        ScreenHelper::showToast(u"Готово"_s, host.screen, 30);
        QTRY_COMPARE(host.toast(), u"Готово"_s);
        auto* box = qobject_cast<kit::AlertController*>(host.screen->presentedViewController());
        QVERIFY(box);
        const QColor grey = kit::Colors::lightGray();
        const QColor backdrop = kit::Colors::alertBackground();
        const int expected = qRound(0.6 * grey.red() + 0.4 * backdrop.red());
        // Inside the box near its top edge, away from the message and the rounded corners.
        const auto shown = [&] {
            const QImage shot = host.window.grab().toImage();
            const QPoint inside = box->view()->mapTo(&host.window, QPoint(box->view()->width() / 2, 3));
            return shot.pixelColor(inside * shot.devicePixelRatio()).red();
        };
        QTRY_VERIFY2(qAbs(shown() - expected) <= 3, qPrintable(QString::number(shown())));
    }
};

// Supplies main with a QApplication for the windows shown here; the moc output is included after
// it because the test class lives in this .cpp.
QTEST_MAIN(TestScreenExchange)
#include "tst_ScreenExchange.moc"
