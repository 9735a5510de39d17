#pragma once

#include "kit/ui/LoadingOverlay.h"

#include <QPointer>
#include <QWidget>

// The `aView` of a screen or a cell: the loading overlay it shows while its request runs.
class OverlaySlot {
public:
    QWidget* view() const;
    kit::LoadingOverlay* overlay() const { return m_overlay; }

    // Covers `covered` with a new overlay; one the slot still held is removed first.
    kit::LoadingOverlay* show(QWidget* covered);
    // Removes `overlay` (once: a removed one is gone) and forgets it when the slot holds it.
    void remove(kit::LoadingOverlay* overlay);
    void remove() { remove(m_overlay); }

private:
    QPointer<kit::LoadingOverlay> m_overlay;
};
