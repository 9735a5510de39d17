#include "screens/ScreenHelper.h"

#include "kit/DispatchQueue.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Colors.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/ViewController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {

constexpr int kToastCornerRadius = 15;
constexpr qreal kToastAlpha = 0.6;

void presentToast(kit::ViewController* screen, const QString& message, double seconds)
{
    auto* box = new kit::AlertController(QString(), message);
    box->setObjectName(QStringLiteral("toast"));
    box->view()->setBackgroundColor(kit::Colors::withAlpha(kit::Colors::lightGray(), kToastAlpha));
    box->view()->layer()->setCornerRadius(kToastCornerRadius);
    // The platform draws an alert on a frosted, nearly opaque backdrop and the box's own colour over
    // it; a plain backdrop under the translucent grey box keeps the message readable whatever the
    // screen shows behind it.
    box->setBoxBackdrop(kit::Colors::alertBackground());
    QPointer<kit::AlertController> shown(box);
    // While another box is shown the screen refuses this one (and deletes it); nothing else happens.
    screen->present(box, true);
    kit::DispatchQueue::main().asyncAfter(seconds, [shown] {
        if (shown)
            shown->dismiss(true);
    });
}

} // namespace

void ScreenHelper::showToast(const QString& message, kit::ViewController* screen, double seconds)
{
    if (!screen)
        return;
    const bool onMain =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    // A QPointer does not guard against a deletion running on another thread, so the screen is
    // watched only for a call made on the main thread.
    QPointer<kit::ViewController> watched;
    if (onMain)
        watched = screen;
    kit::DispatchQueue::main().async([message, screen, watched, onMain, seconds] {
        kit::ViewController* target = onMain ? watched.data() : screen;
        if (target)
            presentToast(target, message, seconds);
    });
}

void ScreenHelper::confirm(const QString& message, kit::ViewController* screen, std::function<void()> confirmed)
{
    auto* alert = new kit::AlertController(QCoreApplication::translate("ScreenHelper", "Подтверждение"), message);
    alert->addAction(kit::AlertAction(QCoreApplication::translate("ScreenHelper", "Подтвердить"),
                                      kit::AlertAction::Style::defaultStyle, std::move(confirmed)));
    alert->addAction(
        kit::AlertAction(QCoreApplication::translate("ScreenHelper", "Отмена"), kit::AlertAction::Style::cancel));
    screen->present(alert, true);
}

bool ScreenHelper::mayLeave(bool unsaved, kit::ViewController* screen)
{
    if (!unsaved || !screen)
        return true;
    auto* alert = new kit::AlertController(
        QCoreApplication::translate("ScreenHelper", "Изменения не сохранены"),
        QCoreApplication::translate("ScreenHelper", "Если выйти сейчас, введённое будет потеряно."));
    QPointer<kit::ViewController> leaving(screen);
    alert->addAction(kit::AlertAction(QCoreApplication::translate("ScreenHelper", "Выйти без сохранения"),
                                      kit::AlertAction::Style::destructive, [leaving] {
                                          kit::NavigationController* nav =
                                              leaving ? leaving->navigationController() : nullptr;
                                          if (nav && nav->topViewController() == leaving)
                                              nav->popViewController(leaving->navigationItem()->backAnimated());
                                      }));
    alert->addAction(
        kit::AlertAction(QCoreApplication::translate("ScreenHelper", "Остаться"), kit::AlertAction::Style::cancel));
    screen->present(alert, true);
    return false;
}
