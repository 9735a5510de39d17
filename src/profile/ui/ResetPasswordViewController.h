#pragma once

#include "kit/ui/ViewController.h"
#include "screens/EditingFieldDelegate.h"
#include "screens/OverlaySlot.h"

class QLabel;

namespace kit {
class Button;
class ImageView;
class TextField;
class ViewShift;
} // namespace kit

// Asks the service to send a new password to the login's e-mail. Reached from the sign-in screen;
// the view moves up by 250 points while the login is edited, so the keyboard leaves it free.
class ResetPasswordViewController : public kit::ViewController, public EditingFieldDelegate {
    Q_OBJECT
public:
    static constexpr int kEditingShift = 250;

    explicit ResetPasswordViewController(QWidget* parent = nullptr);
    ~ResetPasswordViewController() override;

    kit::TextField* txtLogin() const { return m_txtLogin; }
    kit::Button* btnResetPassword() const { return m_btnResetPassword; }
    QWidget* aView() const { return m_aView.view(); }

    // "resetPassword:": sends the login as typed; the field is emptied after any answer.
    void resetPassword();

    void textFieldDidBeginEditing(kit::TextField* field) override;
    void textFieldDidEndEditing(kit::TextField* field) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    kit::ImageView* m_icon;
    QLabel* m_heading;
    kit::TextField* m_txtLogin;
    kit::Button* m_btnResetPassword;
    OverlaySlot m_aView;
    // "animateTextField": the view's frame offset from where it is heading, in 0.3 s.
    kit::ViewShift* m_shift;
};
