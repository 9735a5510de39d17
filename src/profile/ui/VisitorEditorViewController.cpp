/*
 * Puts two screens under one tab bar and keeps the navigation title in step with the selected one.
 */
#include "profile/ui/VisitorEditorViewController.h"

#include "profile/ui/CarNumbersViewController.h"
#include "profile/ui/ProfileViewController.h"

VisitorEditorViewController::VisitorEditorViewController(QWidget* parent)
    : kit::TabBarController(parent),
      m_profile(new ProfileViewController),
      m_carNumbers(new CarNumbersViewController)
{
    setObjectName(QStringLiteral("VisitorEditorViewController"));
    setViewControllers({m_profile, m_carNumbers});
}

VisitorEditorViewController::~VisitorEditorViewController() = default;

void VisitorEditorViewController::viewDidLoad()
{
    kit::TabBarController::viewDidLoad();
    // Selections are reported here from now on; the title below covers the time before the first
    // one.
    setDelegate(this);
    navigationItem()->setTitle(tr("Личные данные"));
}

// Matched by pointer; any other controller leaves the title as it is.
void VisitorEditorViewController::tabBarControllerDidSelect(kit::TabBarController*, kit::ViewController* selected)
{
    if (selected == m_profile)
        navigationItem()->setTitle(tr("Личные данные"));
    else if (selected == m_carNumbers)
        navigationItem()->setTitle(tr("Номера авто"));
}
