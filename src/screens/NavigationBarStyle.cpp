#include "screens/NavigationBarStyle.h"

#include "kit/ui/Colors.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

void NavigationBarStyle::apply(kit::ViewController* screen)
{
    kit::NavigationController* nav = screen ? screen->navigationController() : nullptr;
    if (!nav)
        return;
    kit::NavigationBar* bar = nav->navigationBar();
    bar->setTranslucent(false);
    bar->setBarTintColor(kit::Colors::brandBlue());
    bar->setTitleTextColor(kit::Colors::onBrandBlue());
    bar->setTintColor(kit::Colors::onBrandBlue());
}
