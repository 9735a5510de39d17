#pragma once

#include <QFocusFrame>
#include <QList>
#include <QPointer>

namespace kit {

class InputWatcher;

// The ring drawn round the control that has the keyboard focus (buttons, switches, text
// fields, cells, menu rows, a picker's days and wheels), while the keyboard is in use. It lies
// over the control's edge, except for a text field: there it lies around the field, outside it,
// so that it never covers the text (in the nearest ancestor with room for it). It shows
// while the keyboard is in use:
// a key press shows it, a click or a touch hides it (a focus given at start shows none). One ring
// for the application, installed by the kit's controls; a screen has nothing to do for it. As a
// focus frame it is no part of the accessibility tree.
class FocusRing : public QFocusFrame {
    Q_OBJECT
public:
    static void install();
    // Whether `widget` shows the ring while it has the focus.
    static bool isRinged(const QWidget* widget);
    // The ring on screen now, or nullptr.
    static FocusRing* current();
    QWidget* target() const { return m_target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusRing(QWidget* target);
    friend class InputWatcher;
    static void follow(QWidget* focused);
    void place();
    void watchUpTo(QWidget* host);

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_watched; // the target and its ancestors below the ring's parent
};

} // namespace kit
