#pragma once

#include <QString>

// The input masks' placing rule without a text field, shared by the profile screen and the command
// line: places the letters, marks and numbers of a text into the pattern's `digit` places (a decimal
// digit of any script) and `alphabetic` places (a letter), writing the pattern's literals between them;
// a character that does not fit its place is dropped, and so is everything beyond the pattern.
// Literals are written only while characters remain to be placed. Counts user-perceived characters.
class PhoneMask {
public:
    PhoneMask() = delete;

    // "+# (###) ###-##-##"
    static QString phonePattern();
    static QString apply(const QString& pattern, const QString& text, const QString& digit = QStringLiteral("#"),
                         const QString& alphabetic = QStringLiteral("*"));
    // A phone as the profile screen shows it: "79001234567" -> "+7 (900) 123-45-67".
    static QString phone(const QString& digits);
    // Whether a character of this category is placed (a letter, a mark or a number), not dropped.
    static bool isPlaced(QChar::Category category);
};
