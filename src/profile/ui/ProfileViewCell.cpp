#include "profile/ui/ProfileViewCell.h"

#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"

#include <QBoxLayout>
#include <QLabel>
#include <cmath>

const QString ProfileViewCell::reuseIdentifier = QStringLiteral("ProfileViewCell");

namespace {

constexpr int kSideMargin = 16;
constexpr int kTitleTop = 10;
constexpr int kTitleHeight = 18;
constexpr int kTitleToValue = 2;
constexpr int kValueHeight = 34;

} // namespace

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

    m_txtTitle->setFixedHeight(kit::Fonts::scaled(kTitleHeight));
    m_txtValue->setFixedHeight(kit::Fonts::scaled(kValueHeight));
    auto* content = new QVBoxLayout;
    content->setContentsMargins(kSideMargin, kTitleTop, kSideMargin, 0);
    content->setSpacing(0);
    content->addWidget(m_txtTitle);
    content->addSpacing(kTitleToValue);
    content->addWidget(m_txtValue);
    content->addStretch(1);
    // The lines along the edges go above and below the content, the whole width of the row.
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_rows->addLayout(content, 1);
}

ProfileViewCell::~ProfileViewCell() = default;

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
    // A hairline still shows: at least one pixel.
    line->setFixedHeight(qMax(1, static_cast<int>(std::ceil(thickness))));
    if (bottom)
        m_rows->addWidget(line);
    else
        m_rows->insertWidget(0, line);
    line->show();
    m_rows->activate();
    m_lines.append(line);
}

void ProfileViewCell::prepareForReuse()
{
    for (kit::View* line : std::as_const(m_lines))
        delete line;
    m_lines.clear();
    m_typeCell.reset();
    m_formatter = std::make_unique<Formatter>(Formatter::phoneMask);
    m_txtValue->setKeyboardType(kit::TextField::KeyboardType::defaultType);
}
