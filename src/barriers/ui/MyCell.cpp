/*
 * Puts a fixed-size icon in front of the text of a menu row, in the content layout of the base
 * cell.
 */
#include "barriers/ui/MyCell.h"

#include "kit/ui/ImageView.h"

#include <QHBoxLayout>

namespace {
constexpr int kIconSize = 24;
constexpr int kIconTextSpacing = 14;
} // namespace

MyCell::MyCell(QWidget* parent) : kit::DropDownCell(parent), m_myImageView(new kit::ImageView(this))
{
    m_myImageView->setObjectName(QStringLiteral("myImageView"));
    m_myImageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    m_myImageView->setFixedSize(kIconSize, kIconSize);
    // The icon before the text, in the row's margins.
    contentLayout()->insertWidget(0, m_myImageView, 0, Qt::AlignVCenter);
    // Index 1 is the place just after the icon, so the gap falls between it and the text.
    contentLayout()->insertSpacing(1, kIconTextSpacing);
}
