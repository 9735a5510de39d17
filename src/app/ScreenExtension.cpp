#include "app/ScreenExtension.h"

#include "kit/ui/EndEditing.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/ViewController.h"

#include <QPointer>

void ScreenExtension::hideKeyboardWhenTappedAround(kit::ViewController* screen)
{
    if (!screen)
        return;
    QPointer<kit::ViewController> target(screen);
    new kit::TapGestureRecognizer(screen->view(), [target] {
        if (target)
            dismissKeyboard(target);
    });
}

void ScreenExtension::dismissKeyboard(kit::ViewController* screen)
{
    if (screen)
        kit::endEditing(screen->view());
}
