#pragma once

#include <QHashFunctions>
#include <QMetaType>

namespace kit {

// The place of an item in a collection: its section and its number in the section.
struct IndexPath {
    int section = 0;
    int item = 0;

    IndexPath() = default;
    IndexPath(int itemNumber, int sectionNumber) : section(sectionNumber), item(itemNumber) {}
    static IndexPath forItem(int itemNumber, int sectionNumber = 0) { return IndexPath(itemNumber, sectionNumber); }

    friend bool operator==(const IndexPath& a, const IndexPath& b)
    {
        return a.section == b.section && a.item == b.item;
    }
    friend bool operator!=(const IndexPath& a, const IndexPath& b) { return !(a == b); }
    friend bool operator<(const IndexPath& a, const IndexPath& b)
    {
        return a.section != b.section ? a.section < b.section : a.item < b.item;
    }
    friend size_t qHash(const IndexPath& p, size_t seed = 0) noexcept { return qHashMulti(seed, p.section, p.item); }
};

} // namespace kit

Q_DECLARE_METATYPE(kit::IndexPath)
