#pragma once

namespace kit {

class ViewController;

// Escape anywhere on the screen (while it is the top of its navigation stack) goes back one screen,
// as the bar's back button does.
void popOnEscape(ViewController* screen);

} // namespace kit
