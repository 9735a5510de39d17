/*
 * Lets the user fill in an access rule for the current guest and sends it. Days and times go from
 * two pickers into m_rule when Done is pressed, the comment is copied in when its editing ends,
 * and the barriers come from the shared filters, which also feed the chips. Every such change
 * rebuilds the summary from the rule and lays the screen out again. Chip reloads, the enabling of
 * the save button and the final pop are queued on the main queue and hold a QPointer, since the
 * screen may be gone when they run. viewDidLoad() has to come before any editing, because it
 * replaces the rule and resets the filters.
 */
#include "guests/CreateGuestRuleViewController.h"

#include "barriers/Device.h"
#include "exchange/Helper.h"
#include "guests/CreateGuestRuleAnswer.h"
#include "guests/CreateGuestRuleQuestion.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/RuleSummary.h"
#include "guests/StorageGuest.h"
#include "journal/FilterToolBarViewCell.h"
#include "journal/Filters.h"
#include "journal/StorageFilters.h"
#include "kit/Clock.h"
#include "kit/DispatchQueue.h"
#include "kit/ui/AlignedFlowLayout.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/EndEditing.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/View.h"
#include "profile/Formatter.h"
#include "profile/GetProfileAnswer.h"
#include "profile/GetProfileQuestion.h"
#include "profile/StorageVisitor.h"
#include "screens/NavigationBarStyle.h"
#include "screens/ScreenExchange.h"
#include "screens/ScreenHelper.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QtMath>

namespace {

constexpr int kMargin = 16;
constexpr int kField = 40;
constexpr int kCaption = 20;
constexpr int kChipInset = 8;
constexpr int kChipSpacing = 6;

// The form in which days are stored in the rule, apart from the Russian text in the fields. The
// time pattern below serves both the rule and the fields.
const QString dayPattern = QStringLiteral("yyyy-MM-dd");
const QString timePattern = QStringLiteral("HH:mm");

// A fixed locale, so month names do not follow the desktop's language.
QLocale russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// The platform's medium date style in Russian, without time: "5 мар. 2021 г.".
QString mediumDate(const QDate& day)
{
    return russian().toString(day, QStringLiteral("d MMM yyyy 'г.'"));
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true); // a second line when the text is larger
    QFont font = label->font();
    kit::Fonts::setSize(font, 14);
    label->setFont(font);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, kit::Colors::gray());
    label->setPalette(grey);
    return label;
}

// The profile's barrier with this ID, or nullptr when the profile no longer has it.
std::shared_ptr<Device> profileBarrier(qint64 id)
{
    // Searches the current visitor's list on each call, so the result follows a reloaded profile.
    // takeBarrierIDs() and cellForItemAt() both rely on it, which keeps the chips marked as
    // unavailable in step with the barriers left out of the rule.
    for (const std::shared_ptr<Device>& device : StorageVisitor::shared().visitor()->barriers())
        if (device->ID() == id)
            return device;
    return nullptr;
}

} // namespace

// Builds and styles the widgets only. The empty rule keeps m_rule from being null until
// viewDidLoad() makes the one that is edited. The comment field is a child of its frame, so its
// geometry is relative to that frame.
CreateGuestRuleViewController::CreateGuestRuleViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_dateFrom(new kit::TextField(this)),
      m_timeFrom(new kit::TextField(this)),
      m_dateTo(new kit::TextField(this)),
      m_timeTo(new kit::TextField(this)),
      m_viewComment(new kit::View(this)),
      m_comment(new kit::TextField(m_viewComment)),
      m_barrierIDsCollectionView(new kit::CollectionView(this)),
      m_btnSave(new kit::Button(tr("Сохранить"), this)),
      m_btnBarriers(new kit::Button(tr("Выбрать барьеры"), this)),
      m_datePicker(new kit::DatePicker(kit::DatePicker::Mode::date, this)),
      m_timePicker(new kit::DatePicker(kit::DatePicker::Mode::time, this)),
      m_rule(std::make_shared<GuestRule>())
{
    setObjectName(QStringLiteral("CreateGuestRuleViewController"));
    setTitle(tr("Правило доступа"));
    setBackgroundColor(kit::Colors::white());
    setFocusPolicy(Qt::StrongFocus);
    m_datePicker->setObjectName(QStringLiteral("datePicker"));
    m_datePicker->hide();
    m_timePicker->setObjectName(QStringLiteral("timePicker"));
    m_timePicker->hide();

    const QList<std::tuple<kit::TextField*, const char*, QString>> fields{{m_dateFrom, "dateFrom", tr("Первый день")},
                                                                          {m_timeFrom, "timeFrom", tr("Время начала")},
                                                                          {m_dateTo, "dateTo", tr("Последний день")},
                                                                          {m_timeTo, "timeTo", tr("Время окончания")}};
    // The order of this list fixes the caption positions that relayout() uses: in row r the day
    // has index 2r and the time 2r + 1, so the last day is 2 and the end time 3. The barriers'
    // caption follows at 4 and the comment's at 5. A caption inserted earlier would shift them
    // all.
    for (const auto& [field, name, text] : fields) {
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(text);
        QLabel* label = caption(text, this);
        label->setBuddy(field);
        m_captions.append(label);
    }
    QLabel* barriers = caption(tr("Барьеры"), this);
    m_captions.append(barriers);
    QLabel* comment = caption(tr("Комментарий"), this);
    comment->setBuddy(m_comment);
    m_captions.append(comment);
    // Not appended to m_captions, because relayout() places and shortens this label by its own
    // rule.
    m_lblRuleSummary = caption(QString(), this);
    m_lblRuleSummary->setObjectName(QStringLiteral("lblRuleSummary"));

    m_viewComment->setObjectName(QStringLiteral("viewComment"));
    m_viewComment->layer()->setBorderColor(kit::Colors::lightGray());
    m_viewComment->layer()->setBorderWidth(1);
    m_viewComment->layer()->setCornerRadius(8);
    m_comment->setObjectName(QStringLiteral("comment"));
    m_comment->setAccessibleName(tr("Комментарий"));
    m_comment->setBorderStyle(kit::TextField::BorderStyle::none);

    m_barrierIDsCollectionView->setObjectName(QStringLiteral("barrierIDsCollectionView"));
    m_barrierIDsCollectionView->setAccessibleName(tr("Выбранные барьеры"));
    m_barrierIDsCollectionView->setBackgroundColor(kit::Colors::white());
    m_barrierIDsCollectionView->setScrollEnabled(false);
    // Tab goes to the chips' remove buttons, not to the bar.
    m_barrierIDsCollectionView->setFocusPolicy(Qt::NoFocus);
    m_barrierIDsCollectionView->registerCell<FilterToolBarViewCell>(FilterToolBarViewCell::reuseIdentifier);

    m_btnBarriers->setObjectName(QStringLiteral("btnBarriers"));
    m_btnBarriers->setAccessibleName(tr("Выбрать барьеры"));
    m_btnBarriers->setTitleColor(kit::Colors::systemBlue());
    m_btnBarriers->setBackgroundColor(kit::Colors::groupedBackground());
    m_btnBarriers->setCornerRadius(8);
    m_btnBarriers->setFocusPolicy(Qt::TabFocus);
    connect(m_btnBarriers, &QAbstractButton::clicked, this, &CreateGuestRuleViewController::chooseBarriers);

    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnSave->setAccessibleName(tr("Сохранить"));
    m_btnSave->setTitleColor(kit::Colors::white());
    m_btnSave->setCornerRadius(10);
    m_btnSave->setBackgroundImage(QStringLiteral("bg_btn_save_inactive"));
    // Disabled until the first postSaveActive(), which viewDidLoad() calls once the default days
    // and times are in place.
    m_btnSave->setEnabled(false);
    // Tab reaches the buttons; a tap does not focus them, so the background tap cannot end their press.
    m_btnSave->setFocusPolicy(Qt::TabFocus);
    QFont buttonFont = m_btnSave->font();
    kit::Fonts::setSize(buttonFont, 17);
    buttonFont.setBold(true);
    m_btnSave->setFont(buttonFont);
    connect(m_btnSave, &QAbstractButton::clicked, this, &CreateGuestRuleViewController::saveRule);

    // Without this chain Tab would follow the order of creation, reaching the comment and the save
    // button before the barriers button.
    setTabOrder(m_dateFrom, m_timeFrom);
    setTabOrder(m_timeFrom, m_dateTo);
    setTabOrder(m_dateTo, m_timeTo);
    setTabOrder(m_timeTo, m_btnBarriers);
    setTabOrder(m_btnBarriers, m_comment);
    setTabOrder(m_comment, m_btnSave);
    m_comment->setNextControl(m_btnSave);
}

CreateGuestRuleViewController::~CreateGuestRuleViewController() = default;

void CreateGuestRuleViewController::viewDidLoad()
{
    m_rule = std::make_shared<GuestRule>();
    // The guest's ID is taken once, here. CreateGuestRuleQuestion builds its path from it, so a
    // later change of the shared guest does not redirect this rule.
    m_rule->setGuestID(StorageGuest::shared().guest()->ID());
    const QString today = kit::Clock::today().toString(dayPattern);
    m_rule->setDateFrom(today);
    m_rule->setDateTo(today);
    m_rule->setTimeFrom(QStringLiteral("08:00"));
    m_rule->setTimeTo(QStringLiteral("17:00"));
    // The starting values against which hasUnsavedChanges() compares. Both lists must keep the
    // same order, or an untouched form would count as edited.
    m_openedWith = {m_rule->dateFrom(), m_rule->timeFrom(), m_rule->dateTo(), m_rule->timeTo()};

    m_barrierIDsCollectionView->setDataSource(this);
    m_barrierIDsCollectionView->setDelegate(this);

    const auto filters = StorageFilters::shared().filters();
    // takeBarrierIDs() and the chips read this shared object, so it is reset before the screen
    // first appears. The flag is set afterwards, so the reset cannot undo it.
    filters->reset();
    filters->setUseGuestRule(true);

    kit::KeyboardAvoidance::endEditingOnTap(this, [this] {
        keepKeyboardFocus();
        collectComment();
    });
    new kit::KeyboardAvoidance(this, [this] { return m_activeTextField.data(); });
    // Only the comment field gets this delegate, so the text field callbacks below concern that
    // field alone, and m_activeTextField is either it or null.
    m_comment->setDelegate(this);

    NavigationBarStyle::apply(this);
    // Each picker serves two fields and does not itself say which one it is filling. That is why
    // every field gets its own Done handler below.
    m_dateFrom->setInputView(m_datePicker);
    m_dateTo->setInputView(m_datePicker);
    m_timeFrom->setInputView(m_timePicker);
    m_timeTo->setInputView(m_timePicker);
    // A day from the calendar shows whole in its half of the row, also at a large text size. Only the
    // pickers fill these fields: what they show is what is sent.
    for (kit::TextField* field : {m_dateFrom, m_dateTo, m_timeFrom, m_timeTo}) {
        field->setAdjustsFontSizeToFitWidth(true);
        field->setEditableByUser(false);
    }
    m_dateFrom->setInputAccessoryView(
        kit::Toolbar::doneCancel([this] { donePressedDateFrom(); }, [this] { cancelPressed(); }, this));
    m_timeFrom->setInputAccessoryView(
        kit::Toolbar::doneCancel([this] { donePressedTimeFrom(); }, [this] { cancelPressed(); }, this));
    m_dateTo->setInputAccessoryView(
        kit::Toolbar::doneCancel([this] { donePressedDateTo(); }, [this] { cancelPressed(); }, this));
    m_timeTo->setInputAccessoryView(
        kit::Toolbar::doneCancel([this] { donePressedTimeTo(); }, [this] { cancelPressed(); }, this));
    m_dateFrom->setText(Helper::formatDisplayDate(today));
    m_dateTo->setText(Helper::formatDisplayDate(today));
    m_timeFrom->setText(m_rule->timeFrom());
    m_timeTo->setText(m_rule->timeTo());
    // Comes after the rule's values are set, because the summary is built from them.
    postSaveActive();

    auto* chips = new kit::AlignedFlowLayout;
    chips->setSectionInset(QMarginsF(kChipInset, kChipInset, kChipInset, kChipInset));
    chips->setMinimumLineSpacing(kChipSpacing);
    chips->setMinimumInteritemSpacing(kChipSpacing);
    m_barrierIDsCollectionView->setCollectionViewLayout(chips);
}

void CreateGuestRuleViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    NavigationBarStyle::apply(this);
    // Runs on each appearance, so barriers chosen on the device screen reach the rule when the
    // user comes back.
    takeBarrierIDs();
    reloadChips();
}

// A chosen barrier that is no longer in the profile is shown as such and not sent.
void CreateGuestRuleViewController::takeBarrierIDs()
{
    QStringList ids;
    // With 7 and 9 chosen and 9 gone from the profile, the rule gets only "7", while the filters,
    // and so the chips, still hold both.
    for (qint64 id : StorageFilters::shared().filters()->deviceIDs())
        if (profileBarrier(id))
            ids.append(QString::number(id));
    m_rule->setBarrierIDs(ids);
    updateSummary();
}

void CreateGuestRuleViewController::reloadChips()
{
    // Queued rather than done at once, so a chip whose remove button led here is not rebuilt in
    // the middle of its own click.
    QPointer<CreateGuestRuleViewController> self(this);
    kit::DispatchQueue::main().async([self] {
        if (!self)
            return;
        self->m_barrierIDsCollectionView->reloadData();
        self->m_barrierIDsCollectionView->layoutIfNeeded();
        // The height depends on how many rows the chips wrap into, so it is read only after the
        // layout has run. Rounding up keeps the last row whole: 41.2 becomes 42.
        const int height = qCeil(self->m_barrierIDsCollectionView->contentSize().height());
        // An unchanged height needs no new layout of the screen, since the chips are the only
        // thing that moved.
        if (height != self->m_heightViewBarriers) {
            self->m_heightViewBarriers = height;
            self->relayout();
        }
    });
}

void CreateGuestRuleViewController::confirmDay(kit::TextField* field, bool first)
{
    // The field and the rule get different texts for one day: 5 March 2021 shows as "5 мар. 2021
    // г." and is stored as "2021-03-05".
    const QDate day = m_datePicker->date().date();
    field->setText(mediumDate(day));
    if (first)
        m_rule->setDateFrom(day.toString(dayPattern));
    else
        m_rule->setDateTo(day.toString(dayPattern));
    // Must follow the change of the rule, or the summary would still describe the old day. Focus
    // is restored last, after the end of editing has taken it from the field.
    postSaveActive();
    kit::endEditing(this);
    keepKeyboardFocus();
}

void CreateGuestRuleViewController::confirmTime(kit::TextField* field, bool first)
{
    // Seconds are dropped: 08:05:30 is both shown and stored as "08:05".
    const QTime time = m_timePicker->date().time();
    // The short time style in Russian is the 24-hour "HH:mm".
    field->setText(time.toString(timePattern));
    if (first)
        m_rule->setTimeFrom(time.toString(timePattern));
    else
        m_rule->setTimeTo(time.toString(timePattern));
    postSaveActive();
    kit::endEditing(this);
    keepKeyboardFocus();
}

void CreateGuestRuleViewController::donePressedDateFrom()
{
    confirmDay(m_dateFrom, true);
}

void CreateGuestRuleViewController::donePressedTimeFrom()
{
    confirmTime(m_timeFrom, true);
}

void CreateGuestRuleViewController::donePressedDateTo()
{
    confirmDay(m_dateTo, false);
}

void CreateGuestRuleViewController::donePressedTimeTo()
{
    confirmTime(m_timeTo, false);
}

void CreateGuestRuleViewController::cancelPressed()
{
    // Nothing has to be undone here: only the Done handlers copy a picker's value into the field
    // and the rule.
    kit::endEditing(this);
    keepKeyboardFocus();
}

void CreateGuestRuleViewController::backgroundTap()
{
    kit::endEditing(this);
    keepKeyboardFocus();
    collectComment();
}

// Ending the editing leaves no focus at all; the screen takes it so that Escape still works.
void CreateGuestRuleViewController::keepKeyboardFocus()
{
    // Acts only when no widget at all has the focus, so a move to another field is left alone, and
    // a hidden screen does not take the focus.
    if (!QApplication::focusWidget() && isVisible())
        setFocus(Qt::OtherFocusReason);
}

void CreateGuestRuleViewController::collectComment()
{
    const QString text = m_comment->text();
    // Several paths lead here, such as Return, a tap on the background and opening the barriers.
    // Unchanged text stops at this point, without rebuilding the summary.
    if (text == m_rule->comment())
        return;
    m_rule->setComment(text);
    postSaveActive();
}

void CreateGuestRuleViewController::updateSummary()
{
    // Built from the rule and not from the fields' texts, so it describes what would be sent.
    const RuleSummary summary(RuleSummary::fieldsOf(*m_rule, StorageVisitor::shared().visitor()->barriers()),
                              kit::Clock::today());
    // The whole text is kept apart from the label, because relayout() may shorten what the label
    // shows and needs the original to start again when there is more room.
    m_ruleSummary = summary.text();
    m_lblRuleSummary->setText(m_ruleSummary);
    relayout();
}

void CreateGuestRuleViewController::postSaveActive()
{
    // The summary changes at once, while the button is enabled in a later turn of the main queue.
    updateSummary();
    QPointer<CreateGuestRuleViewController> self(this);
    kit::DispatchQueue::main().async([self] {
        if (!self)
            return;
        self->m_btnSave->setBackgroundImage(QStringLiteral("bg_btn_save_active"));
        self->m_btnSave->setEnabled(true);
    });
}

void CreateGuestRuleViewController::chooseBarriers()
{
    kit::NavigationController* nav = navigationController();
    // A second press while another screen is already on top does nothing, so the device screen is
    // not pushed twice.
    if (!nav || nav->topViewController() != this)
        return;
    // Stored before leaving, so the summary rebuilt on return includes the comment.
    collectComment();
    // The device screen lists the profile's barriers as they are when it appears. When the profile has
    // not come (refused at sign-in, or still on its way), it is asked for first.
    if (StorageVisitor::shared().visitor()->barriers().isEmpty()) {
        ScreenExchange::ask<GetProfileAnswer>(this, m_aView, this,
                                              {.question = [] { return std::make_shared<GetProfileQuestion>(); },
                                               .fallback = tr("Не удалось загрузить список барьеров"),
                                               .accepted = [this](const GetProfileAnswer&) { openDevices(); }});
        return;
    }
    openDevices();
}

void CreateGuestRuleViewController::openDevices()
{
    kit::NavigationController* nav = navigationController();
    // Checked again because this may run from the profile's answer, by which time the user can
    // have gone back or opened another screen.
    if (!nav || nav->topViewController() != this)
        return;
    nav->pushViewController(
        kit::Storyboard::main().instantiateViewController(QStringLiteral("FilterDevicesViewController")), true);
}

// A chip that is removed no longer counts for the rule at once: what is sent is what is shown.
void CreateGuestRuleViewController::removeFilter(const Filter& filter)
{
    if (filter.type == FilterType::deviceID) {
        // Removed from the shared filters first, since takeBarrierIDs() rebuilds the rule's list
        // from them.
        StorageFilters::shared().filters()->removeDeviceID(filter.ID);
        takeBarrierIDs();
    }
    reloadChips();
}

bool CreateGuestRuleViewController::hasUnsavedChanges() const
{
    // Values are compared, not edits: a day changed and then set back counts as unchanged.
    const QStringList shown{m_rule->dateFrom(), m_rule->timeFrom(), m_rule->dateTo(), m_rule->timeTo()};
    // Chosen barriers count even when the profile no longer has them. The comment is looked at
    // twice because the field may hold text not yet copied to the rule, or be emptied while the
    // rule still has the old text.
    return shown != m_openedWith || !StorageFilters::shared().filters()->deviceIDs().isEmpty() ||
           !m_comment->text().isEmpty() || !m_rule->comment().isEmpty();
}

bool CreateGuestRuleViewController::shouldPopOnBack()
{
    return ScreenHelper::mayLeave(hasUnsavedChanges(), this);
}

void CreateGuestRuleViewController::saveRule()
{
    // The barriers as the chips show them now (the profile may have changed since they were drawn).
    takeBarrierIDs();
    reloadChips();
    // The callable shares ownership of the rule, so the rule outlives this screen if need be. The
    // question is made inside it because its constructor runs the check and may throw; the
    // exception then arises where the callable is run.
    const std::shared_ptr<GuestRule> rule = m_rule;
    ScreenExchange::ask<CreateGuestRuleAnswer>(
        this, m_aView, this,
        {.question = [rule] { return std::make_shared<CreateGuestRuleQuestion>(rule); },
         .fallback = tr("Ошибка преобразования ответа"),
         .accepted =
             [this](const CreateGuestRuleAnswer& answer) {
                 // The chosen barriers belonged to the rule just created, so they are dropped for
                 // whoever uses the shared filters next.
                 StorageFilters::shared().filters()->reset();
                 // The guest receives the rule as the answer gave it, not the local m_rule.
                 StorageGuest::shared().guest()->addRule(answer.rule());
                 QPointer<CreateGuestRuleViewController> self(this);
                 kit::DispatchQueue::main().async([self] {
                     kit::NavigationController* nav = self ? self->navigationController() : nullptr;
                     // Pops only if this screen is still on top; otherwise the call would remove a
                     // different one. A destroyed screen leaves nav null and ends here too.
                     if (nav && nav->topViewController() == self)
                         nav->popViewController(false);
                 });
             }});
}

int CreateGuestRuleViewController::numberOfItemsInSection(kit::CollectionView*, int)
{
    // Counts every chosen barrier, also those the profile lacks, so it can exceed the number in
    // the rule. cellForItemAt() indexes the same list, which makes item i the i-th chosen ID.
    return int(StorageFilters::shared().filters()->deviceIDs().size());
}

kit::CollectionViewCell* CreateGuestRuleViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                                      const kit::IndexPath& indexPath)
{
    auto* chip =
        collectionView->dequeueReusableCell<FilterToolBarViewCell>(FilterToolBarViewCell::reuseIdentifier, indexPath);
    const QList<qint64> ids = StorageFilters::shared().filters()->deviceIDs();
    // The list can shrink between the counting and this request. If three IDs were counted and two
    // remain, item 2 gets a chip that is not configured instead of a read past the end.
    if (!chip || indexPath.item < 0 || indexPath.item >= ids.size())
        return chip;
    const qint64 id = ids.at(indexPath.item);
    // A device no longer among the profile's barriers says so and can be removed; it is not sent.
    const std::shared_ptr<Device> device = profileBarrier(id);
    const Filter filter{id, device ? device->name() : tr("Барьер недоступен"), FilterType::deviceID};
    chip->configure(filter, this, width() - 2 * kChipInset);
    chip->btnDeleteFilter()->setFocusPolicy(Qt::TabFocus);
    return chip;
}

void CreateGuestRuleViewController::textFieldDidBeginEditing(kit::TextField* field)
{
    // The KeyboardAvoidance made in viewDidLoad() asks for this field through its callable.
    m_activeTextField = field;
}

void CreateGuestRuleViewController::textFieldDidEndEditing(kit::TextField*)
{
    m_activeTextField = nullptr;
}

bool CreateGuestRuleViewController::shouldChangeCharacters(kit::TextField* field, const kit::Range& range,
                                                           const QString& replacement)
{
    return Formatter::forKeyboardType(field->keyboardType())->shouldChangeCharacters(field, range, replacement);
}

bool CreateGuestRuleViewController::textFieldShouldReturn(kit::TextField* field)
{
    // The field gives up the focus first, because keepKeyboardFocus() does nothing while any
    // widget still has it.
    field->resignFirstResponder();
    keepKeyboardFocus();
    collectComment();
    return true;
}

void CreateGuestRuleViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    // Lays out at once with the chip height known so far. The queued reload then wraps the chips
    // at the new width and lays out again if their height changed.
    relayout();
    reloadChips();
}

// Places everything from top to bottom, with y as the next free position. It may run at any time,
// as it depends only on the current size, fonts, chip height and summary text.
void CreateGuestRuleViewController::relayout()
{
    const int w = width();
    const int inner = std::max(0, w - 2 * kMargin);
    // Two columns with a gap of 12: a width of 360 leaves 328 inside the margins and 158 for each
    // half.
    const int half = (inner - 12) / 2;
    int y = 16;
    const int field = kit::Fonts::grown(kField, kCaption);
    // Days on the left, times on the right.
    for (int row = 0; row < 2; ++row) {
        kit::TextField* day = row == 0 ? m_dateFrom : m_dateTo;
        kit::TextField* time = row == 0 ? m_timeFrom : m_timeTo;
        // A day wider than half the row (larger text) takes room from the time.
        int dayText = 0;
        // Measures a two-digit day in each of the twelve months ("2000-03-28" for March) and keeps
        // the widest, so the columns do not shift when another month is picked.
        for (int month = 1; month <= 12; ++month)
            dayText = std::max(dayText, day->fontMetrics().horizontalAdvance(Helper::formatDisplayDate(
                                            QStringLiteral("2000-%1-28").arg(month, 2, 10, QChar(u'0')))));
        // What a field takes around its text, and a few pixels to spare.
        dayText += day->widthAroundText() + 4;
        const int timeText =
            time->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + time->widthAroundText() + 4;
        // The day takes at least half and at most what leaves the time its own text. With 328
        // inside, a half of 158 and 70 for the time, a day text of 150 gives 158, one of 190 gives
        // 190 with 126 left for the time, and one of 260 is held to 246, leaving exactly 70.
        const int dayWidth = std::max(half, std::min(dayText, inner - 12 - timeText));
        const int timeWidth = inner - dayWidth - 12;
        // A caption word wider than its column (large text) makes that caption's font smaller.
        m_captions.at(row * 2)->resize(dayWidth, m_captions.at(row * 2)->height());
        m_captions.at(row * 2 + 1)->resize(timeWidth, m_captions.at(row * 2 + 1)->height());
        // The columns' widths are set just above, so that each caption is fitted to the column it
        // will really have.
        kit::Fonts::shrinkToFit(m_captions.at(row * 2));
        kit::Fonts::shrinkToFit(m_captions.at(row * 2 + 1));
        // Both captions of a row take the height of the taller one, so the two fields beneath
        // start on the same line even if one caption wraps.
        const int caption = std::max({kit::Fonts::scaled(kCaption), m_captions.at(row * 2)->heightForWidth(dayWidth),
                                      m_captions.at(row * 2 + 1)->heightForWidth(timeWidth)});
        m_captions.at(row * 2)->setGeometry(kMargin, y, dayWidth, caption);
        m_captions.at(row * 2 + 1)->setGeometry(kMargin + dayWidth + 12, y, timeWidth, caption);
        y += caption + 4;
        day->setGeometry(kMargin, y, dayWidth, field);
        time->setGeometry(kMargin + dayWidth + 12, y, timeWidth, field);
        y += field + 14;
    }
    const int caption = kit::Fonts::scaled(kCaption);
    m_captions.at(4)->setGeometry(kMargin, y, inner, caption);
    y += caption + 4;
    m_btnBarriers->setGeometry(kMargin, y, inner, field);
    y += field + 4;
    // Wider than the fields by the chips' own inset on each side: the view starts at 16 - 8 = 8,
    // and the inset brings the first chip back to 16, in line with the fields.
    m_barrierIDsCollectionView->setGeometry(kMargin - kChipInset, y, inner + 2 * kChipInset, m_heightViewBarriers);
    y += m_heightViewBarriers + 10;
    m_captions.at(5)->setGeometry(kMargin, y, inner, caption);
    y += caption + 4;
    m_viewComment->setGeometry(kMargin, y, inner, field + 4);
    // Relative to the frame, which is 4 taller than the field: this leaves 2 above and below for
    // the border, and 10 at each side.
    m_comment->setGeometry(10, 2, std::max(0, inner - 20), field);
    y += field + 4 + 12;
    // The summary takes the room there is above the save button; at a large text size what does not
    // fit is cut with "…" and shows whole in its tool tip.
    const int save = kit::Fonts::grown(50, kCaption);
    // What is left after the gap above the button, the button itself and the bottom margin. With a
    // height of 640, y at 400 and a button of 50, that is 640 - 400 - 12 - 50 - 16 = 162.
    const int room = std::max(0, height() - y - 12 - save - 16);
    QString shown = m_ruleSummary;
    m_lblRuleSummary->setText(shown);
    while (!shown.isEmpty() && m_lblRuleSummary->heightForWidth(inner) > room) {
        // Drops one word per pass and measures again with the "…" in place. When no space is left,
        // lastIndexOf() gives -1, which is raised to 0; the text becomes empty and the loop ends.
        shown.truncate(std::max<qsizetype>(0, shown.lastIndexOf(u' ')));
        m_lblRuleSummary->setText(shown.isEmpty() ? QString() : shown + u'…');
    }
    m_lblRuleSummary->setToolTip(shown == m_ruleSummary ? QString() : m_ruleSummary);
    m_lblRuleSummary->setGeometry(kMargin, y, inner, std::min(room, m_lblRuleSummary->heightForWidth(inner)));
    // The button follows the summary's actual height, so it stands higher under a short summary
    // and is not fixed to the bottom edge.
    y += m_lblRuleSummary->height() + 12;
    m_btnSave->setGeometry(kMargin, y, inner, save);
}
