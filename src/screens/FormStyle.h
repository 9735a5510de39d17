#pragma once

namespace kit {
class Button;
class TextField;
} // namespace kit

// The look of the forms' fields and buttons, shared by sign-in, the password screens and the
// personal-data screen: rounded grey fields and rounded blue buttons with a bold white title, as
// tall as the design's 50 points and taller with a larger text.
class FormStyle {
public:
    FormStyle() = delete;

    static constexpr int kFieldHeight = 50;
    static constexpr int kButtonHeight = 50;
    static constexpr int kCornerRadius = 10;
    static constexpr int kFieldTextPadding = 14;
    static constexpr int kFieldTextSize = 17;
    static constexpr int kButtonTextSize = 17;

    // A rounded field with a light background and a thin border.
    static void styleField(kit::TextField* field);
    // The brand-blue button of a form; a title that does not fit in one line makes it taller.
    static void styleButton(kit::Button* button);
    // The save button: the form's button with "Сохранить" over the active or inactive background
    // picture; it starts inactive.
    static void styleSaveButton(kit::Button* button);
    // Active: the button may be pressed (a change waits to be saved).
    static void setSaveActive(kit::Button* button, bool active);
};
