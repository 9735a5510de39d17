#pragma once

#include <QtGlobal>

namespace kit {

// A range of a text in UTF-16 units: where it starts and how long it is.
struct Range {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const Range& a, const Range& b) { return a.location == b.location && a.length == b.length; }
    friend bool operator!=(const Range& a, const Range& b) { return !(a == b); }
};

} // namespace kit
