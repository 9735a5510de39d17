/*
 * Fits free text into an input pattern. The text is first reduced to its letters, marks and
 * numbers, then one pass walks it and the pattern side by side. Punctuation in the text is gone
 * before that pass, so formatting an already formatted phone gives the same result.
 */
#include "profile/PhoneMask.h"

#include "kit/Graphemes.h"

#include <QStringView>

namespace {

bool isLetter(QChar::Category c)
{
    // These range tests rely on the order of QChar::Category, where the letter, mark and number
    // categories each stand together.
    return c >= QChar::Letter_Uppercase && c <= QChar::Letter_Other;
}

bool isMark(QChar::Category c)
{
    return c >= QChar::Mark_NonSpacing && c <= QChar::Mark_Enclosing;
}

bool isNumber(QChar::Category c)
{
    return c >= QChar::Number_DecimalDigit && c <= QChar::Number_Other;
}

template <class Test> bool everyScalar(const QString& character, Test test)
{
    const QList<uint> scalars = character.toUcs4();
    for (const uint u : scalars)
        if (!test(QChar::category(char32_t(u))))
            return false;
    // An empty character fits nothing, although the loop finds no scalar to refuse.
    return !scalars.isEmpty();
}

// The letters, marks and numbers of the text, in their order.
QString alphanumerics(const QString& text)
{
    QString kept;
    for (const uint u : text.toUcs4()) {
        const QChar::Category c = QChar::category(char32_t(u));
        if (isLetter(c) || isMark(c) || isNumber(c)) {
            const char32_t scalar = u;
            kept.append(QString::fromUcs4(&scalar, 1));
        }
    }
    return kept;
}

} // namespace

QString PhoneMask::phonePattern()
{
    return QStringLiteral("+# (###) ###-##-##");
}

QString PhoneMask::phone(const QString& digits)
{
    return apply(phonePattern(), digits);
}

QString PhoneMask::apply(const QString& pattern, const QString& text, const QString& digit, const QString& alphabetic)
{
    if (pattern.isEmpty())
        return text;
    const QStringList places = kit::Graphemes::split(pattern);
    const QStringList kept = kit::Graphemes::split(alphanumerics(text));
    // Literals wait until the next character is placed, so none is written after the last one.
    QString result;
    QString literals;
    qsizetype i = 0;
    qsizetype j = 0;
    // Each pass advances i or j, so the loop ends. "7a9" gives "+7 (9": the "a" is used up without
    // moving on in the pattern, and " (" waits for the 9.
    while (i < kept.size()) {
        if (j >= places.size())
            break;
        const QString& place = places.at(j);
        if (place == digit || place == alphabetic) {
            // A digit carrying a combining mark fails a digit place, while a letter may carry
            // marks.
            const bool fits =
                place == digit
                    ? everyScalar(kept.at(i), [](QChar::Category c) { return c == QChar::Number_DecimalDigit; })
                    : everyScalar(kept.at(i), [](QChar::Category c) { return isLetter(c) || isMark(c); });
            if (fits) {
                result += literals + kept.at(i);
                literals.clear();
                ++j;
            }
            ++i;
        } else {
            literals += place;
            ++j;
        }
    }
    return result;
}

bool PhoneMask::isPlaced(QChar::Category category)
{
    return isLetter(category) || isMark(category) || isNumber(category);
}
