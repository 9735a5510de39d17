/*
 * Shows a title over an editable value and keeps the row's mask, type and edge lines. The screen
 * fills a row with configure, may swap the mask with changeFormatter, and adds lines;
 * prepareForReuse then undoes the parts that configure does not overwrite. The mask pointer is
 * never left null, because formatter() dereferences it. Placement goes through relayout, on a
 * resize or when a line is added.
 */
#include "profile/ProfileViewCell.h"

#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <cmath>

const QString ProfileViewCell::reuseIdentifier = QStringLiteral("ProfileViewCell");

namespace {
constexpr int kSideMargin = 16;
}

ProfileViewCell::ProfileViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_txtTitle(new QLabel(this)),
      m_txtValue(new kit::TextField(this)),
      m_formatter(std::make_unique<Formatter>(Formatter::phoneMask))
{
    setBackgroundColor(kit::Colors::white());
    m_txtTitle->setObjectName(QStringLiteral("txtTitle"));
    QFont titleFont = m_txtTitle->font();
    kit::Fonts::setSize(titleFont, 13);
    m_txtTitle->setFont(titleFont);
    QPalette titlePalette = m_txtTitle->palette();
    titlePalette.setColor(QPalette::WindowText, kit::Colors::gray());
    m_txtTitle->setPalette(titlePalette);

    m_txtValue->setObjectName(QStringLiteral("txtValue"));
    m_txtValue->setBorderStyle(kit::TextField::BorderStyle::none);
    m_txtValue->setTextColor(kit::Colors::black());
    QFont valueFont = m_txtValue->font();
    kit::Fonts::setSize(valueFont, 17);
    m_txtValue->setFont(valueFont);
}

ProfileViewCell::~ProfileViewCell() = default;

// The value is shown as given, without running the mask over it; changeFormatter is the call that
// does so.
void ProfileViewCell::configure(const QString& title, const QString& value, std::unique_ptr<Formatter> formatter)
{
    m_txtTitle->setText(title);
    m_txtValue->setAccessibleName(title);
    m_txtValue->setText(value);
    m_formatter = formatter ? std::move(formatter) : std::make_unique<Formatter>(Formatter::phoneMask);
}

void ProfileViewCell::changeFormatter(std::unique_ptr<Formatter> formatter)
{
    m_formatter = formatter ? std::move(formatter) : std::make_unique<Formatter>(Formatter::phoneMask);
    m_txtValue->setText(m_formatter->format(m_txtValue->text()));
}

void ProfileViewCell::addLine(bool bottom, const QColor& color, qreal thickness)
{
    auto* line = new kit::View(this);
    line->setObjectName(QStringLiteral("lineView"));
    line->setBackgroundColor(color);
    line->setUserInteractionEnabled(false);
    // A child added to a parent that is already visible stays hidden until shown.
    line->show();
    m_lines.append(Line{line, bottom, thickness});
    // No resize need follow, so the new line is placed at once.
    relayout();
}

void ProfileViewCell::prepareForReuse()
{
    // The lines are child widgets that m_lines only points to; they are deleted before the list is
    // cleared, so relayout never meets a dangling pointer.
    for (const Line& line : std::as_const(m_lines))
        delete line.view;
    m_lines.clear();
    m_typeCell.reset();
    m_formatter = std::make_unique<Formatter>(Formatter::phoneMask);
    m_txtValue->setKeyboardType(kit::TextField::KeyboardType::defaultType);
}

void ProfileViewCell::resizeEvent(QResizeEvent* event)
{
    kit::CollectionViewCell::resizeEvent(event);
    relayout();
}

// Without text scaling, the title spans 10 to 28 and the value 30 to 64 in the 72-high row.
void ProfileViewCell::relayout()
{
    const int w = width();
    const int inner = qMax(0, w - 2 * kSideMargin);
    const int titleHeight = kit::Fonts::scaled(18);
    m_txtTitle->setGeometry(kSideMargin, 10, inner, titleHeight);
    m_txtValue->setGeometry(kSideMargin, 12 + titleHeight, inner, kit::Fonts::scaled(34));
    for (const Line& line : std::as_const(m_lines)) {
        // A hairline still shows: at least one pixel.
        const int h = qMax(1, static_cast<int>(std::ceil(line.thickness)));
        // A bottom line of thickness 0.5 in a 72-high row rounds up to one pixel at y 71; raising
        // it keeps it above the other children.
        line.view->setGeometry(0, line.bottom ? height() - h : 0, w, h);
        line.view->raise();
    }
}
