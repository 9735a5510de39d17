#pragma once

#include "kit/ui/AlertAction.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QList>

class QLabel;
class QAbstractButton;

namespace kit {

// An alert box presented over a screen: title, message and action buttons. A tap on an
// action dismisses the alert and then runs its handler. It appears with the focus on the first
// default action (else the cancel action), which is the bold one: Return presses it. Escape
// picks the cancel action, Tab moves between the buttons and Space or Enter presses the one
// in focus. Without actions the box stays until dismissed in code (the transient
// message box is such an alert). Shown, it is announced to assistive technologies, which
// read its title and message.
//
//   auto* alert = new AlertController(title, message);
//   alert->addAction(AlertAction(tr("Отмена"), AlertAction::Style::cancel));
//   screen->present(alert, true);
class AlertController : public ViewController {
    Q_OBJECT
public:
    enum class Style { alert };

    AlertController(const QString& title, const QString& message, Style style = Style::alert,
                    QWidget* parent = nullptr);

    QString message() const { return m_message; }
    void setMessage(const QString& message);
    Style preferredStyle() const { return m_style; }

    void addAction(const AlertAction& action);
    QList<AlertAction> actions() const { return m_actions; }
    QList<QAbstractButton*> actionButtons() const;

    // The box itself: its background and layer can be restyled.
    View* view() const { return m_box; }
    // An opaque colour painted under the box's own: a translucent box stays readable whatever the
    // screen shows behind it. Invalid (the default): none.
    void setBoxBackdrop(const QColor& color);

    bool buttonsSideBySide(int boxWidth) const;
    QSize boxSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void rebuild();
    void layoutBox();
    void choose(int index);
    int actionIndex(AlertAction::Style style) const;

    QString m_message;
    Style m_style;
    QList<AlertAction> m_actions;
    View* m_box;
    QLabel* m_titleLabel;
    QLabel* m_messageLabel;
    QList<QAbstractButton*> m_buttons;
    bool m_chosen = false;
};

} // namespace kit
