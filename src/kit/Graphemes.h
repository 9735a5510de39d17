#pragma once

#include <QString>
#include <QStringList>

namespace kit {

// User-perceived characters (grapheme clusters): every count and cut of a text the user sees.
class Graphemes {
public:
    static qsizetype count(const QString& text);
    // The text up to the end of its n-th user-perceived character (all of it when it is shorter).
    static QString prefix(const QString& text, qsizetype n);
    // The text cut into its user-perceived characters, in order.
    static QStringList split(const QString& text);
};

} // namespace kit
