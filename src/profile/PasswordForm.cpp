/*
 * Puts one shared look on the fields and buttons handed to it, which stay with the caller.
 */
#include "profile/PasswordForm.h"

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/TextField.h"

QColor PasswordForm::accentColor()
{
    return kit::Colors::brandBlue();
}

void PasswordForm::styleField(kit::TextField* field)
{
    field->setBorderStyle(kit::TextField::BorderStyle::none);
    field->layer()->setBackgroundColor(QColor(246, 247, 250));
    field->layer()->setCornerRadius(10);
    field->layer()->setBorderWidth(1);
    field->layer()->setBorderColor(QColor(209, 213, 221));
    field->setTextMargins(14, 0, 14, 0);
    field->setTextColor(QColor(28, 28, 30));
    // The font is edited as a copy and has no effect until it is set back.
    QFont f = field->font();
    kit::Fonts::setSize(f, 17);
    field->setFont(f);
}

void PasswordForm::styleButton(kit::Button* button)
{
    button->setTitleColor(kit::Colors::white());
    button->setBackgroundColor(accentColor());
    button->setCornerRadius(10);
    // Focus comes by Tab only, so a click on the button does not move it there.
    button->setFocusPolicy(Qt::TabFocus);
    QFont f = button->font();
    kit::Fonts::setSize(f, 17);
    f.setBold(true);
    button->setFont(f);
}
