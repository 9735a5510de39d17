/*
 * Exercises the toolkit's controls and layers from the outside: a test builds a widget, sets it
 * up, often sends it mouse events, and then reads its getters, its signals or the pixels of a
 * grabbed picture. Animations are off from initTestCase on, so a new state can be read right after
 * the call that sets it; one test turns them on and off again. Some tests take their cases from a
 * function of the same name ending in _data, which Qt Test runs first and which fills the columns
 * that QFETCH reads by name and type.
 */
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Animations.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Layer.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/View.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QtTest>

#include "Touch.h"

using namespace Qt::StringLiterals;
using kit::Button;
using State = kit::Button::State;

namespace {

// Counts the presses that reach it.
class PressCounter : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        // An accepted press ends here; an ignored one would travel on to the parent widget.
        e->accept();
    }
};

// Renders the widget into an image and reads its middle pixel. grab() also works on a widget that
// was never shown, so callers need no show(). The position is in image pixels, which match widget
// coordinates at a device pixel ratio of 1.
QColor centre(QWidget* w)
{
    return w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2);
}

} // namespace

Q_DECLARE_METATYPE(kit::Button::State)

class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test. Without it, positions such as the switch's
    // knob could be read halfway through a move.
    void initTestCase() { kit::Animations::setEnabled(false); }

    void buttonShowsTheLookOfItsState_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("selected");
        // Whether the test gives the disabled state a title colour and an image of its own; if
        // not, the row expects the normal ones.
        QTest::addColumn<bool>("ownDisabledLook");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QColor>("titleColor");
        QTest::addColumn<QString>("title");
        QTest::newRow("normal") << true << false << false << true << u"bg_btn_open_active"_s << QColor(Qt::white)
                                << u"Открыть"_s;
        QTest::newRow("disabled, own look")
            << false << false << false << true << u"bg_btn_open_inactive"_s << kit::Colors::lightGray() << u"Открыть"_s;
        // Without a look of its own a state shows the normal one.
        QTest::newRow("disabled, normal look")
            << false << false << false << false << u"bg_btn_open_active"_s << QColor(Qt::white) << u"Открыть"_s;
        // No look is set for the highlighted state, so a held button must fall back to the normal
        // image, colour and title.
        QTest::newRow("pressed") << true << true << false << true << u"bg_btn_open_active"_s << QColor(Qt::white)
                                 << u"Открыть"_s;
        // The selected state has a title of its own but no image or colour: the fallback works for
        // each property by itself, not for the look as a whole.
        QTest::newRow("selected") << true << false << true << true << u"bg_btn_open_active"_s << QColor(Qt::white)
                                  << u"Выбрано"_s;
    }

    void buttonShowsTheLookOfItsState()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, pressed);
        QFETCH(bool, selected);
        QFETCH(bool, ownDisabledLook);
        QFETCH(QString, background);
        QFETCH(QColor, titleColor);
        QFETCH(QString, title);

        Button button;
        button.resize(160, 40);
        button.setTitle(u"Открыть"_s);
        button.setTitle(u"Выбрано"_s, State::selected);
        button.setTitleColor(Qt::white);
        button.setBackgroundImage(u"bg_btn_open_active"_s);
        // Colour and image get a disabled version, the title does not, which is why both disabled
        // rows still expect the normal title.
        if (ownDisabledLook) {
            button.setTitleColor(kit::Colors::lightGray(), State::disabled);
            button.setBackgroundImage(u"bg_btn_open_inactive"_s, State::disabled);
        }
        button.setEnabled(enabled);
        button.setSelected(selected);
        button.show();
        // The button is pressed and not yet released, so it is still highlighted while the getters
        // below are read.
        if (pressed)
            QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(button.currentBackgroundImageName(), background);
        QCOMPARE(button.currentTitleColor(), titleColor);
        QCOMPARE(button.currentTitle(), title);
        if (pressed) {
            QCOMPARE(button.currentState(), State::highlighted);
            QTest::mouseRelease(&button, Qt::LeftButton);
        }
    }

    void buttonPaintsItsBackgroundImageAndColour()
    {
        Button active;
        active.resize(160, 40);
        active.setBackgroundImage(u"bg_btn_open_active"_s);
        active.setBackgroundImage(u"bg_btn_open_inactive"_s, State::disabled);
        const QColor green = centre(&active);
        // The image decides the exact shade, so a range is tested: clearly green, with little red.
        // On failure the message names the colour found.
        QVERIFY2(green.green() > 150 && green.red() < 120, qPrintable(green.name()));
        // Changing the state alone must bring up the other image; no setter is called again before
        // the next grab.
        active.setEnabled(false);
        const QColor grey = centre(&active);
        // Grey means that red and green lie close together, at most 11 apart, and the limit on red
        // keeps the shade dark.
        QVERIFY2(qAbs(grey.red() - grey.green()) < 12 && grey.red() < 130, qPrintable(grey.name()));

        Button plain;
        plain.resize(100, 40);
        plain.setBackgroundColor(kit::Colors::systemGreen());
        plain.setCornerRadius(3);
        // A flat colour can be compared exactly. The radius of 3 cuts only the corners, far from
        // the middle pixel.
        QCOMPARE(centre(&plain), kit::Colors::systemGreen());
        QCOMPARE(plain.cornerRadius(), 3.0);
    }

    // A title wider than the button is cut with "…" in a button of one line's height and drawn in
    // lines in a button as tall as heightForTitle asks; a button with an image keeps one line.
    void buttonTitleWrapsWhenTheButtonHoldsTheLines_data()
    {
        QTest::addColumn<bool>("tall");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("lines");
        QTest::newRow("one line's height: cut") << false << false << false;
        QTest::newRow("tall enough: in lines") << true << false << true;
        QTest::newRow("with an image: cut") << true << true << false;
    }
    void buttonTitleWrapsWhenTheButtonHoldsTheLines()
    {
        QFETCH(bool, tall);
        QFETCH(bool, image);
        QFETCH(bool, lines);
        Button button(u"Восстановить пароль"_s);
        button.setTitleColor(Qt::black);
        if (image)
            button.setImage(u"ic_lock_reset"_s);
        const QFontMetrics fm(button.font());
        // Room for the first word and 20 pixels more: too narrow for both words side by side, so
        // the title needs a second line.
        const int width = fm.horizontalAdvance(u"Восстановить"_s) + 20;
        // The same title asks for two lines at this width and for less than two at 1000, so the
        // height depends on the width passed in.
        QVERIFY(button.heightForTitle(width) >= 2 * fm.height());
        QVERIFY(button.heightForTitle(1000) < 2 * fm.height());
        // The short case gets one line of text and 4 spare pixels, which cannot hold the second
        // line.
        button.resize(width, tall ? button.heightForTitle(width) : fm.height() + 4);
        QCOMPARE(button.wrapsTitle(), lines);
        // The rows with ink: two lines of text reach over more than one line's height.
        const QImage picture = button.grab().toImage();
        // Both stay at -1 until a row with ink is found.
        int top = -1;
        int bottom = -1;
        // A row counts as inked at its first dark and mostly opaque pixel, and the break then
        // skips the rest of it. The first such row sets top once, while each later one moves
        // bottom down.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 100 && qAlpha(picture.pixel(x, y)) > 128) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
        // Without this an empty picture would pass as a cut title, since -1 minus -1 is 0 and so
        // less than a line.
        QVERIFY(top >= 0);
        if (lines)
            QVERIFY2(bottom - top > fm.height(), qPrintable(u"ink %1 to %2"_s.arg(top).arg(bottom)));
        else
            QVERIFY2(bottom - top < fm.height(), qPrintable(u"ink %1 to %2"_s.arg(top).arg(bottom)));
    }

    void buttonClicksOnlyWhenEnabled()
    {
        Button button(u"Войти"_s);
        button.resize(120, 44);
        button.show();
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        button.setEnabled(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        // Two clicks were sent and one signal is expected: the click on the disabled button must
        // not count.
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(button.text(), u"Войти"_s);
    }

    void switchFlipsOnTapAndTellsOnlyThen()
    {
        kit::Switch sw;
        sw.show();
        QSignalSpy changes(&sw, &kit::Switch::valueChanged);
        QVERIFY(!sw.isOn());
        QTest::mouseClick(&sw, Qt::LeftButton);
        QVERIFY(sw.isOn());
        QCOMPARE(changes.size(), 1);
        // The first argument of the first signal, which is the new value of the switch.
        QCOMPARE(changes.first().first().toBool(), true);
        // With animations off the knob is at its end position at once: 1.0 is on, 0.0 is off.
        QCOMPARE(sw.knobPosition(), 1.0);
        // The track is system green when on.
        const QColor track = sw.grab().toImage().pixelColor(8, sw.height() / 2);
        QCOMPARE(track.rgb(), kit::Colors::systemGreen().rgb());
        // Set by code, not by a tap: the state changes but valueChanged stays silent, so the count
        // below is still 1. The second argument asks for an animation, yet the global setting wins
        // and the knob jumps to 0.0.
        sw.setOn(false, true);
        QVERIFY(!sw.isOn());
        QCOMPARE(sw.knobPosition(), 0.0);
        QCOMPARE(changes.size(), 1);
    }

    void switchAnimatesWhenAllowed()
    {
        kit::Animations::setEnabled(true);
        kit::Switch sw;
        sw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sw));
        sw.setOn(true, true);
        // Read before the event loop runs again, so the knob cannot have arrived yet. QTRY_COMPARE
        // then keeps the loop turning until it has.
        QVERIFY(sw.knobPosition() < 1.0);
        QTRY_COMPARE(sw.knobPosition(), 1.0);
        // The setting is global, and the tests after this one count on it being off.
        kit::Animations::setEnabled(false);
    }

    void imageViewContentModes_data()
    {
        // The mode travels as a plain int and is cast back to the enum in the test, so the enum
        // needs no registration as a table type.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRectF>("expected");
        // A 24 x 24 picture in a 100 x 50 view.
        QTest::newRow("scale to fill") << int(kit::ImageView::ContentMode::scaleToFill) << QRectF(0, 0, 100, 50);
        // The smaller scale wins: 50 / 24 gives 50 x 50, and (100 - 50) / 2 leaves 25 on the left.
        QTest::newRow("aspect fit") << int(kit::ImageView::ContentMode::scaleAspectFit) << QRectF(25, 0, 50, 50);
        // The larger scale wins: 100 / 24 gives 100 x 100, and (50 - 100) / 2 starts it 25 above
        // the view.
        QTest::newRow("aspect fill") << int(kit::ImageView::ContentMode::scaleAspectFill) << QRectF(0, -25, 100, 100);
        // The size is kept: (100 - 24) / 2 = 38 and (50 - 24) / 2 = 13.
        QTest::newRow("centre") << int(kit::ImageView::ContentMode::center) << QRectF(38, 13, 24, 24);
    }

    void imageViewContentModes()
    {
        QFETCH(int, mode);
        QFETCH(QRectF, expected);
        kit::ImageView view(u"ic_close"_s);
        view.resize(100, 50);
        view.setContentMode(kit::ImageView::ContentMode(mode));
        QCOMPARE(view.imageRect(), expected);
        QCOMPARE(view.imageName(), u"ic_close"_s);
    }

    void imageViewTintAndTouches()
    {
        PressCounter parent;
        parent.resize(200, 200);
        auto* view = new kit::ImageView(u"ic_dashboard"_s, &parent);
        view->setGeometry(50, 50, 96, 96);
        view->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
        view->setTintColor(kit::Colors::darkGray());
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QImage shot = view->grab().toImage();
        bool sawTint = false;
        // One pixel of exactly the tint is enough, as smoothed edges blend with what lies behind
        // them. Both loops stop at the first match.
        for (int y = 0; y < shot.height() && !sawTint; ++y)
            for (int x = 0; x < shot.width() && !sawTint; ++x)
                sawTint = shot.pixelColor(x, y).rgb() == kit::Colors::darkGray().rgb();
        QVERIFY(sawTint);
        // Touches pass through an image view until it takes them: only then is a tap on it its own.
        int taps = 0;
        new kit::TapGestureRecognizer(view, [&taps] { ++taps; });
        // The point is in the parent's coordinates, as the view's geometry is. The first tap must
        // fall through to the parent, the second, after interaction is allowed, must reach the
        // recogniser.
        tapAt(&parent, view->geometry().center());
        QCOMPARE(taps, 0);
        QCOMPARE(parent.presses, 1);
        view->setUserInteractionEnabled(true);
        tapAt(&parent, view->geometry().center());
        QCOMPARE(taps, 1);
    }

    void layerColoursReadBackAsNoneWhenCleared()
    {
        kit::View view;
        kit::Layer* layer = view.layer();
        QCOMPARE(layer->borderColor(), std::nullopt);
        QCOMPARE(layer->shadowColor(), std::nullopt);
        layer->setBorderColor(kit::Colors::gray());
        layer->setBorderWidth(0.5);
        QCOMPARE(layer->borderColor(), std::optional<QColor>(kit::Colors::gray()));
        layer->setBorderColor(std::nullopt);
        QCOMPARE(layer->borderColor(), std::nullopt);
        layer->setShadowColor(QColor(Qt::black));
        layer->setShadowOpacity(0.5f);
        layer->setShadowOffset(QSizeF(0, 2));
        // The shadow is a graphics effect on the view itself. The cast gives null if there is no
        // effect or one of another kind.
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(view.graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->offset(), QPointF(0, 2));
        layer->setShadowColor(std::nullopt);
        QCOMPARE(layer->shadowColor(), std::nullopt);
        // Clearing the colour takes the whole effect away, so the shadow pointer must not be used
        // from here on: a widget deletes an effect that it gives up.
        QVERIFY(!view.graphicsEffect());
        // A view has one layer: the static lookup must find the same object that layer() returned.
        QCOMPARE(kit::Layer::of(&view), layer);
    }

    void layerPaintsRoundedBackgroundAndBorder()
    {
        kit::View view;
        view.resize(60, 40);
        view.setBackgroundColor(Qt::white);
        view.layer()->setCornerRadius(10);
        view.layer()->setBorderColor(QColor(255, 0, 0));
        view.layer()->setBorderWidth(2);
        QImage shot(view.size(), QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        // DrawChildren leaves out DrawWindowBackground, which would fill the rectangle behind the
        // rounded corners and hide that the layer leaves them transparent.
        view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(shot.pixelColor(30, 20), QColor(Qt::white));
        // The top row lies inside the border, which is 2 pixels wide.
        QCOMPARE(shot.pixelColor(30, 0), QColor(255, 0, 0));
        QCOMPARE(shot.pixelColor(0, 0).alpha(), 0); // outside the rounded corner
        // Works on any widget, not only kit views.
        QWidget plain;
        plain.resize(20, 20);
        kit::Layer::of(&plain)->setBackgroundColor(kit::Colors::systemBlue());
        QCOMPARE(plain.grab().toImage().pixelColor(10, 10), kit::Colors::systemBlue());
    }

    void loadingOverlayCoversFollowsAndSwallows()
    {
        QWidget screen;
        screen.resize(390, 600);
        int presses = 0;
        auto* under = new Button(u"Сохранить"_s, &screen);
        under->setGeometry(100, 120, 190, 44);
        QObject::connect(under, &QAbstractButton::clicked, [&presses] { ++presses; });
        screen.show();
        // The QPointer turns null when the overlay is deleted, which is how the end of the test
        // sees that it is really gone.
        QPointer<kit::LoadingOverlay> overlay = kit::LoadingOverlay::show(&screen);
        QCOMPARE(overlay->geometry(), screen.rect());
        QCOMPARE(overlay->backgroundColor(), kit::Colors::withAlpha(kit::Colors::lightGray(), 0.6));
        kit::ActivityIndicator* spinner = overlay->activityIndicator();
        QVERIFY(spinner->isAnimating());
        QVERIFY(spinner->isVisible());
        QCOMPARE(spinner->style(), kit::ActivityIndicator::Style::large);
        QCOMPARE(spinner->geometry().center(), screen.rect().center());
        // The overlay has to follow its host on its own; the test never sets its geometry.
        screen.resize(500, 300);
        QCOMPARE(overlay->geometry(), screen.rect());
        QCOMPARE(spinner->geometry().center(), screen.rect().center());
        // The button has no layout and keeps its place after the resize, so this tap would hit it
        // if the overlay let it through.
        tapAt(&screen, under->geometry().center());
        QCOMPARE(presses, 0);
        overlay->remove();
        // The deletion may wait for the event loop, so the test waits too. The same tap must then
        // reach the button.
        QTRY_VERIFY(overlay.isNull());
        tapAt(&screen, under->geometry().center());
        QCOMPARE(presses, 1);
    }

    void activityIndicatorTurns()
    {
        kit::ActivityIndicator spinner;
        QVERIFY(spinner.isHidden());
        spinner.startAnimating();
        QVERIFY(spinner.isVisible());
        const int start = spinner.step();
        // The step advances with time, so the loop has to run. It must do so although animations
        // are switched off for this test class.
        QTRY_VERIFY(spinner.step() != start);
        spinner.stopAnimating();
        QVERIFY(spinner.isHidden());
        QCOMPARE(spinner.sizeHint(), QSize(37, 37));
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestControls)
#include "tst_Controls.moc"
