#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QVariantAnimation;
class QWidget;

namespace kit {

// Moves a view up or down by offsets in 0.3 s, each from where the last move is heading (a running
// move is taken over): a screen that lifts itself while a low field is edited. Owned by the view.
class ViewShift : public QObject {
    Q_OBJECT
public:
    // The running animation carries `animationName` as its object name.
    ViewShift(QWidget* view, const QString& animationName);

    // The view's top moved by dy from the last target (without animations: at once).
    void by(int dy);

private:
    QPointer<QWidget> m_view;
    QPointer<QVariantAnimation> m_animation;
    QString m_animationName;
    int m_target = 0;
};

} // namespace kit
