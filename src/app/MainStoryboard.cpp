/*
 * Fills the shared storyboard with one factory per screen identifier, plus the factory for the
 * first screen. A screen is built when its factory runs, so registering creates none. Screens then
 * reach one another by identifier: the sign-in screen, for example, asks the storyboard for
 * "MainViewController" and pushes what it gets. The strings therefore have to match those the
 * callers pass, letter for letter.
 */
#include "app/MainStoryboard.h"

#include "app/Assets.h"
#include "barriers/AuthViewController.h"
#include "barriers/MainViewController.h"
#include "guests/CreateGuestRuleViewController.h"
#include "guests/GuestDetailViewController.h"
#include "guests/GuestsViewController.h"
#include "journal/FilterDevicesViewController.h"
#include "journal/FiltersViewController.h"
#include "journal/VisitsViewController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "profile/ChangePasswordViewController.h"
#include "profile/ResetPasswordViewController.h"
#include "profile/VisitorEditorViewController.h"

void MainStoryboard::registerScreens()
{
    // The images are registered before any factory can run, since screens such as
    // AuthViewController name their pictures in the constructor.
    Assets::load();
    kit::Storyboard& board = kit::Storyboard::main();
    // Starting from an empty board lets a second call rebuild the table instead of adding to the
    // old one.
    board.clear();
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
    // The sign-in screen is made directly as the root of the stack. It needs that stack, because
    // it finds its navigation controller there to push the next screens.
    board.setInitialViewController([] {
        auto* stack = new kit::NavigationController(new AuthViewController);
        stack->setObjectName(QStringLiteral("navigationController"));
        return stack;
    });
}
