#pragma once

#include <QString>

namespace kit {
class UserDefaults;
}

// The barrier screen's layout: true shows the barriers as one column of wide cards, false as a
// grid of two columns. One shared instance; it reads the stored value once, when it is made, so a
// later write of the stored value (sign-out) does not change what it holds. Main thread only.
class StorageSetting {
public:
    static const QString isViewWithCatalogKey; // "isViewWithCatalog"

    static StorageSetting& shared();

    // A holder over the given defaults; the shared one uses the standard defaults.
    explicit StorageSetting(kit::UserDefaults& defaults);

    bool isViewWithCatalog() const { return m_isViewWithCatalog; }
    void setIsViewWithCatalog(bool value) { m_isViewWithCatalog = value; }

    // Stores the value under "isViewWithCatalog" and writes through; the value in memory is left alone.
    void store(bool value);

private:
    kit::UserDefaults& m_defaults;
    bool m_isViewWithCatalog = false;
};
