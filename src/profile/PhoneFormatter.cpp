/*
 * Formats text by handing it, with the inherited pattern and placeholders, to PhoneMask.
 */
#include "profile/PhoneFormatter.h"

#include "profile/PhoneMask.h"

PhoneFormatter::PhoneFormatter(const QString& pattern) : Formatter(pattern) {}

QString PhoneFormatter::format(const QString& text) const
{
    return PhoneMask::apply(pattern(), text, digit(), alphabetic());
}
