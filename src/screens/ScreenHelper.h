#pragma once

#include <QString>

#include <functional>

namespace kit {
class ViewController;
}

// The on-screen helpers of the screens: the transient message box and the delete confirmation.
class ScreenHelper {
public:
    ScreenHelper() = delete;

    // Shows a message box without buttons over the screen for the given time; any thread. On the main
    // thread the screen is watched from the call on; a caller on another thread keeps the screen alive
    // until the box is shown.
    static void showToast(const QString& message, kit::ViewController* screen, double seconds = 2.0);

    // Asks "Подтверждение" with the message over the screen; "Подтвердить" runs `confirmed`, "Отмена"
    // nothing. Main thread.
    static void confirm(const QString& message, kit::ViewController* screen, std::function<void()> confirmed);
};
