/*
 * Checks that pictures can be looked up by name, drawn, tinted and decoded from raw bytes, using
 * what is built into the Qt resources. The tests work from two lists: the names the screens ask
 * for, and the names the set itself reports, which must cover the first. Lookup results are judged
 * by whether they are null and whether they are vector pictures. One small bitmap, 4 x 2 pixels,
 * serves as the non-vector case and as valid input for decoding.
 */
#include "kit/ui/Images.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Every picture name the application's screens ask for.
const QStringList kNamesInUse{
    u"bg_btn_open_active"_s,
    u"bg_btn_open_inactive"_s,
    u"bg_btn_save_active"_s,
    u"bg_btn_save_inactive"_s,
    u"btn_save_active"_s,
    u"btn_save_inactive"_s,
    u"ic_barrier_active"_s,
    u"ic_barrier_inactive"_s,
    u"ic_camera_active"_s,
    u"ic_camera_inactive"_s,
    u"ic_close"_s,
    u"ic_dashboard"_s,
    u"ic_delete"_s,
    u"ic_device_actice"_s,
    u"ic_device_inactive"_s,
    u"ic_edit"_s,
    u"ic_exit"_s,
    u"ic_flag"_s,
    u"ic_guests"_s,
    u"ic_lock_reset"_s,
    u"ic_logo"_s,
    u"ic_magnify_plus"_s,
    u"ic_save"_s,
    u"ic_visitor"_s,
};

// Counts pixels whose alpha is 129 or more, so faint smoothed edges do not make an almost empty
// picture look drawn.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

} // namespace

class TestImages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyNameInUseHasAPicture_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : kNamesInUse)
            QTest::newRow(qPrintable(name)) << name;
    }

    void everyNameInUseHasAPicture()
    {
        QFETCH(QString, name);
        const kit::Image image = kit::Images::named(name);
        QVERIFY(!image.isNull());
        QVERIFY(image.isVector());
        QCOMPARE(image.name(), name);
        QVERIFY(image.size().width() >= 16 && image.size().height() >= 16);
        // It draws something: a picture, not an empty canvas.
        const QImage drawn = image.pixmap(QSize(48, 48)).toImage();
        // 48 * 48 / 20 is 115 in whole numbers, so at least 116 of the 2304 pixels must be solid,
        // about five percent.
        QVERIFY2(opaquePixels(drawn) > 48 * 48 / 20, qPrintable(name));
        QVERIFY(kit::Images::names().contains(name));
    }

    void everyPictureOfTheSetParses()
    {
        const QStringList names = kit::Images::names();
        // Without this check an empty list would skip the loop below and the test would pass with
        // nothing parsed.
        QVERIFY(names.size() >= kNamesInUse.size());
        for (const QString& name : names) {
            // This entry is a PNG, so opening it under an .svg path would fail the test.
            if (name == u"test_only_bitmap")
                continue;
            QFile file(u":/images/"_s + name + u".svg"_s);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            QSvgRenderer renderer(file.readAll());
            QVERIFY2(renderer.isValid(), qPrintable(name));
            QVERIFY2(!kit::Images::named(name).isNull(), qPrintable(name));
        }
    }

    void lookupRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("unknown") << u"ic_nothing_like_it"_s << false;
        QTest::newRow("empty") << QString() << false;
        // The picture it points at exists, but a name has to match whole: no folders, and no
        // extension as in the next row.
        QTest::newRow("path-like") << u"../images/ic_close"_s << false;
        QTest::newRow("with extension") << u"ic_close.svg"_s << false;
        QTest::newRow("bitmap when there is no vector") << u"test_only_bitmap"_s << true;
    }

    void lookupRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QCOMPARE(kit::Images::exists(name), found);
        QCOMPARE(kit::Images::named(name).isNull(), !found);
    }

    void bitmapsKeepTheirPixels()
    {
        const kit::Image bitmap = kit::Images::named(u"test_only_bitmap"_s);
        QVERIFY(!bitmap.isVector());
        QCOMPARE(bitmap.size(), QSizeF(4, 2));
        QCOMPARE(bitmap.toImage().pixelColor(1, 1), QColor(255, 0, 0));
    }

    void tintPaintsTheShapeInOneColour()
    {
        const QImage tinted =
            kit::Images::named(u"ic_dashboard"_s).pixmap(QSize(24, 24), 1.0, QColor(85, 85, 85)).toImage();
        int opaque = 0;
        for (int y = 0; y < tinted.height(); ++y) {
            for (int x = 0; x < tinted.width(); ++x) {
                const QColor c = tinted.pixelColor(x, y);
                // Half-transparent edge pixels are left out: a pixmap may keep colours multiplied
                // by alpha, and rounding would shift them away from 85.
                if (c.alpha() == 255) {
                    ++opaque;
                    QCOMPARE(c.rgb(), QColor(85, 85, 85).rgb());
                }
            }
        }
        // The loop compares nothing when no pixel is opaque, so this count keeps a blank result
        // from passing.
        QVERIFY(opaque > 20);
    }

    void decodedDataAndBadData()
    {
        QFile png(u":/images/test_only_bitmap.png"_s);
        QVERIFY(png.open(QIODevice::ReadOnly));
        const QByteArray bytes = png.readAll();
        QCOMPARE(kit::Image::fromData(bytes).size(), QSizeF(4, 2));
        QVERIFY(kit::Image::fromData(QByteArray("not an image at all")).isNull());
        // A file cut in half must give a null image, not a partly decoded one.
        QVERIFY(kit::Image::fromData(bytes.left(bytes.size() / 2)).isNull());
        QVERIFY(kit::Image::fromData({}).isNull());
        // Decoded data is never taken for a vector picture.
        QVERIFY(kit::Image::fromData(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>"))
                    .isNull());
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc output is included after the class.
QTEST_MAIN(TestImages)
#include "tst_Images.moc"
