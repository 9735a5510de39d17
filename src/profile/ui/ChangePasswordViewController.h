#pragma once

#include "kit/ui/ViewController.h"
#include "screens/EditingFieldDelegate.h"
#include "screens/OverlaySlot.h"

class QLabel;

namespace kit {
class Button;
class TextField;
} // namespace kit

// Changes the password of the signed-in user: the current one and the new one twice, checked and
// sent with the profile request. The fields hide what is typed and are emptied after a change.
class ChangePasswordViewController : public kit::ViewController, public EditingFieldDelegate {
    Q_OBJECT
public:
    explicit ChangePasswordViewController(QWidget* parent = nullptr);
    ~ChangePasswordViewController() override;

    kit::TextField* txtPassword() const { return m_txtPassword; }
    kit::TextField* txtPasswordNew() const { return m_txtPasswordNew; }
    kit::TextField* txtPasswordRepeat() const { return m_txtPasswordRepeat; }
    kit::Button* btnChangePassword() const { return m_btnChangePassword; }
    QWidget* aView() const { return m_aView.view(); }

    // "changePassword:": the check, then the request, with the three fields as typed.
    void changePassword();

protected:
    void viewDidLoad() override;

private:
    QLabel* m_heading;
    kit::TextField* m_txtPassword;
    kit::TextField* m_txtPasswordNew;
    kit::TextField* m_txtPasswordRepeat;
    kit::Button* m_btnChangePassword;
    OverlaySlot m_aView;
};
