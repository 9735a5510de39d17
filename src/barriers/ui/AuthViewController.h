#pragma once

#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "screens/EditingFieldDelegate.h"
#include "screens/OverlaySlot.h"

#include <QPointer>

class QLabel;

namespace kit {
class Button;
class ImageView;
} // namespace kit

// The sign-in screen, root of the navigation stack: login and password, the sign-in request, and
// the forward to the barrier screen when a session is stored. It is the delegate of its two fields.
class AuthViewController : public kit::ViewController, public EditingFieldDelegate {
    Q_OBJECT
public:
    explicit AuthViewController(QWidget* parent = nullptr);
    ~AuthViewController() override;

    kit::TextField* txtLogin() const { return m_txtLogin; }
    kit::TextField* txtPassword() const { return m_txtPassword; }
    QWidget* aView() const;
    kit::Button* btnAuth() const { return m_btnAuth; }
    kit::Button* btnResetPassword() const { return m_btnResetPassword; }

    // "Auth:": signs in with what the fields hold.
    void auth();
    // "backgroundTap:": ends editing, so the keyboard goes away.
    void backgroundTap();

    // Text field delegate.

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void goToMainScreen();
    void openResetPassword();

    kit::ImageView* m_logo;
    QLabel* m_heading;
    kit::TextField* m_txtLogin;
    kit::TextField* m_txtPassword;
    kit::Button* m_btnAuth;
    kit::Button* m_btnResetPassword;
    OverlaySlot m_aView;
};
