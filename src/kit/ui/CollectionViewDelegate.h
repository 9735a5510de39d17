#pragma once

#include "kit/ui/Delegate.h"
#include "kit/ui/IndexPath.h"

#include <QSizeF>

#include <optional>

namespace kit {

class CollectionView;
class CollectionViewCell;
class CollectionViewLayout;

// Hears what happens in a collection view; every operation is optional.
class CollectionViewDelegate : public Delegate {
public:
    // The size of an item in a flow layout; none: the layout's own rule.
    virtual std::optional<QSizeF> sizeForItemAt(CollectionView*, CollectionViewLayout*, const IndexPath&)
    {
        return std::nullopt;
    }
    virtual void didSelectItemAt(CollectionView*, const IndexPath&) {}
    // A cell is about to be shown for an item (also again after reloadData).
    virtual void willDisplayCell(CollectionView*, CollectionViewCell*, const IndexPath&) {}
    virtual void didEndDisplayingCell(CollectionView*, CollectionViewCell*, const IndexPath&) {}
    virtual void scrollViewDidScroll(CollectionView*) {}
};

} // namespace kit
