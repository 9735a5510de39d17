// Text size: the design's pixel sizes at the base DPI and above it, and labels fitted to their room.
#include "kit/ui/Fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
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
};

QTEST_MAIN(TestTextSize)
#include "tst_TextSize.moc"
