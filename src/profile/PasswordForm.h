/*
 * Holds shared metrics and static styling helpers; it cannot be instantiated, and callers do their
 * own layout with the constants.
 */
#pragma once

#include <QColor>

class QWidget;

namespace kit {
class Button;
class TextField;
} // namespace kit

// The look the password screens share.
class PasswordForm {
public:
    PasswordForm() = delete;

    static constexpr int kSideMargin = 24;
    static constexpr int kFieldHeight = 50;
    static constexpr int kSpacing = 14;

    static QColor accentColor();
    static void styleField(kit::TextField* field);
    static void styleButton(kit::Button* button);
};
