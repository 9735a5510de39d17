#include "app/MainStoryboard.h"

#include "app/Assets.h"
#include "app/ViewController.h"
#include "barriers/AuthViewController.h"
#include "barriers/MainViewController.h"
#include "journal/FilterDevicesViewController.h"
#include "journal/FiltersViewController.h"
#include "journal/VisitsViewController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "profile/ChangePasswordViewController.h"
#include "profile/ResetPasswordViewController.h"
#include "profile/VisitorEditorViewController.h"

#include <QCoreApplication>

namespace {

// Screens still to come: the plain screen, named after its identifier, with its title.
void registerPlaceholder(kit::Storyboard& board, const QString& identifier, const char* title)
{
    board.registerViewController(identifier, [identifier, title] {
        auto* screen = new ViewController;
        screen->setObjectName(identifier);
        screen->setTitle(QCoreApplication::translate("MainStoryboard", title));
        return screen;
    });
}

} // namespace

void MainStoryboard::registerScreens()
{
    Assets::load();
    kit::Storyboard& board = kit::Storyboard::main();
    board.clear();
    board.registerViewController(QStringLiteral("AuthViewController"), [] { return new AuthViewController; });
    board.registerViewController(QStringLiteral("MainViewController"), [] { return new MainViewController; });
    registerPlaceholder(board, QStringLiteral("GuestsViewController"), QT_TRANSLATE_NOOP("MainStoryboard", "Гости"));
    registerPlaceholder(board, QStringLiteral("GuestDetailViewController"), QT_TRANSLATE_NOOP("MainStoryboard", "Гость"));
    registerPlaceholder(board, QStringLiteral("CreateGuestRuleViewController"),
                        QT_TRANSLATE_NOOP("MainStoryboard", "Правило доступа"));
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
    board.setInitialViewController([] {
        auto* stack = new kit::NavigationController(new AuthViewController);
        stack->setObjectName(QStringLiteral("navigationController"));
        return stack;
    });
}
