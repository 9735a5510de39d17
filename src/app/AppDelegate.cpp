/*
 * Lets AppLauncher::launch() go on by reporting success, and echoes the scene's role under a fixed
 * name.
 */
#include "app/AppDelegate.h"

bool AppDelegate::didFinishLaunching()
{
    return true;
}

AppDelegate::SceneConfiguration AppDelegate::configurationForConnectingSceneSession(const QString& role)
{
    return SceneConfiguration{QStringLiteral("Default Configuration"), role};
}

void AppDelegate::didDiscardSceneSessions() {}
