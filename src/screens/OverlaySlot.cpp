/*
 * Tracks one loading overlay at a time through a QPointer, which turns null when the overlay is
 * deleted.
 */
#include "screens/OverlaySlot.h"

#include "kit/ui/LoadingOverlay.h"

QWidget* OverlaySlot::view() const
{
    return m_overlay;
}

kit::LoadingOverlay* OverlaySlot::show(QWidget* covered)
{
    remove();
    if (!covered)
        return nullptr;
    m_overlay = kit::LoadingOverlay::show(covered);
    return m_overlay;
}

void OverlaySlot::remove(kit::LoadingOverlay* overlay)
{
    // An older overlay can be removed without the slot losing track of a newer one.
    if (overlay && overlay == m_overlay)
        m_overlay = nullptr;
    if (overlay)
        overlay->remove();
}
