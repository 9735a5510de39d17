#include "guests/GuestRuleViewCell.h"

#include "exchange/Helper.h"
#include "guests/DataCollectionRemoveItemProtocol.h"
#include "guests/DeleteGuestRuleAnswer.h"
#include "guests/DeleteGuestRuleQuestion.h"
#include "guests/Guest.h"
#include "guests/GuestDetailViewController.h"
#include "guests/GuestRule.h"
#include "guests/StorageGuest.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"
#include "screens/ScreenExchange.h"
#include "screens/ScreenHelper.h"

#include <QLabel>

const QString GuestRuleViewCell::reuseIdentifier = QStringLiteral("GuestRuleViewCell");

namespace {

constexpr int kMargin = 16;
constexpr int kIcon = 36;
constexpr int kLine = 20;
constexpr int kCaption = 112;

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
    for (const QString& caption : {tr("Начало"), tr("Окончание"), tr("Барьеры"), tr("Комментарий")}) {
        QLabel* c = label(this, nullptr, 14);
        c->setText(caption);
        QPalette grey = c->palette();
        grey.setColor(QPalette::WindowText, kit::Colors::gray());
        c->setPalette(grey);
        m_captions.append(c);
    }

    m_iconDelete->setObjectName(QStringLiteral("iconDelete"));
    m_iconDelete->setAccessibleName(tr("Удалить правило"));
    m_iconDelete->setImage(QStringLiteral("ic_delete"));
    m_iconDelete->setImageSize(QSize(20, 20));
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
    relayout();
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
    QPointer<GuestRuleViewCell> self(this);
    ScreenHelper::confirm(tr("Вы точно хотите удалить правило ?"), screen, [self] {
        if (self)
            self->runDelete();
    });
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
                 const QList<std::shared_ptr<GuestRule>> rules = StorageGuest::shared().guest()->rules();
                 int position = asked->item;
                 if (position < 0 || position >= rules.size() || rules.at(position) != rule) {
                     position = -1;
                     for (int i = 0; i < rules.size(); ++i) {
                         if (rules.at(i) == rule || (rule->ID() != 0 && rules.at(i)->ID() == rule->ID())) {
                             position = i;
                             break;
                         }
                     }
                 }
                 if (position >= 0)
                     delegate->removeItem(kit::IndexPath::forItem(position, asked->section));
             }});
}

void GuestRuleViewCell::prepareForReuse()
{
    m_rule.reset();
    m_currentIndex.reset();
}

void GuestRuleViewCell::resizeEvent(QResizeEvent* event)
{
    kit::CollectionViewCell::resizeEvent(event);
    relayout();
}

int GuestRuleViewCell::arrange(int w, int h, bool apply) const
{
    const QRect icon(w - kMargin - kIcon, 12, kIcon, kIcon);
    if (apply)
        m_iconDelete->setGeometry(icon);
    // The lines grow with the text, the caption column with its widest caption (and the gap after it).
    const int line = kit::Fonts::scaled(kLine);
    int caption = kCaption;
    for (const QLabel* c : std::as_const(m_captions))
        caption = std::max(caption, c->fontMetrics().horizontalAdvance(c->text()) + kit::Fonts::scaled(11));
    // When the captions would take close to half the row (a large text size), each caption stands
    // on its own line above its values, which then have the row's whole width.
    const bool stacked = caption > (w - 2 * kMargin) * 45 / 100;
    const int valueLeft = stacked ? kMargin : kMargin + caption;
    // Values beside the delete button stop short of it, those below it use the whole width. Each day
    // has its time below it; a value too long for its width wraps and moves what follows down.
    const int besideIcon = std::max(0, icon.left() - 8 - valueLeft);
    const int fullWidth = std::max(0, w - valueLeft - kMargin);
    auto place = [&](QLabel* value, int y, int minHeight) {
        const int width = y < icon.bottom() + 1 ? besideIcon : fullWidth;
        const int height = std::max(minHeight, value->heightForWidth(width));
        if (apply)
            value->setGeometry(valueLeft, y, width, height);
        return y + height;
    };
    // A caption's line; stacked, the values start below it.
    auto placeCaption = [&](int i, int y) {
        if (apply)
            m_captions.at(i)->setGeometry(kMargin, y, stacked && y < icon.bottom() + 1 ? besideIcon : caption, line);
        return stacked ? y + line + 2 : y;
    };
    int y = 14;
    y = place(m_timeFrom, place(m_dateFrom, placeCaption(0, y), line), line) + 8;
    y = place(m_timeTo, place(m_dateTo, placeCaption(1, y), line), line) + 10;
    y = place(m_barriers, placeCaption(2, y), stacked ? line : 3 * line) + 6;
    y = placeCaption(3, y);
    // The comment takes the rest of the row; the row is as tall as its texts need.
    const int needed = std::max(line, m_comment->heightForWidth(fullWidth));
    if (apply)
        m_comment->setGeometry(valueLeft, y, fullWidth, std::max(needed, h - y - 10));
    return y + needed + 10;
}

QSize GuestRuleViewCell::sizeHint() const
{
    // The design's height, or more when the texts need it (larger text, values that wrap).
    const int w = kit::Screen::mainWidth();
    return QSize(w, std::max(kit::Fonts::scaled(kHeight), arrange(w, 0, false)));
}

void GuestRuleViewCell::relayout()
{
    arrange(width(), height(), true);
    const int w = width();
    const int h = height();
    // One point of light grey.
    m_line->setGeometry(0, h - 1, w, 1);
    m_line->raise();
}
