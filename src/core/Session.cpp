#include "core/Session.h"

#include "barriers/StorageSetting.h"
#include "exchange/StorageAuthentication.h"

void Session::signOut()
{
    StorageAuthentication::shared().signOut();
    StorageSetting::shared().store(false);
}
