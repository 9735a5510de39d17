#pragma once

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QLabel;

namespace kit {

class PickerWheel;

// Picks a day (a month calendar) or a time of day (wheels of hours and minutes), in the
// Russian locale. Used as a text field's input view. Starts at the current moment.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    enum class Mode { date, time };

    explicit DatePicker(Mode mode = Mode::date, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // The chosen moment: the calendar's day with the kept time, or today's date with the time.
    QDateTime date() const { return m_value; }
    void setDate(const QDateTime& value, bool animated = false);

    QCalendarWidget* calendar() const { return m_calendar; }
    PickerWheel* hourWheel() const { return m_hours; }
    PickerWheel* minuteWheel() const { return m_minutes; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(const QDateTime& value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showEditor(Mode mode);
    void syncEditors();
    void styleCalendar();

    Mode m_mode;
    QDateTime m_value;
    QCalendarWidget* m_calendar;
    QWidget* m_time;
    PickerWheel* m_hours;
    PickerWheel* m_minutes;
    bool m_syncing = false;
};

} // namespace kit
