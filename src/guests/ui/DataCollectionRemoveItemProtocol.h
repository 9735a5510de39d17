#pragma once

#include "kit/ui/IndexPath.h"

// How a row whose item was deleted at the service asks its screen to drop the item.
class DataCollectionRemoveItemProtocol {
public:
    virtual ~DataCollectionRemoveItemProtocol() = default;
    // Removes the item at the path's item number and refreshes; a number outside the list changes nothing.
    virtual void removeItem(const kit::IndexPath& indexPath) = 0;
};
