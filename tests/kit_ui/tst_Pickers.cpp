// The day and time pickers under a text field, with real key presses and clicks offscreen: Tab
// through the picker and its toolbar, the calendar's and the wheels' keys, Return and Escape,
// the whole month at the text size the test runs at (CTest runs it at 1 and at 2), days out of
// range, the month arrows under the pointer, and the focus ring around a text field.
#include "kit/ui/Button.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/InputPanel.h"
#include "kit/ui/PickerWheel.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

QString focusedName()
{
    QWidget* w = QApplication::focusWidget();
    QAccessibleInterface* node = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return node ? node->text(QAccessible::Name) : QString();
}

bool activate(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

QAbstractItemView* days(kit::DatePicker* picker)
{
    return picker->calendar()->findChild<QAbstractItemView*>(u"qt_calendar_calendarview"_s);
}

// Where a day of the shown page lies in the calendar's grid (row 0 holds the day names).
QModelIndex cellOf(kit::DatePicker* picker, const QDate& day)
{
    QAbstractItemModel* model = days(picker)->model();
    const QDate first(picker->calendar()->yearShown(), picker->calendar()->monthShown(), 1);
    const int columns = model->columnCount();
    for (int r = 1; r < 3; ++r)
        for (int c = 0; c < columns; ++c)
            if (model->data(model->index(r, c)).toInt() == 1) {
                const qint64 at = r * columns + c + first.daysTo(day);
                const int row = static_cast<int>(at / columns);
                return row >= 1 && row < model->rowCount() ? model->index(row, static_cast<int>(at % columns))
                                                           : QModelIndex();
            }
    return {};
}

// The darkest pixel of a day's number: black for a day that can be chosen, light grey for one that
// cannot.
int darkest(kit::DatePicker* picker, const QDate& day)
{
    QAbstractItemView* view = days(picker);
    const QRect cell = view->visualRect(cellOf(picker, day));
    const QImage image = view->viewport()->grab(cell).toImage();
    int dark = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark = qMin(dark, qGray(image.pixel(x, y)));
    return dark;
}

// A screen with a day field and a time field, each with its picker and "Ок" / "Отмена" bar, and a
// button after them; "Ок" writes the picker's value into the field.
struct PickerScreen {
    kit::Window window;
    kit::ViewController* screen = new kit::ViewController;
    kit::TextField* day = new kit::TextField(screen);
    kit::TextField* time = new kit::TextField(screen);
    kit::Button* after = new kit::Button(u"Дальше"_s, screen);
    kit::DatePicker* dayPicker = new kit::DatePicker(kit::DatePicker::Mode::date, screen);
    kit::DatePicker* timePicker = new kit::DatePicker(kit::DatePicker::Mode::time, screen);
    int done = 0;
    int cancelled = 0;

    PickerScreen()
    {
        day->setObjectName(u"day"_s);
        day->setAccessibleName(u"День"_s);
        day->setGeometry(16, 80, 170, 40);
        time->setObjectName(u"time"_s);
        time->setAccessibleName(u"Время"_s);
        time->setGeometry(204, 80, 170, 40);
        after->setGeometry(16, 160, 358, 44);
        dayPicker->hide();
        timePicker->hide();
        dayPicker->setDate(QDateTime(QDate(2021, 3, 10), QTime(8, 30)));
        timePicker->setDate(QDateTime(QDate(2021, 3, 10), QTime(8, 30)));
        const auto bar = [this](kit::TextField* field, kit::DatePicker* picker, const QString& format) {
            field->setInputView(picker);
            field->setInputAccessoryView(kit::Toolbar::doneCancel(
                [=, this] {
                    ++done;
                    field->setText(picker->date().toString(format));
                    field->resignFirstResponder();
                },
                [=, this] {
                    ++cancelled;
                    field->resignFirstResponder();
                },
                screen));
        };
        bar(day, dayPicker, u"yyyy-MM-dd"_s);
        bar(time, timePicker, u"HH:mm"_s);
        window.setRootViewController(screen);
        window.resize(390, 844);
    }

    kit::InputPanel* panel() const { return kit::InputPanel::forWindow(const_cast<kit::Window*>(&window), false); }
    bool pickerShown(kit::DatePicker* picker) const { return panel() && panel()->isShowing() && picker->isVisible(); }

    // Tab until the control with this name has the focus; false after a whole round.
    bool tabTo(const QString& name)
    {
        for (int i = 0; i < 20 && focusedName() != name; ++i)
            press(&window, Qt::Key_Tab);
        return focusedName() == name;
    }
};

} // namespace

class TestPickers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QByteArray wanted = qgetenv("KESTROVA_EXPECT_TEXT_SCALE");
        QCOMPARE(kit::Fonts::scale(), wanted.isEmpty() ? 1.0 : wanted.toDouble());
    }

    void tabGoesThroughThePickerAndItsBar_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("day") << u"День"_s << QStringList{u"Календарь"_s, u"Ок"_s, u"Отмена"_s, u"Время"_s};
        QTest::newRow("time") << u"Время"_s << QStringList{u"Часы"_s, u"Минуты"_s, u"Ок"_s, u"Отмена"_s, u"Дальше"_s};
    }

    // From the field Tab goes into its picker, on to "Ок" and "Отмена", then to what follows the
    // field (which ends the editing without a change); Shift+Tab retraces the same stops.
    void tabGoesThroughThePickerAndItsBar()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, stops);
        PickerScreen s;
        QVERIFY(activate(&s.window));
        QVERIFY(s.tabTo(field));
        QTRY_VERIFY(s.panel() && s.panel()->isShowing());
        QStringList seen;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            press(&s.window, Qt::Key_Tab);
            seen.append(focusedName());
        }
        QCOMPARE(seen, stops);
        // Out of the panel: the field no longer edits; after the day comes the time field's picker.
        kit::TextField* edited = field == u"День"_s ? s.day : s.time;
        QVERIFY(!edited->isEditing());
        QCOMPARE(s.panel()->isShowing(), edited == s.day);
        QCOMPARE(s.done, 0);
        QCOMPARE(s.cancelled, 0);
        QStringList back;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            press(&s.window, Qt::Key_Backtab, Qt::ShiftModifier);
            back.prepend(focusedName());
        }
        QCOMPARE(back, QStringList{field} + stops.mid(0, stops.size() - 1));
        QVERIFY(s.panel()->isShowing());
        QCOMPARE(s.done, 0);
    }

    // The arrows move the day, PageUp and PageDown the month; Return is "Ок", and Tab goes on from
    // the field.
    void theCalendarByKeys()
    {
        PickerScreen s;
        QVERIFY(activate(&s.window));
        QVERIFY(s.tabTo(u"День"_s));
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"Календарь"_s);
        QVERIFY(kit::FocusRing::current());
        const QList<std::pair<Qt::Key, QDate>> steps{
            {Qt::Key_Right, QDate(2021, 3, 11)},    {Qt::Key_Down, QDate(2021, 3, 18)},
            {Qt::Key_Left, QDate(2021, 3, 17)},     {Qt::Key_Up, QDate(2021, 3, 10)},
            {Qt::Key_PageDown, QDate(2021, 4, 10)}, {Qt::Key_PageDown, QDate(2021, 5, 10)},
            {Qt::Key_PageUp, QDate(2021, 4, 10)},   {Qt::Key_Right, QDate(2021, 4, 11)}};
        for (const auto& [key, day] : steps) {
            press(&s.window, key);
            QCOMPARE(s.dayPicker->date().date(), day);
            QCOMPARE(s.dayPicker->calendar()->monthShown(), day.month());
        }
        QCOMPARE(s.day->text(), QString());
        press(&s.window, Qt::Key_Return);
        QCOMPARE(s.done, 1);
        QCOMPARE(s.day->text(), u"2021-04-11"_s);
        QTRY_VERIFY(!s.pickerShown(s.dayPicker));
        QVERIFY(!s.day->isEditing());
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"Время"_s);
        QTRY_VERIFY(s.pickerShown(s.timePicker));
    }

    // Up and Down turn the wheel in focus, Tab goes from the hours to the minutes, Enter is "Ок".
    void theWheelsByKeys()
    {
        PickerScreen s;
        QVERIFY(activate(&s.window));
        QVERIFY(s.tabTo(u"Время"_s));
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"Часы"_s);
        QVERIFY(kit::FocusRing::current());
        press(&s.window, Qt::Key_Down);
        press(&s.window, Qt::Key_Down);
        press(&s.window, Qt::Key_Up);
        QCOMPARE(s.timePicker->date().time(), QTime(9, 30));
        // Read as a spin box with its number.
        QAccessibleInterface* hours = QAccessible::queryAccessibleInterface(s.timePicker->hourWheel());
        QCOMPARE(hours->role(), QAccessible::SpinBox);
        QCOMPARE(hours->text(QAccessible::Value), u"09"_s);
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"Минуты"_s);
        press(&s.window, Qt::Key_Up);
        QCOMPARE(s.timePicker->date().time(), QTime(9, 29));
        press(&s.window, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(s.done, 1);
        QCOMPARE(s.time->text(), u"09:29"_s);
        QTRY_VERIFY(!s.pickerShown(s.timePicker));
    }

    // Return in the field itself, its picker open, is "Ок" as well.
    void returnInTheFieldIsOk()
    {
        PickerScreen s;
        QVERIFY(activate(&s.window));
        QVERIFY(s.tabTo(u"День"_s));
        press(&s.window, Qt::Key_Tab);
        press(&s.window, Qt::Key_Right);
        press(&s.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), u"День"_s);
        press(&s.window, Qt::Key_Return);
        QCOMPARE(s.done, 1);
        QCOMPARE(s.day->text(), u"2021-03-11"_s);
        QTRY_VERIFY(!s.pickerShown(s.dayPicker));
    }

    void escapeIsCancel_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("the days") << u"Календарь"_s;
        QTest::newRow("the bar's Ок") << u"Ок"_s;
        QTest::newRow("the field") << u"День"_s;
    }

    // Escape closes the picker as "Отмена", wherever the focus is in it; nothing is taken.
    void escapeIsCancel()
    {
        QFETCH(QString, from);
        PickerScreen s;
        QVERIFY(activate(&s.window));
        QVERIFY(s.tabTo(u"День"_s));
        QTRY_VERIFY(s.pickerShown(s.dayPicker));
        press(&s.window, Qt::Key_Tab);
        press(&s.window, Qt::Key_Right);
        press(&s.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(s.tabTo(from));
        press(&s.window, Qt::Key_Escape);
        QCOMPARE(s.cancelled, 1);
        QCOMPARE(s.done, 0);
        QCOMPARE(s.day->text(), QString());
        QTRY_VERIFY(!s.pickerShown(s.dayPicker));
    }

    // At the text size of the run the page of the month is drawn whole in a phone-wide window:
    // every column and every week, each number inside its cell, and a day of the last week and a
    // Monday can be chosen with a click.
    void theWholeMonthIsDrawn()
    {
        PickerScreen s;
        s.dayPicker->setDate(QDateTime(QDate(2021, 5, 10), QTime(8, 0))); // May 2021 takes six weeks
        QVERIFY(activate(&s.window));
        QTest::mouseClick(s.day, Qt::LeftButton);
        QTRY_VERIFY(s.pickerShown(s.dayPicker));
        auto* view = qobject_cast<QTableView*>(days(s.dayPicker));
        QVERIFY(view);
        const QRect inWindow(view->viewport()->mapTo(&s.window, QPoint(0, 0)), view->viewport()->size());
        QVERIFY2(
            s.window.rect().contains(inWindow),
            qPrintable(
                u"%1,%2 %3x%4"_s.arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())));
        QAbstractItemModel* model = view->model();
        QCOMPARE(model->rowCount(), 7);
        const int lastColumn = model->columnCount() - 1;
        QVERIFY2(view->columnViewportPosition(0) >= 0, "the first column begins left of the view");
        QVERIFY2(view->columnViewportPosition(lastColumn) + view->columnWidth(lastColumn) <= view->viewport()->width(),
                 qPrintable(u"columns end at %1 of %2"_s
                                .arg(view->columnViewportPosition(lastColumn) + view->columnWidth(lastColumn))
                                .arg(view->viewport()->width())));
        QVERIFY2(view->rowViewportPosition(6) + view->rowHeight(6) <= view->viewport()->height(),
                 qPrintable(u"rows end at %1 of %2"_s.arg(view->rowViewportPosition(6) + view->rowHeight(6))
                                .arg(view->viewport()->height())));
        // Every number and day name fits its cell.
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex index = model->index(r, c);
                QFont font = view->font();
                if (const QVariant f = model->data(index, Qt::FontRole); f.isValid())
                    font = f.value<QFont>();
                const QFontMetrics metrics(font);
                const QString text = model->data(index).toString();
                QVERIFY2(metrics.horizontalAdvance(text) <= view->columnWidth(c) &&
                             metrics.height() <= view->rowHeight(r),
                         qPrintable(text));
            }
        for (const QDate& day : {QDate(2021, 5, 31), QDate(2021, 5, 24), QDate(2021, 5, 3)}) {
            const QModelIndex cell = cellOf(s.dayPicker, day);
            QVERIFY(cell.isValid());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
            QCOMPARE(s.dayPicker->date().date(), day);
        }
        QVERIFY(s.day->isEditing());
    }

    // The wheels' rows hold their numbers at the text size of the run, and the drum is whole in
    // the window.
    void theWheelsHoldTheirNumbers()
    {
        PickerScreen s;
        QVERIFY(activate(&s.window));
        QTest::mouseClick(s.time, Qt::LeftButton);
        QTRY_VERIFY(s.pickerShown(s.timePicker));
        for (kit::PickerWheel* wheel : {s.timePicker->hourWheel(), s.timePicker->minuteWheel()}) {
            QFont font = wheel->font();
            kit::Fonts::setSize(font, 22);
            font.setBold(true);
            const QFontMetrics metrics(font);
            QVERIFY2(metrics.height() <= kit::PickerWheel::rowHeight(),
                     qPrintable(u"%1 in %2"_s.arg(metrics.height()).arg(kit::PickerWheel::rowHeight())));
            QVERIFY(metrics.horizontalAdvance(u"00"_s) < wheel->width());
            QVERIFY(wheel->height() >= 3 * kit::PickerWheel::rowHeight());
            QVERIFY(s.window.rect().contains(QRect(wheel->mapTo(&s.window, QPoint(0, 0)), wheel->size())));
        }
    }

    // Days after the last allowed one are drawn disabled; a click or the arrows do not reach them,
    // and a later day set in code becomes the last allowed one. With the end open again they are
    // drawn as any day.
    void daysOutOfRangeAreDisabled()
    {
        PickerScreen s;
        s.dayPicker->setMaximumDate(QDate(2021, 3, 12));
        QVERIFY(activate(&s.window));
        QTest::mouseClick(s.day, Qt::LeftButton);
        QTRY_VERIFY(s.pickerShown(s.dayPicker));
        QAbstractItemView* view = days(s.dayPicker);
        QVERIFY2(darkest(s.dayPicker, QDate(2021, 3, 11)) < 80, "an allowed weekday in black");
        QVERIFY2(darkest(s.dayPicker, QDate(2021, 3, 16)) > 150, "a later weekday in grey");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(cellOf(s.dayPicker, QDate(2021, 3, 16))).center());
        QCOMPARE(s.dayPicker->date().date(), QDate(2021, 3, 10));
        press(&s.window, Qt::Key_Down);
        QVERIFY(s.dayPicker->date().date() <= QDate(2021, 3, 12));
        press(&s.window, Qt::Key_Right);
        press(&s.window, Qt::Key_Right);
        press(&s.window, Qt::Key_Right);
        QCOMPARE(s.dayPicker->date().date(), QDate(2021, 3, 12));
        s.dayPicker->setDate(QDateTime(QDate(2021, 6, 1), QTime(9, 0)));
        QCOMPARE(s.dayPicker->date(), QDateTime(QDate(2021, 3, 12), QTime(9, 0)));
        s.dayPicker->setMaximumDate(QDate());
        QTRY_VERIFY(darkest(s.dayPicker, QDate(2021, 3, 16)) < 80);
    }

    // Under the pointer the month arrows keep their white chevrons on the blue header.
    void theMonthArrowsStayVisibleUnderThePointer_data()
    {
        QTest::addColumn<QString>("arrow");
        QTest::newRow("previous") << u"qt_calendar_prevmonth"_s;
        QTest::newRow("next") << u"qt_calendar_nextmonth"_s;
    }

    void theMonthArrowsStayVisibleUnderThePointer()
    {
        QFETCH(QString, arrow);
        PickerScreen s;
        QVERIFY(activate(&s.window));
        QTest::mouseClick(s.day, Qt::LeftButton);
        QTRY_VERIFY(s.pickerShown(s.dayPicker));
        auto* button = s.dayPicker->calendar()->findChild<QToolButton*>(arrow);
        QVERIFY(button);
        QTest::mouseMove(button, button->rect().center());
        QTRY_VERIFY(button->underMouse());
        const QImage image = s.window.grab(QRect(button->mapTo(&s.window, QPoint(0, 0)), button->size())).toImage();
        int white = 0;
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 235 && c.green() > 235 && c.blue() > 235)
                    ++white;
                else if (c.blue() > 200 && c.red() < 90)
                    ++blue;
            }
        const int area = image.width() * image.height();
        QVERIFY2(blue > area / 2, qPrintable(u"%1 of %2 blue"_s.arg(blue).arg(area)));
        QVERIFY2(white > 10 && white < area / 4, qPrintable(u"%1 of %2 white"_s.arg(white).arg(area)));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(s.dayPicker->calendar()->monthShown(), arrow.contains(u"next"_s) ? 4 : 2);
    }

    void theFocusRingGoesAroundATextField_data()
    {
        QTest::addColumn<bool>("filling");
        QTest::newRow("field in a screen") << false;
        QTest::newRow("field filling its box") << true;
    }

    // The ring lies around the field: what the field shows (its first letter included) is the same
    // with the ring as without it, and the ring is seen on all four sides.
    void theFocusRingGoesAroundATextField()
    {
        QFETCH(bool, filling);
        kit::Window window;
        auto* screen = new kit::ViewController;
        auto* box = new kit::View(screen);
        box->setGeometry(16, 100, 358, 60);
        auto* field = new kit::TextField(filling ? static_cast<QWidget*>(box) : screen);
        field->setBorderStyle(kit::TextField::BorderStyle::none);
        field->setText(u"Шлагбаум у въезда"_s);
        field->setAccessibleName(u"Комментарий"_s);
        field->setGeometry(filling ? QRect(0, 0, 358, 60) : QRect(16, 100, 358, 60));
        auto* other = new kit::Button(u"Другое"_s, screen);
        other->setGeometry(16, 300, 200, 44);
        window.setRootViewController(screen);
        window.resize(390, 844);
        QVERIFY(activate(&window));
        other->setFocus();
        const QRect fieldRect(field->mapTo(&window, QPoint(0, 0)), field->size());
        press(&window, Qt::Key_Tab);
        while (QApplication::focusWidget() != field)
            press(&window, Qt::Key_Tab);
        field->setCursorPosition(field->text().size());
        QVERIFY(kit::FocusRing::current());
        QCOMPARE(kit::FocusRing::current()->target(), field);
        const QImage ringed = window.grab(fieldRect.adjusted(-3, -3, 3, 3)).toImage();
        // Without the ring: the focus stays, the keyboard is no longer in use.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 2, field->height() / 2));
        QTRY_COMPARE(kit::FocusRing::current(), nullptr);
        field->setCursorPosition(field->text().size());
        const QImage plain = window.grab(fieldRect.adjusted(-3, -3, 3, 3)).toImage();
        QCOMPARE(ringed.size(), plain.size());
        int differing = 0;
        for (int y = 3; y < ringed.height() - 3; ++y)
            for (int x = 3; x < ringed.width() - 3; ++x)
                if (ringed.pixel(x, y) != plain.pixel(x, y))
                    ++differing;
        // The cursor may blink between the two pictures: a line of it at most.
        QVERIFY2(differing <= field->height() * 2, qPrintable(u"%1 pixels of the field differ"_s.arg(differing)));
        const auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 90; };
        const int midX = ringed.width() / 2;
        const int midY = ringed.height() / 2;
        QVERIFY(isBlue(ringed.pixelColor(1, midY)));
        QVERIFY(isBlue(ringed.pixelColor(ringed.width() - 2, midY)));
        QVERIFY(isBlue(ringed.pixelColor(midX, 1)));
        QVERIFY(isBlue(ringed.pixelColor(midX, ringed.height() - 2)));
    }
};

QTEST_MAIN(TestPickers)
#include "tst_Pickers.moc"
