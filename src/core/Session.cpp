#include "core/Session.h"

#include "barriers/StorageSetting.h"
#include "exchange/StorageAuthentication.h"
#include "profile/StorageVisitor.h"

void Session::signOut()
{
    StorageAuthentication::shared().signOut();
    StorageSetting::shared().store(false);
    // The next account must not see this one's name, phone, car numbers or barriers before (or
    // instead of, when it fails) its own profile answer.
    StorageVisitor::shared().setVisitor(nullptr);
}
