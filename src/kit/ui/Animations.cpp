/*
 * Converts seconds to milliseconds behind one process-wide atomic switch.
 */
#include "kit/ui/Animations.h"

#include <atomic>

namespace kit {

namespace {
std::atomic<bool> g_enabled{true};
}

bool Animations::enabled()
{
    return g_enabled.load();
}

void Animations::setEnabled(bool on)
{
    g_enabled.store(on);
}

int Animations::milliseconds(double seconds, bool animated)
{
    if (!animated || !enabled() || seconds <= 0)
        return 0;
    // Rounds to the nearest: 0.2506 s gives 251.
    return static_cast<int>(seconds * 1000.0 + 0.5);
}

} // namespace kit
