#include "guests/ui/GuestRuleViewCell.h"

#include "exchange/Helper.h"
#include "guests/DeleteGuestRuleAnswer.h"
#include "guests/DeleteGuestRuleQuestion.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/StorageGuest.h"
#include "guests/ui/DataCollectionRemoveItemProtocol.h"
#include "guests/ui/GuestDetailViewController.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"
#include "screens/RowDeletion.h"
#include "screens/ScreenExchange.h"
#include "screens/ScreenHelper.h"

#include <QGridLayout>
#include <QLabel>

const QString GuestRuleViewCell::reuseIdentifier = QStringLiteral("GuestRuleViewCell");

namespace {

constexpr int kMargin = 16;
constexpr int kTop = 12; // the delete button's top; the texts start kTextDrop lower
constexpr int kTextDrop = 2;
constexpr int kBottom = 10;
constexpr int kIcon = 36;
constexpr int kIconImage = 20;
constexpr int kIconGap = 8;
constexpr int kLine = 20;       // one line of text
constexpr int kCaption = 112;   // the caption column, at least
constexpr int kCaptionGap = 11; // after the widest caption, grown with the text
constexpr int kDaysGap = 8;     // after the first day and its time
constexpr int kTimesGap = 10;   // after the last day and its time
constexpr int kBarriersGap = 6;
constexpr int kBarrierLines = 3; // the barriers have room for three lines at least
constexpr int kStackedPercent = 45;
constexpr int kStackedGap = 2; // under a caption on its own line

QLabel* label(QWidget* parent, const char* name, int pixelSize)
{
    auto* l = new QLabel(parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a list a label would draw in the palette's text colour; the colours set here are its own.
    l->setForegroundRole(QPalette::WindowText);
    QFont font = l->font();
    kit::Fonts::setSize(font, pixelSize);
    l->setFont(font);
    return l;
}

} // namespace

GuestRuleViewCell::GuestRuleViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_dateFrom(label(this, "dateFrom", 15)),
      m_timeFrom(label(this, "timeFrom", 15)),
      m_dateTo(label(this, "dateTo", 15)),
      m_timeTo(label(this, "timeTo", 15)),
      m_barriers(label(this, "barriers", 15)),
      m_comment(label(this, "comment", 15)),
      m_iconDelete(new kit::Button(this)),
      m_line(new kit::View(this))
{
    setObjectName(reuseIdentifier);
    setBackgroundColor(kit::Colors::white());
    for (QLabel* value : {m_dateFrom, m_timeFrom, m_dateTo, m_timeTo})
        value->setWordWrap(true);
    m_barriers->setWordWrap(true);
    m_barriers->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_comment->setWordWrap(true);
    m_comment->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto caption = [this](const QString& text) {
        QLabel* c = label(this, nullptr, 14);
        c->setText(text);
        QPalette grey = c->palette();
        grey.setColor(QPalette::WindowText, kit::Colors::gray());
        c->setPalette(grey);
        return c;
    };
    m_captionFrom = caption(tr("Начало"));
    m_captionTo = caption(tr("Окончание"));
    m_captionBarriers = caption(tr("Барьеры"));
    m_captionComment = caption(tr("Комментарий"));

    m_iconDelete->setObjectName(QStringLiteral("iconDelete"));
    m_iconDelete->setAccessibleName(tr("Удалить правило"));
    m_iconDelete->setImage(QStringLiteral("ic_delete"));
    m_iconDelete->setImageSize(QSize(kIconImage, kIconImage));
    m_iconDelete->setTintColor(kit::Colors::white());
    m_iconDelete->setBackgroundColor(kit::Colors::systemRed());
    m_iconDelete->setCornerRadius(kIcon / 2.0);
    // Tab reaches it; a tap does not focus it (the screen's background tap would end the press).
    m_iconDelete->setFocusPolicy(Qt::TabFocus);
    connect(m_iconDelete, &QAbstractButton::clicked, this, &GuestRuleViewCell::deleteGuestRule);

    m_line->setObjectName(QStringLiteral("lineView"));
    m_line->setBackgroundColor(kit::Colors::lightGray());
    m_line->setUserInteractionEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    buildLayout();
}

// Captions in a column on the left, their values beside them; the first day and its time stop short
// of the delete button, what is below it has the row's whole width. Each day has its time below it;
// a value too long for its width wraps and moves what follows down. The comment takes the rest of
// the row; the row is as tall as its texts need (sizeHint).
void GuestRuleViewCell::buildLayout()
{
    const int line = kit::Fonts::scaled(kLine);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(kMargin, kTop, kMargin, kBottom);
    grid->setSpacing(0);
    int caption = kCaption;
    for (QLabel* c : {m_captionFrom, m_captionTo, m_captionBarriers, m_captionComment})
        caption = std::max(caption, c->fontMetrics().horizontalAdvance(c->text()) + kit::Fonts::scaled(kCaptionGap));
    // When the captions would take close to half the row (a large text size), each caption stands on
    // its own line above its values, which then have the row's whole width. The row is as wide as the
    // window, and the text size is the desktop's from the start.
    const bool stacked = caption > (kit::Screen::mainWidth() - 2 * kMargin) * kStackedPercent / 100;
    const int valueColumn = stacked ? 0 : 1;
    if (!stacked)
        grid->setColumnMinimumWidth(0, caption);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, kIconGap);
    grid->setColumnMinimumWidth(3, kIcon);
    for (QLabel* l : {m_captionFrom, m_captionTo, m_captionBarriers, m_captionComment, m_dateFrom, m_timeFrom, m_dateTo,
                      m_timeTo, m_comment}) {
        l->setMinimumHeight(line);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_barriers->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_barriers->setMinimumHeight(stacked ? line : kBarrierLines * line);
    m_comment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);

    int row = 0;
    grid->setRowMinimumHeight(row++, kTextDrop);
    // A caption and the first of its values: beside each other, or the caption on a line of its own.
    auto captioned = [&](QLabel* c, QLabel* value, bool besideIcon) {
        if (stacked) {
            grid->addWidget(c, row++, 0, 1, besideIcon ? 2 : 4, Qt::AlignTop);
            grid->setRowMinimumHeight(row++, kStackedGap);
        } else {
            grid->addWidget(c, row, 0, Qt::AlignTop);
        }
        grid->addWidget(value, row++, valueColumn, 1, besideIcon && !stacked ? 2 - valueColumn : 4 - valueColumn);
    };
    captioned(m_captionFrom, m_dateFrom, true);
    // The delete button stands beside the first lines.
    m_iconDelete->setFixedSize(kIcon, kIcon);
    grid->addWidget(m_iconDelete, 0, 3, stacked ? 2 : 3, 1, Qt::AlignTop);
    grid->addWidget(m_timeFrom, row++, valueColumn, 1, stacked ? 4 : 2 - valueColumn);
    grid->setRowMinimumHeight(row++, kDaysGap);
    captioned(m_captionTo, m_dateTo, false);
    grid->addWidget(m_timeTo, row++, valueColumn, 1, 4 - valueColumn);
    grid->setRowMinimumHeight(row++, kTimesGap);
    captioned(m_captionBarriers, m_barriers, false);
    grid->setRowMinimumHeight(row++, kBarriersGap);
    captioned(m_captionComment, m_comment, false);
    grid->setRowStretch(row - 1, 1);

    // One point of light grey over the bottom of the row.
    m_line->setFixedHeight(1);
    auto* cell = new QGridLayout(this);
    cell->setSizeConstraint(QLayout::SetNoConstraint);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addLayout(grid, 0, 0);
    cell->addWidget(m_line, 0, 0, Qt::AlignBottom);
    m_line->raise();
}

GuestRuleViewCell::~GuestRuleViewCell() = default;

void GuestRuleViewCell::configure(const std::shared_ptr<GuestRule>& rule, const kit::IndexPath& index,
                                  GuestDetailViewController* screen, DataCollectionRemoveItemProtocol* delegate)
{
    m_rule = rule;
    m_currentIndex = index;
    m_viewController = screen;
    m_delegate = delegate;
    setBackgroundColor(index.item % 2 ? kit::Colors::white(0.9, 0.3) : kit::Colors::white());
    if (!rule)
        return;
    m_dateFrom->setText(Helper::formatDisplayDate(rule->dateFrom()));
    m_dateTo->setText(Helper::formatDisplayDate(rule->dateTo()));
    m_timeFrom->setText(rule->timeFrom().isEmpty() ? tr("Время начала не указано") : rule->timeFrom());
    m_timeTo->setText(rule->timeTo().isEmpty() ? tr("Время окончания не указано") : rule->timeTo());
    QString names;
    for (const QString& n : rule->barriers())
        names += n + QStringLiteral("; ");
    m_barriers->setText(names);
    m_comment->setText(rule->comment().isEmpty() ? tr("Комментарий отсутсвует") : rule->comment());
    setAccessibleName(QStringList{m_dateFrom->text(), m_timeFrom->text(), m_dateTo->text(), m_timeTo->text(),
                                  m_barriers->text(), m_comment->text()}
                          .join(QStringLiteral(", ")));
    // The lines follow the lengths of the texts.
    updateGeometry();
    layout()->invalidate();
}

void GuestRuleViewCell::deleteGuestRule()
{
    GuestDetailViewController* screen = m_viewController;
    if (!screen)
        return;
    if (!m_rule || m_rule->creatorType() != GuestRule::visitorCreatorType()) {
        ScreenHelper::showToast(tr("Нельзя удалить правило созданное администратором"), screen);
        return;
    }
    RowDeletion::confirm(tr("правило "), this, screen, [this] { runDelete(); });
}

// The rule asked about leaves the held guest's rules wherever it now stands (another deletion may
// have moved it, or a reload replaced the list).
void GuestRuleViewCell::runDelete()
{
    GuestDetailViewController* screen = m_viewController;
    if (!screen)
        return;
    const std::shared_ptr<GuestRule> rule = m_rule ? m_rule : std::make_shared<GuestRule>();
    const std::optional<kit::IndexPath> asked = m_currentIndex;
    DataCollectionRemoveItemProtocol* delegate = m_delegate;
    QPointer<GuestDetailViewController> detail(screen);
    ScreenExchange::ask<DeleteGuestRuleAnswer>(
        this, m_aView, screen,
        {.question = [rule] { return std::make_shared<DeleteGuestRuleQuestion>(rule); },
         .fallback = tr("Неизвестная ошибка"),
         .accepted =
             [detail, delegate, rule, asked](const DeleteGuestRuleAnswer&) {
                 if (!detail || !delegate || !asked)
                     return;
                 const int position = RowDeletion::positionNow(
                     StorageGuest::shared().guest()->rules(), rule, asked->item,
                     [](const std::shared_ptr<GuestRule>& candidate, const std::shared_ptr<GuestRule>& wanted) {
                         return candidate == wanted || (wanted->ID() != 0 && candidate->ID() == wanted->ID());
                     });
                 if (position >= 0)
                     delegate->removeItem(kit::IndexPath::forItem(position, asked->section));
             }});
}

void GuestRuleViewCell::prepareForReuse()
{
    m_rule.reset();
    m_currentIndex.reset();
}

QSize GuestRuleViewCell::sizeHint() const
{
    // The design's height, or more when the texts need it (larger text, values that wrap).
    const int w = kit::Screen::mainWidth();
    return QSize(w, std::max(kit::Fonts::scaled(kHeight), layout()->totalHeightForWidth(w)));
}
