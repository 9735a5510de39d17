/*
 * Puts a gate in front of a line edit: keys, pastes, deletions and input method commits become a
 * range and a replacement, and replaceCharacters() lets the delegate refuse or alter them before
 * the text changes. Undo and redo ask the same question in historyStep(), because they must run on
 * the line edit's own history. Editing state is separate: focus events and the responder calls
 * meet in beginEditing() and finishEditing(), which hand over from the previous field, drive the
 * input panel and notify. The rest fits the font to the width and shows a long text from its start
 * while the field is at rest.
 */
#include "kit/ui/TextField.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/InputPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHideEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBoundaryFinder>

namespace kit {

namespace {
// The field being edited, shared by all fields of the process. The guarded pointer reads as null
// once that field is destroyed.
QPointer<TextField>& currentResponder()
{
    static QPointer<TextField> field;
    return field;
}

// The smallest edit turning `before` into `after`: common head and tail kept.
void difference(const QString& before, const QString& after, Range& range, QString& replacement)
{
    // Turning "abcd" into "abXd" gives head 2 and tail 1, so the range is {2, 1} and the
    // replacement "X".
    qsizetype head = 0;
    const qsizetype shorter = qMin(before.size(), after.size());
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    // The tail may not overlap the head. For "aa" to "a" the head is 1 and the limit 0, giving
    // range {1, 1}; counting the same letter twice would give an empty range and lose the
    // deletion.
    qsizetype tail = 0;
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    range = Range{head, before.size() - head - tail};
    replacement = after.mid(head, after.size() - head - tail);
}

QString oneLine(QString text)
{
    // The pair goes first, or each Windows line break would become two spaces.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}
} // namespace

TextField::TextField(QWidget* parent) : QLineEdit(parent)
{
    FocusRing::install();
    Accessibility::install();
    // The line edit would apply a drop or a drag by itself, without the delegate being asked.
    setAcceptDrops(false);
    setDragEnabled(false);
    QFont f = font();
    Fonts::setSize(f, 16);
    setFont(f);
    setMinimumHeight(34);
    applyBorderStyle();
    // A text too long for the field, set in code while nobody edits it, shows from its start, as
    // a field at rest does, not scrolled to its end where QLineEdit leaves the cursor.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // In this order, because restAtStart() measures the text in the font that adjustFontSize()
        // settles on.
        adjustFontSize();
        restAtStart();
    });
    // A cursor move that restAtStart() did not make is somebody's choice of position, so
    // focusInEvent() must no longer jump to the end.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        if (!m_placingCursor)
            m_restingAtStart = false;
    });
}

TextField::~TextField()
{
    // Only the panel is told. editingDidEnd and the delegate's end call are not sent for a field
    // that is being destroyed.
    if (m_editing) {
        if (InputPanel* panel = InputPanel::forWindow(window(), false))
            panel->hideFor(this);
    }
}

TextField* TextField::firstResponder()
{
    return currentResponder();
}

QColor TextField::placeholderColor() const
{
    return palette().color(QPalette::PlaceholderText);
}

void TextField::setPlaceholderColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, color);
    setPalette(pal);
}

void TextField::setPlaceholder(const QString& text)
{
    setPlaceholderText(text);
    updateAccessibleName();
}

void TextField::setAttributedPlaceholder(const QString& text, const QColor& color)
{
    setPlaceholderText(text);
    setPlaceholderColor(color);
    updateAccessibleName();
}

void TextField::updateAccessibleName()
{
    // A name other than the last one set here comes from the owner and stays. Otherwise a sibling
    // label with this field as its buddy wins over the placeholder. Showing the field repeats the
    // search, as the label may have been linked later.
    if (accessibleName() != m_autoAccessibleName)
        return; // set by the owner
    QString name = placeholderText();
    if (parentWidget())
        for (const QLabel* label : parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == this && !label->text().isEmpty())
                name = label->text();
    m_autoAccessibleName = name;
    setAccessibleName(name);
}

void TextField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    updateAccessibleName();
    restAtStart();
}

QColor TextField::textColor() const
{
    return palette().color(QPalette::Text);
}

void TextField::setTextColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::Disabled, QPalette::Text, color);
    setPalette(pal);
}

void TextField::setKeyboardType(KeyboardType type)
{
    m_keyboardType = type;
    // The hints of the previous type are cleared so that types do not add up. Other hints stay,
    // such as the hidden-text one QLineEdit sets for passwords.
    Qt::InputMethodHints hints =
        inputMethodHints() & ~(Qt::ImhDialableCharactersOnly | Qt::ImhEmailCharactersOnly | Qt::ImhUrlCharactersOnly |
                               Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);
    switch (type) {
    case KeyboardType::phonePad:
    case KeyboardType::namePhonePad:
        hints |= Qt::ImhDialableCharactersOnly;
        break;
    case KeyboardType::emailAddress:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
    case KeyboardType::url:
        hints |= Qt::ImhUrlCharactersOnly;
        break;
    case KeyboardType::numberPad:
        hints |= Qt::ImhDigitsOnly;
        break;
    case KeyboardType::decimalPad:
        hints |= Qt::ImhFormattedNumbersOnly;
        break;
    case KeyboardType::numbersAndPunctuation:
        hints |= Qt::ImhPreferNumbers;
        break;
    default:
        break;
    }
    setInputMethodHints(hints);
}

void TextField::setSecureTextEntry(bool secure)
{
    // This also rules out cut and copy, which need the Normal echo mode.
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setBorderStyle(BorderStyle style)
{
    m_borderStyle = style;
    applyBorderStyle();
}

void TextField::applyBorderStyle()
{
    // Frame and base colour are switched off so that border and background come from the layer
    // alone. The text margins below keep the text clear of the border, and textRoom() subtracts
    // them again.
    setFrame(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    Layer* lay = layer();
    switch (m_borderStyle) {
    case BorderStyle::none:
        lay->setBorderColor(std::nullopt);
        lay->setBorderWidth(0);
        lay->setCornerRadius(0);
        setTextMargins(0, 0, 0, 0);
        break;
    case BorderStyle::line:
        lay->setBorderColor(QColor(0, 0, 0, 90));
        lay->setBorderWidth(1);
        lay->setCornerRadius(0);
        setTextMargins(6, 0, 6, 0);
        break;
    case BorderStyle::roundedRect:
        lay->setBackgroundColor(Qt::white);
        lay->setBorderColor(QColor(0, 0, 0, 40));
        lay->setBorderWidth(1);
        lay->setCornerRadius(5);
        setTextMargins(8, 0, 8, 0);
        break;
    }
}

void TextField::setInputView(QWidget* view)
{
    // The panel is left as it is here; beginEditing() is where the views are handed to it.
    m_inputView = view;
    if (view && !m_editing)
        view->hide();
}

void TextField::setInputAccessoryView(QWidget* view)
{
    m_accessoryView = view;
    if (view && !m_editing)
        view->hide();
}

QWidget* TextField::nextControl() const
{
    // The item is asked for its view at each call, so the chain follows the view it has now.
    if (m_nextItem)
        return m_nextItem->view();
    return m_nextControl;
}

void TextField::setNextControl(QWidget* control)
{
    // A widget and a bar item exclude each other, so each setter clears the other's pointer;
    // nextControl() would otherwise prefer the item.
    m_nextItem = nullptr;
    m_nextControl = control;
}

void TextField::setNextControl(BarButtonItem* item)
{
    m_nextControl = nullptr;
    m_nextItem = item;
}

void TextField::chainReturn(const QList<QWidget*>& controls)
{
    // Only text fields get a link, but any control can be its target. In field, button, field the
    // first leads to the button, the button leads nowhere, and the last keeps the next control it
    // had.
    for (qsizetype i = 0; i + 1 < controls.size(); ++i)
        if (auto* field = qobject_cast<TextField*>(controls.at(i)))
            field->setNextControl(controls.at(i + 1));
}

bool TextField::moveToNextControl()
{
    QWidget* next = nextControl();
    if (!next || !FocusChain::isStop(next) || (m_nextItem && !m_nextItem->isEnabled()))
        return false;
    FocusChain::focus(next);
    return true;
}

void TextField::returnPressed()
{
    // A delegate that returns false has dealt with Return itself, so the focus stays where the
    // delegate left it. Without a delegate, Return simply moves on.
    const bool taken = delegate() ? delegate()->textFieldShouldReturn(this) : true;
    if (!taken || (!m_nextControl && !m_nextItem) || moveToNextControl())
        return;
    // Try again once the delegate's posted work has run; meanwhile nobody else took the focus.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget* now = QApplication::focusWidget();
            if (now && now != this && FocusChain::isStop(now))
                return; // the user went elsewhere
            // If the next control still cannot take the focus, editing resumes here, as the
            // delegate may have ended it in the meantime.
            if (!moveToNextControl() && isVisible() && isEnabled())
                becomeFirstResponder();
        },
        Qt::QueuedConnection);
}

bool TextField::becomeFirstResponder()
{
    if (!isEnabled())
        return false;
    // Focus normally starts editing through focusInEvent(). The direct call below covers the cases
    // where no such event comes: an inactive window, or a field that kept the focus after its
    // editing ended.
    setFocus(Qt::OtherFocusReason);
    if (!m_editing)
        beginEditing();
    return true;
}

bool TextField::resignFirstResponder()
{
    if (hasFocus())
        clearFocus(); // ends editing through focusOutEvent
    // Reached when the field was editing without the focus, for example while the input view held
    // it.
    if (m_editing)
        finishEditing();
    return true;
}

void TextField::beginEditing()
{
    if (m_editing)
        return;
    // The other field finishes first, so its end notices arrive before the begin notices of this
    // one.
    if (TextField* other = currentResponder(); other && other != this)
        other->resignFirstResponder();
    // Set before the panel and the listeners are involved, so a handler that calls
    // becomeFirstResponder() again does not start editing twice.
    m_editing = true;
    currentResponder() = this;
    if (m_inputView || m_accessoryView) {
        if (InputPanel* panel = InputPanel::forWindow(window()))
            panel->showFor(this, m_accessoryView, m_inputView);
    }
    // A slot of the signal may delete the field, so it is checked before the delegate is used.
    QPointer<TextField> self(this);
    Q_EMIT editingDidBegin();
    if (self && delegate())
        delegate()->textFieldDidBeginEditing(this);
}

void TextField::finishEditing()
{
    if (!m_editing)
        return;
    // Cleared before anybody is told: a handler that resigns again finds nothing to do, and one
    // that starts editing another field does not have its state overwritten.
    m_editing = false;
    if (currentResponder() == this)
        currentResponder() = nullptr;
    if (InputPanel* panel = InputPanel::forWindow(window(), false))
        panel->hideFor(this);
    QPointer<TextField> self(this);
    Q_EMIT editingDidEnd();
    if (self && delegate())
        delegate()->textFieldDidEndEditing(this);
}

void TextField::focusInEvent(QFocusEvent* event)
{
    // Editing that begins other than with a click goes on at the end of a text shown from its start.
    if (m_restingAtStart && event->reason() != Qt::MouseFocusReason)
        setCursorPosition(static_cast<int>(text().size()));
    m_restingAtStart = false;
    QLineEdit::focusInEvent(event);
    beginEditing();
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Another window or a popup, such as the context menu, borrows the focus for a while; editing
    // and the panel go on.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Working the input view (a calendar under the field) keeps the field editing.
    QWidget* next = QApplication::focusWidget();
    InputPanel* panel = InputPanel::forWindow(window(), false);
    if (next && panel && panel->field() == this && panel->isAncestorOf(next))
        return;
    finishEditing();
}

void TextField::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    // Taken off the screen (not just the window minimised): no longer the first responder.
    if (m_editing && !event->spontaneous())
        resignFirstResponder();
}

void TextField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_editing)
        resignFirstResponder();
}

void TextField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    adjustFontSize();
    restAtStart();
}

void TextField::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSize = adjusts;
    // The font from before any shrinking is put back and then forgotten, so switching this on
    // later starts from the font in use at that time.
    if (!adjusts && m_fullFont) {
        setFont(*m_fullFont);
        m_fullFont.reset();
    }
    adjustFontSize();
}

void TextField::restAtStart()
{
    if (m_editing || hasFocus() || text().isEmpty() || fontMetrics().horizontalAdvance(displayText()) <= textRoom())
        return;
    // Tells the cursorPositionChanged handler that this move is not the user's. The resting flag
    // is set only after it, and focusInEvent() uses it to continue at the end of the text.
    m_placingCursor = true;
    setCursorPosition(0);
    m_placingCursor = false;
    m_restingAtStart = true;
}

int TextField::textRoom() const
{
    const QMargins margins = textMargins();
    const int frame = hasFrame() ? 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    // With contents 200 wide and the roundedRect margins, 200 - 8 - 8 - 0 - 4 = 180 pixels are
    // left for the text.
    return contentsRect().width() - margins.left() - margins.right() - frame - 4;
}

void TextField::adjustFontSize()
{
    if (!m_adjustsFontSize)
        return;
    if (!m_fullFont)
        m_fullFont = font();
    const int room = textRoom();
    // Shrinking only takes back what text scaling added: 24 points at scale 1.5 may go down to 16.
    // At scale 1 or less the limit is the full size, so the font stays.
    const qreal smallest = m_fullFont->pointSizeF() / qMax<qreal>(1.0, Fonts::scale());
    // Each pass starts from the full font, so the text grows back when it gets shorter or the
    // field wider.
    QFont f = *m_fullFont;
    // Measures displayText(), so a password is fitted by its mask characters and not by its
    // letters.
    while (room > 0 && QFontMetrics(f, this).horizontalAdvance(displayText()) > room && f.pointSizeF() > smallest)
        f.setPointSizeF(qMax(smallest, f.pointSizeF() * 0.96));
    if (f != font())
        setFont(f);
}

TextField::Caret TextField::caret() const
{
    return Caret{cursorPosition(), hasSelectedText() ? selectionStart() : -1, static_cast<int>(selectionLength())};
}

void TextField::restore(const Caret& c)
{
    // A negative length selects backwards and leaves the cursor at the left end: a selection from
    // 2 to 5 with the cursor at 2 is set as (5, -3).
    if (c.selectionStart >= 0 && c.selectionLength > 0) {
        // Keep the cursor at the end where it was.
        if (c.cursor == c.selectionStart)
            setSelection(c.selectionStart + c.selectionLength, -c.selectionLength);
        else
            setSelection(c.selectionStart, c.selectionLength);
    } else {
        deselect();
        setCursorPosition(c.cursor);
    }
}

Range TextField::selectedRange() const
{
    if (hasSelectedText())
        return Range{selectionStart(), selectionLength()};
    return Range{cursorPosition(), 0};
}

bool TextField::replaceCharacters(const Range& range, const QString& replacement)
{
    // Checked before the delegate is asked, so the delegate gets a range that lies within the
    // current text.
    if (isReadOnly() || !m_editableByUser || range.location < 0 || range.length < 0 || range.end() > text().size())
        return false;
    const QString before = text();
    const Caret saved = caret();
    QPointer<TextField> self(this);
    const bool allowed = delegate() ? delegate()->shouldChangeCharacters(this, range, replacement) : true;
    if (!self)
        return false;
    const Caret now = caret();
    // A delegate that formats the text sets it itself and returns false. Any difference in text,
    // cursor or selection counts as such an edit, and putting the old caret back would then undo
    // the position it chose.
    const bool delegateEdited = text() != before || now.cursor != saved.cursor ||
                                now.selectionStart != saved.selectionStart ||
                                now.selectionLength != saved.selectionLength;
    if (!allowed) {
        if (!delegateEdited)
            restore(saved);
        return false;
    }
    // Agreed: apply to the text as it is now (the delegate may have changed it).
    if (range.end() > text().size())
        return false;
    // An empty edit that was allowed counts as done, without touching the undo history.
    if (range.length == 0 && replacement.isEmpty())
        return true;
    // Selecting and then using del() or insert() keeps the undo history, which setText() would
    // clear, and leaves the maximum length and the validator in force.
    if (range.length > 0)
        setSelection(static_cast<int>(range.location), static_cast<int>(range.length));
    else {
        deselect();
        setCursorPosition(static_cast<int>(range.location));
    }
    if (replacement.isEmpty())
        del();
    else
        insert(replacement);
    return true;
}

bool TextField::insertText(const QString& text)
{
    return replaceCharacters(selectedRange(), text);
}

bool TextField::deleteSelection()
{
    if (!hasSelectedText())
        return false;
    return replaceCharacters(selectedRange(), QString());
}

bool TextField::deleteBackward()
{
    if (hasSelectedText())
        return deleteSelection();
    const int cursor = cursorPosition();
    if (cursor <= 0)
        return false;
    // One user-perceived character, as the platform deletes it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text());
    // With a surrogate pair before cursor 2, the previous boundary is 0, so both units go
    // together. Without a boundary, a single unit is removed.
    finder.setPosition(cursor);
    qsizetype start = finder.toPreviousBoundary();
    if (start < 0)
        start = cursor - 1;
    return replaceCharacters(Range{start, cursor - start}, QString());
}

bool TextField::deleteForward()
{
    if (hasSelectedText())
        return deleteSelection();
    const int cursor = cursorPosition();
    if (cursor >= text().size())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text());
    finder.setPosition(cursor);
    qsizetype end = finder.toNextBoundary();
    if (end < 0)
        end = cursor + 1;
    return replaceCharacters(Range{cursor, end - cursor}, QString());
}

std::optional<Range> TextField::wordRange(bool backward) const
{
    if (hasSelectedText())
        return selectedRange();
    // Let the line edit find the word edge, then put the cursor back.
    auto* self = const_cast<TextField*>(this);
    const int cursor = cursorPosition();
    int edge;
    {
        // Listeners must not see the trial move; it would also clear the flag that marks a text
        // resting at its start.
        const QSignalBlocker blocker(self);
        if (backward)
            self->cursorWordBackward(false);
        else
            self->cursorWordForward(false);
        edge = cursorPosition();
        self->setCursorPosition(cursor);
    }
    if (edge == cursor)
        return std::nullopt;
    // In "one two" with the cursor at 7, the backward edge is 4 and the range {4, 3}. A cursor
    // that did not move has no word on that side and gave no range above.
    return backward ? Range{edge, cursor - edge} : Range{cursor, edge - cursor};
}

bool TextField::cut()
{
    if (!hasSelectedText() || echoMode() != QLineEdit::Normal || !m_editableByUser)
        return false;
    // Copied before the deletion, while there is still a selection. If the delegate refuses the
    // deletion, the text stays and the clipboard holds the copy.
    QLineEdit::copy();
    return deleteSelection();
}

bool TextField::paste()
{
    return pasteFrom(false);
}

bool TextField::pasteFrom(bool selectionClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || isReadOnly())
        return false;
    const QString clip = oneLine(clipboard->text(selectionClipboard ? QClipboard::Selection : QClipboard::Clipboard));
    // An empty clipboard still goes on when there is a selection, which is then replaced by
    // nothing.
    if (clip.isEmpty() && !hasSelectedText())
        return false;
    return insertText(clip);
}

bool TextField::undo()
{
    return historyStep(true);
}

bool TextField::redo()
{
    return historyStep(false);
}

bool TextField::historyStep(bool undoing)
{
    // Availability matters for the trial below: an undo with nothing to undo does nothing, and the
    // redo after it would then apply a different step.
    if (isReadOnly() || !m_editableByUser || (undoing ? !isUndoAvailable() : !isRedoAvailable()))
        return false;
    const QString before = text();
    const Caret saved = caret();
    QString after;
    {
        // Look at what the step would give, then step back; nobody sees it.
        const QSignalBlocker blocker(this);
        if (undoing)
            QLineEdit::undo();
        else
            QLineEdit::redo();
        after = text();
        if (undoing)
            QLineEdit::redo();
        else
            QLineEdit::undo();
        // The trial moved the cursor, so it is put back for the delegate to find the field
        // unchanged.
        restore(saved);
    }
    Range range;
    QString replacement;
    // Undoing "abc" typed after "x" goes from "xabc" to "x", which the delegate sees as range {1,
    // 3} with an empty replacement.
    difference(before, after, range, replacement);
    QPointer<TextField> self(this);
    const bool allowed = delegate() ? delegate()->shouldChangeCharacters(this, range, replacement) : true;
    if (!self)
        return false;
    if (text() != before)
        return false; // the delegate has set the text itself; the history no longer applies
    if (!allowed) {
        restore(saved);
        return false;
    }
    if (undoing)
        QLineEdit::undo();
    else
        QLineEdit::redo();
    return true;
}

bool TextField::isTypedText(const QKeyEvent* event) const
{
    const QString t = event->text();
    if (t.isEmpty())
        return false;
    // Format characters such as the zero-width joiner are not printable, but they are text, so
    // they are accepted before the tests below.
    const QChar first = t.at(0);
    if (first.category() == QChar::Other_Format)
        return true;
    // Keypad digits and characters from a shifted keyboard group carry these modifiers but are
    // ordinary typing.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Control shortcuts are not text; AltGr (Control+Alt) on some keyboards is.
    if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier) || (mods & Qt::MetaModifier))
        return false;
    for (const QChar c : t) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    // A character beyond the 16-bit range comes as two units, the first of which is not printable
    // by itself.
    return first.isPrint() || first.category() == QChar::Other_PrivateUse || first.isHighSurrogate();
}

bool TextField::handleEditKey(QKeyEvent* event)
{
    // A recognised key counts as handled even when its edit is refused or has nothing to do.
    // Passed on, it would reach QLineEdit, which applies it without asking. Shortcuts are tested
    // before typed text.
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        if (const auto range = wordRange(true))
            replaceCharacters(*range, QString());
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        if (const auto range = wordRange(false))
            replaceCharacters(*range, QString());
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        const int cursor = cursorPosition();
        if (hasSelectedText())
            deleteSelection();
        else if (cursor < text().size())
            replaceCharacters(Range{cursor, text().size() - cursor}, QString());
    } else if (event->matches(QKeySequence::DeleteCompleteLine)) {
        if (!text().isEmpty())
            replaceCharacters(Range{0, text().size()}, QString());
    } else if (event->matches(QKeySequence::Delete)) {
        deleteForward();
    } else if (event->key() == Qt::Key_Backspace &&
               (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier) {
        // Shift makes no difference here, so a capital typed just before does not get in the way
        // of deleting.
        deleteBackward();
    } else if (isTypedText(event)) {
        insertText(event->text());
    } else {
        return false;
    }
    return true;
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier)) {
        // Left unaccepted so that the key travels on to the parent widgets.
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Editing with a picker under it: Return is the accessory bar's "Ок", as from the picker.
        InputPanel* panel = m_editing ? InputPanel::forWindow(window(), false) : nullptr;
        if (panel && panel->isShowing() && panel->field() == this && panel->confirm()) {
            event->accept();
            return;
        }
        // The base class sends its signals first and a slot may delete the field, so moving on to
        // the next control needs this check.
        QPointer<TextField> self(this);
        QLineEdit::keyPressEvent(event); // returnPressed, editingFinished; the text stays
        if (self)
            returnPressed();
        event->accept();
        return;
    }
    if (handleEditKey(event)) {
        event->accept();
        return;
    }

    // Everything else moves the cursor or selects. Should the line edit still change the
    // text for a key not handled above, the change is taken back and offered to the delegate.
    const QString before = text();
    const Caret saved = caret();
    QLineEdit::keyPressEvent(event);
    if (text() != before) {
        const QString after = text();
        {
            const QSignalBlocker blocker(this);
            setText(before);
            restore(saved);
        }
        Range range;
        QString replacement;
        difference(before, after, range, replacement);
        replaceCharacters(range, replacement);
    }
}

void TextField::inputMethodEvent(QInputMethodEvent* event)
{
    // An event that only updates the composing text does not change the text itself, so the line
    // edit takes it without the delegate.
    if (isReadOnly() || (event->commitString().isEmpty() && event->replacementLength() == 0)) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    Range range = selectedRange();
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
        // The start is relative to the cursor: in "hello" with the cursor at 5, start -2 and
        // length 2 give {3, 2}, the final "lo". Both values are clamped, so the range fits the
        // text whatever the input method reports.
        const qsizetype start =
            qBound(qsizetype(0), qsizetype(cursorPosition() + event->replacementStart()), text().size());
        const qsizetype length = qBound(qsizetype(0), qsizetype(event->replacementLength()), text().size() - start);
        range = Range{start, length};
    }
    // The composing text is shown as usual; only the commit is an edit of the text.
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    // This copy has no commit string, so the line edit updates its composing text without
    // inserting the commit itself.
    QLineEdit::inputMethodEvent(&composing);
    replaceCharacters(range, event->commitString());
    event->accept();
}

void TextField::mouseReleaseEvent(QMouseEvent* event)
{
    // Pastes the selection clipboard where the click landed. The base class is kept out of it, as
    // it would insert the text without asking the delegate.
    if (event->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard && clipboard->supportsSelection() && !isReadOnly()) {
            deselect();
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            pasteFrom(true);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TextField::contextMenuEvent(QContextMenuEvent* event)
{
    // Replaces the standard menu, whose actions would edit the text directly. The enabled states
    // repeat the conditions the called methods check. While the menu is open the field goes on
    // editing, because focusOutEvent() ignores popups.
    QMenu menu(this);
    const bool writable = !isReadOnly() && m_editableByUser;
    const bool secure = echoMode() != QLineEdit::Normal;
    QAction* a = menu.addAction(tr("Отменить"), this, [this] { undo(); });
    a->setEnabled(writable && isUndoAvailable());
    a = menu.addAction(tr("Повторить"), this, [this] { redo(); });
    a->setEnabled(writable && isRedoAvailable());
    menu.addSeparator();
    a = menu.addAction(tr("Вырезать"), this, [this] { cut(); });
    a->setEnabled(writable && hasSelectedText() && !secure);
    a = menu.addAction(tr("Копировать"), this, [this] { QLineEdit::copy(); });
    // Needs no writable field, as copying changes nothing, but a hidden text stays uncopied.
    a->setEnabled(hasSelectedText() && !secure);
    a = menu.addAction(tr("Вставить"), this, [this] { paste(); });
    a->setEnabled(writable && QGuiApplication::clipboard() && !QGuiApplication::clipboard()->text().isEmpty());
    a = menu.addAction(tr("Удалить"), this, [this] { deleteSelection(); });
    a->setEnabled(writable && hasSelectedText());
    menu.addSeparator();
    a = menu.addAction(tr("Выделить всё"), this, [this] { selectAll(); });
    a->setEnabled(!text().isEmpty());
    menu.exec(event->globalPos());
}

} // namespace kit
