#pragma once

#include "kit/ui/Delegate.h"

namespace kit {

class TabBarController;
class ViewController;

// Told when the user picks a tab (not when the selection is set in code).
class TabBarControllerDelegate : public Delegate {
public:
    virtual bool tabBarControllerShouldSelect(TabBarController*, ViewController*) { return true; }
    virtual void tabBarControllerDidSelect(TabBarController*, ViewController*) {}
};

} // namespace kit
