#pragma once

#include "profile/Formatter.h"

// Places the letters, marks and numbers of a text into the pattern's "#" (a decimal digit of any
// script) and "*" (a letter) places, writing the pattern's literals between them; a character
// that does not fit its place is dropped, and so is everything beyond the pattern. Literals are
// written only while characters remain to be placed. Counts user-perceived characters.
class PhoneFormatter : public Formatter {
public:
    explicit PhoneFormatter(const QString& pattern);

    QString format(const QString& text) const override;

protected:
    // Behind the characters kept before the edit; after a deletion ahead of the cursor, before the
    // next kept character (the literals in between skipped).
    qsizetype cursorAfterEdit(const QString& proposed, qsizetype editEnd, const QString& formatted,
                              bool ahead) const override;
};
