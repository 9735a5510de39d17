/*
 * Gives a screen an Escape shortcut that pops it from its navigation stack.
 */
#include "kit/ui/EscapeBack.h"

#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

#include <QPointer>
#include <QShortcut>

namespace kit {

void popOnEscape(ViewController* screen) {
    if (!screen)
        return;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QPointer<ViewController> target(screen);
    QObject::connect(shortcut, &QShortcut::activated, screen, [target] {
        NavigationController* nav = target ? target->navigationController() : nullptr;
        // Checked at each press because the stack changes over time; with one screen there is
        // nothing to go back to.
        if (!nav || nav->topViewController() != target || nav->viewControllers().size() < 2)
            return;
        nav->popViewController(true);
    });
}

} // namespace kit
