#pragma once

#include "journal/Filters.h"

#include <memory>

// The journal's filters for the whole process (never persisted), shared by the journal, its two
// filter screens and the guest rule editor. Read and changed on the main thread only.
class StorageFilters {
public:
    static StorageFilters& shared();

    // The one record (never null; the same object for the life of the process).
    std::shared_ptr<Filters> filters() const { return m_filters; }

private:
    StorageFilters();
    std::shared_ptr<Filters> m_filters;
};
