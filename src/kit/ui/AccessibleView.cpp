/*
 * Wraps a widget for Qt's accessibility with a fixed role, optional functions for its name and
 * description, and a constant busy flag.
 */
#include "kit/ui/AccessibleView.h"

#include <QWidget>

namespace kit {

AccessibleView::AccessibleView(QWidget* widget, QAccessible::Role role, NameSource name, NameSource description,
                               bool busy)
    : QAccessibleWidget(widget, role),
      m_name(std::move(name)),
      m_description(std::move(description)),
      m_busy(busy)
{
}

QString AccessibleView::text(QAccessible::Text t) const
{
    // A text set on the widget itself wins; the functions only fill a gap, and run at each query,
    // so the answer follows the widget's current content.
    QString value = QAccessibleWidget::text(t);
    if (!value.isEmpty())
        return value;
    if (t == QAccessible::Name && m_name)
        return m_name(widget());
    if (t == QAccessible::Description && m_description)
        return m_description(widget());
    return value;
}

QAccessible::State AccessibleView::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    if (m_busy)
        s.busy = true;
    return s;
}

} // namespace kit
