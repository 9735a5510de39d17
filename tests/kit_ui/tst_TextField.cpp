/*
 * Exercises the text field's contract with its delegate: an edit by key, clipboard, input method
 * or undo is first put to the delegate as a range and a replacement, and is applied only if
 * allowed. Recorder stores these questions and the begin, end and return events; Form puts two
 * fields sharing one Recorder into a window and focuses the first. Later tests cover focus, the
 * Return chain, cursor placement and input views, then the date picker and its wheels. Tests that
 * check focus wait for the window to become active where activation matters.
 */
#include "kit/ui/Animations.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/EndEditing.h"
#include "kit/ui/InputPanel.h"
#include "kit/ui/NotificationCenter.h"
#include "kit/ui/PickerWheel.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using kit::Range;
using kit::TextField;

namespace {

// One question put to the delegate. The range counts UTF-16 units of textBefore, so applying range
// and replacement to textBefore gives the proposed text. Recorder fills the members by position,
// so their order matters.
struct Ask {
    Range range;
    QString replacement;
    QString textBefore;
};

// Writes down every question and answers as told.
class Recorder : public kit::TextFieldDelegate {
public:
    QList<Ask> asks;
    QStringList events;
    bool allow = true;
    // When set, this decides instead of allow; onReturn in the same way replaces the default
    // answer of true.
    std::function<bool(TextField*, const Range&, const QString&)> answer;
    std::function<bool(TextField*)> onReturn;

    bool shouldChangeCharacters(TextField* field, const Range& range, const QString& replacement) override
    {
        // The text is stored before answer runs, because an answer may call setText() itself and
        // textBefore would then hold the new text.
        asks.append(Ask{range, replacement, field->text()});
        return answer ? answer(field, range, replacement) : allow;
    }
    void textFieldDidBeginEditing(TextField* f) override { events.append(u"begin "_s + f->objectName()); }
    void textFieldDidEndEditing(TextField* f) override { events.append(u"end "_s + f->objectName()); }
    bool textFieldShouldReturn(TextField* f) override
    {
        events.append(u"return "_s + f->objectName());
        return onReturn ? onReturn(f) : true;
    }
};

// A window with two fields, the first one focused and holding `text` with the cursor at `cursor`.
struct Form {
    QWidget window;
    TextField* field = new TextField(&window);
    TextField* other = new TextField(&window);
    Recorder recorder;

    Form(const QString& text = {}, int cursor = -1)
    {
        window.resize(390, 600);
        field->setObjectName(u"txtLogin"_s);
        other->setObjectName(u"txtPassword"_s);
        field->setGeometry(10, 10, 300, 36);
        other->setGeometry(10, 60, 300, 36);
        // Text and cursor are set before the delegate, so filling the form leaves no question in
        // the Recorder. A negative cursor means the end of the text: 3 for "abc".
        field->setText(text);
        field->setCursorPosition(cursor < 0 ? static_cast<int>(text.size()) : cursor);
        field->setDelegate(&recorder);
        other->setDelegate(&recorder);
        // The order is show, activate, focus, because a field has the keyboard focus only in an
        // active window. Activation may need the event loop, so tests that depend on it still
        // wait.
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
    }
};

using Action = std::function<void(TextField*)>;

// Types text key by key, as a keyboard would (any script).
void type(QWidget* widget, const QString& text)
{
    // One event goes out per UTF-16 unit, with the text in the event and no real key code, so the
    // script does not matter. A character outside the basic plane would arrive as two halves.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Lets an Action travel through a test data column, which stores its values by meta-type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Action)

class TestTextField : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit::Animations::setEnabled(false); }

    // text and cursor set the field up, edit performs one user action, location, length and
    // replacement are the question the delegate must see, and after is the text once it agrees.
    void everyEditIsAskedFirst_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<Action>("edit");
        QTest::addColumn<qsizetype>("location");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("after");

        // k and m are captured by value because the Action runs later, after this function has
        // returned.
        const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
            return Action([k, m](TextField* f) { QTest::keyClick(f, k, m); });
        };
        QTest::newRow("typing") << u"abc"_s << 1 << Action([](TextField* f) { QTest::keyClicks(f, u"X"_s); })
                                << qsizetype(1) << qsizetype(0) << u"X"_s << u"aXbc"_s;
        QTest::newRow("typing Cyrillic") << u""_s << 0 << Action([](TextField* f) { type(f, u"ж"_s); }) << qsizetype(0)
                                         << qsizetype(0) << u"ж"_s << u"ж"_s;
        QTest::newRow("backspace") << u"abc"_s << 3 << key(Qt::Key_Backspace) << qsizetype(2) << qsizetype(1) << u""_s
                                   << u"ab"_s;
        // A character outside the basic plane is two UTF-16 units and goes in one stroke.
        QTest::newRow("backspace after an emoji")
            << u"a😀"_s << 3 << key(Qt::Key_Backspace) << qsizetype(1) << qsizetype(2) << u""_s << u"a"_s;
        QTest::newRow("delete") << u"abc"_s << 0 << key(Qt::Key_Delete) << qsizetype(0) << qsizetype(1) << u""_s
                                << u"bc"_s;
        // The last word starts at 5 in a text of 8 units, so the range is {5, 3} and the space
        // before it stays.
        QTest::newRow("word backwards") << u"один два"_s << 8 << key(Qt::Key_Backspace, Qt::ControlModifier)
                                        << qsizetype(5) << qsizetype(3) << u""_s << u"один "_s;
        // The selection is made inside the action because Form only places a cursor. "bcd" is
        // replaced in one question, not in a deletion followed by an insertion.
        QTest::newRow("typing over a selection") << u"abcdef"_s << 0 << Action([](TextField* f) {
            f->setSelection(1, 3);
            QTest::keyClicks(f, u"Z"_s);
        }) << qsizetype(1) << qsizetype(3) << u"Z"_s
                                                 << u"aZef"_s;
        // The clipboard is shared and other rows write to it too, so the action fills it just
        // before pasting.
        QTest::newRow("paste") << u"ab"_s << 1 << Action([](TextField* f) {
            QGuiApplication::clipboard()->setText(u"123"_s);
            QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        }) << qsizetype(1) << qsizetype(0)
                               << u"123"_s << u"a123b"_s;
        // The line break has already become a space when the delegate is asked: the question shows
        // the text that would go in, not the raw clipboard.
        QTest::newRow("paste of several lines") << u""_s << 0 << Action([](TextField* f) {
            QGuiApplication::clipboard()->setText(u"+7 (900)\n123"_s);
            QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        }) << qsizetype(0) << qsizetype(0) << u"+7 (900) 123"_s
                                                << u"+7 (900) 123"_s;
        QTest::newRow("cut") << u"abcdef"_s << 0 << Action([](TextField* f) {
            f->setSelection(2, 2);
            QTest::keyClick(f, Qt::Key_X, Qt::ControlModifier);
        }) << qsizetype(2) << qsizetype(2)
                             << u""_s << u"abef"_s;
        QTest::newRow("input method commit") << u"ab"_s << 2 << Action([](TextField* f) {
            QInputMethodEvent event;
            event.setCommitString(u"ён"_s);
            QCoreApplication::sendEvent(f, &event);
        }) << qsizetype(2) << qsizetype(0) << u"ён"_s
                                             << u"abён"_s;
        QTest::newRow("input method replacing what it typed") << u"abc"_s << 3 << Action([](TextField* f) {
            QInputMethodEvent event;
            // Start -1 is relative to the cursor and 1 is the length: from cursor 3 this covers
            // unit 2, the "c", so the question is {2, 1}.
            event.setCommitString(u"C"_s, -1, 1);
            QCoreApplication::sendEvent(f, &event);
        }) << qsizetype(2) << qsizetype(1) << u"C"_s << u"abC"_s;
    }

    void everyEditIsAskedFirst()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(Action, edit);
        QFETCH(qsizetype, location);
        QFETCH(qsizetype, length);
        QFETCH(QString, replacement);
        QFETCH(QString, after);

        // Agreed: asked once, with the text as it was, then applied.
        {
            // A new Form in each block keeps the text, cursor and questions of one case out of the
            // next.
            Form form(text, cursor);
            edit(form.field);
            QCOMPARE(form.recorder.asks.size(), 1);
            QCOMPARE(form.recorder.asks.first().range, (Range{location, length}));
            QCOMPARE(form.recorder.asks.first().replacement, replacement);
            QCOMPARE(form.recorder.asks.first().textBefore, text);
            QCOMPARE(form.field->text(), after);
        }
        // Refused: the same question, and nothing moves.
        {
            Form form(text, cursor);
            form.recorder.allow = false;
            // Taken before the edit. Rows that select text inside the action move the cursor
            // themselves, so the comparison below is skipped while a selection remains.
            const int cursorBefore = form.field->cursorPosition();
            edit(form.field);
            QCOMPARE(form.recorder.asks.size(), 1);
            QCOMPARE(form.field->text(), text);
            if (!form.field->hasSelectedText())
                QCOMPARE(form.field->cursorPosition(), cursorBefore);
        }
        // Not editable by the user (a field its picker fills): refused before anyone is asked.
        {
            Form form(text, cursor);
            form.field->setEditableByUser(false);
            edit(form.field);
            QVERIFY(form.recorder.asks.isEmpty());
            QCOMPARE(form.field->text(), text);
            // The code still sets the text.
            form.field->setText(u"05 мар. 2027"_s);
            QCOMPARE(form.field->text(), u"05 мар. 2027"_s);
        }
    }

    void undoAndRedoAreAskedToo()
    {
        Form form(u""_s);
        QTest::keyClicks(form.field, u"ab"_s);
        QCOMPARE(form.field->text(), u"ab"_s);
        form.recorder.asks.clear();
        form.recorder.allow = false;
        // A refused undo must leave the history as it was, so that the same key press can ask
        // again once allow is true.
        QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.recorder.asks.size(), 1);
        QCOMPARE(form.field->text(), u"ab"_s);
        form.recorder.allow = true;
        QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.recorder.asks.size(), 2);
        const Ask undo = form.recorder.asks.last();
        QCOMPARE(undo.textBefore, u"ab"_s);
        // How much one undo takes back is left open: the asked change is applied to "ab" by hand
        // and must give what the field shows. {0, 2} replaced with nothing gives an empty text,
        // {1, 1} gives "a"; either would pass.
        QCOMPARE(form.field->text(),
                 QString(u"ab"_s).replace(undo.range.location, undo.range.length, undo.replacement));
        QVERIFY(form.field->text() != u"ab"_s);
        const QString undone = form.field->text();
        // Redo is asked against the undone text, not against "ab".
        QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form.recorder.asks.size(), 3);
        QCOMPARE(form.recorder.asks.last().textBefore, undone);
        QCOMPARE(form.field->text(), u"ab"_s);
        // A field the user may not edit takes no step back either.
        form.field->setEditableByUser(false);
        QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.recorder.asks.size(), 3);
        QCOMPARE(form.field->text(), u"ab"_s);
    }

    void aDelegateThatWritesTheTextItself()
    {
        // The masking kind of delegate: it puts its own text in and refuses the edit.
        Form form(u""_s);
        // Typing b after "A" asks {1, 0} with "b"; the delegate writes "AB" and answers false. A
        // field that applied the edit as well would add a second b. The answer is true only for an
        // empty proposal, which these keys do not reach.
        form.recorder.answer = [](TextField* f, const Range& r, const QString& s) {
            QString proposed = f->text().replace(r.location, r.length, s).toUpper();
            f->setText(proposed);
            return proposed.isEmpty();
        };
        QTest::keyClicks(form.field, u"ab1"_s);
        QCOMPARE(form.field->text(), u"AB1"_s);
        QTest::keyClick(form.field, Qt::Key_Backspace);
        QCOMPARE(form.field->text(), u"AB"_s);
        // Three typed characters and a backspace make four questions; the setText() calls inside
        // the delegate must add none, or answering would ask again without end.
        QCOMPARE(form.recorder.asks.size(), 4);
    }

    void navigationKeysAreNotEdits()
    {
        Form form(u"abc"_s, 3);
        // Left goes to 2, Home to 0, and Shift+End selects from 0 to 3, so the copy has something
        // to take and still asks nothing.
        QTest::keyClick(form.field, Qt::Key_Left);
        QTest::keyClick(form.field, Qt::Key_Home);
        QTest::keyClick(form.field, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(form.field, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(form.recorder.asks.isEmpty());
        QCOMPARE(form.field->selectedText(), u"abc"_s);
        QCOMPARE(form.field->text(), u"abc"_s);
    }

    void secureEntryHidesWhatIsTyped()
    {
        Form form;
        form.field->setSecureTextEntry(true);
        type(form.field, u"секрет"_s);
        QCOMPARE(form.field->text(), u"секрет"_s);
        QVERIFY(!form.field->displayText().contains(u"секрет"_s));
        // One mask character stands for each of the six letters.
        QCOMPARE(form.field->displayText().size(), 6);
        // Nothing of it can be taken out through the clipboard.
        QGuiApplication::clipboard()->setText(u"прежнее"_s);
        form.field->selectAll();
        QTest::keyClick(form.field, Qt::Key_C, Qt::ControlModifier);
        // Cut must also leave the text in place: removing it without filling the clipboard would
        // lose it.
        QTest::keyClick(form.field, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"прежнее"_s);
        QCOMPARE(form.field->text(), u"секрет"_s);
        form.field->setSecureTextEntry(false);
        QCOMPARE(form.field->displayText(), u"секрет"_s);
    }

    void editingBeginsAndEndsWithTheFirstResponder()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // Activation reaches the field through the event loop, so this check polls instead of
        // testing once.
        QTRY_VERIFY(form.field->isFirstResponder());
        QCOMPARE(form.recorder.events, QStringList{u"begin txtLogin"_s});
        QTest::mouseClick(form.other, Qt::LeftButton);
        // The old field must end before the new one begins, so the delegate does not see two
        // fields editing at the same time.
        QCOMPARE(form.recorder.events, QStringList({u"begin txtLogin"_s, u"end txtLogin"_s, u"begin txtPassword"_s}));
        QCOMPARE(TextField::firstResponder(), form.other);
        // No next control is chained here, so Return is only reported and the field goes on
        // editing until endEditing().
        QTest::keyClick(form.other, Qt::Key_Return);
        QCOMPARE(form.recorder.events.last(), u"return txtPassword"_s);
        QVERIFY(kit::endEditing(&form.window));
        QCOMPARE(form.recorder.events.last(), u"end txtPassword"_s);
        QVERIFY(!form.other->isFirstResponder());
        QVERIFY(!form.other->hasFocus());
        QCOMPARE(TextField::firstResponder(), nullptr);
        // With nobody editing any more, endEditing() answers false.
        QVERIFY(!kit::endEditing(&form.window));
    }

    // Return goes on to the next control once the delegate has taken the field: the next field, or
    // the save button, also when the delegate makes that button active only on the next turn.
    void returnMovesToTheNextControl_data()
    {
        QTest::addColumn<bool>("taken");       // what textFieldShouldReturn answers
        QTest::addColumn<bool>("saveActive");  // the save button before Return
        QTest::addColumn<bool>("postsActive"); // the delegate makes it active on the next turn
        QTest::addColumn<QString>("focus");
        QTest::newRow("active button") << true << true << false << u"btnSave"_s;
        QTest::newRow("made active by the delegate") << true << false << true << u"btnSave"_s;
        QTest::newRow("inactive button: the field keeps the focus") << true << false << false << u"txtPassword"_s;
        QTest::newRow("delegate says no") << false << true << false << u"txtPassword"_s;
    }

    void returnMovesToTheNextControl()
    {
        QFETCH(bool, taken);
        QFETCH(bool, saveActive);
        QFETCH(bool, postsActive);
        QFETCH(QString, focus);
        Form form;
        auto* save = new QPushButton(u"Сохранить"_s, &form.window);
        save->setObjectName(u"btnSave"_s);
        save->setFocusPolicy(Qt::TabFocus);
        save->setGeometry(10, 110, 300, 36);
        save->setEnabled(saveActive);
        // The window is already on screen, and a child added after that stays hidden until it is
        // shown.
        save->show();
        TextField::chainReturn({form.field, form.other, save});
        QCOMPARE(form.field->nextControl(), form.other);
        QCOMPARE(form.other->nextControl(), save);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        QTRY_VERIFY(form.field->hasFocus());

        // onReturn is still unset, so the Recorder answers true and the focus has moved by the
        // time the key press returns.
        QTest::keyClick(form.field, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.other);
        QVERIFY(form.other->isFirstResponder());

        form.recorder.onReturn = [&](TextField* f) {
            f->resignFirstResponder(); // as the screens do: the field is taken
            // Queued, so the button is still disabled when this callback returns and becomes
            // active on a later pass of the event loop. A field that looked at the button at once
            // would take it for inactive. save is captured by value because the outer lambda has
            // returned by then.
            if (postsActive)
                QMetaObject::invokeMethod(
                    save, [save] { save->setEnabled(true); }, Qt::QueuedConnection);
            return taken;
        };
        QTest::keyClick(form.other, Qt::Key_Return);
        // Between giving up the focus and passing it on there may be no focus widget; the empty
        // name lets the polling below go on instead of reading a null pointer.
        const auto focusName = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        };
        if (taken) {
            QTRY_COMPARE(focusName(), focus);
        } else {
            // Nothing moves: the focus is where the delegate left it.
            QCoreApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), nullptr);
            // The delegate resigned the field and then refused, so nothing has the focus. It is
            // put back by hand for the comparison shared with the other rows.
            form.other->setFocus();
        }
        QCOMPARE(focusName(), focus);
    }

    void becomeAndResignFirstResponderInCode()
    {
        Form form;
        form.other->becomeFirstResponder();
        QVERIFY(form.other->isFirstResponder());
        QVERIFY(!form.field->isFirstResponder());
        // Looks anywhere in the list, because events of the first field may have come before this
        // one.
        QVERIFY(form.recorder.events.contains(u"begin txtPassword"_s));
        form.other->resignFirstResponder();
        QCOMPARE(form.recorder.events.last(), u"end txtPassword"_s);
        form.other->setEnabled(false);
        QVERIFY(!form.other->becomeFirstResponder());
    }

    // A text too long for the field, set in code while nobody edits it, shows from its start; editing
    // that then begins in code goes on at the end, a click puts the cursor where it lands.
    // A text that fits keeps the cursor at its end.
    void aLongTextAtRestShowsItsStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromStart");
        QTest::addColumn<bool>("click");
        const QString name = u"Алексеев Сергей Николаевич, Главный въезд, корпус 3"_s;
        QTest::newRow("long, then editing from code") << name << true << false;
        QTest::newRow("long, then a click") << name << true << true;
        QTest::newRow("short, then editing from code") << u"Гость"_s << false << false;
    }
    void aLongTextAtRestShowsItsStart()
    {
        QFETCH(QString, text);
        QFETCH(bool, fromStart);
        QFETCH(bool, click);
        Form form;
        // Form focuses the first field, so the focus is moved away to put it at rest. It is then
        // narrowed before the text is set, so that the long name already fails to fit at that
        // moment.
        form.other->setFocus();
        form.field->resize(120, 36);
        form.field->setText(text);
        QCOMPARE(form.field->cursorPosition(), fromStart ? 0 : int(text.size()));
        if (click) {
            QTest::mouseClick(form.field, Qt::LeftButton, {}, QPoint(20, 18));
            QVERIFY(form.field->hasFocus());
            // x 20 falls on the first few letters only if the text shows from its start; scrolled
            // to the end, the same click would land far beyond position 5.
            QVERIFY(form.field->cursorPosition() < 5);
            return;
        }
        // Made first responder in code (an edit button): typing goes on at the end.
        QVERIFY(form.field->becomeFirstResponder());
        // For the long name the cursor was at 0, so a field that did not move it on becoming first
        // responder would put the mark in front.
        type(form.field, u"!"_s);
        QCOMPARE(form.field->text(), text + u"!"_s);
    }

    void placeholderAndColours()
    {
        Form form;
        form.field->setAttributedPlaceholder(u"Логин"_s, QColor(170, 170, 170));
        QCOMPARE(form.field->placeholder(), u"Логин"_s);
        QCOMPARE(form.field->placeholderColor(), QColor(170, 170, 170));
        form.field->setKeyboardType(TextField::KeyboardType::phonePad);
        // The number is checked as well as the hint, so reordering the enumerators fails here.
        QCOMPARE(static_cast<int>(form.field->keyboardType()), 5);
        QVERIFY(form.field->inputMethodHints() & Qt::ImhDialableCharactersOnly);
    }

    void inputViewStandsInForTheKeyboard()
    {
        QWidget window;
        window.resize(390, 844);
        auto* dateFrom = new TextField(&window);
        auto* dateTo = new TextField(&window);
        dateFrom->setGeometry(10, 10, 200, 36);
        dateTo->setGeometry(10, 60, 200, 36);
        // One picker for both day fields, each with its own toolbar.
        auto* picker = new kit::DatePicker(kit::DatePicker::Mode::date, &window);
        QStringList pressed;
        // name is copied because the handler runs after this call has returned; pressed and window
        // are locals that last for the whole test. The first handler belongs to the done button,
        // the second to cancel.
        auto toolbarFor = [&](const QString& name) {
            return kit::Toolbar::doneCancel([&pressed, name] { pressed << name; },
                                            [&window] { kit::endEditing(&window); }, &window);
        };
        for (TextField* f : {dateFrom, dateTo})
            f->setInputView(picker);
        dateFrom->setInputAccessoryView(toolbarFor(u"from"_s));
        dateTo->setInputAccessoryView(toolbarFor(u"to"_s));
        QList<kit::Notification> notes;
        QObject context;
        auto& center = kit::NotificationCenter::defaultCenter();
        for (const QString& name : {kit::NotificationCenter::keyboardWillShowNotification(),
                                    kit::NotificationCenter::keyboardWillHideNotification()})
            center.addObserver(name, &context, [&notes](const kit::Notification& n) { notes.append(n); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        dateFrom->becomeFirstResponder();
        kit::InputPanel* panel = kit::InputPanel::forWindow(&window, false);
        QVERIFY(panel && panel->isVisible());
        QVERIFY(picker->isVisible());
        QVERIFY(panel->isAncestorOf(picker));
        // bottom() is the last pixel row inside the panel, so a panel flush with the end of an 844
        // px window gives 843.
        QCOMPARE(panel->geometry().bottom(), window.height() - 1);
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().name, kit::NotificationCenter::keyboardWillShowNotification());
        QCOMPARE(notes.first().keyboardFrameEnd, panel->geometry());

        // Picking a day on the calendar keeps the field editing.
        QTest::mouseClick(picker->calendar(), Qt::LeftButton, {}, picker->calendar()->rect().center());
        QVERIFY(dateFrom->isFirstResponder());
        // findChild() returns the first button it meets, and a calendar has buttons of its own, so
        // the text check below makes sure that this one is the toolbar's.
        QAbstractButton* ok = panel->findChild<QAbstractButton*>();
        QVERIFY(ok);
        QCOMPARE(ok->text(), u"Ок"_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(pressed, QStringList{u"from"_s});

        // The other field takes the same picker with its own toolbar.
        dateTo->becomeFirstResponder();
        QVERIFY(!dateFrom->isFirstResponder());
        QVERIFY(panel->isAncestorOf(picker));
        // The panel may hold buttons that are not on show, so the search accepts only a visible
        // cancel button.
        QList<QAbstractButton*> buttons = panel->findChildren<QAbstractButton*>();
        auto cancel = std::find_if(buttons.begin(), buttons.end(),
                                   [](QAbstractButton* b) { return b->text() == u"Отмена"_s && b->isVisible(); });
        QVERIFY(cancel != buttons.end());
        QTest::mouseClick(*cancel, Qt::LeftButton);
        QVERIFY(!dateTo->isFirstResponder());
        QVERIFY(!panel->isVisible());
        // Cancel ends editing, which hides the panel and gives the picker back to the window it
        // was created in. Left in the panel, it would be deleted together with it.
        QCOMPARE(picker->parentWidget(), &window);
        QCOMPARE(notes.last().name, kit::NotificationCenter::keyboardWillHideNotification());
    }

    void datePickerModes()
    {
        kit::DatePicker days(kit::DatePicker::Mode::date);
        kit::DatePicker times(kit::DatePicker::Mode::time);
        QCOMPARE(days.locale().language(), QLocale::Russian);
        // Neither picker is shown, so isVisible() would be false throughout. isHidden() and
        // isVisibleTo() tell what would appear if the picker were.
        QVERIFY(!days.calendar()->isHidden());
        QVERIFY(!days.hourWheel()->isVisibleTo(&days));
        QVERIFY(times.calendar()->isHidden());
        QVERIFY(times.hourWheel()->isVisibleTo(&times));
        const QDateTime moment(QDate(2021, 3, 5), QTime(8, 30));
        days.setDate(moment);
        QCOMPARE(days.calendar()->selectedDate(), QDate(2021, 3, 5));
        // Created after setDate(), so the one signal counted comes from the calendar.
        QSignalSpy changed(&days, &kit::DatePicker::valueChanged);
        days.calendar()->setSelectedDate(QDate(2021, 3, 9));
        QCOMPARE(changed.size(), 1);
        // Picking a day keeps the time at 8:30; below, turning the wheels keeps the day.
        QCOMPARE(days.date(), QDateTime(QDate(2021, 3, 9), QTime(8, 30)));
        times.setDate(moment);
        QCOMPARE(times.hourWheel()->value(), 8);
        QCOMPARE(times.minuteWheel()->value(), 30);
        times.hourWheel()->setValue(17);
        times.minuteWheel()->setValue(0);
        QCOMPARE(times.date(), QDateTime(QDate(2021, 3, 5), QTime(17, 0)));
    }

    void wheelsTurnByHand_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("expected");
        QTest::newRow("key down") << 8 << u"down"_s << 9;
        // The hours form a ring of 24: one up from 0 is 23, and one down from 23 is 0.
        QTest::newRow("key up wraps below zero") << 0 << u"up"_s << 23;
        QTest::newRow("key down wraps past the end") << 23 << u"down"_s << 0;
        QTest::newRow("tap on the row below") << 8 << u"tap below"_s << 9;
        QTest::newRow("tap on the row two above") << 8 << u"tap two above"_s << 6;
        // Dragging up brings later hours to the middle: 8 + 3 = 11. The mouse wheel turned away
        // goes back instead: 8 - 1 = 7.
        QTest::newRow("drag up three rows") << 8 << u"drag up 3"_s << 11;
        QTest::newRow("mouse wheel away") << 8 << u"wheel"_s << 7;
    }

    void wheelsTurnByHand()
    {
        QFETCH(int, start);
        QFETCH(QString, gesture);
        QFETCH(int, expected);
        kit::DatePicker picker(kit::DatePicker::Mode::time);
        picker.setDate(QDateTime(QDate(2021, 3, 5), QTime(start, 15)));
        // Shown first so that the layout has given the wheel its size before its middle is
        // measured. The taps count rows from there, as the chosen hour sits in the middle.
        picker.show();
        kit::PickerWheel* hours = picker.hourWheel();
        const QPoint middle = hours->rect().center();
        const int row = kit::PickerWheel::kRowHeight;
        if (gesture == u"down" || gesture == u"up") {
            QTest::keyClick(hours, gesture == u"down" ? Qt::Key_Down : Qt::Key_Up);
        } else if (gesture == u"tap below") {
            QTest::mouseClick(hours, Qt::LeftButton, {}, middle + QPoint(0, row));
        } else if (gesture == u"tap two above") {
            QTest::mouseClick(hours, Qt::LeftButton, {}, middle - QPoint(0, 2 * row));
        } else if (gesture == u"wheel") {
            // An angle delta of 120 is one notch of an ordinary mouse wheel, positive when turned
            // away from the user.
            QWheelEvent wheel(middle, hours->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(hours, &wheel);
        } else {
            // Starts two rows below the middle and ends one above it, three rows in all. Steps of
            // 10 can stop short, at 100 of 102 for a row height of 34, so one more move goes to
            // the exact end before the release.
            QTest::mousePress(hours, Qt::LeftButton, {}, middle + QPoint(0, 2 * row));
            for (int dy = 10; dy <= 3 * row; dy += 10)
                QTest::mouseMove(hours, middle + QPoint(0, 2 * row - dy));
            QTest::mouseMove(hours, middle + QPoint(0, -row));
            QTest::mouseRelease(hours, Qt::LeftButton, {}, middle + QPoint(0, -row));
        }
        QCOMPARE(hours->value(), expected);
        // The picker's own date must follow the wheel, with the minutes still at 15.
        QCOMPARE(picker.date().time(), QTime(expected, 15));
    }
};

// The test class is declared in this file, so its moc output is included below, where the class is
// already known.
QTEST_MAIN(TestTextField)
#include "tst_TextField.moc"
