#include "screens/FormStyle.h"

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/TextField.h"

#include <QCoreApplication>

namespace {

void styleTitle(kit::Button* button)
{
    button->setTitleColor(kit::Colors::white());
    button->setCornerRadius(FormStyle::kCornerRadius);
    QFont f = button->font();
    kit::Fonts::setSize(f, FormStyle::kButtonTextSize);
    f.setBold(true);
    button->setFont(f);
    button->setMinimumHeight(kit::Fonts::grown(FormStyle::kButtonHeight, FormStyle::kButtonTextSize));
    button->setGrowsWithTitle(true);
}

} // namespace

void FormStyle::styleField(kit::TextField* field)
{
    field->setBorderStyle(kit::TextField::BorderStyle::none);
    field->layer()->setBackgroundColor(kit::Colors::fieldBackground());
    field->layer()->setCornerRadius(kCornerRadius);
    field->layer()->setBorderWidth(1);
    field->layer()->setBorderColor(kit::Colors::fieldBorder());
    field->setTextMargins(kFieldTextPadding, 0, kFieldTextPadding, 0);
    field->setTextColor(kit::Colors::text());
    QFont f = field->font();
    kit::Fonts::setSize(f, kFieldTextSize);
    field->setFont(f);
    field->setMinimumHeight(kit::Fonts::grown(kFieldHeight, kFieldTextSize));
}

void FormStyle::styleButton(kit::Button* button)
{
    styleTitle(button);
    button->setBackgroundColor(kit::Colors::brandBlue());
}

void FormStyle::styleSaveButton(kit::Button* button)
{
    const QString title = QCoreApplication::translate("FormStyle", "Сохранить");
    button->setTitle(title);
    button->setAccessibleName(title);
    styleTitle(button);
    setSaveActive(button, false);
}

void FormStyle::setSaveActive(kit::Button* button, bool active)
{
    button->setBackgroundImage(active ? QStringLiteral("bg_btn_save_active") : QStringLiteral("bg_btn_save_inactive"));
    button->setEnabled(active);
}
