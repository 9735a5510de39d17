#include "kit/ui/DatePicker.h"

#include "kit/Clock.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Image.h"
#include "kit/ui/PickerWheel.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace kit {

namespace {
// The design's sizes at the design's text size: what the picker takes under its toolbar, and the
// width of the two wheels.
constexpr int kCalendarHeight = 260;
constexpr int kWheelsWidth = 200;
constexpr int kWidth = 390;

// The month arrows on the blue header: no panel of the style's own (a light one would hide the
// white chevron when the pointer is over it), a faint light one when hovered or pressed.
const char* const kArrowStyle = "QToolButton { border: none; background: transparent; }"
                                "QToolButton:hover { background: rgba(255, 255, 255, 46); border-radius: 6px; }"
                                "QToolButton:pressed { background: rgba(255, 255, 255, 90); border-radius: 6px; }";
} // namespace

DatePicker::DatePicker(Mode mode, QWidget* parent)
    : QWidget(parent),
      m_mode(mode),
      m_value(Clock::now()),
      m_calendar(new QCalendarWidget(this)),
      m_time(new QWidget(this)),
      m_hours(new PickerWheel(0, 23, m_time)),
      m_minutes(new PickerWheel(0, 59, m_time))
{
    setObjectName(QStringLiteral("datePicker"));
    setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(m_calendar);
    layout->addWidget(m_time, 0, Qt::AlignHCenter);
    m_time->setMinimumWidth(kWheelsWidth);

    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    // The calendar takes the panel's width and its seven columns share it: neither its own minimum
    // nor the style's minimum for a column (both from the widest texts) may make it wider than a
    // phone-wide window at a large text size.
    m_calendar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_openMinimum = m_calendar->minimumDate();
    m_openMaximum = m_calendar->maximumDate();
    if (auto* days = m_calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"))) {
        days->installEventFilter(this);
        days->setAccessibleName(tr("Календарь")); // where the focus goes
        if (auto* table = qobject_cast<QTableView*>(days))
            table->horizontalHeader()->setMinimumSectionSize(1);
    }
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(255, 59, 48));
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    styleCalendar();
    m_calendar->setAccessibleName(tr("Календарь"));
    if (auto* previous = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setAccessibleName(tr("Предыдущий месяц"));
    if (auto* next = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setAccessibleName(tr("Следующий месяц"));

    m_time->setObjectName(QStringLiteral("datePickerTime"));
    m_hours->setObjectName(QStringLiteral("datePickerHours"));
    m_minutes->setObjectName(QStringLiteral("datePickerMinutes"));
    m_hours->setAccessibleName(tr("Часы"));
    m_minutes->setAccessibleName(tr("Минуты"));
    auto* wheels = new QHBoxLayout(m_time);
    wheels->setContentsMargins(0, 0, 0, 0);
    wheels->setSpacing(0);
    auto* colon = new QLabel(QStringLiteral(":"), m_time);
    QFont cf = colon->font();
    Fonts::setSize(cf, 22);
    cf.setBold(true);
    colon->setFont(cf);
    wheels->addWidget(m_hours);
    wheels->addWidget(colon);
    wheels->addWidget(m_minutes);

    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        m_value.setDate(m_calendar->selectedDate());
        Q_EMIT valueChanged(m_value);
    });
    const auto timeChanged = [this] {
        if (m_syncing)
            return;
        m_value.setTime(QTime(m_hours->value(), m_minutes->value()));
        Q_EMIT valueChanged(m_value);
    };
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this] { markUnavailableDays(); });
    connect(m_hours, &PickerWheel::valueChanged, this, timeChanged);
    connect(m_minutes, &PickerWheel::valueChanged, this, timeChanged);
    syncEditors();
    showEditor(mode);
}

void DatePicker::styleCalendar()
{
    // The month header and the chosen day in the system blue, with plain chevrons.
    QPalette pal = m_calendar->palette();
    pal.setColor(QPalette::Highlight, Colors::systemBlue());
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    m_calendar->setPalette(pal);
    const auto chevron = [](bool forward) {
        const QByteArray path =
            forward ? QByteArrayLiteral("M4 2 L11 9 L4 16") : QByteArrayLiteral("M10 2 L3 9 L10 16");
        const Image image = Image::fromSvg(
            "<svg xmlns='http://www.w3.org/2000/svg' width='14' height='18' viewBox='0 0 14 18'><path d='" + path +
            "' fill='none' stroke='#FFFFFF' stroke-width='2.4' stroke-linecap='round' stroke-linejoin='round'/></svg>");
        return QIcon(image.pixmap(QSize(14, 18), 2.0));
    };
    for (const bool forward : {false, true}) {
        const QString name =
            forward ? QStringLiteral("qt_calendar_nextmonth") : QStringLiteral("qt_calendar_prevmonth");
        if (auto* arrow = m_calendar->findChild<QToolButton*>(name)) {
            arrow->setIcon(chevron(forward));
            arrow->setStyleSheet(QLatin1String(kArrowStyle));
        }
    }
    QFont f = m_calendar->font();
    Fonts::setSize(f, 15);
    m_calendar->setFont(f);
    QTextCharFormat header;
    header.setForeground(QColor(142, 142, 147));
    header.setBackground(Qt::white);
    m_calendar->setHeaderTextFormat(header);
}

void DatePicker::setMode(Mode mode)
{
    m_mode = mode;
    showEditor(mode);
}

// Call it after m_mode is set: updateGeometry makes the parent layout ask for sizeHint again, and
// that reads m_mode, not the argument.
void DatePicker::showEditor(Mode mode)
{
    m_calendar->setVisible(mode == Mode::date);
    m_time->setVisible(mode == Mode::time);
    updateGeometry();
}

void DatePicker::setDate(const QDateTime& value, bool)
{
    if (!value.isValid())
        return;
    m_value = value;
    m_value.setDate(bounded(value.date()));
    syncEditors();
}

QDate DatePicker::bounded(const QDate& day) const
{
    if (m_minimumDate.isValid() && day < m_minimumDate)
        return m_minimumDate;
    if (m_maximumDate.isValid() && day > m_maximumDate)
        return m_maximumDate;
    return day;
}

void DatePicker::setMinimumDate(const QDate& day)
{
    m_minimumDate = day;
    applyRange();
}

void DatePicker::setMaximumDate(const QDate& day)
{
    m_maximumDate = day;
    applyRange();
}

void DatePicker::applyRange()
{
    m_syncing = true;
    m_calendar->setDateRange(m_minimumDate.isValid() ? m_minimumDate : m_openMinimum,
                             m_maximumDate.isValid() ? m_maximumDate : m_openMaximum);
    m_syncing = false;
    m_value.setDate(bounded(m_value.date()));
    syncEditors();
    markUnavailableDays();
}

// The calendar itself only keeps such days from being chosen; they are drawn as disabled.
void DatePicker::markUnavailableDays()
{
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    if (!m_minimumDate.isValid() && !m_maximumDate.isValid())
        return;
    QTextCharFormat unavailable;
    unavailable.setForeground(m_calendar->palette().color(QPalette::Disabled, QPalette::Text));
    // The page shows at most six weeks around the month.
    const QDate first(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    for (QDate day = first.addDays(-7); day < first.addDays(49); day = day.addDays(1))
        if (bounded(day) != day)
            m_calendar->setDateTextFormat(day, unavailable);
}

// Copies m_value into the editors. Without the flag, a signal midway would write a half-updated
// time back: going from 10:15 to 18:40, a change signal from the hour wheel would store 18:15, and
// the minute wheel would then be set to 15.
void DatePicker::syncEditors()
{
    m_syncing = true;
    m_calendar->setSelectedDate(m_value.date());
    m_hours->setValue(m_value.time().hour());
    m_minutes->setValue(m_value.time().minute());
    m_syncing = false;
}

// The design's height, or what the calendar's rows or the wheels need at a larger text size.
QSize DatePicker::sizeHint() const
{
    const int design = m_mode == Mode::date ? kCalendarHeight : PickerWheel::kRowHeight * 5 + 16;
    return QSize(kWidth, qMax(design, QWidget::sizeHint().height()));
}

// Return and Enter on the days go to the input panel (the toolbar's "Ок"), as they do from the wheels.
bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->ignore();
            return true; // ignored, so it travels on to the parents
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DatePicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        m_calendar->setLocale(locale());
    }
}

} // namespace kit
