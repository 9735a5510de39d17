#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class QWidget;

namespace kit {

// Recognises a tap (press and release close together) anywhere on a view or the views in
// it and calls its action. It does not cancel touches: the press and the release still
// reach the widget under the finger, so a button under it is pressed as well. Taps on text
// input widgets are left to them.
class TapGestureRecognizer : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    TapGestureRecognizer(QWidget* view, Action action); // owned by the view
    ~TapGestureRecognizer() override;

    QWidget* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    QPoint location() const { return m_location; } // where the last tap was, in the view

Q_SIGNALS:
    void recognized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool covers(QWidget* widget) const;

    QPointer<QWidget> m_view;
    Action m_action;
    bool m_enabled = true;
    bool m_tracking = false;
    QPoint m_pressGlobal;
    QPoint m_location;
    QPoint m_lastGlobal;
    quint64 m_lastTimestamp = 0;
    int m_lastType = 0;
};

} // namespace kit
