#pragma once

namespace kit {

// One switch for every animation of the toolkit. With animations off every transition,
// presentation and toggle completes synchronously, which is what tests want.
class Animations {
public:
    static bool enabled();
    static void setEnabled(bool on);

    // Duration in milliseconds of an animation of `seconds`; 0 when it should not animate.
    static int milliseconds(double seconds, bool animated = true);
};

} // namespace kit
