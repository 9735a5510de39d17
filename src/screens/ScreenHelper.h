#pragma once

#include <QString>

#include <functional>

namespace kit {
class ViewController;
}

// The on-screen helpers of the screens: the transient message box, the delete confirmation and the
// question before unsaved work is left.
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

    // A screen's shouldPopOnBack: true at once without `unsaved` work (the screen goes back). With it,
    // asks "Изменения не сохранены" over the screen and returns false; "Остаться" (also Return and
    // Escape) keeps the screen, "Выйти без сохранения" pops it as its back button would. Main thread.
    static bool mayLeave(bool unsaved, kit::ViewController* screen);
};
