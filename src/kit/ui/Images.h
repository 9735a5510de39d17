#pragma once

#include "kit/ui/Image.h"

#include <QStringList>

namespace kit {

// The asset set: pictures looked up by name, ":/images/<name>.svg" first, then ".png".
class Images {
public:
    static Image named(const QString& name); // null image when the set has no such picture
    static bool exists(const QString& name);
    static QStringList names(); // every name in the set, sorted
};

} // namespace kit
