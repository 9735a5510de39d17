/*
 * Fills the shared storyboard with factories keyed by screen identifier and sets the one that
 * makes the first screen. It has to run before the launcher shows the storyboard or a screen asks
 * for another by identifier, as the sign-in screen does for the main and password reset screens.
 * An identifier here must match the string used at the place that opens it, since the compiler
 * checks neither.
 */
#include "app/MainStoryboard.h"

#include "app/Assets.h"
#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/MainViewController.h"
#include "guests/ui/CreateGuestRuleViewController.h"
#include "guests/ui/GuestDetailViewController.h"
#include "guests/ui/GuestsViewController.h"
#include "journal/ui/FilterDevicesViewController.h"
#include "journal/ui/FiltersViewController.h"
#include "journal/ui/VisitsViewController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "profile/ui/ChangePasswordViewController.h"
#include "profile/ui/ResetPasswordViewController.h"
#include "profile/ui/VisitorEditorViewController.h"

void MainStoryboard::registerScreens()
{
    Assets::load();
    kit::Storyboard& board = kit::Storyboard::main();
    // Starts from an empty board, so a second call does not build on the entries of the first.
    board.clear();
    // Each factory makes a new screen without a parent whenever it is called, so two openings do
    // not share fields or state.
    board.registerViewController(QStringLiteral("AuthViewController"), [] { return new AuthViewController; });
    board.registerViewController(QStringLiteral("MainViewController"), [] { return new MainViewController; });
    board.registerViewController(QStringLiteral("GuestsViewController"), [] { return new GuestsViewController; });
    board.registerViewController(QStringLiteral("GuestDetailViewController"),
                                 [] { return new GuestDetailViewController; });
    board.registerViewController(QStringLiteral("CreateGuestRuleViewController"),
                                 [] { return new CreateGuestRuleViewController; });
    board.registerViewController(QStringLiteral("VisitsViewController"), [] { return new VisitsViewController; });
    board.registerViewController(QStringLiteral("FiltersViewController"), [] { return new FiltersViewController; });
    board.registerViewController(QStringLiteral("FilterDevicesViewController"),
                                 [] { return new FilterDevicesViewController; });
    board.registerViewController(QStringLiteral("VisitorEditorViewController"),
                                 [] { return new VisitorEditorViewController; });
    board.registerViewController(QStringLiteral("ChangePasswordViewController"),
                                 [] { return new ChangePasswordViewController; });
    board.registerViewController(QStringLiteral("ResetPasswordViewController"),
                                 [] { return new ResetPasswordViewController; });
    // The sign-in screen is wrapped in a navigation stack because it opens its next screens by
    // pushing; without a stack those steps do nothing.
    board.setInitialViewController([] {
        auto* stack = new kit::NavigationController(new AuthViewController);
        stack->setObjectName(QStringLiteral("navigationController"));
        return stack;
    });
}
