#pragma once

#include "profile/ui/Formatter.h"

// The mask of a text field: PhoneMask's placing rule over the pattern, with "#" for a digit and "*"
// for a letter.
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
