#pragma once

#include <QAccessibleWidget>

#include <functional>

namespace kit {

// The accessibility interface of a kit view that Qt does not know: a fixed role, and a name
// made from the view when none was set (a screen's title, a cell's texts).
class AccessibleView : public QAccessibleWidget {
public:
    using NameSource = std::function<QString(const QWidget*)>;

    AccessibleView(QWidget* widget, QAccessible::Role role, NameSource name = {}, NameSource description = {},
                   bool busy = false);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

private:
    NameSource m_name;
    NameSource m_description;
    bool m_busy;
};

} // namespace kit
