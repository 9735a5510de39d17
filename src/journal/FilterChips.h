#pragma once

#include "barriers/Device.h"
#include "journal/Filter.h"
#include "journal/Filters.h"

#include <QList>
#include <memory>

// The journal's chips: derived from a filter record, and what removing one does to the record.
class FilterChips {
public:
    FilterChips() = delete;

    // The date chip first, then one chip per switch that is on, then one chip for all chosen
    // devices, named from the given barrier list in the order of the record's identifiers.
    static QList<Filter> build(const Filters& filters, const QList<std::shared_ptr<Device>>& barriers);
    // Undoes the restriction a chip stands for; paging and the screens' flags stay.
    static void remove(Filters& filters, const Filter& filter);
};
