#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace kit {

// The on/off switch: a rounded track, system green when on, with a sliding knob.
// valueChanged is sent only when the user flips it, not for setOn. Tab reaches it, Space and
// Enter flip it. Unless a name is set, it is named by the label of its row (the label beside
// it on the left, in the same parent).
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on, bool animated = false);

    QColor onTintColor() const { return m_onTint; }
    void setOnTintColor(const QColor& color);

    qreal knobPosition() const { return m_position; } // 0 off .. 1 on, as drawn now
    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void moveKnob(bool animated);
    QString rowLabel() const;

    QColor m_onTint;
    qreal m_position = 0;
    bool m_animateNext = false;
    QVariantAnimation m_animation;
    QString m_autoAccessibleName;
};

} // namespace kit
