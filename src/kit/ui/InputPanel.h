#pragma once

#include <QPointer>
#include <QWidget>

namespace kit {

class TextField;

// Stands in for the on-screen keyboard of a window: while a text field with an input view
// is being edited, its accessory view and input view sit at the bottom of the window, on
// top of everything. Showing and hiding post the keyboard will-show / will-hide
// notifications with the panel's frame, as the keyboard would. Escape closes it without a
// change (the accessory bar's "Отмена").
class InputPanel : public QWidget {
    Q_OBJECT
public:
    static InputPanel* forWindow(QWidget* window, bool create = true);

    void showFor(TextField* field, QWidget* accessory, QWidget* input);
    void hideFor(TextField* field);
    TextField* field() const { return m_field; }
    bool isShowing() const { return !isHidden(); }
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit InputPanel(QWidget* window);
    void host(QWidget* widget, QPointer<QWidget>& slot, QPointer<QWidget>& home);
    void release(QPointer<QWidget>& slot, QPointer<QWidget>& home);
    void relayout();

    QPointer<TextField> m_field;
    QPointer<QWidget> m_accessory;
    QPointer<QWidget> m_input;
    QPointer<QWidget> m_accessoryHome;
    QPointer<QWidget> m_inputHome;
};

} // namespace kit
