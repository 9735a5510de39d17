#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kit {

struct Notification;
class TapGestureRecognizer;

// The keyboard handling screens with text fields share. While it lives (it is owned by the view),
// a keyboard that will show over the bottom edge of the field being edited moves the view up by
// the keyboard's height; a keyboard that will hide puts the view back at the top. A keyboard
// notification without a frame, or no field being edited, changes nothing.
class KeyboardAvoidance : public QObject {
    Q_OBJECT
public:
    using ActiveField = std::function<QWidget*()>;

    KeyboardAvoidance(QWidget* view, ActiveField activeField);
    ~KeyboardAvoidance() override;

    QWidget* view() const { return m_view; }

    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);

    // A tap anywhere on the view ends editing there (the keyboard goes away), then runs `after`.
    // The tap cancels no touches: a control under it is still pressed.
    static TapGestureRecognizer* endEditingOnTap(QWidget* view, std::function<void()> after = {});

private:
    QPointer<QWidget> m_view;
    ActiveField m_activeField;
};

} // namespace kit
