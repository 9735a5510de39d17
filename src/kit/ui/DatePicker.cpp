/*
 * Edits one QDateTime through a month calendar or a pair of hour and minute wheels. Both editors
 * exist throughout and the mode chooses which is visible, so switching mode keeps the value. A
 * change in an editor is written into m_value by its signal handler and then announced with
 * valueChanged. setDate goes the other way, through syncEditors, with m_syncing muting those
 * handlers.
 */
#include "kit/ui/DatePicker.h"

#include "kit/Clock.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Image.h"
#include "kit/ui/PickerWheel.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace kit {

// m_time is the parent of both wheels, so it must stay declared before them in the class: members
// are initialised in declaration order.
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
    // Can deliver a LocaleChange to changeEvent at once, which uses m_calendar, so the calendar
    // has to exist by now.
    setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(m_calendar);
    layout->addWidget(m_time, 0, Qt::AlignHCenter);
    m_time->setFixedWidth(200);

    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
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
    // The month buttons are internal children of QCalendarWidget, reachable by object name alone;
    // the null check covers a Qt that names them differently.
    if (auto* previous = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setAccessibleName(tr("Предыдущий месяц"));
    if (auto* next = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setAccessibleName(tr("Следующий месяц"));

    m_time->setObjectName(QStringLiteral("datePickerTime"));
    m_hours->setObjectName(QStringLiteral("datePickerHours"));
    m_minutes->setObjectName(QStringLiteral("datePickerMinutes"));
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
        // Replaces the day and keeps the time of day already in m_value.
        m_value.setDate(m_calendar->selectedDate());
        Q_EMIT valueChanged(m_value);
    });
    const auto timeChanged = [this] {
        if (m_syncing)
            return;
        // Seconds are dropped: from 14:35:20, turning the minutes to 36 gives 14:36:00.
        m_value.setTime(QTime(m_hours->value(), m_minutes->value()));
        Q_EMIT valueChanged(m_value);
    };
    connect(m_hours, &PickerWheel::valueChanged, this, timeChanged);
    connect(m_minutes, &PickerWheel::valueChanged, this, timeChanged);
    // Runs after the connections are made, yet emits no valueChanged, since syncEditors sets
    // m_syncing.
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
        // The two paths mirror each other in the 14-wide box, x becoming 14 - x: 4 turns into 10
        // and 11 into 3.
        const QByteArray path =
            forward ? QByteArrayLiteral("M4 2 L11 9 L4 16") : QByteArrayLiteral("M10 2 L3 9 L10 16");
        const Image image = Image::fromSvg(
            "<svg xmlns='http://www.w3.org/2000/svg' width='14' height='18' viewBox='0 0 14 18'><path d='" + path +
            "' fill='none' stroke='#FFFFFF' stroke-width='2.4' stroke-linecap='round' stroke-linejoin='round'/></svg>");
        return QIcon(image.pixmap(QSize(14, 18), 2.0));
    };
    if (auto* previous = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(chevron(false));
    if (auto* next = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(chevron(true));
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

// An invalid value is ignored and the old one stays. A valid one updates the editors without
// emitting valueChanged, so a caller may set the date from its own valueChanged handler without
// looping.
void DatePicker::setDate(const QDateTime& value, bool)
{
    if (!value.isValid())
        return;
    m_value = value;
    syncEditors();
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

QSize DatePicker::sizeHint() const
{
    // The time mode asks for five wheel rows plus 16 pixels, so its height follows
    // PickerWheel::kRowHeight.
    return m_mode == Mode::date ? QSize(390, 260) : QSize(390, PickerWheel::kRowHeight * 5 + 16);
}

void DatePicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        m_calendar->setLocale(locale());
    }
}

} // namespace kit
