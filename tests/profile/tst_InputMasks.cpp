// The input masks: the masking rule itself, the delegate's answer, and real text fields edited with
// key presses, paste, cut and input-method commits through a delegate that picks the mask by the
// field's keyboard type, as the screens do.
#include "kit/ui/Animations.h"
#include "kit/ui/TextField.h"
#include "profile/ui/Formatter.h"
#include "profile/ui/PhoneFormatter.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using namespace Qt::StringLiterals;
using kit::Range;
using kit::TextField;
using KeyboardType = kit::TextField::KeyboardType;

namespace {

// The screens' delegate: a new mask for every edit, chosen by the keyboard.
class MaskingDelegate : public kit::TextFieldDelegate {
public:
    // The mask is held by a temporary unique_ptr that lives until the call has returned, so no
    // state passes from one edit to the next. Everything the mask knows comes from the field's
    // text, the range and the replacement.
    bool shouldChangeCharacters(TextField* field, const Range& range, const QString& replacement) override
    {
        return Formatter::forKeyboardType(field->keyboardType())->shouldChangeCharacters(field, range, replacement);
    }
};

using Edit = std::function<void(TextField*)>;

// One key click is sent per QChar, so "79" reaches the delegate as two edits, and the second lands
// wherever the first left the caret. The character travels as the event's text; the key code says
// nothing.
Edit typed(const QString& text)
{
    // The text is captured by value because the edit runs later, in editsInAField, long after the
    // expression that built the row has ended.
    return [text](TextField* f) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
}

// For keys that act rather than write, such as Backspace and Delete, and for shortcuts given with
// modifiers.
Edit key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    return [k, modifiers](TextField* f) { QTest::keyClick(f, k, modifiers); };
}

// The whole text arrives as one edit, unlike typed(), so the mask sees all the characters
// together.
Edit pasted(const QString& text)
{
    return [text](TextField* f) {
        // The clipboard is filled when the edit runs, not when the row is built; otherwise the
        // last row built would decide what every paste row pastes.
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    };
}

// Both edits act on the same field, the second starting from the text and caret the first one
// left.
Edit then(Edit first, Edit second)
{
    return [first, second](TextField* f) {
        first(f);
        second(f);
    };
}

// The selection replaces the cursor position given by the row, which is why the rows using it
// simply pass 0 as the cursor.
Edit selecting(int start, int length, Edit edit)
{
    return [=](TextField* f) {
        f->setSelection(start, length);
        edit(f);
    };
}

// A commit without preedit text, as an on-screen keyboard sends it. Like a paste it brings several
// characters in one edit. sendEvent delivers before returning, so the event can live on the stack.
Edit committed(const QString& text)
{
    return [text](TextField* f) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(f, &event);
    };
}

} // namespace

// QTest keeps row values by metatype, so both types need one before addColumn and QFETCH can carry
// them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(KeyboardType)

class TestInputMasks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // editsInAField compares text and caret straight after the edit without waiting, so nothing
    // may still be moving then.
    void initTestCase() { kit::Animations::setEnabled(false); }

    // The rule behind these rows: the text is reduced to characters that fit the places, and a
    // literal is written only when a further digit follows it. For "79" that gives "+", "7", then
    // " (" because the 9 needs a place, then "9".
    void phoneMaskPlacesDigitsOnly_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        const QString mask = Formatter::phoneMask;
        QTest::newRow("one digit: the plus is written before it") << mask << u"7"_s << u"+7"_s;
        QTest::newRow("two digits: the literals up to the second") << mask << u"79"_s << u"+7 (9"_s;
        // All three places in the brackets are full, yet ") " is written only with the fifth
        // digit, as the next row shows. Otherwise a deleted literal would come straight back at
        // the end of the text.
        QTest::newRow("four digits: the closing bracket waits") << mask << u"7912"_s << u"+7 (912"_s;
        QTest::newRow("five digits") << mask << u"79123"_s << u"+7 (912) 3"_s;
        QTest::newRow("eleven digits: complete") << mask << u"79123456789"_s << u"+7 (912) 345-67-89"_s;
        // The mask has eleven digit places, so the final 0 finds none and is left out.
        QTest::newRow("a twelfth digit is dropped") << mask << u"791234567890"_s << u"+7 (912) 345-67-89"_s;
        // The brackets, hyphens and spaces of the input are thrown away and written anew from the
        // mask; the digits 89123456789 fill all eleven places.
        QTest::newRow("national number with brackets, hyphens, spaces and a word")
            << mask << u"8 (912) 345-67-89 звонить"_s << u"+8 (912) 345-67-89"_s;
        QTest::newRow("letters only") << mask << u"abcЖ"_s << QString();
        QTest::newRow("letters between digits") << mask << u"7a9"_s << u"+7 (9"_s;
        // Unlike "7a9", no digit follows the letter, so the " (" after the 7 is not written.
        QTest::newRow("a letter after a digit writes no literal") << mask << u"7a"_s << u"+7"_s;
        // Without a digit no literal is written at all, so the result is empty rather than a lone
        // plus.
        QTest::newRow("a typed plus is the mask's own") << mask << u"+"_s << QString();
        QTest::newRow("plus then digit") << mask << u"+7"_s << u"+7"_s;
        QTest::newRow("an eight first stays the first digit") << mask << u"8"_s << u"+8"_s;
        QTest::newRow("written literals are refiltered") << mask << u"+7 (912)3"_s << u"+7 (912) 3"_s;
        // The digits are kept in their own script and not turned into ASCII ones.
        QTest::newRow("other scripts' decimal digits") << mask << u"٧٩١٢"_s << u"+٧ (٩١٢"_s;
        QTest::newRow("devanagari digits") << mask << u"७९"_s << u"+७ (९"_s;
        // Numbers that are not decimal digits pass the filter but fit no digit place.
        QTest::newRow("superscript and roman numerals") << mask << u"²Ⅻ7"_s << u"+7"_s;
        // A digit with a combining mark is one character whose mark is not a digit.
        QTest::newRow("digit with a combining accent") << mask << u"7\u03019"_s << u"+9"_s;
        QTest::newRow("full-width digits") << mask << u"７９"_s << u"+７ (９"_s;
        QTest::newRow("punctuation only") << mask << u"() - +"_s << QString();
        QTest::newRow("empty text") << mask << QString() << QString();
        QTest::newRow("empty pattern leaves the text") << QString() << u"a+7 (9"_s << u"a+7 (9"_s;
        // Traced: 1 does not fit the first letter place and is skipped, é fills it, 2 is skipped,
        // b fills the second, and the hyphen is written because 3 follows for the digit place.
        QTest::newRow("letter places take letters and marks") << u"**-#"_s << u"1é2b3"_s << u"éb-3"_s;
    }

    void phoneMaskPlacesDigitsOnly()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(PhoneFormatter(pattern).format(text), masked);
    }

    // The base class keeps the pattern it is given but does not apply it; masking comes from the
    // subclass, so even the phone pattern leaves a text unchanged here.
    void plainFormatterPassesEverything()
    {
        const Formatter plain(Formatter::phoneMask);
        QCOMPARE(plain.pattern(), Formatter::phoneMask);
        QCOMPARE(plain.digit(), u"#"_s);
        QCOMPARE(plain.alphabetic(), u"*"_s);
        for (const QString& text : {u"abc"_s, u"+7(9"_s, u"79123456789012"_s, QString()})
            QCOMPARE(plain.format(text), text);
        // The rule dispatches to the object's own class.
        const std::unique_ptr<Formatter> phone = Formatter::forKeyboardType(KeyboardType::phonePad);
        QCOMPARE(phone->format(u"79"_s), u"+7 (9"_s);
        // The number pad also enters digits but gets the plain formatter, so a numeric field is
        // not forced into a phone number's shape.
        QCOMPARE(Formatter::forKeyboardType(KeyboardType::numberPad)->format(u"79"_s), u"79"_s);
    }

    // Each row gives the text before the edit, the range to replace, the replacement, the text
    // then in the field, and the answer. False means the formatter has written the result itself
    // and the field must not apply the edit again. True comes only when both the result and the
    // replacement are empty.
    void delegateAnswer_data()
    {
        QTest::addColumn<KeyboardType>("keyboard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("location");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("answer");
        const auto phone = KeyboardType::phonePad;
        const auto plain = KeyboardType::defaultType;
        // Inserting 9 at position 2 of "+7" gives "+79", which is masked again as "+7 (9".
        QTest::newRow("phone: masked text written, field must not edit again")
            << phone << u"+7"_s << qsizetype(2) << qsizetype(0) << u"9"_s << u"+7 (9"_s << false;
        QTest::newRow("phone: nothing left answers true")
            << phone << u"+7"_s << qsizetype(0) << qsizetype(2) << QString() << QString() << true;
        // The field would put the refused letter back over the emptied text.
        QTest::newRow("phone: a letter into an empty field is dropped")
            << phone << QString() << qsizetype(0) << qsizetype(0) << u"a"_s << QString() << false;
        // The plain formatter writes the joined text too, so true here would let the field insert
        // "na" a second time.
        QTest::newRow("plain: passes and answers false")
            << plain << u"An"_s << qsizetype(2) << qsizetype(0) << u"na"_s << u"Anna"_s << false;
        QTest::newRow("plain: empty answers true")
            << plain << u"A"_s << qsizetype(0) << qsizetype(1) << QString() << QString() << true;
        QTest::newRow("e-mail keyboard is plain")
            << KeyboardType::emailAddress << u"a@"_s << qsizetype(2) << qsizetype(0) << u"79"_s << u"a@79"_s << false;
    }

    void delegateAnswer()
    {
        QFETCH(KeyboardType, keyboard);
        QFETCH(QString, text);
        QFETCH(qsizetype, location);
        QFETCH(qsizetype, length);
        QFETCH(QString, replacement);
        QFETCH(QString, written);
        QFETCH(bool, answer);
        TextField field;
        field.setKeyboardType(keyboard);
        field.setText(text);
        // The field has no delegate and the formatter is called directly, so the text compared
        // next is what the formatter wrote, with no edit by the field mixed in.
        QCOMPARE(
            Formatter::forKeyboardType(keyboard)->shouldChangeCharacters(&field, Range{location, length}, replacement),
            answer);
        QCOMPARE(field.text(), written);
    }

    // The caret follows digits, not raw positions: after an insertion it stands behind the last
    // digit entered, after a deletion where the removed part began, and a literal in the way is
    // stepped over.
    void editsInAField_data()
    {
        QTest::addColumn<KeyboardType>("keyboard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("shown");
        // Where the cursor is afterwards: at the edit, so that the next key lands there.
        QTest::addColumn<int>("caret");
        const auto phone = KeyboardType::phonePad;
        const QString ten = u"+7 (912) 345"_s;
        QTest::newRow("typing 7") << phone << QString() << 0 << typed(u"7"_s) << u"+7"_s << 2;
        QTest::newRow("typing 7 then 9") << phone << QString() << 0 << typed(u"79"_s) << u"+7 (9"_s << 5;
        // Thirteen digits are typed; the last two find no place, and the caret stays at 18, the
        // end of the full mask.
        QTest::newRow("typing a whole number and more")
            << phone << QString() << 0 << typed(u"7912345678901"_s) << u"+7 (912) 345-67-89"_s << 18;
        QTest::newRow("typing a plus first") << phone << QString() << 0 << typed(u"+8"_s) << u"+8"_s << 2;
        QTest::newRow("typing letters") << phone << QString() << 0 << typed(u"abc"_s) << QString() << 0;
        QTest::newRow("typing letters after digits") << phone << u"+7 (9"_s << 5 << typed(u"ab"_s) << u"+7 (9"_s << 5;
        QTest::newRow("typing a letter where a literal comes next")
            << phone << u"+7"_s << 2 << typed(u"x"_s) << u"+7"_s << 2;
        QTest::newRow("pasting a national number with a word")
            << phone << QString() << 0 << pasted(u"8 (912) 345-67-89 звонить"_s) << u"+8 (912) 345-67-89"_s << 18;
        QTest::newRow("pasting other scripts' digits")
            << phone << QString() << 0 << pasted(u"٧٩١٢٣"_s) << u"+٧ (٩١٢) ٣"_s << 10;
        // The text stays; the cursor steps over the literal, so the next Backspace takes the digit.
        QTest::newRow("backspace just behind a literal changes nothing")
            << phone << u"+7 (912) 3"_s << 9 << key(Qt::Key_Backspace) << u"+7 (912) 3"_s << 7;
        // Removing the 9 leaves "+7 (", which masks to "+7", so no literals dangle behind the last
        // digit.
        QTest::newRow("deleting the last digit takes its literals")
            << phone << u"+7 (9"_s << 5 << key(Qt::Key_Backspace) << u"+7"_s << 2;
        QTest::newRow("deleting the only digit empties the field")
            << phone << u"+7"_s << 2 << key(Qt::Key_Backspace) << QString() << 0;
        // Without the 9 the digits are 7123, so the 3 moves into the brackets and the caret stays
        // at 4, before the 1.
        QTest::newRow("delete key inside the number")
            << phone << u"+7 (912) 3"_s << 4 << key(Qt::Key_Delete) << u"+7 (123"_s << 4;
        // Deleting ")" leaves the digits unchanged, so the same text is written again; the caret
        // moves from 7 to 9, before the 3, where the next Delete removes a digit.
        QTest::newRow("delete key before a literal steps over it")
            << phone << ten << 7 << key(Qt::Key_Delete) << ten << 9;
        // Cutting 912 leaves 7345, masked as "+7 (345", with the caret at the start of the cut.
        QTest::newRow("cutting the middle")
            << phone << ten << 0 << selecting(4, 3, key(Qt::Key_X, Qt::ControlModifier)) << u"+7 (345"_s << 4;
        QTest::newRow("cutting everything")
            << phone << u"+7 (912"_s << 0 << selecting(0, 7, key(Qt::Key_X, Qt::ControlModifier)) << QString() << 0;
        QTest::newRow("input method commit") << phone << u"+7 (9"_s << 5 << committed(u"12"_s) << u"+7 (912"_s << 7;
        QTest::newRow("typing then deleting")
            << phone << QString() << 0 << then(typed(u"791"_s), key(Qt::Key_Backspace)) << u"+7 (9"_s << 5;
        // The 0 goes in after the 9, giving 79012345; the following digits move on one place, and
        // a hyphen appears as the last one crosses it.
        QTest::newRow("typing in the middle") << phone << ten << 5 << typed(u"0"_s) << u"+7 (901) 234-5"_s << 6;
        QTest::newRow("typing two in the middle") << phone << ten << 5 << typed(u"00"_s) << u"+7 (900) 123-45"_s << 7;
        // The caret stands before ")", but the new digit belongs behind it, so it lands at index 9
        // and the caret goes to 10.
        QTest::newRow("typing before a literal") << phone << ten << 7 << typed(u"0"_s) << u"+7 (912) 034-5"_s << 10;
        QTest::newRow("a letter typed in the middle") << phone << ten << 5 << typed(u"x"_s) << ten << 5;
        QTest::newRow("backspace in the middle")
            << phone << ten << 6 << key(Qt::Key_Backspace) << u"+7 (923) 45"_s << 5;
        QTest::newRow("pasting in the middle") << phone << ten << 5 << pasted(u"00"_s) << u"+7 (900) 123-45"_s << 7;
        // Replacing 12 with 8 gives 798345, and the caret stands behind the 8.
        QTest::newRow("typing over a selection in the middle")
            << phone << ten << 0 << selecting(5, 2, typed(u"8"_s)) << u"+7 (983) 45"_s << 6;
        QTest::newRow("name field is never masked")
            << KeyboardType::defaultType << QString() << 0 << typed(u"Анна +7(9"_s) << u"Анна +7(9"_s << 9;
        QTest::newRow("typing in the middle of a name")
            << KeyboardType::defaultType << u"Ана"_s << 2 << typed(u"н"_s) << u"Анна"_s << 3;
        QTest::newRow("e-mail field is never masked")
            << KeyboardType::emailAddress << QString() << 0 << pasted(u"79@x.ru"_s) << u"79@x.ru"_s << 7;
    }

    void editsInAField()
    {
        QFETCH(KeyboardType, keyboard);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(Edit, edit);
        QFETCH(QString, shown);
        QFETCH(int, caret);
        QWidget window;
        window.resize(390, 200);
        auto* field = new TextField(&window);
        field->setGeometry(10, 10, 300, 36);
        field->setKeyboardType(keyboard);
        MaskingDelegate delegate;
        field->setDelegate(&delegate);
        field->setText(text);
        // A cursor position refers to text already in the field, so the text is set first.
        field->setCursorPosition(cursor);
        window.show();
        QApplication::setActiveWindow(&window);
        // The window is shown and active and the field focused before the edit, so keys and
        // shortcuts meet a field being edited, as on a screen.
        field->setFocus();
        edit(field);
        QCOMPARE(field->text(), shown);
        QCOMPARE(field->cursorPosition(), caret);
    }
};

QTEST_MAIN(TestInputMasks)
#include "tst_InputMasks.moc"
