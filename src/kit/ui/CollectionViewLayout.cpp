/*
 * Links a layout to its view: an invalidation is passed on to that view, or dropped when there is
 * none.
 */
#include "kit/ui/CollectionViewLayout.h"

#include "kit/ui/CollectionView.h"

namespace kit {

CollectionView* CollectionViewLayout::collectionView() const
{
    return static_cast<CollectionView*>(m_collectionView.data());
}

void CollectionViewLayout::invalidateLayout()
{
    if (CollectionView* view = collectionView())
        view->layoutInvalidated(this);
}

} // namespace kit
