// Any text through the text helpers: the car-number filter keeps only car-number characters in their
// order, user-perceived characters cut without loss, and the date, replacement and key helpers do not fail.
#include "exchange/Helper.h"
#include "kit/Graphemes.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString filtered = Helper::filterCarNumber(text);
    for (const QChar c : filtered)
        if (!Helper::carNumberCharacters.contains(c))
            std::abort();
    if (Helper::filterCarNumber(filtered) != filtered)
        std::abort();

    const qsizetype count = kit::Graphemes::count(text);
    if (kit::Graphemes::prefix(text, count) != text)
        std::abort();
    const QString half = kit::Graphemes::prefix(text, count / 2);
    if (!text.startsWith(half) || kit::Graphemes::count(half) > count)
        std::abort();

    (void)Helper::formatDisplayDate(text);
    // The pattern the key loading uses, over any text; a PEM of any text loads or does not.
    if (Helper::replaceAll(text, QStringLiteral("(?m)^----.*"), QString()).size() > text.size())
        std::abort();
    (void)Helper::publicKeyFromPEM(text);
    return 0;
}
