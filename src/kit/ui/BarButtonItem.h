#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QWidget;

namespace kit {

// An item of a navigation bar or a toolbar: a title or an image (asset name) with an action,
// or a flexible space. The bar that shows it makes a button for it; view() is that button.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    enum class Style { plain, done };
    using Action = std::function<void()>;

    BarButtonItem(const QString& title, Style style, Action action, QObject* parent = nullptr);
    static BarButtonItem* withImage(const QString& imageName, Action action, QObject* parent = nullptr);
    static BarButtonItem* flexibleSpace(QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name);
    // Shown over the bar's button (its keyboard shortcut, for example).
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& toolTip);
    Style style() const { return m_style; }
    bool isFlexibleSpace() const { return m_flexible; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // None: the bar's tint. A fully transparent tint makes the item invisible.
    std::optional<QColor> tintColor() const { return m_tint; }
    void setTintColor(const std::optional<QColor>& color);

    void setAction(Action action) { m_action = std::move(action); }
    void trigger(); // runs the action when the item is enabled

    QWidget* view() const { return m_view; }
    void setView(QWidget* view) { m_view = view; } // for the bars

Q_SIGNALS:
    void changed();
    void triggered();

private:
    BarButtonItem(QObject* parent, bool flexible);

    QString m_title;
    QString m_imageName;
    QString m_toolTip;
    Style m_style = Style::plain;
    bool m_flexible = false;
    bool m_enabled = true;
    std::optional<QColor> m_tint;
    Action m_action;
    QPointer<QWidget> m_view;
};

} // namespace kit
