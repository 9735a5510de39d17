/*
 * Holds the layout choice in memory and writes it to the defaults when asked.
 */
#include "barriers/StorageSetting.h"

#include "kit/UserDefaults.h"

const QString StorageSetting::isViewWithCatalogKey = QStringLiteral("isViewWithCatalog");

StorageSetting& StorageSetting::shared()
{
    // Made on the first call and never deleted, so the reference stays valid until the process
    // ends.
    static StorageSetting* setting = new StorageSetting(kit::UserDefaults::standard());
    return *setting;
}

StorageSetting::StorageSetting(kit::UserDefaults& defaults)
    : m_defaults(defaults),
      m_isViewWithCatalog(defaults.boolValue(isViewWithCatalogKey))
{
}

void StorageSetting::store(bool value)
{
    m_defaults.setBool(isViewWithCatalogKey, value);
    m_defaults.synchronize();
}
