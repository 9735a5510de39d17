#pragma once

#include <QPointer>
#include <QWidget>

namespace kit {

class TextField;

// Stands in for the on-screen keyboard of a window: while a text field with an input view
// is being edited, its accessory view and input view sit at the bottom of the window, on
// top of everything. Showing and hiding post the keyboard will-show / will-hide
// notifications with the panel's frame, as the keyboard would. Escape closes it without a
// change (the accessory bar's "Отмена"); Return or Enter, in the field or left by the panel's
// views, is the bar's "Ок".
//
// Tab goes from the field into the input view and on to the accessory bar, then out to what
// follows the field (FocusChain); the focus leaving the field and the panel ends the editing.
// When the panel closes with the focus in it, the focus goes to the window and Tab goes on
// from the field.
class InputPanel : public QWidget {
    Q_OBJECT
public:
    static InputPanel* forWindow(QWidget* window, bool create = true);

    void showFor(TextField* field, QWidget* accessory, QWidget* input);
    void hideFor(TextField* field);
    TextField* field() const { return m_field; }
    QWidget* inputView() const { return m_input; }
    QWidget* accessoryView() const { return m_accessory; }
    bool isShowing() const { return !isHidden(); }
    void cancel();
    bool confirm(); // the accessory bar's "Ок"; false when it has none

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit InputPanel(QWidget* window);
    void host(QWidget* widget, QPointer<QWidget>& slot, QPointer<QWidget>& home);
    void release(QPointer<QWidget>& slot, QPointer<QWidget>& home);
    void relayout();
    void focusMoved(QWidget* now);
    bool triggerItem(const QString& name);

    QPointer<TextField> m_field;
    QPointer<QWidget> m_accessory;
    QPointer<QWidget> m_input;
    QPointer<QWidget> m_accessoryHome;
    QPointer<QWidget> m_inputHome;
};

} // namespace kit
