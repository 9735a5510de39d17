/*
 * Draws and runs an on/off switch on top of QAbstractButton's checked state. A change of that
 * state arrives through toggled, which calls moveKnob; the knob's position is then set at once or
 * by the animation, and paintEvent derives knob place and track colour from it. User flips pass
 * through nextCheckState, which asks for animation, while setOn lets its caller choose.
 */
#include "kit/ui/Switch.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/Animations.h"
#include "kit/ui/Colors.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/FocusRing.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace kit {

namespace {
constexpr double kToggleSeconds = 0.2;
}

Switch::Switch(QWidget* parent) : QAbstractButton(parent), m_onTint(Colors::systemGreen())
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::install();
    Accessibility::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this] {
        moveKnob(m_animateNext);
        // The request counts for one change, so a later plain setChecked jumps instead of sliding.
        m_animateNext = false;
    });
    // setChecked emits toggled but not clicked, which is what keeps setOn silent.
    connect(this, &QAbstractButton::clicked, this, [this](bool checked) { Q_EMIT valueChanged(checked); });
}

void Switch::setOn(bool on, bool animated)
{
    // Setting the same state emits no toggled, so without this return m_animateNext would stay set
    // and animate some later change.
    if (isChecked() == on)
        return;
    m_animateNext = animated;
    setChecked(on);
}

void Switch::setOnTintColor(const QColor& color)
{
    m_onTint = color;
    update();
}

void Switch::nextCheckState()
{
    m_animateNext = true;
    QAbstractButton::nextCheckState();
}

void Switch::moveKnob(bool animated)
{
    const qreal target = isChecked() ? 1.0 : 0.0;
    const int ms = Animations::milliseconds(kToggleSeconds, animated);
    m_animation.stop();
    if (ms == 0 || !isVisible()) {
        m_position = target;
        update();
        return;
    }
    m_animation.setDuration(ms);
    // Starting from the drawn position lets a flip reversed at 0.6 slide back from 0.6 without a
    // jump.
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(target);
    m_animation.start();
}

void Switch::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (press && FocusChain::isCovered(this)) {
        // Accepted without flipping, so a covered switch neither reacts nor passes the key to its
        // parent.
        event->accept();
        return;
    }
    // A held Return must not flip the switch back and forth, so repeats are left out.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        // QAbstractButton would move the focus to a neighbouring button; ignoring the arrows hands
        // them to the parent.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QString Switch::rowLabel() const
{
    if (!parentWidget())
        return {};
    const int middle = geometry().center().y();
    const QLabel* best = nullptr;
    for (const QLabel* label : parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = label->geometry();
        // The label must end no further right than the switch's left edge and span its middle
        // line. With right edges at 80 and 120 and the switch at 150, the one at 120 wins.
        if (label->isHidden() || label->text().isEmpty() || g.right() > x() || middle < g.top() || middle > g.bottom())
            continue;
        if (!best || g.right() > best->geometry().right())
            best = label;
    }
    return best ? best->text() : QString();
}

void Switch::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    // Equal names mean that nobody else has set one (both start empty), so the label's present
    // text may replace it.
    if (accessibleName() == m_autoAccessibleName) {
        m_autoAccessibleName = rowLabel();
        setAccessibleName(m_autoAccessibleName);
    }
}

QSize Switch::sizeHint() const
{
    return QSize(51, 31);
}

bool Switch::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF s = QSizeF(sizeHint()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF track((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    const qreal r = track.height() / 2;
    const QColor off(120, 120, 128, 41);
    // Track colour blends from the off grey to the on tint as the knob travels.
    QColor fill;
    fill.setRgbF(static_cast<float>(off.redF() + (m_onTint.redF() - off.redF()) * m_position),
                 static_cast<float>(off.greenF() + (m_onTint.greenF() - off.greenF()) * m_position),
                 static_cast<float>(off.blueF() + (m_onTint.blueF() - off.blueF()) * m_position),
                 static_cast<float>(off.alphaF() + (m_onTint.alphaF() - off.alphaF()) * m_position));
    if (!isEnabled())
        p.setOpacity(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, r, r);
    const qreal margin = 2;
    const qreal d = track.height() - 2 * margin;
    // At 51 by 31 the knob is 27 wide and travels 51 - 4 - 27 = 20, from x 2 to x 22.
    const qreal x = track.left() + margin + (track.width() - 2 * margin - d) * m_position;
    const QRectF knob(x, track.top() + margin, d, d);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawEllipse(knob.translated(0, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
}

} // namespace kit
