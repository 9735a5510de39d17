#include "screens/FilterToolBarViewCell.h"

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>

const QString FilterToolBarViewCell::reuseIdentifier = QStringLiteral("FilterToolBarViewCell");

namespace {
constexpr int kPadding = 10;
constexpr int kButton = 24;
constexpr int kButtonMargin = 4; // on both sides of the remove button
constexpr int kImage = 14;
// Room over the text's measured advance, which is rounded down.
constexpr int kTextSlack = 3;
} // namespace

FilterToolBarViewCell::FilterToolBarViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_txtFilterValue(new QLabel(this)),
      m_btnDeleteFilter(new kit::Button(this))
{
    setObjectName(reuseIdentifier);
    setBackgroundColor(kit::Colors::chipBackground());
    layer()->setCornerRadius(kHeight / 2.0);
    m_txtFilterValue->setObjectName(QStringLiteral("txtFilterValue"));
    m_txtFilterValue->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_txtFilterValue->font();
    kit::Fonts::setSize(font, 13);
    m_txtFilterValue->setFont(font);
    m_font = font;
    m_btnDeleteFilter->setObjectName(QStringLiteral("btnDeleteFilter"));
    m_btnDeleteFilter->setImage(QStringLiteral("ic_close"));
    m_btnDeleteFilter->setImageSize(QSize(kImage, kImage));
    m_btnDeleteFilter->setTintColor(kit::Colors::darkGray());
    m_btnDeleteFilter->setFocusPolicy(Qt::StrongFocus);
    m_btnDeleteFilter->setAccessibleName(tr("Убрать фильтр"));
    connect(m_btnDeleteFilter, &QAbstractButton::clicked, this, &FilterToolBarViewCell::clearFilter);

    // The text, then the remove button at the chip's end. The chip's width comes from sizeHint.
    m_txtFilterValue->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_btnDeleteFilter->setFixedSize(kButton, kButton);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadding, 0, kButtonMargin, 0);
    layout->setSpacing(kButtonMargin);
    layout->addWidget(m_txtFilterValue, 1);
    layout->addWidget(m_btnDeleteFilter, 0, Qt::AlignVCenter);
}

void FilterToolBarViewCell::configure(const Filter& filter, ClearFilterProtocol* delegate, int maxWidth)
{
    m_filter = filter;
    m_delegate = delegate;
    m_maxWidth = std::max(kHeight * 2, maxWidth);
    m_txtFilterValue->setText(filter.value);
    m_btnDeleteFilter->setAccessibleName(tr("Убрать фильтр %1").arg(filter.value));
    updateGeometry();
    layout()->activate();
    fitValue();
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
    return QSize(std::min(m_maxWidth, kPadding + text + kTextSlack + kButtonMargin + kButton + kButtonMargin), kHeight);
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
    fitValue();
}

void FilterToolBarViewCell::fitValue()
{
    // At a large text size a value wider than the chip can take takes a smaller font first (never
    // below the design's size), so a period keeps its end; what still does not fit is cut and reads
    // whole in the chip's tool tip.
    const QString value = m_filter ? m_filter->value : QString();
    m_txtFilterValue->setText(value);
    kit::Fonts::shrinkToFit(m_txtFilterValue);
    const int textWidth = m_txtFilterValue->width();
    const QString shown = QFontMetrics(m_txtFilterValue->font()).elidedText(value, Qt::ElideRight, textWidth);
    m_txtFilterValue->setText(shown);
    setToolTip(shown == value ? QString() : value);
}
