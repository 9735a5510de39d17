#include "guests/ui/GuestViewCell.h"

#include "exchange/Helper.h"
#include "guests/DeleteGuestAnswer.h"
#include "guests/DeleteGuestQuestion.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/RuleInfo.h"
#include "guests/StorageGuest.h"
#include "guests/ui/DataCollectionRemoveItemProtocol.h"
#include "guests/ui/GuestsViewController.h"
#include "kit/Graphemes.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "screens/RowDeletion.h"
#include "screens/ScreenExchange.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

const QString GuestViewCell::reuseIdentifier = QStringLiteral("GuestViewCell");
const QString GuestViewCell::loadingReuseIdentifier = QStringLiteral("loading_cell");

namespace {

constexpr int kMargin = 16;
constexpr int kTop = 12;
constexpr int kBottom = 14;
constexpr int kIcon = 36;
constexpr int kIconImage = 20;
constexpr int kIconGap = 8;  // between the texts and the icons, and between the two icons
constexpr int kIconDrop = 2; // the icons stand this much lower than the name
constexpr int kNameHeight = 22;
constexpr int kNameLines = 2; // a long name wraps once before it is cut
constexpr int kNameToCar = 2;
constexpr int kCarHeight = 20;
constexpr int kHeaderToBlock = 12;
constexpr int kBlockToButton = 6;
constexpr int kButtonHeight = 40;
constexpr int kButtonRadius = 8;
constexpr int kLine = 20;    // one line of the rule block
constexpr int kLineGap = 6;  // between the block's lines
constexpr int kCaption = 92; // the caption column, at least
constexpr int kCaptionSlack = 4;
constexpr int kDayToTime = 12;
constexpr int kCaptionToCount = 2;
constexpr int kStackedPercent = 45;
constexpr int kStackedCountGap = 12;

QLabel* label(QWidget* parent, const char* name, int pixelSize, bool bold = false)
{
    auto* l = new QLabel(parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a list a label would draw in the palette's text colour; the colours set here are its own.
    l->setForegroundRole(QPalette::WindowText);
    QFont font = l->font();
    kit::Fonts::setSize(font, pixelSize);
    font.setBold(bold);
    l->setFont(font);
    return l;
}

void styleIcon(kit::Button* button, const QString& image, const QColor& background)
{
    button->setImage(image);
    button->setImageSize(QSize(kIconImage, kIconImage));
    button->setTintColor(kit::Colors::white());
    button->setBackgroundColor(background);
    button->setCornerRadius(kIcon / 2.0);
    button->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

GuestViewCell::GuestViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_iconDelete(new kit::Button(this)),
      m_iconEdit(new kit::Button(this)),
      m_name(label(this, "name", 17, true)),
      m_carNumber(label(this, "carNumber", 15)),
      m_actIndicator(new kit::ActivityIndicator(kit::ActivityIndicator::Style::large, this)),
      m_emptyData(new kit::View(this)),
      m_btnAddRule(new kit::Button(tr("Добавить правило"), this)),
      m_rules(new kit::View(this)),
      m_line(new kit::View(this))
{
    setObjectName(reuseIdentifier);
    setBackgroundColor(kit::Colors::white());

    m_iconEdit->setObjectName(QStringLiteral("iconEdit"));
    m_iconEdit->setAccessibleName(tr("Открыть гостя"));
    styleIcon(m_iconEdit, QStringLiteral("ic_edit"), kit::Colors::systemBlue());
    m_iconDelete->setObjectName(QStringLiteral("iconDelete"));
    m_iconDelete->setAccessibleName(tr("Удалить гостя"));
    styleIcon(m_iconDelete, QStringLiteral("ic_delete"), kit::Colors::systemRed());
    connect(m_iconEdit, &QAbstractButton::clicked, this, &GuestViewCell::editGuest);
    connect(m_iconDelete, &QAbstractButton::clicked, this, &GuestViewCell::deleteGuest);

    m_rules->setObjectName(QStringLiteral("rules"));
    m_rules->setUserInteractionEnabled(false);
    m_dateFrom = label(m_rules, "dateFrom", 15);
    m_dateTo = label(m_rules, "dateTo", 15);
    m_timeFrom = label(m_rules, "timeFrom", 15);
    m_timeTo = label(m_rules, "timeTo", 15);
    m_barriers = label(m_rules, "barriers", 15);
    m_timeFrom->setWordWrap(true);
    m_timeTo->setWordWrap(true);
    m_barriers->setWordWrap(true);
    m_barriers->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_additionalRules = label(m_rules, "additionalRules", 14, true);
    m_additionalRules->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette accent = m_additionalRules->palette();
    accent.setColor(QPalette::WindowText, kit::Colors::systemBlue());
    m_additionalRules->setPalette(accent);
    auto caption = [this](const QString& text) {
        QLabel* c = label(m_rules, nullptr, 14);
        c->setText(text);
        QPalette grey = c->palette();
        grey.setColor(QPalette::WindowText, kit::Colors::gray());
        c->setPalette(grey);
        return c;
    };
    m_captionFrom = caption(tr("Начало"));
    m_captionTo = caption(tr("Окончание"));
    m_captionBarriers = caption(tr("Барьеры"));

    m_emptyData->setObjectName(QStringLiteral("emptyData"));
    m_emptyData->setUserInteractionEnabled(false);
    m_emptyText = label(m_emptyData, nullptr, 15);
    m_emptyText->setText(tr("Правила доступа не заданы"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    QPalette grey = m_emptyText->palette();
    grey.setColor(QPalette::WindowText, kit::Colors::gray());
    m_emptyText->setPalette(grey);
    m_emptyData->hide();

    m_btnAddRule->setObjectName(QStringLiteral("btnAddRule"));
    m_btnAddRule->setAccessibleName(tr("Добавить правило"));
    m_btnAddRule->setTitleColor(kit::Colors::systemBlue());
    m_btnAddRule->setBackgroundColor(kit::Colors::groupedBackground());
    m_btnAddRule->setCornerRadius(kButtonRadius);
    m_btnAddRule->setFocusPolicy(Qt::StrongFocus);
    connect(m_btnAddRule, &QAbstractButton::clicked, this, &GuestViewCell::addRule);

    m_actIndicator->setObjectName(QStringLiteral("actIndicator"));
    m_actIndicator->setColor(kit::Colors::gray());
    m_actIndicator->setHidesWhenStopped(true);
    m_actIndicator->stopAnimating();

    m_line->setObjectName(QStringLiteral("lineView"));
    m_line->setBackgroundColor(kit::Colors::lightGray());
    m_line->setUserInteractionEnabled(false);

    setTabOrder(m_iconEdit, m_iconDelete);
    setTabOrder(m_iconDelete, m_btnAddRule);
    buildLayout();
}

// Name and car number beside the two icons; the rule block (or the text for a guest without rules)
// fills the row down to the add-rule button. The separator and the loading spinner lie over the row.
void GuestViewCell::buildLayout()
{
    // The name wraps once (a long name at a large text size) before it is cut with "…".
    m_name->setWordWrap(true);
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_name->setMinimumHeight(kit::Fonts::scaled(kNameHeight));
    m_name->setMaximumHeight(
        std::max(kit::Fonts::scaled(kNameHeight), kNameLines * m_name->fontMetrics().lineSpacing()));
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_carNumber->setMinimumHeight(kit::Fonts::scaled(kCarHeight));
    m_carNumber->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kNameToCar);
    texts->addWidget(m_name);
    texts->addWidget(m_carNumber);
    m_iconEdit->setFixedSize(kIcon, kIcon);
    m_iconDelete->setFixedSize(kIcon, kIcon);
    auto* icons = new QHBoxLayout;
    icons->setContentsMargins(0, kIconDrop, 0, 0);
    icons->setSpacing(kIconGap);
    icons->addWidget(m_iconEdit, 0, Qt::AlignTop);
    icons->addWidget(m_iconDelete, 0, Qt::AlignTop);
    auto* header = new QHBoxLayout;
    header->setSpacing(kIconGap);
    header->addLayout(texts, 1);
    header->addLayout(icons);
    header->setAlignment(icons, Qt::AlignTop);

    // The rule block: caption, day and time on a line (a time too long for its column wraps there
    // and moves the lines below down); the barriers take what is left, the rule count under their
    // caption. When the captions would take close to half the row (a large text size), each caption
    // stands on its own line above its values, and the rule count beside the barriers' caption. The
    // row is as wide as the window, and the text size is the desktop's from the start.
    const int line = kit::Fonts::scaled(kLine);
    m_captionWidth = kCaption;
    for (const QLabel* c : {m_captionFrom, m_captionTo, m_captionBarriers})
        m_captionWidth = std::max(m_captionWidth, c->fontMetrics().horizontalAdvance(c->text()) + kCaptionSlack);
    m_stacked = m_captionWidth > (kit::Screen::mainWidth() - 2 * kMargin) * kStackedPercent / 100;
    m_rulesGrid = new QGridLayout(m_rules);
    QGridLayout* rules = m_rulesGrid;
    rules->setContentsMargins(0, 0, 0, 0);
    rules->setSpacing(0);
    const int valueColumn = m_stacked ? 0 : 1;
    if (!m_stacked)
        rules->setColumnMinimumWidth(0, m_captionWidth);
    rules->setColumnMinimumWidth(2, kDayToTime - kCaptionSlack);
    rules->setColumnStretch(3, 1);
    const int timeWidth = QFontMetrics(m_timeFrom->font()).horizontalAdvance(QStringLiteral("00:00")) + kCaptionSlack;
    const std::tuple<QLabel*, QLabel*, QLabel*> lines[] = {{m_captionFrom, m_dateFrom, m_timeFrom},
                                                           {m_captionTo, m_dateTo, m_timeTo}};
    int row = 0;
    for (const auto& [captionLabel, day, time] : lines) {
        for (QLabel* l : {captionLabel, day, time})
            l->setMinimumHeight(line);
        // The days' column is as wide as the longer day (fitColumns); the times have the rest.
        day->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        time->setMinimumWidth(timeWidth);
        time->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (m_stacked) {
            rules->addWidget(captionLabel, row++, 0, 1, 4, Qt::AlignTop);
            rules->setRowMinimumHeight(row++, kCaptionToCount);
        } else {
            rules->addWidget(captionLabel, row, 0, Qt::AlignTop);
        }
        rules->addWidget(day, row, valueColumn, 1, 2 - valueColumn, Qt::AlignTop);
        rules->addWidget(time, row++, 3, Qt::AlignTop);
        rules->setRowMinimumHeight(row++, kLineGap);
    }
    m_additionalRules->setMinimumHeight(line);
    m_captionBarriers->setMinimumHeight(line);
    m_barriers->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_barriers->setMinimumHeight(line);
    if (m_stacked) {
        auto* barriersCaption = new QHBoxLayout;
        barriersCaption->setSpacing(kStackedCountGap);
        barriersCaption->addWidget(m_captionBarriers);
        barriersCaption->addWidget(m_additionalRules, 1);
        rules->addLayout(barriersCaption, row++, 0, 1, 4);
        rules->setRowMinimumHeight(row++, kCaptionToCount);
        rules->addWidget(m_barriers, row, 0, 1, 4);
    } else {
        auto* barriersCaption = new QVBoxLayout;
        barriersCaption->setSpacing(kCaptionToCount);
        barriersCaption->addWidget(m_captionBarriers);
        barriersCaption->addWidget(m_additionalRules);
        barriersCaption->addStretch(1);
        rules->addLayout(barriersCaption, row, 0);
        rules->addWidget(m_barriers, row, 1, 1, 3);
    }
    rules->setRowStretch(row, 1);

    auto* empty = new QVBoxLayout(m_emptyData);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->addWidget(m_emptyText);
    m_emptyText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    auto* block = new QGridLayout;
    block->setContentsMargins(0, 0, 0, 0);
    block->addWidget(m_rules, 0, 0);
    block->addWidget(m_emptyData, 0, 0);
    m_rules->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_emptyData->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    m_btnAddRule->setFixedHeight(kit::Fonts::scaled(kButtonHeight));
    auto* content = new QVBoxLayout;
    content->setContentsMargins(kMargin, kTop, kMargin, kBottom);
    content->setSpacing(0);
    content->addLayout(header);
    content->addSpacing(kHeaderToBlock);
    content->addLayout(block, 1);
    content->addSpacing(kBlockToButton);
    content->addWidget(m_btnAddRule);

    // 0.5 points of light grey, at least one pixel.
    m_line->setFixedHeight(1);
    auto* cell = new QGridLayout(this);
    cell->setSizeConstraint(QLayout::SetNoConstraint);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addLayout(content, 0, 0);
    cell->addWidget(m_line, 0, 0, Qt::AlignBottom);
    cell->addWidget(m_actIndicator, 0, 0, Qt::AlignCenter);
    m_line->raise();
}

GuestViewCell::~GuestViewCell() = default;

void GuestViewCell::configure(const std::shared_ptr<Guest>& guest, const kit::IndexPath& index,
                              GuestsViewController* screen, DataCollectionRemoveItemProtocol* delegate)
{
    m_guest = guest;
    m_currentIndex = index;
    m_viewController = screen;
    m_delegate = delegate;
    m_actIndicator->stopAnimating();
    showContent(true);
    setStripe(index.item);
    if (!guest)
        return;

    const QString name = guest->name();
    if (name.isEmpty())
        m_name->setText(tr("Имя не указано"));
    else if (kit::Graphemes::count(name) <= kNameLimit)
        m_name->setText(name);
    else
        m_name->setText(kit::Graphemes::prefix(name, kNameLimit) + QStringLiteral("..."));
    m_carNumber->setText(guest->carNumber().isEmpty() ? tr("Номер не указан")
                                                      : Helper::filterCarNumber(guest->carNumber().toUpper()));

    const std::shared_ptr<RuleInfo> info = guest->ruleInfo();
    const std::shared_ptr<GuestRule> rule = info ? info->rule() : nullptr;
    const QStringList names = rule ? rule->barriers() : QStringList();
    const bool hasRule = !names.isEmpty();
    m_emptyData->setVisible(!hasRule);
    m_rules->setVisible(hasRule);
    if (hasRule) {
        m_dateFrom->setText(Helper::formatDisplayDate(rule->dateFrom()));
        m_dateTo->setText(Helper::formatDisplayDate(rule->dateTo()));
        m_timeFrom->setText(rule->timeFrom().isEmpty() ? tr("Время начала не указано") : rule->timeFrom());
        m_timeTo->setText(rule->timeTo().isEmpty() ? tr("Время окончания не указано") : rule->timeTo());
        QString text;
        for (const QString& n : names)
            text += n + QStringLiteral("; ");
        m_barriers->setText(text);
        m_additionalRules->setText(info->amount() < 1 ? QString() : tr("еще +") + QString::number(info->amount()));
        fitColumns();
    }
    setAccessibleName(m_name->text() + QStringLiteral(", ") + m_carNumber->text());
    m_iconDelete->setAccessibleName(tr("Удалить гостя %1").arg(m_name->text()));
    m_iconEdit->setAccessibleName(tr("Открыть гостя %1").arg(m_name->text()));
    m_btnAddRule->setAccessibleName(tr("Добавить правило гостю %1").arg(m_name->text()));
    // The lines of the rule block follow the lengths of its texts.
    layout()->invalidate();
    layout()->activate();
    fitTexts();
}

void GuestViewCell::configureLoading(const kit::IndexPath& index)
{
    m_guest.reset();
    m_currentIndex = index;
    showContent(false);
    setStripe(index.item);
    setAccessibleName(tr("Загрузка"));
    m_actIndicator->startAnimating();
}

void GuestViewCell::setStripe(int item)
{
    setBackgroundColor(item % 2 ? kit::Colors::white(0.9, 0.3) : kit::Colors::white());
}

void GuestViewCell::showContent(bool shown)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_iconDelete, m_iconEdit, m_name, m_carNumber, m_btnAddRule, m_line})
        w->setVisible(shown);
    if (!shown) {
        m_rules->hide();
        m_emptyData->hide();
    }
}

void GuestViewCell::deleteGuest()
{
    GuestsViewController* screen = m_viewController;
    if (!screen)
        return;
    const QString name = m_guest ? m_guest->name() : QString();
    const QString shown = name.isEmpty() && m_guest ? m_guest->carNumber() : name;
    RowDeletion::confirm(shown, this, screen, [this] { runDelete(); });
}

// The row may have moved (another deletion ended first) or been reused for another guest by the time
// the answer comes: the guest asked about is what leaves the list, wherever it now stands.
void GuestViewCell::runDelete()
{
    GuestsViewController* screen = m_viewController;
    if (!screen)
        return;
    const std::shared_ptr<Guest> guest = m_guest ? m_guest : std::make_shared<Guest>();
    const std::optional<kit::IndexPath> asked = m_currentIndex;
    QPointer<GuestsViewController> list(screen);
    DataCollectionRemoveItemProtocol* delegate = m_delegate;
    ScreenExchange::ask<DeleteGuestAnswer>(
        this, m_aView, screen,
        {.question = [guest] { return std::make_shared<DeleteGuestQuestion>(guest); },
         .fallback = tr("Неизвестная ошибка"),
         .accepted =
             [list, delegate, guest, asked](const DeleteGuestAnswer&) {
                 if (!list || !delegate || !asked)
                     return;
                 const int position = RowDeletion::positionNow(list->guests(), guest, asked->item);
                 if (position >= 0)
                     delegate->removeItem(kit::IndexPath::forItem(position, asked->section));
             }});
}

void GuestViewCell::editGuest()
{
    open(QStringLiteral("GuestDetailViewController"));
}

void GuestViewCell::addRule()
{
    open(QStringLiteral("CreateGuestRuleViewController"));
}

void GuestViewCell::open(const QString& identifier)
{
    GuestsViewController* screen = m_viewController;
    kit::NavigationController* nav = screen ? screen->navigationController() : nullptr;
    if (!nav || nav->topViewController() != screen)
        return;
    StorageGuest::shared().setGuest(m_guest ? m_guest : std::make_shared<Guest>());
    nav->pushViewController(kit::Storyboard::main().instantiateViewController(identifier), true);
}

void GuestViewCell::prepareForReuse()
{
    m_guest.reset();
    m_currentIndex.reset();
    m_actIndicator->stopAnimating();
}

// The days' column is as wide as the longer day and the gap after it (at most half the values'
// width, or what a time leaves when the text is larger).
void GuestViewCell::fitColumns()
{
    const int valueWidth =
        std::max(0, kit::Screen::mainWidth() - 2 * kMargin - (m_stacked ? 0 : m_captionWidth)) - kDayToTime;
    const QFontMetrics dayMetrics(m_dateFrom->font());
    const int timeWidth = QFontMetrics(m_timeFrom->font()).horizontalAdvance(QStringLiteral("00:00")) + kCaptionSlack;
    // A few pixels over the longer day's advance, taken from the gap after it.
    const int days = std::min(std::max(valueWidth / 2, valueWidth - timeWidth),
                              kCaptionSlack + std::max(dayMetrics.horizontalAdvance(m_dateFrom->text()),
                                                       dayMetrics.horizontalAdvance(m_dateTo->text())));
    m_rulesGrid->setColumnMinimumWidth(m_stacked ? 0 : 1, std::max(0, days));
}

void GuestViewCell::resizeEvent(QResizeEvent* event)
{
    kit::CollectionViewCell::resizeEvent(event);
    layout()->activate();
    fitTexts();
}

// At a larger text size what does not fit its room is cut with "…" (a name after its second line).
void GuestViewCell::fitTexts()
{
    // The rule block lays out its own lines.
    m_rules->layout()->activate();
    for (QLabel* l : {m_name, m_carNumber, m_barriers, m_dateFrom, m_dateTo})
        kit::Fonts::fitText(l);
}
