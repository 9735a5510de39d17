/*
 * Slides a widget vertically by changing only its y, keeping one running target so that
 * overlapping moves add up exactly.
 */
#include "kit/ui/ViewShift.h"

#include "kit/ui/Animations.h"

#include <QVariantAnimation>
#include <QWidget>

namespace kit {

ViewShift::ViewShift(QWidget* view, const QString& animationName)
    : QObject(view),
      m_view(view),
      m_animationName(animationName)
{
}

void ViewShift::by(int dy)
{
    if (!m_view)
        return;
    if (!m_animation)
        m_target = m_view->y();
    // With the view resting at y 0, by(-100) aims at -100; by(100) arriving when it has reached
    // -40 aims at 0 and starts from -40, so paired shifts leave no drift.
    m_target += dy;
    if (m_animation)
        m_animation->stop();
    const int duration = Animations::milliseconds(0.3);
    if (duration <= 0) {
        m_view->move(m_view->x(), m_target);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(m_animationName);
    animation->setStartValue(m_view->y());
    animation->setEndValue(m_target);
    animation->setDuration(duration);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_view)
            m_view->move(m_view->x(), value.toInt());
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kit
