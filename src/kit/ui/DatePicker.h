#pragma once

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QLabel;

namespace kit {

class PickerWheel;

// Picks a day (a month calendar) or a time of day (wheels of hours and minutes), in the
// Russian locale. Used as a text field's input view. Starts at the current moment.
//
// From the keyboard, Tab reaches the calendar (the arrows move the day, PageUp and PageDown the
// month) or the hours and then the minutes (Up and Down turn them). Return and Enter are left to
// the input panel, which takes them as the toolbar's "Ок". The calendar is as tall as its rows
// need at the text size and takes the width it is given. Days outside the allowed range are drawn
// disabled and cannot be chosen.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    enum class Mode { date, time };

    explicit DatePicker(Mode mode = Mode::date, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // The chosen moment: the calendar's day with the kept time, or today's date with the time.
    QDateTime date() const { return m_value; }
    // A day outside the allowed range is taken as the nearest allowed one.
    void setDate(const QDateTime& value, bool animated = false);

    // The days that may be chosen; an invalid date leaves that end open.
    QDate minimumDate() const { return m_minimumDate; }
    void setMinimumDate(const QDate& day);
    QDate maximumDate() const { return m_maximumDate; }
    void setMaximumDate(const QDate& day);

    QCalendarWidget* calendar() const { return m_calendar; }
    PickerWheel* hourWheel() const { return m_hours; }
    PickerWheel* minuteWheel() const { return m_minutes; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(const QDateTime& value);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEditor(Mode mode);
    void syncEditors();
    void styleCalendar();
    void applyRange();
    void markUnavailableDays();
    QDate bounded(const QDate& day) const;

    Mode m_mode;
    QDateTime m_value;
    QCalendarWidget* m_calendar;
    QWidget* m_time;
    PickerWheel* m_hours;
    PickerWheel* m_minutes;
    QDate m_minimumDate;
    QDate m_maximumDate;
    QDate m_openMinimum; // the calendar's own range, for an end left open
    QDate m_openMaximum;
    bool m_syncing = false;
};

} // namespace kit
