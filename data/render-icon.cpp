// Draws the application's SVG icon as square PNG files, one per size: render-icon SVG OUTDIR SIZE...
// OUTDIR/SIZExSIZE/ru.kestrova.AdminPanel.png, as the icon theme's folders want them.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Loads the SVG once, then paints it onto a fresh transparent image for each size argument and
// saves that; the first bad size or failed write ends the run, leaving files already written.
int main(int argc, char** argv)
{
    // The platform plugin is chosen while QGuiApplication is constructed, so the default must be
    // set before it; a value from the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: render-icon SVG OUTDIR SIZE...\n", stderr);
        return 64;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render-icon: %s is not a usable SVG\n", qPrintable(args.at(1)));
        return 1;
    }
    for (qsizetype i = 3; i < args.size(); ++i) {
        const int size = args.at(i).toInt();
        // toInt gives 0 for text that is not a number, so "abc" stops here just like 0 or -16.
        if (size <= 0)
            return 64;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        // Both %1 marks take the same value: 48 gives the folder 48x48.
        const QString folder = QDir(args.at(2)).filePath(QStringLiteral("%1x%1").arg(size));
        const QString file = QDir(folder).filePath(QStringLiteral("ru.kestrova.AdminPanel.png"));
        if (!QDir().mkpath(folder) || !image.save(file)) {
            std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
