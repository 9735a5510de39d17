/*
 * Finds guest rows and rules by item number and opens a guest by clicking its edit icon. A row is
 * found only while it is in view, so tapEdit() scrolls to it first.
 */
#include "GuestTesting.h"

#include "ScreenHarness.h"
#include "guests/ui/GuestDetailViewController.h"
#include "guests/ui/GuestRuleViewCell.h"
#include "guests/ui/GuestViewCell.h"
#include "guests/ui/GuestsViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/LoadingOverlay.h"

#include <QtTest>

bool idle(QWidget* screen)
{
    return !screen->findChild<kit::LoadingOverlay*>();
}

GuestViewCell* rowAt(GuestsViewController* list, int item)
{
    return qobject_cast<GuestViewCell*>(list->collectionView()->cellForItem(kit::IndexPath::forItem(item)));
}

GuestRuleViewCell* ruleAt(GuestDetailViewController* detail, int item)
{
    return qobject_cast<GuestRuleViewCell*>(detail->rulesCollectionView()->cellForItem(kit::IndexPath::forItem(item)));
}

GuestDetailViewController* tapEdit(ScreenHarness& app, GuestsViewController* list, int item)
{
    list->collectionView()->scrollToItem(kit::IndexPath::forItem(item), kit::CollectionView::ScrollPosition::top);
    GuestViewCell* row = rowAt(list, item);
    if (!row)
        return nullptr;
    QTest::mouseClick(row->iconEdit(), Qt::LeftButton);
    // The event loop has to run before the detail screen can be seen on top; the wait gives up
    // after Qt's default of five seconds.
    if (!QTest::qWaitFor([&] { return app.topAs<GuestDetailViewController>() != nullptr; }))
        return nullptr;
    return app.topAs<GuestDetailViewController>();
}
