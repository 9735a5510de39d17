#include "journal/FilterToolBarViewCell.h"

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"

#include <QFontMetrics>
#include <QLabel>

const QString FilterToolBarViewCell::reuseIdentifier = QStringLiteral("FilterToolBarViewCell");

namespace {
constexpr int kPadding = 10;
constexpr int kButton = 24;
} // namespace

FilterToolBarViewCell::FilterToolBarViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_txtFilterValue(new QLabel(this)),
      m_btnDeleteFilter(new kit::Button(this))
{
    setObjectName(reuseIdentifier);
    const qreal grey = 0.9411765;
    setBackgroundColor(QColor::fromRgbF(grey, grey, grey, 1.0));
    layer()->setCornerRadius(kHeight / 2.0);
    m_txtFilterValue->setObjectName(QStringLiteral("txtFilterValue"));
    m_txtFilterValue->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_txtFilterValue->font();
    kit::Fonts::setSize(font, 13);
    m_txtFilterValue->setFont(font);
    m_font = font;
    m_btnDeleteFilter->setObjectName(QStringLiteral("btnDeleteFilter"));
    m_btnDeleteFilter->setImage(QStringLiteral("ic_close"));
    m_btnDeleteFilter->setImageSize(QSize(14, 14));
    m_btnDeleteFilter->setTintColor(kit::Colors::darkGray());
    m_btnDeleteFilter->setFocusPolicy(Qt::StrongFocus);
    m_btnDeleteFilter->setAccessibleName(tr("Убрать фильтр"));
    connect(m_btnDeleteFilter, &QAbstractButton::clicked, this, &FilterToolBarViewCell::clearFilter);
}

void FilterToolBarViewCell::configure(const Filter& filter, ClearFilterProtocol* delegate, int maxWidth)
{
    m_filter = filter;
    m_delegate = delegate;
    m_maxWidth = std::max(kHeight * 2, maxWidth);
    m_txtFilterValue->setText(filter.value);
    m_btnDeleteFilter->setAccessibleName(tr("Убрать фильтр %1").arg(filter.value));
    updateGeometry();
    relayout();
}

void FilterToolBarViewCell::clearFilter()
{
    if (m_delegate && m_filter)
        m_delegate->removeFilter(*m_filter);
}

QSize FilterToolBarViewCell::sizeHint() const
{
    // Measured in the chip's own font: the label's may have been made smaller to fit a narrower chip.
    const int text = QFontMetrics(m_font).horizontalAdvance(m_filter ? m_filter->value : QString());
    // A little room over the measured advance, which is rounded down.
    return QSize(std::min(m_maxWidth, kPadding + text + 3 + 4 + kButton + 4), kHeight);
}

void FilterToolBarViewCell::prepareForReuse()
{
    m_filter.reset();
    m_delegate = nullptr;
    m_txtFilterValue->clear();
}

void FilterToolBarViewCell::resizeEvent(QResizeEvent* event)
{
    kit::CollectionViewCell::resizeEvent(event);
    relayout();
}

void FilterToolBarViewCell::relayout()
{
    const int buttonX = width() - kButton - 4;
    m_btnDeleteFilter->setGeometry(buttonX, (height() - kButton) / 2, kButton, kButton);
    const int textWidth = std::max(0, buttonX - 4 - kPadding);
    m_txtFilterValue->setGeometry(kPadding, 0, textWidth, height());
    // At a large text size a value wider than the chip can take takes a smaller font first (never
    // below the design's size), so a period keeps its end; what still does not fit is cut and reads
    // whole in the chip's tool tip.
    const QString value = m_filter ? m_filter->value : QString();
    m_txtFilterValue->setText(value);
    kit::Fonts::shrinkToFit(m_txtFilterValue);
    const QString shown = QFontMetrics(m_txtFilterValue->font()).elidedText(value, Qt::ElideRight, textWidth);
    m_txtFilterValue->setText(shown);
    setToolTip(shown == value ? QString() : value);
}
