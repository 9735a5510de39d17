#pragma once

#include "kit/ui/Delegate.h"
#include "kit/ui/IndexPath.h"

namespace kit {

class CollectionView;
class CollectionViewCell;

// Tells a collection view what it shows. cellForItemAt dequeues a cell by reuse identifier
// (CollectionView::dequeueReusableCell) and configures it for the item.
class CollectionViewDataSource : public Delegate {
public:
    virtual int numberOfSections(CollectionView*) { return 1; }
    virtual int numberOfItemsInSection(CollectionView* collectionView, int section) = 0;
    virtual CollectionViewCell* cellForItemAt(CollectionView* collectionView, const IndexPath& indexPath) = 0;
};

} // namespace kit
