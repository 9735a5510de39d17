/*
 * Finds pictures by name in the application's embedded resources and keeps those that load in a
 * process-wide cache, so later lookups return a copy sharing the same data and renderings. A
 * failed lookup is not remembered and tries the files again.
 */
#include "kit/ui/Images.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace kit {

namespace {
const QString kPrefix = QStringLiteral(":/images/");

QHash<QString, Image>& cache()
{
    static QHash<QString, Image> images;
    return images;
}
} // namespace

Image Images::named(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    auto& images = cache();
    const auto found = images.constFind(name);
    if (found != images.constEnd())
        return *found;

    Image image;
    QFile svg(kPrefix + name + QStringLiteral(".svg"));
    // The PNG is tried only if the SVG file cannot be opened; one that opens but does not parse
    // gives a null image.
    if (svg.open(QIODevice::ReadOnly)) {
        image = Image::fromSvg(svg.readAll(), name);
    } else {
        QFile png(kPrefix + name + QStringLiteral(".png"));
        if (png.open(QIODevice::ReadOnly)) {
            image = Image::fromData(png.readAll());
            image.setName(name);
        }
    }
    if (!image.isNull())
        images.insert(name, image);
    return image;
}

bool Images::exists(const QString& name)
{
    return !named(name).isNull();
}

QStringList Images::names()
{
    QStringList result;
    const QStringList files = QDir(kPrefix).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (file.endsWith(QStringLiteral(".svg")) || file.endsWith(QStringLiteral(".png"))) {
            // Both suffixes have four characters, so logo.svg and logo.png both become logo,
            // listed once.
            const QString name = file.left(file.size() - 4);
            if (!result.contains(name))
                result.append(name);
        }
    }
    result.sort();
    return result;
}

} // namespace kit
