#pragma once

namespace kit {
class ViewController;
}

// What every screen can do besides its own work: hide the keyboard on a tap.
class ScreenExtension {
public:
    ScreenExtension() = delete;

    // A tap anywhere on the screen's view calls dismissKeyboard; the tap still reaches the view
    // under it (it cancels no touches).
    static void hideKeyboardWhenTappedAround(kit::ViewController* screen);
    // Ends editing on the screen's view, so the keyboard goes away.
    static void dismissKeyboard(kit::ViewController* screen);
};
