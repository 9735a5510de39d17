/*
 * Presets the base FlowLayout to left-top alignment and cell-given sizes.
 */
#include "kit/ui/AlignedFlowLayout.h"

namespace kit {

AlignedFlowLayout::AlignedFlowLayout(QObject* parent) : FlowLayout(parent)
{
    setAlignment(Alignment::leftTop);
    setUsesCellSizes(true);
}

} // namespace kit
