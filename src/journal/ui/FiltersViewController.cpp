/*
 * Builds the journal's filter screen in code and keeps its widgets in step with the filter object
 * reached through StorageFilters::shared(). The constructor creates and wires the widgets once;
 * setUp fills them from the shared filters when the screen appears, so nothing has to be saved on
 * leaving. A switch writes its value at once and then goes through markChanged, while a day is
 * written when Done is pressed above the picker. Showing and clearing both end by popping the
 * screen; the device button pushes another screen on top of it.
 */
#include "journal/ui/FiltersViewController.h"

#include "exchange/Helper.h"
#include "journal/StorageFilters.h"
#include "kit/Clock.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/EndEditing.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"
#include "screens/NavigationBarStyle.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 16;
constexpr int kSpacing = 10;
constexpr int kCaptionToField = 10;
constexpr int kSwitchRowSpacing = 8;
constexpr int kFieldHeight = 36;
constexpr int kButtonHeight = 44;
constexpr int kButtonCornerRadius = 8;
constexpr int kSwitchesToButton = 6;

QLabel* heading(const QString& text, QWidget* parent)
{
    // The parent owns the label, so the caller can pass it straight to a layout and keep no
    // pointer.
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    kit::Fonts::setSize(font, 15);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The platform's medium date style in Russian, without time: "5 мар. 2021 г.".
QString mediumDate(const QDate& day)
{
    // The quotes make the trailing letters literal text; the month abbreviation comes from the
    // Russian locale whatever the system language is.
    return QLocale(QLocale::Russian, QLocale::Russia).toString(day, QStringLiteral("d MMM yyyy 'г.'"));
}

} // namespace

FiltersViewController::FiltersViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_txtDateFrom(new kit::TextField(this)),
      m_txtDateTo(new kit::TextField(this)),
      m_switchDirectionOut(new kit::Switch(this)),
      m_switchDirectionInput(new kit::Switch(this)),
      m_switchSourceBarrier(new kit::Switch(this)),
      m_switchSourceApp(new kit::Switch(this)),
      m_datePicker(new kit::DatePicker(kit::DatePicker::Mode::date, this)),
      m_btnShow(new kit::Button(tr("Показать"), this)),
      m_btnDevices(new kit::Button(tr("Барьеры"), this))
{
    setObjectName(QStringLiteral("FiltersViewController"));
    setTitle(tr("Фильтры"));
    setBackgroundColor(Qt::white);
    m_datePicker->setObjectName(QStringLiteral("datePicker"));
    // The picker is a child of this screen but sits in no layout. It stays hidden until a day
    // field uses it as its input view, or it would be drawn over the other widgets.
    m_datePicker->hide();

    // Created in the body, not in the initialiser list, and needed before the first appearance:
    // styleClearButton uses the pointer without a check.
    m_btnClearFilters =
        new kit::BarButtonItem(tr("Очистить"), kit::BarButtonItem::Style::plain, [this] { clearFilters(); });
    m_btnClearFilters->setObjectName(QStringLiteral("btnClearFilters"));
    navigationItem()->setRightBarButtonItem(m_btnClearFilters);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);

    layout->addWidget(heading(tr("Период"), this));
    auto* period = new QGridLayout;
    period->setHorizontalSpacing(kCaptionToField);
    const QList<std::tuple<kit::TextField*, const char*, QString>> days{{m_txtDateFrom, "txtDateFrom", tr("с")},
                                                                        {m_txtDateTo, "txtDateTo", tr("по")}};
    int row = 0;
    for (const auto& [field, name, caption] : days) {
        field->setObjectName(QString::fromLatin1(name));
        // Row 0 is the first day and row 1 the last, so the order of the list above decides the
        // accessible names as well as the places.
        field->setAccessibleName(row == 0 ? tr("Первый день") : tr("Последний день"));
        // As the delegate, this screen refuses typed characters through shouldChangeCharacters,
        // which leaves the text to setUp and the two Done handlers.
        field->setDelegate(this);
        field->setMinimumHeight(kFieldHeight);
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        period->addWidget(label, row, 0);
        period->addWidget(field, row, 1);
        ++row;
    }
    layout->addLayout(period);

    // The order matters: the loop below puts a heading before entries 0 and 2, so the two
    // directions must come first and the two sources after them.
    const QList<std::tuple<kit::Switch*, const char*, QString, void (FiltersViewController::*)()>> switches{
        {m_switchDirectionOut, "switchDirectionOut", tr("Выезд"), &FiltersViewController::changeDirectionOut},
        {m_switchDirectionInput, "switchDirectionInput", tr("Въезд"), &FiltersViewController::changeDirectionInput},
        {m_switchSourceApp, "switchSourceApp", tr("Приложение"), &FiltersViewController::changeSourceApp},
        {m_switchSourceBarrier, "switchSourceBarrier", tr("Шлагбаум"), &FiltersViewController::changeSourceBarrier}};
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(kSwitchRowSpacing);
    // Counts grid rows apart from the switch index, because headings take rows too: heading 0,
    // switches 1 and 2, heading 3, switches 4 and 5.
    int line = 0;
    for (int i = 0; i < switches.size(); ++i) {
        if (i == 0)
            grid->addWidget(heading(tr("Направление"), this), line++, 0, 1, 2);
        if (i == 2)
            grid->addWidget(heading(tr("Источник"), this), line++, 0, 1, 2);
        const auto& [control, name, caption, action] = switches.at(i);
        control->setObjectName(QString::fromLatin1(name));
        control->setAccessibleName(caption);
        control->setFocusPolicy(Qt::StrongFocus);
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        grid->addWidget(label, line, 0);
        grid->addWidget(control, line, 1, Qt::AlignRight);
        // The handler gets no value from this connection; it reads the switch itself with isOn().
        connect(control, &kit::Switch::valueChanged, this, action);
        ++line;
    }
    layout->addLayout(grid);

    for (kit::Button* button : {m_btnDevices, m_btnShow}) {
        button->setMinimumHeight(kButtonHeight);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCornerRadius(kButtonCornerRadius);
    }
    m_btnDevices->setObjectName(QStringLiteral("btnDevices"));
    m_btnDevices->setAccessibleName(tr("Барьеры"));
    m_btnDevices->setTitleColor(kit::Colors::systemBlue());
    m_btnDevices->setBackgroundColor(kit::Colors::groupedBackground());
    connect(m_btnDevices, &QAbstractButton::clicked, this, &FiltersViewController::showDevices);
    m_btnShow->setObjectName(QStringLiteral("btnShow"));
    m_btnShow->setAccessibleName(tr("Показать"));
    m_btnShow->setTitleColor(Qt::white);
    m_btnShow->setBackgroundColor(kit::Colors::systemBlue());
    connect(m_btnShow, &QAbstractButton::clicked, this, &FiltersViewController::showData);
    layout->addSpacing(kSwitchesToButton);
    layout->addWidget(m_btnDevices);
    // The stretch takes the spare height, which keeps the show button at the bottom edge and the
    // rest at the top.
    layout->addStretch(1);
    layout->addWidget(m_btnShow);

    // Qt's default tab order follows the creation of the widgets, and the initialiser list makes
    // the barrier switch before the app switch and the show button before the device button. The
    // chain is therefore set by hand to match what is seen.
    setTabOrder(m_txtDateFrom, m_txtDateTo);
    setTabOrder(m_txtDateTo, m_switchDirectionOut);
    setTabOrder(m_switchDirectionOut, m_switchDirectionInput);
    setTabOrder(m_switchDirectionInput, m_switchSourceApp);
    setTabOrder(m_switchSourceApp, m_switchSourceBarrier);
    setTabOrder(m_switchSourceBarrier, m_btnDevices);
    setTabOrder(m_btnDevices, m_btnShow);
}

FiltersViewController::~FiltersViewController() = default;

// Passes straight through when the filters carry the showData flag: the screen removes itself,
// without animation, so that the one below appears. Otherwise the widgets are refilled.
void FiltersViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    const auto filters = StorageFilters::shared().filters();
    if (filters->showData()) {
        // The flag works once. It is cleared before the pop, or the next visit to this screen
        // would close at once too.
        filters->setShowData(false);
        if (kit::NavigationController* nav = navigationController())
            nav->popViewController(false);
        return;
    }
    setUp();
}

// Runs at each appearance that is not passed through, so it must bear repeating: values are set
// afresh, while the toolbars are made only when a field has none.
void FiltersViewController::setUp()
{
    NavigationBarStyle::apply(this);
    // Both fields share one picker. Which day is being chosen is known only from the toolbar whose
    // Done is pressed.
    m_txtDateFrom->setInputView(m_datePicker);
    m_txtDateTo->setInputView(m_datePicker);
    // No day after today can be chosen; such days are drawn disabled.
    m_datePicker->setMaximumDate(kit::Clock::today());
    if (!m_txtDateFrom->inputAccessoryView())
        m_txtDateFrom->setInputAccessoryView(
            kit::Toolbar::doneCancel([this] { donePressedDateFrom(); }, [this] { cancelPressed(); }, this));
    if (!m_txtDateTo->inputAccessoryView())
        m_txtDateTo->setInputAccessoryView(
            kit::Toolbar::doneCancel([this] { donePressedDateTo(); }, [this] { cancelPressed(); }, this));

    const auto filters = StorageFilters::shared().filters();
    // The clear button can be used only while filters are in use.
    styleClearButton(filters->useFilters());
    m_txtDateFrom->setText(Helper::formatDisplayDate(filters->dateFrom()));
    m_txtDateTo->setText(Helper::formatDisplayDate(filters->dateTo()));
    m_switchDirectionOut->setOn(filters->directionOut());
    m_switchDirectionInput->setOn(filters->directionInput());
    m_switchSourceApp->setOn(filters->sourceApp());
    m_switchSourceBarrier->setOn(filters->sourceBarrier());
}

void FiltersViewController::styleClearButton(bool enabled)
{
    m_btnClearFilters->setEnabled(enabled);
    // When disabled, the title is tinted with the clear colour so that it disappears instead of
    // turning grey; nullopt removes that tint again.
    m_btnClearFilters->setTintColor(enabled ? std::nullopt : std::optional<QColor>(kit::Colors::clear()));
}

QDate FiltersViewController::confirmedDay()
{
    // The maximum set in setUp is a day, while the picker holds a moment, so a later hour of today
    // can still be chosen. With now at 14:30 and the picker at 18:00, the picker goes back to
    // 14:30 and today is returned.
    const QDateTime now = kit::Clock::now();
    if (m_datePicker->date() > now)
        m_datePicker->setDate(now);
    return m_datePicker->date().date();
}

void FiltersViewController::donePressedDateFrom()
{
    const QDate day = confirmedDay();
    m_txtDateFrom->setText(mediumDate(day));
    // The filters keep the day as ISO text, apart from the text shown: 5 March 2021 is stored as
    // "2021-03-05".
    StorageFilters::shared().filters()->setDateFrom(day.toString(QStringLiteral("yyyy-MM-dd")));
    kit::endEditing(this);
}

void FiltersViewController::donePressedDateTo()
{
    const QDate day = confirmedDay();
    m_txtDateTo->setText(mediumDate(day));
    StorageFilters::shared().filters()->setDateTo(day.toString(QStringLiteral("yyyy-MM-dd")));
    kit::endEditing(this);
}

void FiltersViewController::cancelPressed()
{
    // Nothing has to be undone: turning the picker writes neither the field nor the filters before
    // Done.
    kit::endEditing(this);
}

void FiltersViewController::changeDirectionOut()
{
    StorageFilters::shared().filters()->setDirectionOut(m_switchDirectionOut->isOn());
    markChanged();
}

void FiltersViewController::changeDirectionInput()
{
    StorageFilters::shared().filters()->setDirectionInput(m_switchDirectionInput->isOn());
    markChanged();
}

void FiltersViewController::changeSourceApp()
{
    StorageFilters::shared().filters()->setSourceApp(m_switchSourceApp->isOn());
    markChanged();
}

void FiltersViewController::changeSourceBarrier()
{
    StorageFilters::shared().filters()->setSourceBarrier(m_switchSourceBarrier->isOn());
    markChanged();
}

void FiltersViewController::valueChanged()
{
    markChanged();
}

// Shared end of the switch handlers and of valueChanged. It makes clearing possible and marks the
// filters as in use.
void FiltersViewController::markChanged()
{
    styleClearButton(true);
    const auto filters = StorageFilters::shared().filters();
    filters->setUseFilters(true);
    // A changed selection gives a different list, so an offset reached in the earlier one no
    // longer fits and reading starts from the beginning.
    filters->setOffset(0);
}

void FiltersViewController::clearFilters()
{
    const auto filters = StorageFilters::shared().filters();
    filters->reset();
    // Set after reset(), so the filters are off whatever reset() leaves in this flag.
    filters->setUseFilters(false);
    // The widgets still show the old values here; setUp reads the reset ones when the screen next
    // appears.
    if (kit::NavigationController* nav = navigationController())
        nav->popViewController(false);
}

void FiltersViewController::showData()
{
    // The choices are already stored. The offset is reset here too because the Done handlers
    // change a day without touching it.
    StorageFilters::shared().filters()->setOffset(0);
    if (kit::NavigationController* nav = navigationController())
        nav->popViewController(false);
}

void FiltersViewController::showDevices()
{
    kit::NavigationController* nav = navigationController();
    // A second click during the animated push would otherwise put a second device screen on the
    // stack. Without a navigation controller there is nowhere to push.
    if (!nav || nav->topViewController() != this)
        return;
    nav->pushViewController(
        kit::Storyboard::main().instantiateViewController(QStringLiteral("FilterDevicesViewController")), true);
}
