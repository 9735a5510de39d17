/*
 * Draws a drum of numbers and turns pointer, wheel and key input into whole-row steps. The
 * handlers work out a signed row count and pass it to step(), which goes through setValue(), so
 * wrapping, repainting and valueChanged stay in one place. A drag also keeps a pixel offset that
 * paintEvent() applies to the rows, so the drum follows the pointer between two values. setValue()
 * clears that offset, so a handler that still needs it has to put it back afterwards.
 */
#include "kit/ui/PickerWheel.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Fonts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace kit {

namespace {
// Pixels a press may wander before it becomes a drag; a release below that counts as a tap.
constexpr int kDragThreshold = 4;
constexpr int kWidth = 80;
constexpr int kTextSize = 22;
} // namespace

// A maximum below the minimum is raised to it, giving a range of one value, so wrap() has a span
// to divide by.
PickerWheel::PickerWheel(int minimum, int maximum, QWidget* parent)
    : QWidget(parent),
      m_minimum(minimum),
      m_maximum(qMax(minimum, maximum)),
      m_value(minimum)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    FocusRing::install();
    Accessibility::install();
}

int PickerWheel::rowHeight()
{
    return Fonts::scaled(kRowHeight);
}

QSize PickerWheel::sizeHint() const
{
    return QSize(Fonts::scaled(kWidth), rowHeight() * 5);
}

int PickerWheel::wrap(int value) const
{
    // % keeps the sign of the dividend, hence the second round. For 0..59, -1 gives (-1 + 60) % 60
    // = 59, and 60 gives 0.
    const int span = m_maximum - m_minimum + 1;
    return m_minimum + ((value - m_minimum) % span + span) % span;
}

void PickerWheel::setValue(int value)
{
    const int wrapped = wrap(value);
    m_dragOffset = 0;
    if (wrapped == m_value) {
        update();
        return;
    }
    m_value = wrapped;
    update();
    Q_EMIT valueChanged(m_value);
}

void PickerWheel::step(int rows)
{
    if (rows != 0)
        setValue(m_value + rows);
}

void PickerWheel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int row = rowHeight();
    const qreal centre = height() / 2.0;
    const QRectF band(4, centre - row / 2.0, width() - 8, row);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(118, 118, 128, 31));
    p.drawRoundedRect(band, 8, 8);
    QFont f = font();
    Fonts::setSize(f, kTextSize);
    // One row more than fits on each side, so a half-turned drum leaves no gap at its rim. A
    // height of 180 with 36-pixel rows gives 5 / 2 + 1 = 3.
    const int rowsEachSide = height() / row / 2 + 1;
    for (int i = -rowsEachSide; i <= rowsEachSide; ++i) {
        const qreal y = centre + i * row - m_dragOffset;
        const qreal distance = qAbs(y - centre) / (height() / 2.0);
        if (distance >= 1.0)
            continue;
        const int shown = wrap(m_value + i);
        f.setBold(i == 0 && qAbs(m_dragOffset) < row / 2.0);
        p.setFont(f);
        // Rows fade and shrink towards the rim of the drum.
        p.setPen(QColor(0, 0, 0, int(255 * (1.0 - 0.75 * distance))));
        const QRectF cell(0, y - row / 2.0, width(), row);
        p.save();
        p.translate(cell.center());
        p.scale(1.0, 1.0 - 0.35 * distance * distance);
        p.translate(-cell.center());
        p.drawText(cell, Qt::AlignCenter, QStringLiteral("%1").arg(shown, 2, 10, QLatin1Char('0')));
        p.restore();
    }
}

void PickerWheel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressY = qRound(event->position().y());
    m_dragging = false;
    event->accept();
}

void PickerWheel::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int dy = m_pressY - qRound(event->position().y());
    if (!m_dragging && qAbs(dy) < kDragThreshold)
        return;
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    const int row = rowHeight();
    m_dragOffset = dy;
    // Whole rows turned so far become the value; the rest stays as the drum's offset.
    const int rows = static_cast<int>(std::trunc(m_dragOffset / row));
    if (rows != 0) {
        // The press point follows the rows already taken. With 36-pixel rows, 80 pixels upwards
        // make 2 rows, move the point by 72 and leave 8 as the offset.
        m_pressY -= rows * row;
        // Kept aside because step() ends in setValue(), which zeroes the offset.
        const qreal rest = m_dragOffset - rows * row;
        step(rows);
        m_dragOffset = rest;
    }
    update();
}

void PickerWheel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    setCursor(Qt::OpenHandCursor);
    const int row = rowHeight();
    if (m_dragging) {
        const int rows = qRound(m_dragOffset / row);
        // step(0) returns without touching the offset, so it is cleared here for a drum that falls
        // back.
        m_dragOffset = 0;
        step(rows);
        update();
    } else {
        // A tap on a neighbouring row turns it to the middle.
        const int rows = qRound((event->position().y() - height() / 2.0) / row);
        step(rows);
    }
    m_dragging = false;
    event->accept();
}

void PickerWheel::wheelEvent(QWheelEvent* event)
{
    m_wheelRemainder += event->angleDelta().y();
    // One wheel notch is 120 units. Smaller deltas add up: two of 80 turn one row and leave 40.
    const int rows = m_wheelRemainder / 120;
    m_wheelRemainder -= rows * 120;
    step(-rows);
    event->accept();
}

void PickerWheel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        step(-1);
        break;
    case Qt::Key_Down:
        step(1);
        break;
    case Qt::Key_PageUp:
        step(-5);
        break;
    case Qt::Key_PageDown:
        step(5);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace kit
