/*
 * Gives each scene event an empty body, so scene changes have no effect here.
 */
#include "app/SceneDelegate.h"

void SceneDelegate::willConnect() {}
void SceneDelegate::didDisconnect() {}
void SceneDelegate::didBecomeActive() {}
void SceneDelegate::willResignActive() {}
void SceneDelegate::willEnterForeground() {}
void SceneDelegate::didEnterBackground() {}
