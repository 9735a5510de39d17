// The on-screen part of Helper: the transient message box, built on the toolkit's alert.
#include "exchange/Helper.h"

#include "kit/DispatchQueue.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Colors.h"
#include "kit/ui/ViewController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {

void presentToast(kit::ViewController* screen, const QString& message, double seconds)
{
    auto* box = new kit::AlertController(QString(), message);
    box->setObjectName(QStringLiteral("toast"));
    box->view()->setBackgroundColor(kit::Colors::withAlpha(kit::Colors::lightGray(), 0.6));
    box->view()->layer()->setCornerRadius(15);
    QPointer<kit::AlertController> shown(box);
    // While another box is shown the screen refuses this one (and deletes it); nothing else happens.
    screen->present(box, true);
    kit::DispatchQueue::main().asyncAfter(seconds, [shown] {
        if (shown)
            shown->dismiss(true);
    });
}

} // namespace

void Helper::showToast(const QString& message, kit::ViewController* screen, double seconds)
{
    if (!screen)
        return;
    // On the main thread the screen is watched from now on; a caller on another thread keeps the
    // screen alive until the box is shown, as every caller does.
    const bool onMain = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    QPointer<kit::ViewController> watched;
    if (onMain)
        watched = screen;
    kit::DispatchQueue::main().async([message, screen, watched, onMain, seconds] {
        kit::ViewController* target = onMain ? watched.data() : screen;
        if (target)
            presentToast(target, message, seconds);
    });
}
