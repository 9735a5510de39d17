#include "app/Assets.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE names a function in the global namespace; it cannot stand inside a class.
static void initAssetResources()
{
    Q_INIT_RESOURCE(assets);
}

void Assets::load()
{
    static std::once_flag once;
    std::call_once(once, [] { initAssetResources(); });
}
