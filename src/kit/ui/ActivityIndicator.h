/*
 * Holds the indicator's look and its animation state; it starts hidden and still, and
 * startAnimating() both shows it and runs the timer that drives step().
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace kit {

// The spinning indicator: twelve spokes whose brightness runs round.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    enum class Style { large, medium };

    explicit ActivityIndicator(Style style = Style::large, QWidget* parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    // Runs from 0 to 11 and keeps its value while stopped.
    int step() const { return m_step; } // the spoke that is brightest now
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QColor m_color;
    QTimer m_timer;
    int m_step = 0;
    // Changes together with m_timer; paintEvent() uses it to choose between the fading and the
    // even look.
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
};

} // namespace kit
