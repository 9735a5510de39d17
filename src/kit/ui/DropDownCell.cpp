#include "kit/ui/DropDownCell.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Fonts.h"

#include <QLabel>
#include <QPainter>

namespace kit {

DropDownCell::DropDownCell(QWidget* parent) : View(parent), m_optionLabel(new QLabel(this))
{
    m_optionLabel->setObjectName(QStringLiteral("optionLabel"));
    QFont f = m_optionLabel->font();
    Fonts::setSize(f, 16);
    m_optionLabel->setFont(f);
    m_optionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    FocusRing::install();
    Accessibility::install();
}

void DropDownCell::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void DropDownCell::layoutContent()
{
    m_optionLabel->setGeometry(16, 0, qMax(0, width() - 32), height());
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
