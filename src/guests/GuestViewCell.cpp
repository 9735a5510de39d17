/*
 * Draws one guest as a list row and starts the actions its buttons offer. A row is filled either
 * with a guest or as a loading placeholder, and both ways end in the same layout pass, which also
 * runs on every resize. Deleting goes from a confirmation to a service request, and the list is
 * told to drop the row only once the answer is accepted. Editing and adding a rule share one path,
 * which puts the guest into StorageGuest before pushing the next screen. The guest, index, screen
 * and delegate set while filling the row are what these actions work on later.
 */
#include "guests/GuestViewCell.h"

#include "exchange/Helper.h"
#include "guests/DataCollectionRemoveItemProtocol.h"
#include "guests/DeleteGuestAnswer.h"
#include "guests/DeleteGuestQuestion.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/GuestsViewController.h"
#include "guests/RuleInfo.h"
#include "guests/StorageGuest.h"
#include "kit/Graphemes.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "screens/ScreenExchange.h"
#include "screens/ScreenHelper.h"

#include <QLabel>

const QString GuestViewCell::reuseIdentifier = QStringLiteral("GuestViewCell");
const QString GuestViewCell::loadingReuseIdentifier = QStringLiteral("loading_cell");

namespace {

// Margins and icons keep these sizes, while kLine is scaled with the text size. kCaption is only
// the least width of the caption column; relayout widens it when a caption needs more.
constexpr int kMargin = 16;
constexpr int kIcon = 36;
constexpr int kLine = 20;
constexpr int kCaption = 92;

QLabel* label(QWidget* parent, const char* name, int pixelSize, bool bold = false)
{
    auto* l = new QLabel(parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    // Mouse events pass through the label to the widget beneath, so a tap on the text reaches the
    // row.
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
    button->setImageSize(QSize(20, 20));
    button->setTintColor(kit::Colors::white());
    button->setBackgroundColor(background);
    // Half the side as radius turns the square button into a circle: 36 / 2 gives 18.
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
    // Each entry pairs the address of a member pointer with an object name, so the loop below can
    // create the label and store it in its member. It has to run before the lines that set word
    // wrap and alignment on those members.
    const QList<std::pair<QLabel**, const char*>> ruleLabels{{&m_dateFrom, "dateFrom"},
                                                             {&m_timeFrom, "timeFrom"},
                                                             {&m_dateTo, "dateTo"},
                                                             {&m_timeTo, "timeTo"},
                                                             {&m_barriers, "barriers"}};
    for (const auto& [target, name] : ruleLabels)
        *target = label(m_rules, name, 15);
    // A missing time is replaced by a whole phrase, much wider than "00:00". Wrapping lets
    // relayout ask for the height of that phrase in its narrow column and move the lines below
    // down.
    m_timeFrom->setWordWrap(true);
    m_timeTo->setWordWrap(true);
    m_barriers->setWordWrap(true);
    m_barriers->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_additionalRules = label(m_rules, "additionalRules", 14, true);
    m_additionalRules->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette accent = m_additionalRules->palette();
    accent.setColor(QPalette::WindowText, kit::Colors::systemBlue());
    m_additionalRules->setPalette(accent);
    // The order matters: relayout takes captions 0 and 1 for the start and end lines and caption 2
    // for the barriers.
    for (const QString& caption : {tr("Начало"), tr("Окончание"), tr("Барьеры")}) {
        QLabel* c = label(m_rules, nullptr, 14);
        c->setText(caption);
        QPalette grey = c->palette();
        grey.setColor(QPalette::WindowText, kit::Colors::gray());
        c->setPalette(grey);
        m_captions.append(c);
    }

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
    m_btnAddRule->setCornerRadius(8);
    m_btnAddRule->setFocusPolicy(Qt::StrongFocus);
    connect(m_btnAddRule, &QAbstractButton::clicked, this, &GuestViewCell::addRule);

    m_actIndicator->setObjectName(QStringLiteral("actIndicator"));
    m_actIndicator->setColor(kit::Colors::gray());
    m_actIndicator->setHidesWhenStopped(true);
    m_actIndicator->stopAnimating();

    m_line->setObjectName(QStringLiteral("lineView"));
    m_line->setBackgroundColor(kit::Colors::lightGray());
    m_line->setUserInteractionEnabled(false);

    // Keyboard focus follows the actions as edit, delete, add rule. The constructor creates the
    // delete button first, so creation order alone would put it before edit.
    setTabOrder(m_iconEdit, m_iconDelete);
    setTabOrder(m_iconDelete, m_btnAddRule);
}

GuestViewCell::~GuestViewCell() = default;

// Fills the row for a guest. A reused row may still show the loading state, so the indicator is
// stopped and the content shown again before any text is set.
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

    // Length is counted in graphemes, so a letter with its accent or a composed emoji is not cut
    // apart. A name of exactly kNameLimit graphemes is shown whole; one grapheme more and it is
    // cut to the limit and followed by three dots.
    const QString name = guest->name();
    if (name.isEmpty())
        m_name->setText(tr("Имя не указано"));
    else if (kit::Graphemes::count(name) <= kNameLimit)
        m_name->setText(name);
    else
        m_name->setText(kit::Graphemes::prefix(name, kNameLimit) + QStringLiteral("..."));
    m_carNumber->setText(guest->carNumber().isEmpty() ? tr("Номер не указан")
                                                      : Helper::filterCarNumber(guest->carNumber().toUpper()));

    // Both the rule info and its rule may be null. A rule without barrier names is treated like no
    // rule at all, so the row then shows the empty text instead of dates without barriers.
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
        // Each name is followed by a separator, the last one too: names A and B give "A; B; ".
        QString text;
        for (const QString& n : names)
            text += n + QStringLiteral("; ");
        m_barriers->setText(text);
        // An amount of 3 adds "+3" after the word, while 0 or less clears the label, which could
        // otherwise keep the count of the guest shown here before.
        m_additionalRules->setText(info->amount() < 1 ? QString() : tr("еще +") + QString::number(info->amount()));
    }
    setAccessibleName(m_name->text() + QStringLiteral(", ") + m_carNumber->text());
    // The guest's name goes into each button's accessible name, so a screen reader can tell the
    // same button apart from row to row. It uses the shortened text already placed in the name
    // label.
    m_iconDelete->setAccessibleName(tr("Удалить гостя %1").arg(m_name->text()));
    m_iconEdit->setAccessibleName(tr("Открыть гостя %1").arg(m_name->text()));
    m_btnAddRule->setAccessibleName(tr("Добавить правило гостю %1").arg(m_name->text()));
    // The lines of the rule block follow the lengths of its texts.
    relayout();
}

// Turns the row into a placeholder. The guest is dropped and the buttons are hidden, so no action
// can be started from it by a tap; configure brings the content back.
void GuestViewCell::configureLoading(const kit::IndexPath& index)
{
    m_guest.reset();
    m_currentIndex = index;
    showContent(false);
    setStripe(index.item);
    setAccessibleName(tr("Загрузка"));
    m_actIndicator->startAnimating();
    relayout();
}

void GuestViewCell::setStripe(int item)
{
    // Rows alternate by index: 0 and 2 are white, 1 and 3 take the grey tint.
    setBackgroundColor(item % 2 ? kit::Colors::white(0.9, 0.3) : kit::Colors::white());
}

// Hiding covers the rule block and the empty text as well, but showing leaves them alone, because
// only configure knows which of the two belongs to the guest.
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
    // The question names the guest by name, or by car number when the name is empty.
    const QString name = m_guest ? m_guest->name() : QString();
    const QString shown = name.isEmpty() && m_guest ? m_guest->carNumber() : name;
    // The confirmation is answered later, when the list may already have destroyed this row; the
    // guarded pointer is then null and nothing is sent.
    QPointer<GuestViewCell> self(this);
    ScreenHelper::confirm(tr("Вы точно хотите удалить ") + shown + u'?', screen, [self] {
        if (self)
            self->runDelete();
    });
}

// The row may have moved (another deletion ended first) or been reused for another guest by the time
// the answer comes: the guest asked about is what leaves the list, wherever it now stands.
void GuestViewCell::runDelete()
{
    GuestsViewController* screen = m_viewController;
    if (!screen)
        return;
    // The callbacks get their own copies of the guest and index, since prepareForReuse clears the
    // members and configure replaces them while the request runs.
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
                 const QList<std::shared_ptr<Guest>> guests = list->guests();
                 // The remembered row is tried first. Say the guest was asked about in row 5 and
                 // row 2 has gone meanwhile: row 5 now holds another guest or is past the end, and
                 // indexOf finds this one in row 4. The search compares pointers, and a guest no
                 // longer listed gives -1, so nothing is removed.
                 int position = asked->item;
                 if (position < 0 || position >= guests.size() || guests.at(position) != guest)
                     position = int(guests.indexOf(guest));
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

// Shared by both buttons, which differ only in the screen identifier. Requiring the list to be the
// top screen keeps a second tap from pushing another screen once one is already above it.
void GuestViewCell::open(const QString& identifier)
{
    GuestsViewController* screen = m_viewController;
    kit::NavigationController* nav = screen ? screen->navigationController() : nullptr;
    if (!nav || nav->topViewController() != screen)
        return;
    // The guest has to be stored before the screen is created, as the detail screen works on the
    // guest held there. Without a guest in the row, a new blank one is held instead of whichever
    // guest was opened before.
    StorageGuest::shared().setGuest(m_guest ? m_guest : std::make_shared<Guest>());
    nav->pushViewController(kit::Storyboard::main().instantiateViewController(identifier), true);
}

// Clearing the guest and index keeps a waiting row from acting for the guest it showed last;
// stopping the indicator ends a loading state.
void GuestViewCell::prepareForReuse()
{
    m_guest.reset();
    m_currentIndex.reset();
    m_actIndicator->stopAnimating();
}

void GuestViewCell::resizeEvent(QResizeEvent* event)
{
    kit::CollectionViewCell::resizeEvent(event);
    relayout();
}

// Places everything by hand from the current size and texts, so it must run after either changes.
// The top holds name and icons, the button is fixed to the bottom, and the rule block gets the
// space between.
void GuestViewCell::relayout()
{
    const int w = width();
    const int h = height();
    // Counted from the right edge: at a width of 360 the edit icon starts at 264 and the delete
    // icon at 308, which ends at 344, one margin from the edge. The text then has 240 points.
    const int iconsLeft = w - kMargin - 2 * kIcon - 8;
    m_iconEdit->setGeometry(iconsLeft, 14, kIcon, kIcon);
    m_iconDelete->setGeometry(iconsLeft + kIcon + 8, 14, kIcon, kIcon);
    const int textWidth = std::max(0, iconsLeft - kMargin - 8);
    // The lines grow with the text; a caption column and a day as wide as their texts.
    const int line = kit::Fonts::scaled(kLine);
    const int nameHeight = kit::Fonts::scaled(22);
    const int carNumberHeight = kit::Fonts::scaled(20);
    m_name->setGeometry(kMargin, 12, textWidth, nameHeight);
    m_carNumber->setGeometry(kMargin, 14 + nameHeight, textWidth, carNumberHeight);

    // The rule block fills the space down to the add-rule button. A day and its time share a line; a
    // time too long for its column (the texts for a missing time) wraps there and moves the lines
    // below down. The barriers take what is left; the rule count stands under their caption.
    const int buttonHeight = kit::Fonts::scaled(40);
    const int buttonTop = h - 14 - buttonHeight;
    const int blockTop = 26 + nameHeight + carNumberHeight;
    // The height never falls below one line, even when the row is too low for the block. Unscaled,
    // a row 220 high has its button at 166 and its block at 68, which leaves 92.
    const QRect block(kMargin, blockTop, std::max(0, w - 2 * kMargin), std::max(line, buttonTop - 6 - blockTop));
    m_rules->setGeometry(block);
    m_emptyData->setGeometry(block);
    m_emptyText->setGeometry(0, 0, block.width(), block.height());
    int caption = kCaption;
    for (const QLabel* c : std::as_const(m_captions))
        caption = std::max(caption, c->fontMetrics().horizontalAdvance(c->text()) + 4);
    // When the captions would take close to half the row (a large text size), each caption stands
    // on its own line above its values, and the rule count beside the barriers' caption.
    const bool stacked = caption > block.width() * 45 / 100;
    const int valueLeft = stacked ? 0 : caption;
    const int valueWidth = std::max(0, block.width() - valueLeft);
    // The days' column is as wide as the longer day (at most half, or what a time leaves when the text
    // is larger); the times have the rest.
    const QFontMetrics dayMetrics(m_dateFrom->font());
    const int timeWidth = QFontMetrics(m_timeFrom->font()).horizontalAdvance(QStringLiteral("00:00")) + 4;
    // The cap is the larger of the two bounds. With 236 for the values and 45 for a time it is
    // 191, so a longest day of 80 takes 92 with its gap and the times get 144.
    const int days = std::min(std::max(valueWidth / 2, valueWidth - timeWidth),
                              12 + std::max(dayMetrics.horizontalAdvance(m_dateFrom->text()),
                                            dayMetrics.horizontalAdvance(m_dateTo->text())));
    int y = 0;
    const std::pair<QLabel*, QLabel*> lines[] = {{m_dateFrom, m_timeFrom}, {m_dateTo, m_timeTo}};
    for (int i = 0; i < 2; ++i) {
        const auto [day, time] = lines[i];
        m_captions.at(i)->setGeometry(0, y, stacked ? block.width() : caption, line);
        if (stacked)
            y += line + 2;
        // The time alone sets the height of the pair, as the day is given a single line. A time 36
        // high moves the next line down by 42 instead of the usual 26.
        const int timeHeight = std::max(line, time->heightForWidth(valueWidth - days));
        day->setGeometry(valueLeft, y, days, line);
        time->setGeometry(valueLeft + days, y, valueWidth - days, timeHeight);
        y += timeHeight + 6;
    }
    QLabel* barriersCaption = m_captions.at(2);
    if (stacked) {
        // Here the caption gets only its own text width, not the shared column, so that the rule
        // count fits on the same line after a gap of 12.
        const int captionWidth = barriersCaption->fontMetrics().horizontalAdvance(barriersCaption->text()) + 4;
        barriersCaption->setGeometry(0, y, captionWidth, line);
        m_additionalRules->setGeometry(captionWidth + 12, y, std::max(0, block.width() - captionWidth - 12), line);
        y += line + 2;
    } else {
        barriersCaption->setGeometry(0, y, caption, line);
        m_additionalRules->setGeometry(0, y + line + 2, caption - 8, line);
    }
    // The names get the height left in the block: 92 less two lines of 26 leaves 40. At least one
    // line is kept, though the block clips whatever passes its lower edge.
    m_barriers->setGeometry(valueLeft, y, valueWidth, std::max(line, block.height() - y));
    kit::Fonts::fitText(m_barriers);

    m_btnAddRule->setGeometry(kMargin, buttonTop, std::max(0, w - 2 * kMargin), buttonHeight);
    for (QLabel* l : {m_name, m_carNumber})
        kit::Fonts::fitText(l);
    // 0.5 points of light grey, at least one pixel.
    m_line->setGeometry(0, h - 1, w, 1);
    // Raised above its siblings so that none of them covers the separator at the row's lower edge.
    m_line->raise();
    const QSize indicator = m_actIndicator->sizeHint();
    m_actIndicator->setGeometry(QRect(QPoint((w - indicator.width()) / 2, (h - indicator.height()) / 2), indicator));
}
