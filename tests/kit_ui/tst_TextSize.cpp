// Text size: the design's pixel sizes at the base DPI and above it, and labels fitted to their room.
#include "kit/ui/Button.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"

#include <QBoxLayout>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QtMath>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A paint device with the given logical DPI, to see a font as a screen with that DPI shows it.
QImage deviceAt(int dpi)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

qreal expectedScale()
{
    const QByteArray wanted = qgetenv("KESTROVA_EXPECT_TEXT_SCALE");
    return wanted.isEmpty() ? 1.0 : wanted.toDouble();
}

} // namespace

class TestTextSize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void designSizes_data()
    {
        QTest::addColumn<int>("pixels");
        for (int px : {10, 13, 14, 15, 16, 17, 18, 22, 28})
            QTest::addRow("%d px", px) << px;
    }

    // At the base DPI a font is exactly the design's pixels, as a pixel-sized font is; at 144 DPI
    // (a desktop at 150 %) it is half as large again.
    void designSizes()
    {
        QFETCH(int, pixels);
        QFont sized;
        kit::Fonts::setSize(sized, pixels);
        QFont design;
        design.setPixelSize(pixels);
        const QImage base = deviceAt(96);
        QCOMPARE(QFontMetricsF(sized, &base).height(), QFontMetricsF(design, &base).height());
        QCOMPARE(QFontMetricsF(sized, &base).horizontalAdvance(u"Шлагбаум открыт"_s),
                 QFontMetricsF(design, &base).horizontalAdvance(u"Шлагбаум открыт"_s));
        const QImage large = deviceAt(144);
        QFont designLarge;
        designLarge.setPixelSize(pixels * 3 / 2);
        if (pixels % 2 == 0)
            QCOMPARE(QFontMetricsF(sized, &large).height(), QFontMetricsF(designLarge, &large).height());
        QVERIFY(QFontMetricsF(sized, &large).height() > QFontMetricsF(design, &large).height() * 1.4);
    }

    // The scale is the screen's font DPI over 96 (CTest runs this at 96 and at 144 DPI); lengths
    // grow by it, never shrink, and stay the design's at 1.
    void scale()
    {
        const qreal expected = expectedScale();
        QCOMPARE(kit::Fonts::scale(), expected);
        for (int px : {1, 20, 44, 265})
            QCOMPARE(kit::Fonts::scaled(px), qCeil(px * expected - 0.001));
    }

    void fitText_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines"); // the label's height, in lines of its font
        QTest::addColumn<bool>("cut");
        const QString name = u"Шлагбаум у детской площадки"_s;
        const QString barriers = u"Главный въезд; Шлагбаум у детской площадки; Паркинг, уровень −1; Калитка"_s;
        QTest::newRow("one line that fits") << false << name << 600 << 1 << false;
        QTest::newRow("one line too wide") << false << name << 90 << 1 << true;
        QTest::newRow("wrapped, all lines fit") << true << barriers << 300 << 10 << false;
        QTest::newRow("wrapped, two lines fit") << true << barriers << 300 << 2 << true;
    }

    // With larger text, a text cut to its room ends in "…", fits, and shows whole in its tool tip;
    // given room again, the whole text comes back. At the design's scale the text stays whole.
    void fitText()
    {
        QFETCH(bool, wrap);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        QLabel label;
        QFont font = label.font();
        kit::Fonts::setSize(font, 15);
        label.setFont(font);
        label.setWordWrap(wrap);
        // As high as that many lines of the font, as Qt measures them.
        const QString sample = QStringList(lines, u"Ag"_s).join(u'\n');
        const QSize size(width, QFontMetrics(font).boundingRect(QRect(0, 0, width, 10000), 0, sample).height());
        label.resize(size);
        label.setText(text);
        kit::Fonts::fitText(&label);
        const QFontMetrics fm(label.font());
        if (!cut || expectedScale() <= 1.0) {
            QCOMPARE(label.text(), text);
            QVERIFY(label.toolTip().isEmpty());
            return;
        }
        QVERIFY2(label.text().endsWith(u"…"_s), qPrintable(label.text()));
        QVERIFY(text.startsWith(label.text().chopped(1).trimmed()));
        QCOMPARE(label.toolTip(), text);
        const QRect needed = fm.boundingRect(QRect(0, 0, size.width(), 10000),
                                             wrap ? Qt::TextWordWrap : Qt::TextSingleLine, label.text());
        QVERIFY2(
            needed.width() <= size.width() && needed.height() <= size.height(),
            qPrintable(
                u"%1x%2 in %3x%4"_s.arg(needed.width()).arg(needed.height()).arg(size.width()).arg(size.height())));

        label.resize(1000, 1000);
        kit::Fonts::fitText(&label);
        QCOMPARE(label.text(), text);
        QVERIFY(label.toolTip().isEmpty());
    }

    void shrinking_data()
    {
        QTest::addColumn<bool>("field"); // a kit text field that fits its font, else a label
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("needsLess"); // at 1.5 the text needs a smaller font to fit
        // Widths from the text's own advance at 15 design pixels, so they hold on any font.
        QTest::newRow("label: a heading that fits") << false << true << u"Смена пароля"_s << 0 << false;
        QTest::newRow("label: one word wider than the label")
            << false << true << u"Восстановление пароля"_s << 120 << true;
        QTest::newRow("label: one line wider than the label") << false << false << u"Время окончания"_s << 120 << true;
        QTest::newRow("label: too narrow even at the design size")
            << false << true << u"Восстановление"_s << 50 << false;
        QTest::newRow("field: a day that fits") << true << false << u"20 дек. 2026"_s << 0 << false;
        QTest::newRow("field: a day wider than the field") << true << false << u"20 дек. 2026"_s << 120 << true;
    }

    // A word (a field: its text) wider than its room makes the font smaller, never below the design's
    // size, and only as far as needed; at the design's scale nothing changes. A width in percent of the
    // text's advance at the design size: 0 is room enough at any scale.
    void shrinking()
    {
        QFETCH(bool, field);
        QFETCH(bool, wrap);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, needsLess);
        QFont full;
        kit::Fonts::setSize(full, 15);
        full.setBold(true);
        QFont design;
        design.setPixelSize(15);
        design.setBold(true);
        const QImage base = deviceAt(96);
        static const QRegularExpression space(u"\\s+"_s);
        const QStringList words = wrap ? text.split(space) : QStringList{text};
        int designWidest = 0;
        for (const QString& word : words)
            designWidest = qMax(designWidest, QFontMetrics(design, &base).horizontalAdvance(word));
        const int room = width == 0 ? 100000 : designWidest * width / 100;

        QFont shown;
        int widest = 0;
        if (field) {
            kit::TextField f;
            f.setFont(full);
            f.setText(text);
            f.setAdjustsFontSizeToFitWidth(true);
            // The room QLineEdit gives the text: inside its margins and frame, two pixels each side.
            const int frame = f.hasFrame() ? 2 * f.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
            const int around = f.textMargins().left() + f.textMargins().right() + frame + 4;
            f.resize((width == 0 ? 2000 : room) + around, 40);
            f.show(); // a field's size arrives with its resize event
            shown = f.font();
            widest = QFontMetrics(shown, &f).horizontalAdvance(text);
        } else {
            QLabel label;
            label.setFont(full);
            label.setWordWrap(wrap);
            label.setText(text);
            label.resize(width == 0 ? 2000 : room, 200);
            kit::Fonts::shrinkToFit(&label);
            shown = label.font();
            for (const QString& word : words)
                widest = qMax(widest, QFontMetrics(shown, &label).horizontalAdvance(word));
            // Called again with more room, the label starts from its full font.
            label.resize(2000, 200);
            kit::Fonts::shrinkToFit(&label);
            QCOMPARE(label.font().pointSizeF(), full.pointSizeF());
        }
        const qreal scale = expectedScale();
        QVERIFY(shown.pointSizeF() <= full.pointSizeF());
        QVERIFY(shown.pointSizeF() >= full.pointSizeF() / scale - 0.01);
        if (width == 0 || scale <= 1.0) {
            QCOMPARE(shown.pointSizeF(), full.pointSizeF());
            return;
        }
        if (!needsLess)
            return;
        QVERIFY2(shown.pointSizeF() < full.pointSizeF(), "the font was not made smaller");
        QVERIFY2(widest <= room, qPrintable(u"%1 px in %2"_s.arg(widest).arg(room)));
    }

    // A kit label (its own lines, as a card's name) made smaller breaks its lines between words.
    void aShrunkKitLabelBreaksBetweenWords()
    {
        const QString text = u"Шлагбаум у детской..."_s;
        kit::Label label;
        QFont full = label.font();
        kit::Fonts::setSize(full, 22);
        full.setBold(true);
        label.setFont(full);
        label.setNumberOfLines(2);
        label.setText(text);
        QFont design;
        design.setPixelSize(22);
        design.setBold(true);
        const QImage base = deviceAt(96);
        // Room for the longest word at the design's size and a little more.
        const int room = QFontMetrics(design, &base).horizontalAdvance(u"детской..."_s) * 11 / 10;
        label.resize(room, 300);
        kit::Fonts::shrinkToFit(&label);
        label.show();
        const QStringList lines = label.visibleLines();
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.first().startsWith(u"Шлагбаум"_s), qPrintable(lines.join(u" | "_s)));
        for (const QString& line : lines)
            QVERIFY2(QFontMetrics(label.font(), &label).horizontalAdvance(line) <= room, qPrintable(line));
    }

    // A text the owner sets after a cut is the whole text from then on.
    void ownerTextReplacesTheCut()
    {
        if (expectedScale() <= 1.0)
            QSKIP("nothing is cut at the design's scale");
        QLabel label;
        label.resize(60, 20);
        label.setText(u"Хозяйственный въезд"_s);
        kit::Fonts::fitText(&label);
        QVERIFY(label.text().endsWith(u"…"_s));
        label.setText(u"Въезд"_s);
        kit::Fonts::fitText(&label);
        QCOMPARE(label.text(), u"Въезд"_s);
        QVERIFY(label.toolTip().isEmpty());
        label.resize(400, 20);
        kit::Fonts::fitText(&label);
        QCOMPARE(label.text(), u"Въезд"_s);
    }

    // In a column narrower than its title, a button that grows with its title takes the height of
    // its lines and breaks between words; one that does not keeps its one line's height.
    void aButtonInALayoutGrowsWithItsTitle_data()
    {
        QTest::addColumn<bool>("grows");
        QTest::newRow("grows") << true;
        QTest::newRow("fixed") << false;
    }

    void aButtonInALayoutGrowsWithItsTitle()
    {
        QFETCH(bool, grows);
        QFont font;
        kit::Fonts::setSize(font, 17);
        // Room for its longest word and the insets, not for the whole title.
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(u"Восстановить"_s) + 12 + 10 + 48;
        QVERIFY(metrics.horizontalAdvance(u"Восстановить пароль"_s) + 12 > width - 48);
        QWidget window;
        window.resize(width, 600);
        // A screen inside the window: its layout does not widen it.
        QWidget screen(&window);
        screen.setGeometry(0, 0, width, 600);
        auto* button = new kit::Button(u"Восстановить пароль"_s, &screen);
        button->setFont(font);
        button->setMinimumHeight(30);
        button->setGrowsWithTitle(grows);
        auto* column = new QVBoxLayout(&screen);
        column->setContentsMargins(24, 0, 24, 0);
        column->addWidget(button);
        column->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(screen.width(), width);
        QCOMPARE(button->width(), width - 48);
        const int lines = button->heightForTitle(button->width());
        QVERIFY2(lines > button->fontMetrics().height() + 8, "the title takes two lines");
        if (grows) {
            QCOMPARE(button->height(), qMax(30, lines));
            QVERIFY(button->wrapsTitle());
        } else {
            QCOMPARE(button->height(), qMax(30, button->sizeHint().height()));
            QVERIFY(button->height() < lines);
        }
    }
};

QTEST_MAIN(TestTextSize)
#include "tst_TextSize.moc"
