/*
 * Colours the bar of the navigation controller that holds the given screen. The bar is the
 * controller's, not the screen's, so the change isn't confined to that one screen.
 */
#include "journal/NavigationBarStyle.h"

#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

void NavigationBarStyle::apply(kit::ViewController* screen)
{
    kit::NavigationController* nav = screen ? screen->navigationController() : nullptr;
    if (!nav)
        return;
    kit::NavigationBar* bar = nav->navigationBar();
    const QColor tint = QColor::fromRgbF(1.0f, 0.99997437f, 0.9999913f, 1.0f);
    bar->setTranslucent(false);
    bar->setBarTintColor(QColor::fromRgbF(0.18413597f, 0.4987284f, 0.9307379f, 1.0f));
    bar->setTitleTextColor(tint);
    bar->setTintColor(tint);
}
