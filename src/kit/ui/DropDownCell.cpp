#include "kit/ui/DropDownCell.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kit {

namespace {
constexpr int kSideMargin = 16;
} // namespace

DropDownCell::DropDownCell(QWidget* parent)
    : View(parent),
      m_content(new QHBoxLayout(this)),
      m_optionLabel(new QLabel(this))
{
    // The list gives the row its size.
    m_content->setSizeConstraint(QLayout::SetNoConstraint);
    m_content->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    m_content->setSpacing(0);
    m_content->addWidget(m_optionLabel, 1);
    m_optionLabel->setObjectName(QStringLiteral("optionLabel"));
    QFont f = m_optionLabel->font();
    Fonts::setSize(f, 16);
    m_optionLabel->setFont(f);
    m_optionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_optionLabel->setWordWrap(true);
    FocusRing::install();
    Accessibility::install();
}

void DropDownCell::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

int DropDownCell::heightForText()
{
    layoutContent(); // a row not yet shown has not had its resize event
    const int lineHeight = m_optionLabel->fontMetrics().lineSpacing();
    const int textHeight = m_optionLabel->heightForWidth(m_optionLabel->width());
    // The design's row holds one line with the room above and below it that this keeps.
    const int padding = qMax(0, height() - lineHeight);
    return qMax(height(), textHeight + padding);
}

void DropDownCell::layoutContent()
{
    m_content->setGeometry(rect());
}

void DropDownCell::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutContent();
    Fonts::fitText(m_optionLabel);
}

void DropDownCell::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    if (m_selected) {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 20));
    }
}

} // namespace kit
