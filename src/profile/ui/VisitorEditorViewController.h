#pragma once

#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarControllerDelegate.h"

class CarNumbersViewController;
class ProfileViewController;

// The profile editor: the personal-data tab and the car-number tab; the navigation title names the
// tab shown.
class VisitorEditorViewController : public kit::TabBarController, public kit::TabBarControllerDelegate {
    Q_OBJECT
public:
    explicit VisitorEditorViewController(QWidget* parent = nullptr);
    ~VisitorEditorViewController() override;

    ProfileViewController* profile() const { return m_profile; }
    CarNumbersViewController* carNumbers() const { return m_carNumbers; }

    void tabBarControllerDidSelect(kit::TabBarController* controller, kit::ViewController* selected) override;

protected:
    void viewDidLoad() override;

private:
    ProfileViewController* m_profile;
    CarNumbersViewController* m_carNumbers;
};
