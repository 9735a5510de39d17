#include "kit/ui/DatePicker.h"

#include "kit/Clock.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kit {

DatePicker::DatePicker(Mode mode, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_value(Clock::now()), m_calendar(new QCalendarWidget(this)), m_time(new QTimeEdit(this))
{
    setObjectName(QStringLiteral("datePicker"));
    setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(m_calendar);
    layout->addWidget(m_time, 0, Qt::AlignHCenter);

    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(255, 59, 48));
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);

    m_time->setObjectName(QStringLiteral("datePickerTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    QFont f = m_time->font();
    f.setPixelSize(28);
    m_time->setFont(f);
    m_time->setMinimumWidth(150);
    m_time->setMinimumHeight(56);

    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        m_value.setDate(m_calendar->selectedDate());
        Q_EMIT valueChanged(m_value);
    });
    connect(m_time, &QTimeEdit::timeChanged, this, [this](QTime t) {
        if (m_syncing)
            return;
        m_value.setTime(QTime(t.hour(), t.minute()));
        Q_EMIT valueChanged(m_value);
    });
    syncEditors();
    showEditor(mode);
}

void DatePicker::setMode(Mode mode)
{
    m_mode = mode;
    showEditor(mode);
}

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
    syncEditors();
}

void DatePicker::syncEditors()
{
    m_syncing = true;
    m_calendar->setSelectedDate(m_value.date());
    m_time->setTime(m_value.time());
    m_syncing = false;
}

QSize DatePicker::sizeHint() const
{
    return m_mode == Mode::date ? QSize(390, 260) : QSize(390, 120);
}

void DatePicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        m_calendar->setLocale(locale());
        m_time->setLocale(locale());
    }
}

} // namespace kit
