#pragma once

#include "kit/ui/DropDownCell.h"

namespace kit {
class ImageView;
}

// A row of the barrier screen's menu: an icon before the option's text.
class MyCell : public kit::DropDownCell {
    Q_OBJECT
public:
    explicit MyCell(QWidget* parent = nullptr);

    kit::ImageView* myImageView() const { return m_myImageView; }

private:
    kit::ImageView* m_myImageView;
};
