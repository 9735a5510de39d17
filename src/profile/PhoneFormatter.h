#pragma once

#include "profile/Formatter.h"

// The mask of a text field: PhoneMask's placing rule over the pattern, with "#" for a digit and "*"
// for a letter.
class PhoneFormatter : public Formatter {
public:
    explicit PhoneFormatter(const QString& pattern);

    QString format(const QString& text) const override;
};
