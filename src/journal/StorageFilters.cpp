/*
 * Creates the filter record on first access; never deleted, it also outlives static destruction.
 */
#include "journal/StorageFilters.h"

StorageFilters& StorageFilters::shared()
{
    static StorageFilters* storage = new StorageFilters();
    return *storage;
}

StorageFilters::StorageFilters() : m_filters(std::make_shared<Filters>()) {}
