/*
 * Walks Qt's grapheme boundaries to count, cut and split text, so an "e" with a combining accent
 * is one character although it takes two QChars.
 */
#include "kit/Graphemes.h"

#include <QTextBoundaryFinder>

namespace kit {

qsizetype Graphemes::count(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() >= 0)
        ++n;
    return n;
}

QString Graphemes::prefix(const QString& text, qsizetype n)
{
    if (n <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < n; ++i) {
        end = finder.toNextBoundary();
        // The finder returns -1 past the last boundary: asking for 5 characters of "abc" gives
        // back "abc".
        if (end < 0)
            return text;
    }
    return text.left(end);
}

QStringList Graphemes::split(const QString& text)
{
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end >= 0; end = finder.toNextBoundary()) {
        // Skips empty pieces, so no empty string enters the list.
        if (end > start)
            characters.append(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

} // namespace kit
