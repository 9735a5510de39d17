/*
 * Draws a ring of twelve spokes and turns it by moving one number, m_step, on a timer. Each tick
 * advances m_step modulo twelve and asks for a repaint; paintEvent() works out each spoke's
 * brightness from its distance behind m_step. Starting and stopping switch the timer and the
 * visibility together, and m_step survives a stop, so the next start goes on from there.
 */
#include "kit/ui/ActivityIndicator.h"

#include <QPainter>
#include <QtMath>

namespace kit {

namespace {
constexpr int kSpokes = 12;
// Integer division gives 83 ms, so a full turn takes 996 ms.
constexpr int kStepMs = 1000 / kSpokes; // one turn a second
} // namespace

ActivityIndicator::ActivityIndicator(Style style, QWidget* parent)
    : QWidget(parent),
      m_style(style),
      m_color(style == Style::large ? Qt::white : QColor(142, 142, 147))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    // The explicit hide keeps the indicator hidden when its parent is shown later.
    resize(sizeHint());
    setVisible(false);
}

void ActivityIndicator::setStyle(Style style)
{
    m_style = style;
    resize(sizeHint());
    updateGeometry();
    update();
}

void ActivityIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ActivityIndicator::startAnimating()
{
    m_animating = true;
    m_timer.start();
    setVisible(true);
    update();
}

void ActivityIndicator::stopAnimating()
{
    m_animating = false;
    m_timer.stop();
    if (m_hidesWhenStopped)
        setVisible(false);
    update();
}

void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    // Passing false does not bring back an indicator that is already hidden.
    m_hidesWhenStopped = hides;
    if (hides && !m_animating)
        setVisible(false);
}

QSize ActivityIndicator::sizeHint() const
{
    return m_style == Style::large ? QSize(37, 37) : QSize(20, 20);
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    const qreal thickness = qMax<qreal>(2.0, side / 11.0);
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at m_step is fully bright; the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor c = m_color;
        // Running, age 0 gives factor 1, age 3 gives 0.75, and ages 9 to 11 all stay at 0.25. With
        // m_step 2, spoke 5 has age (2 - 5 + 12) % 12 = 9. Stopped, all spokes get 0.5.
        c.setAlphaF(
            static_cast<float>(m_color.alphaF() * (m_animating ? qMax(0.25, 1.0 - age / double(kSpokes)) : 0.5)));
        QPen pen(c, thickness, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.save();
        p.rotate(i * 360.0 / kSpokes);
        // The round cap adds half a pen width, so the line ends that much earlier to stay inside
        // the widget.
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
        p.restore();
    }
}

} // namespace kit
