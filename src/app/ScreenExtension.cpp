/*
 * Applies the toolkit's keyboard helpers to a screen's view; a null screen is ignored in both
 * calls.
 */
#include "app/ScreenExtension.h"

#include "kit/ui/EndEditing.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/ViewController.h"

void ScreenExtension::hideKeyboardWhenTappedAround(kit::ViewController* screen)
{
    if (!screen)
        return;
    kit::KeyboardAvoidance::endEditingOnTap(screen->view());
}

void ScreenExtension::dismissKeyboard(kit::ViewController* screen)
{
    if (screen)
        kit::endEditing(screen->view());
}
