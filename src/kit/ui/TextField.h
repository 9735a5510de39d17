#pragma once

#include "kit/ui/Delegate.h"
#include "kit/ui/Layer.h"
#include "kit/ui/Range.h"
#include "kit/ui/TextFieldDelegate.h"

#include <QLineEdit>
#include <QPointer>

#include <optional>

namespace kit {

class BarButtonItem;

// A one-line text field with the platform's delegate protocol.
//
// Every edit the user makes - typing, backspace, delete, the word and line deletions, cut,
// paste, middle-click paste, input method commits, undo and redo - is first offered to the
// delegate's shouldChangeCharacters as (range in UTF-16 units of the current text,
// replacement) and applied only when it agrees. A refused edit leaves the text, the cursor
// and the selection as they were (unless the delegate set the text or the cursor itself). Setting the
// text in code is not asked. Dropping text onto the field is switched off.
//
// Editing begins when the field becomes first responder (focus, or becomeFirstResponder)
// and ends when it resigns (focus moves elsewhere, resignFirstResponder, endEditing); the
// delegate hears both. One field at a time is first responder. A field with an input view
// shows it, with its accessory view, in place of the keyboard at the bottom of the window.
//
// Its accessible name, unless one is set, is the text of the label that has it as buddy, else
// its placeholder. Escape is left to the screen (it goes back or closes the input view). With
// an input panel whose accessory bar has "Ок", Return is that "Ок".
class TextField : public QLineEdit {
    Q_OBJECT
public:
    enum class KeyboardType {
        defaultType = 0,
        asciiCapable = 1,
        numbersAndPunctuation = 2,
        url = 3,
        numberPad = 4,
        phonePad = 5,
        namePhonePad = 6,
        emailAddress = 7,
        decimalPad = 8,
    };
    enum class BorderStyle { none, line, roundedRect };

    explicit TextField(QWidget* parent = nullptr);
    ~TextField() override;

    TextFieldDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(TextFieldDelegate* delegate) { m_delegate = delegate; }

    QString placeholder() const { return placeholderText(); }
    void setPlaceholder(const QString& text);
    QColor placeholderColor() const;
    void setPlaceholderColor(const QColor& color);
    // Placeholder text drawn in its own colour.
    void setAttributedPlaceholder(const QString& text, const QColor& color);
    QColor textColor() const;
    void setTextColor(const QColor& color);

    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type); // a hint for on-screen keyboards only
    bool isSecureTextEntry() const { return echoMode() != QLineEdit::Normal; }
    void setSecureTextEntry(bool secure);

    // The font grows smaller, never below the design's size, until the whole text fits the
    // field's width (a day from a picker at a large text size); off by default.
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    // The width QLineEdit gives the text: inside the text margins and the frame, two pixels each side;
    // and what the field takes around it.
    int textRoom() const;
    int widthAroundText() const { return width() - textRoom(); }

    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style);
    Layer* layer() { return Layer::of(this); }

    QWidget* inputView() const { return m_inputView; }
    void setInputView(QWidget* view);
    // Off for a field that only its input view fills (a picker's day or time): every edit the
    // user makes (typing, deleting, cut, paste, undo) is refused before the delegate is asked, so
    // the text is always what the code set. Unlike read-only, the field still edits (takes the
    // focus, shows its input view) and copies. On by default.
    bool isEditableByUser() const { return m_editableByUser; }
    void setEditableByUser(bool editable) { m_editableByUser = editable; }
    QWidget* inputAccessoryView() const { return m_accessoryView; }
    void setInputAccessoryView(QWidget* view);

    // Where Return sends the focus once the delegate has taken the text (textFieldShouldReturn
    // answered true): the next field, or from the last field the screen's save button (a control or a
    // bar item). A control that cannot take the focus yet is tried again after what the delegate
    // posted has run (the save button that the taken text makes active); if it still cannot, the
    // focus stays in this field. Without a next control Return only does what the delegate does.
    QWidget* nextControl() const;
    void setNextControl(QWidget* control);
    void setNextControl(BarButtonItem* item);
    // Return walks `controls` in order: each text field among them gets the control after it.
    static void chainReturn(const QList<QWidget*>& controls);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_editing; }
    bool isEditing() const { return m_editing; }
    static TextField* firstResponder();

    // Edits as the user makes them: offered to the delegate, applied when it agrees.
    // Return whether the edit was applied.
    bool replaceCharacters(const Range& range, const QString& replacement);
    bool insertText(const QString& text); // over the selection or at the cursor
    bool deleteBackward();
    bool deleteForward();
    bool deleteSelection();
    bool cut();
    bool paste();
    bool undo();
    bool redo();

    Range selectedRange() const; // the selection, or an empty range at the cursor

Q_SIGNALS:
    void editingDidBegin();
    void editingDidEnd();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void adjustFontSize();
    void restAtStart(); // a long text nobody edits: shown from its start
    struct Caret {
        int cursor;
        int selectionStart;
        int selectionLength;
    };
    Caret caret() const;
    void restore(const Caret& caret);
    void beginEditing();
    void finishEditing();
    bool pasteFrom(bool selectionClipboard);
    bool historyStep(bool undoing);
    std::optional<Range> wordRange(bool backward) const;
    bool isTypedText(const QKeyEvent* event) const;
    bool handleEditKey(QKeyEvent* event); // true when the key was an edit (applied or refused)
    void applyBorderStyle();
    void updateAccessibleName();
    bool moveToNextControl(); // false when the next control cannot take the focus now
    void returnPressed();

    DelegatePointer<TextFieldDelegate> m_delegate;
    KeyboardType m_keyboardType = KeyboardType::defaultType;
    BorderStyle m_borderStyle = BorderStyle::roundedRect;
    bool m_adjustsFontSize = false;
    bool m_editableByUser = true;
    std::optional<QFont> m_fullFont; // the font before it was made smaller
    bool m_restingAtStart = false;   // a long text set in code, shown from its start
    bool m_placingCursor = false;
    QPointer<QWidget> m_nextControl;
    QPointer<BarButtonItem> m_nextItem;
    QPointer<QWidget> m_inputView;
    QPointer<QWidget> m_accessoryView;
    bool m_editing = false;
    QString m_autoAccessibleName;
};

} // namespace kit
