#pragma once

#include "kit/ui/FlowLayout.h"

namespace kit {

// A flow layout for chips: items of their own width (the delegate's size or the cell's
// size hint), wrapped into rows, each row aligned to the left and each item to the top of
// its row, the inter-item spacing between neighbours.
class AlignedFlowLayout : public FlowLayout {
    Q_OBJECT
public:
    explicit AlignedFlowLayout(QObject* parent = nullptr);
};

} // namespace kit
