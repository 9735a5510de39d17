#include "guests/ui/CreateGuestRuleViewController.h"

#include "barriers/Device.h"
#include "exchange/Helper.h"
#include "guests/CreateGuestRuleAnswer.h"
#include "guests/CreateGuestRuleQuestion.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/RuleSummary.h"
#include "guests/StorageGuest.h"
#include "journal/Filters.h"
#include "journal/StorageFilters.h"
#include "kit/Clock.h"
#include "kit/DispatchQueue.h"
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
#include "profile/GetProfileAnswer.h"
#include "profile/GetProfileQuestion.h"
#include "profile/StorageVisitor.h"
#include "profile/ui/Formatter.h"
#include "screens/NavigationBarStyle.h"
#include "screens/ScreenExchange.h"
#include "screens/ScreenHelper.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>

namespace {

constexpr int kMargin = 16;
constexpr int kTop = 16;
constexpr int kBottom = 16; // under the save button, at least
constexpr int kField = 40;
constexpr int kSave = 50;
constexpr int kCaption = 20; // a caption's line
constexpr int kCaptionToField = 4;
constexpr int kDayToTime = 12;
constexpr int kAfterTimes = 14; // under each line of day and time
constexpr int kAfterChips = 10;
constexpr int kRowsPerLine = 4;   // of the days' grid: captions, gap, fields, gap
constexpr int kCommentInset = 10; // the comment's text inside its frame, left and right
constexpr int kCommentFrame = 2;  // above and below it
constexpr int kFrameRadius = 8;
constexpr int kSaveRadius = 10;
constexpr int kBeforeSummary = 12;
constexpr int kSummaryToSave = 12;
// Room a field's width needs over its text's advance.
constexpr int kFieldSlack = 4;

const QString dayPattern = QStringLiteral("yyyy-MM-dd");
const QString timePattern = QStringLiteral("HH:mm");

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
    for (const std::shared_ptr<Device>& device : StorageVisitor::shared().visitor()->barriers())
        if (device->ID() == id)
            return device;
    return nullptr;
}

} // namespace

CreateGuestRuleViewController::CreateGuestRuleViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_dateFrom(new kit::TextField(this)),
      m_timeFrom(new kit::TextField(this)),
      m_dateTo(new kit::TextField(this)),
      m_timeTo(new kit::TextField(this)),
      m_viewComment(new kit::View(this)),
      m_comment(new kit::TextField(m_viewComment)),
      m_barrierIDsCollectionView(new ChipBar(this, this)),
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

    const QList<std::tuple<kit::TextField*, const char*, QString, QLabel**>> fields{
        {m_dateFrom, "dateFrom", tr("Первый день"), &m_captionDateFrom},
        {m_timeFrom, "timeFrom", tr("Время начала"), &m_captionTimeFrom},
        {m_dateTo, "dateTo", tr("Последний день"), &m_captionDateTo},
        {m_timeTo, "timeTo", tr("Время окончания"), &m_captionTimeTo}};
    for (const auto& [field, name, text, target] : fields) {
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(text);
        *target = caption(text, this);
        (*target)->setBuddy(field);
    }
    m_captionBarriers = caption(tr("Барьеры"), this);
    m_captionComment = caption(tr("Комментарий"), this);
    m_captionComment->setBuddy(m_comment);
    m_lblRuleSummary = caption(QString(), this);
    m_lblRuleSummary->setObjectName(QStringLiteral("lblRuleSummary"));

    m_viewComment->setObjectName(QStringLiteral("viewComment"));
    m_viewComment->layer()->setBorderColor(kit::Colors::lightGray());
    m_viewComment->layer()->setBorderWidth(1);
    m_viewComment->layer()->setCornerRadius(kFrameRadius);
    m_comment->setObjectName(QStringLiteral("comment"));
    m_comment->setAccessibleName(tr("Комментарий"));
    m_comment->setBorderStyle(kit::TextField::BorderStyle::none);

    m_barrierIDsCollectionView->setObjectName(QStringLiteral("barrierIDsCollectionView"));
    m_barrierIDsCollectionView->setAccessibleName(tr("Выбранные барьеры"));
    // Tab goes to the chips' remove buttons, not to the bar.
    m_barrierIDsCollectionView->setFocusPolicy(Qt::NoFocus);
    m_barrierIDsCollectionView->setRemoveFocusPolicy(Qt::TabFocus);
    connect(m_barrierIDsCollectionView, &ChipBar::barHeightChanged, this, [this] { fitTexts(); });

    m_btnBarriers->setObjectName(QStringLiteral("btnBarriers"));
    m_btnBarriers->setAccessibleName(tr("Выбрать барьеры"));
    m_btnBarriers->setTitleColor(kit::Colors::systemBlue());
    m_btnBarriers->setBackgroundColor(kit::Colors::groupedBackground());
    m_btnBarriers->setCornerRadius(kFrameRadius);
    m_btnBarriers->setFocusPolicy(Qt::TabFocus);
    connect(m_btnBarriers, &QAbstractButton::clicked, this, &CreateGuestRuleViewController::chooseBarriers);

    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnSave->setAccessibleName(tr("Сохранить"));
    m_btnSave->setTitleColor(kit::Colors::white());
    m_btnSave->setCornerRadius(kSaveRadius);
    m_btnSave->setBackgroundImage(QStringLiteral("bg_btn_save_inactive"));
    m_btnSave->setEnabled(false);
    // Tab reaches the buttons; a tap does not focus them, so the background tap cannot end their press.
    m_btnSave->setFocusPolicy(Qt::TabFocus);
    QFont buttonFont = m_btnSave->font();
    kit::Fonts::setSize(buttonFont, 17);
    buttonFont.setBold(true);
    m_btnSave->setFont(buttonFont);
    connect(m_btnSave, &QAbstractButton::clicked, this, &CreateGuestRuleViewController::saveRule);

    setTabOrder(m_dateFrom, m_timeFrom);
    setTabOrder(m_timeFrom, m_dateTo);
    setTabOrder(m_dateTo, m_timeTo);
    setTabOrder(m_timeTo, m_btnBarriers);
    setTabOrder(m_btnBarriers, m_comment);
    setTabOrder(m_comment, m_btnSave);
    m_comment->setNextControl(m_btnSave);
    buildLayout();
}

// Days on the left and times on the right, each under its caption; the barriers' button and chips,
// the comment in its frame, the rule's summary and the save button under it, from the top down.
void CreateGuestRuleViewController::buildLayout()
{
    const int field = kit::Fonts::grown(kField, kCaption);
    const int caption = kit::Fonts::scaled(kCaption);
    for (kit::TextField* f : {m_dateFrom, m_timeFrom, m_dateTo, m_timeTo}) {
        f->setFixedHeight(field);
        f->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        f->setMinimumWidth(0);
    }
    m_btnBarriers->setFixedHeight(field);
    m_viewComment->setFixedHeight(field + 2 * kCommentFrame);
    m_btnSave->setFixedHeight(kit::Fonts::grown(kSave, kCaption));
    for (QLabel* c : {m_captionDateFrom, m_captionTimeFrom, m_captionDateTo, m_captionTimeTo, m_captionBarriers,
                      m_captionComment}) {
        c->setMinimumHeight(caption);
        c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_lblRuleSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The days' column is set for the width (fitTexts); the times have the rest.
    m_days = new QGridLayout;
    m_days->setContentsMargins(kMargin, 0, kMargin, 0);
    m_days->setSpacing(0);
    m_days->setColumnMinimumWidth(1, kDayToTime);
    m_days->setColumnStretch(2, 1);
    const std::tuple<QLabel*, kit::TextField*, QLabel*, kit::TextField*> lines[] = {
        {m_captionDateFrom, m_dateFrom, m_captionTimeFrom, m_timeFrom},
        {m_captionDateTo, m_dateTo, m_captionTimeTo, m_timeTo}};
    int row = 0;
    for (const auto& [dayCaption, day, timeCaption, time] : lines) {
        m_days->addWidget(dayCaption, row, 0);
        m_days->addWidget(timeCaption, row, 2);
        m_days->setRowMinimumHeight(row + 1, kCaptionToField);
        m_days->addWidget(day, row + 2, 0);
        m_days->addWidget(time, row + 2, 2);
        m_days->setRowMinimumHeight(row + 3, kAfterTimes);
        row += kRowsPerLine;
    }

    auto* comment = new QHBoxLayout(m_viewComment);
    comment->setContentsMargins(kCommentInset, kCommentFrame, kCommentInset, kCommentFrame);
    comment->addWidget(m_comment);

    auto* form = new QVBoxLayout;
    form->setContentsMargins(kMargin, 0, kMargin, 0);
    form->setSpacing(0);
    form->addWidget(m_captionBarriers);
    form->addSpacing(kCaptionToField);
    form->addWidget(m_btnBarriers);
    form->addSpacing(kCaptionToField);
    // The chips' own inset stands them in line with the fields.
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(kMargin - ChipBar::kInset, 0, kMargin - ChipBar::kInset, 0);
    chips->addWidget(m_barrierIDsCollectionView);
    auto* rest = new QVBoxLayout;
    rest->setContentsMargins(kMargin, kAfterChips, kMargin, 0);
    rest->setSpacing(0);
    rest->addWidget(m_captionComment);
    rest->addSpacing(kCaptionToField);
    rest->addWidget(m_viewComment);
    rest->addSpacing(kBeforeSummary);
    rest->addWidget(m_lblRuleSummary);
    rest->addSpacing(kSummaryToSave);
    rest->addWidget(m_btnSave);

    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, kTop, 0, 0);
    screen->setSpacing(0);
    screen->addLayout(m_days);
    screen->addLayout(form);
    screen->addLayout(chips);
    screen->addLayout(rest);
    screen->addStretch(1);
}

CreateGuestRuleViewController::~CreateGuestRuleViewController() = default;

void CreateGuestRuleViewController::viewDidLoad()
{
    m_rule = std::make_shared<GuestRule>();
    m_rule->setGuestID(StorageGuest::shared().guest()->ID());
    const QString today = kit::Clock::today().toString(dayPattern);
    m_rule->setDateFrom(today);
    m_rule->setDateTo(today);
    m_rule->setTimeFrom(QStringLiteral("08:00"));
    m_rule->setTimeTo(QStringLiteral("17:00"));
    m_openedWith = {m_rule->dateFrom(), m_rule->timeFrom(), m_rule->dateTo(), m_rule->timeTo()};

    const auto filters = StorageFilters::shared().filters();
    filters->reset();
    filters->setUseGuestRule(true);

    kit::KeyboardAvoidance::endEditingOnTap(this, [this] {
        keepKeyboardFocus();
        collectComment();
    });
    new kit::KeyboardAvoidance(this, [this] { return m_activeTextField.data(); });
    m_comment->setDelegate(this);

    NavigationBarStyle::apply(this);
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
    postSaveActive();
}

void CreateGuestRuleViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    NavigationBarStyle::apply(this);
    takeBarrierIDs();
    reloadChips();
}

// A chosen barrier that is no longer in the profile is shown as such and not sent.
void CreateGuestRuleViewController::takeBarrierIDs()
{
    QStringList ids;
    for (qint64 id : StorageFilters::shared().filters()->deviceIDs())
        if (profileBarrier(id))
            ids.append(QString::number(id));
    m_rule->setBarrierIDs(ids);
    updateSummary();
}

// A device no longer among the profile's barriers says so and can be removed; it is not sent. On the
// next turn of the main loop: a chip's remove button may be what asked.
void CreateGuestRuleViewController::reloadChips()
{
    QPointer<CreateGuestRuleViewController> self(this);
    kit::DispatchQueue::main().async([self] {
        if (!self)
            return;
        QList<Filter> chips;
        for (qint64 id : StorageFilters::shared().filters()->deviceIDs()) {
            const std::shared_ptr<Device> device = profileBarrier(id);
            chips.append(Filter{id, device ? device->name() : tr("Барьер недоступен"), FilterType::deviceID});
        }
        self->m_barrierIDsCollectionView->setChips(chips);
    });
}

void CreateGuestRuleViewController::confirmDay(kit::TextField* field, bool first)
{
    const QDate day = m_datePicker->date().date();
    field->setText(mediumDate(day));
    if (first)
        m_rule->setDateFrom(day.toString(dayPattern));
    else
        m_rule->setDateTo(day.toString(dayPattern));
    postSaveActive();
    kit::endEditing(this);
    keepKeyboardFocus();
}

void CreateGuestRuleViewController::confirmTime(kit::TextField* field, bool first)
{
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
    if (!QApplication::focusWidget() && isVisible())
        setFocus(Qt::OtherFocusReason);
}

void CreateGuestRuleViewController::collectComment()
{
    const QString text = m_comment->text();
    if (text == m_rule->comment())
        return;
    m_rule->setComment(text);
    postSaveActive();
}

void CreateGuestRuleViewController::updateSummary()
{
    const RuleSummary summary(RuleSummary::fieldsOf(*m_rule, StorageVisitor::shared().visitor()->barriers()),
                              kit::Clock::today());
    m_ruleSummary = summary.text();
    m_lblRuleSummary->setText(m_ruleSummary);
    fitTexts();
}

void CreateGuestRuleViewController::postSaveActive()
{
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
    if (!nav || nav->topViewController() != this)
        return;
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
    if (!nav || nav->topViewController() != this)
        return;
    nav->pushViewController(
        kit::Storyboard::main().instantiateViewController(QStringLiteral("FilterDevicesViewController")), true);
}

// A chip that is removed no longer counts for the rule at once: what is sent is what is shown.
void CreateGuestRuleViewController::removeFilter(const Filter& filter)
{
    if (filter.type == FilterType::deviceID) {
        StorageFilters::shared().filters()->removeDeviceID(filter.ID);
        takeBarrierIDs();
    }
    reloadChips();
}

bool CreateGuestRuleViewController::hasUnsavedChanges() const
{
    const QStringList shown{m_rule->dateFrom(), m_rule->timeFrom(), m_rule->dateTo(), m_rule->timeTo()};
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
    const std::shared_ptr<GuestRule> rule = m_rule;
    ScreenExchange::ask<CreateGuestRuleAnswer>(
        this, m_aView, this,
        {.question = [rule] { return std::make_shared<CreateGuestRuleQuestion>(rule); },
         .fallback = tr("Ошибка преобразования ответа"),
         .accepted =
             [this](const CreateGuestRuleAnswer& answer) {
                 StorageFilters::shared().filters()->reset();
                 StorageGuest::shared().guest()->addRule(answer.rule());
                 QPointer<CreateGuestRuleViewController> self(this);
                 kit::DispatchQueue::main().async([self] {
                     kit::NavigationController* nav = self ? self->navigationController() : nullptr;
                     if (nav && nav->topViewController() == self)
                         nav->popViewController(false);
                 });
             }});
}

void CreateGuestRuleViewController::textFieldDidBeginEditing(kit::TextField* field)
{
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
    field->resignFirstResponder();
    keepKeyboardFocus();
    collectComment();
    return true;
}

void CreateGuestRuleViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    fitTexts();
}

void CreateGuestRuleViewController::fitTexts()
{
    const int inner = std::max(0, width() - 2 * kMargin);
    const int half = (inner - kDayToTime) / 2;
    // A day wider than half the row (larger text) takes room from the time.
    int dayText = 0;
    for (int month = 1; month <= 12; ++month)
        dayText = std::max(dayText, m_dateFrom->fontMetrics().horizontalAdvance(Helper::formatDisplayDate(
                                        QStringLiteral("2000-%1-28").arg(month, 2, 10, QChar(u'0')))));
    // What a field takes around its text, and a few pixels to spare.
    dayText += m_dateFrom->widthAroundText() + kFieldSlack;
    const int timeText = m_timeFrom->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) +
                         m_timeFrom->widthAroundText() + kFieldSlack;
    m_days->setColumnMinimumWidth(0, std::max(half, std::min(dayText, inner - kDayToTime - timeText)));

    // A caption word wider than its column (large text) makes that caption's font smaller.
    layout()->activate();
    for (QLabel* c : {m_captionDateFrom, m_captionTimeFrom, m_captionDateTo, m_captionTimeTo})
        kit::Fonts::shrinkToFit(c);
    // Both captions of a line are as tall as the taller needs (a second line when the text is larger).
    const std::pair<QLabel*, QLabel*> captions[] = {{m_captionDateFrom, m_captionTimeFrom},
                                                    {m_captionDateTo, m_captionTimeTo}};
    int row = 0;
    for (const auto& [day, time] : captions) {
        m_days->setRowMinimumHeight(row, std::max({kit::Fonts::scaled(kCaption), day->heightForWidth(day->width()),
                                                   time->heightForWidth(time->width())}));
        row += kRowsPerLine;
    }

    // The summary takes the room there is above the save button; at a large text size what does not
    // fit is cut with "…" and shows whole in its tool tip.
    QString shown = m_ruleSummary;
    m_lblRuleSummary->setText(shown);
    layout()->invalidate();
    layout()->activate();
    const int room = std::max(0, height() - m_lblRuleSummary->y() - kSummaryToSave - m_btnSave->height() - kBottom);
    while (!shown.isEmpty() && m_lblRuleSummary->heightForWidth(inner) > room) {
        shown.truncate(std::max<qsizetype>(0, shown.lastIndexOf(u' ')));
        m_lblRuleSummary->setText(shown.isEmpty() ? QString() : shown + u'…');
    }
    m_lblRuleSummary->setToolTip(shown == m_ruleSummary ? QString() : m_ruleSummary);
    layout()->invalidate();
    layout()->activate();
}
