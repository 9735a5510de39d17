/*
 * Flattens the tree of accessible interfaces under a window into a list, then checks each node
 * that is a keyboard stop or has a control's role. A problem is reported as text, so a test can
 * compare the whole list with an empty one.
 */
#include "AccessibilityTesting.h"

#include "kit/ui/FocusChain.h"

#include <QAccessible>
#include <QWidget>

namespace {

void walk(QAccessibleInterface* node, QList<QAccessibleInterface*>& out)
{
    // An invisible node ends the descent, so its children are not looked at either.
    if (!node || node->state().invisible)
        return;
    out.append(node);
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), out);
}

} // namespace

QStringList unnamedControls(QWidget* window)
{
    static const QList<QAccessible::Role> controlRoles{QAccessible::Button,       QAccessible::CheckBox,
                                                       QAccessible::EditableText, QAccessible::ListItem,
                                                       QAccessible::MenuItem,     QAccessible::AlertMessage};
    QList<QAccessibleInterface*> nodes;
    walk(QAccessible::queryAccessibleInterface(window), nodes);
    QStringList problems;
    for (QAccessibleInterface* node : nodes) {
        // A node need not stand for a widget; without one, it is checked by its role alone and
        // reported as "?".
        auto* widget = qobject_cast<QWidget*>(node->object());
        const bool reachable = widget && kit::FocusChain::isStop(widget);
        if (!reachable && !controlRoles.contains(node->role()))
            continue;
        const QString what = widget
                                 ? QString::fromLatin1(widget->metaObject()->className()) + u'/' + widget->objectName()
                                 : QStringLiteral("?");
        if (node->text(QAccessible::Name).trimmed().isEmpty())
            problems.append(what + QStringLiteral(": no name"));
        // Client is the role Qt gives a plain QWidget by default, so it counts as none.
        if (node->role() == QAccessible::NoRole || node->role() == QAccessible::Client)
            problems.append(what + QStringLiteral(": no role"));
    }
    return problems;
}
