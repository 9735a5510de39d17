#pragma once

namespace kit {
class ViewController;
}

// The navigation-bar look of the signed-in screens: opaque blue bar, white title and buttons.
class NavigationBarStyle {
public:
    NavigationBarStyle() = delete;

    // On the bar of the screen's navigation stack; nothing when the screen is in none.
    static void apply(kit::ViewController* screen);
};
