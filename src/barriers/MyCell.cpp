/*
 * Lays out a menu row with its icon before the text, working from the cell's current size.
 */
#include "barriers/MyCell.h"

#include "kit/ui/ImageView.h"

#include <QLabel>

namespace {
constexpr int kIconSize = 24;
constexpr int kMargin = 16;
constexpr int kSpacing = 14;
} // namespace

MyCell::MyCell(QWidget* parent) : kit::DropDownCell(parent), m_myImageView(new kit::ImageView(this))
{
    m_myImageView->setObjectName(QStringLiteral("myImageView"));
    m_myImageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    layoutContent();
}

void MyCell::layoutContent()
{
    // In a row 44 high the icon's top is at 10; the text starts at 16 + 24 + 14 = 54.
    m_myImageView->setGeometry(kMargin, (height() - kIconSize) / 2, kIconSize, kIconSize);
    const int textLeft = kMargin + kIconSize + kSpacing;
    optionLabel()->setGeometry(textLeft, 0, qMax(0, width() - textLeft - kMargin), height());
}
