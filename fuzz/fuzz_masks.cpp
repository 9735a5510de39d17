// Any text through the phone mask: what comes out fits the pattern place by place (a decimal digit
// of any script where it has "#", its own literal elsewhere), is never longer than the pattern, and
// comes out unchanged when masked again.
#include "profile/ui/PhoneFormatter.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const PhoneFormatter mask(Formatter::phoneMask);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString masked = mask.format(text);
    const QString pattern = mask.pattern();
    // Every place of the pattern takes one UTF-16 unit or a surrogate pair (a digit outside the BMP).
    qsizetype at = 0;
    for (qsizetype i = 0; i < masked.size(); ++i, ++at) {
        if (at >= pattern.size())
            std::abort();
        const char32_t c = masked.at(i).isHighSurrogate() && i + 1 < masked.size()
                               ? QChar::surrogateToUcs4(masked.at(i), masked.at(i + 1))
                               : masked.at(i).unicode();
        if (c > 0xffff)
            ++i;
        if (pattern.at(at) == u'#') {
            if (QChar::category(c) != QChar::Number_DecimalDigit)
                std::abort();
        } else if (pattern.at(at) != u'*' && QChar(pattern.at(at)) != QChar(static_cast<char16_t>(c))) {
            std::abort();
        }
    }
    if (mask.format(masked) != masked)
        std::abort();
    return 0;
}
