#pragma once

#include <QString>

namespace kit {
class ViewController;
}

// The on-screen helpers of the screens: the transient message box.
class ScreenHelper {
public:
    ScreenHelper() = delete;

    // Shows a message box without buttons over the screen for the given time; any thread. On the main
    // thread the screen is watched from the call on; a caller on another thread keeps the screen alive
    // until the box is shown.
    static void showToast(const QString& message, kit::ViewController* screen, double seconds = 2.0);
};
