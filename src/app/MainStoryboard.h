#pragma once

// The storyboard "Main": the first screen (a navigation stack rooted at the sign-in screen) and
// every screen identifier the application opens. Identifiers whose screens are not built yet give
// the plain ViewController with its title.
class MainStoryboard {
public:
    MainStoryboard() = delete;

    static void registerScreens();
};
