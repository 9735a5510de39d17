#include "profile/ui/PhoneFormatter.h"

#include "profile/PhoneMask.h"

PhoneFormatter::PhoneFormatter(const QString& pattern) : Formatter(pattern) {}

qsizetype PhoneFormatter::cursorAfterEdit(const QString& proposed, qsizetype editEnd, const QString& formatted,
                                          bool ahead) const
{
    // The masked text of what stood before the edit's end is the start of the masked whole.
    qsizetype cursor = qMin(format(proposed.left(editEnd)).size(), formatted.size());
    if (ahead) {
        while (cursor < formatted.size() && !formatted.at(cursor).isSurrogate()) {
            if (PhoneMask::isPlaced(formatted.at(cursor).category()))
                break;
            ++cursor;
        }
    }
    return cursor;
}

QString PhoneFormatter::format(const QString& text) const
{
    return PhoneMask::apply(pattern(), text, digit(), alphabetic());
}
