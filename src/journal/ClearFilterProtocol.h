#pragma once

#include "journal/Filter.h"

// How a chip cell asks its screen to drop the filter of its chip.
class ClearFilterProtocol {
public:
    virtual ~ClearFilterProtocol() = default;
    virtual void removeFilter(const Filter& filter) = 0;
};
