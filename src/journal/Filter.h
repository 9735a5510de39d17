#pragma once

#include "journal/FilterType.h"

#include <QString>

// One chip: a value, copied rather than shared.
struct Filter {
    qint64 ID = 0;
    QString value;
    FilterType type = FilterType::date;

    friend bool operator==(const Filter& a, const Filter& b)
    {
        return a.ID == b.ID && a.value == b.value && a.type == b.type;
    }
    friend bool operator!=(const Filter& a, const Filter& b) { return !(a == b); }
};
