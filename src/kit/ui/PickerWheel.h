#pragma once

#include <QWidget>

namespace kit {

// One wheel of a picker: the numbers of a range on a turning drum, the chosen one in the
// middle band. Turned by dragging, the mouse wheel, a tap on a neighbour, or from the keyboard
// (Tab reaches it; Up and Down turn it one row, PageUp and PageDown five); it wraps around at
// the ends (as hours and minutes do). Rows grow with the text.
class PickerWheel : public QWidget {
    Q_OBJECT
public:
    explicit PickerWheel(int minimum = 0, int maximum = 59, QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    static constexpr int kRowHeight = 36; // at the design's text size
    static int rowHeight();
    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int wrap(int value) const;
    void step(int rows);

    int m_minimum;
    int m_maximum;
    int m_value;
    qreal m_dragOffset = 0; // pixels the drum is turned past the value while dragging
    int m_pressY = 0;
    bool m_dragging = false;
    int m_wheelRemainder = 0;
};

} // namespace kit
