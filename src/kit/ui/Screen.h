#pragma once

#include <QRect>

namespace kit {

// The main screen: its bounds are the key window's content area (the phone-sized window
// by default), so layouts that use "the screen's width" follow the window.
class Screen {
public:
    static QRect mainBounds();
    static int mainWidth() { return mainBounds().width(); }
};

} // namespace kit
