/*
 * Gives layouts a screen rectangle at origin zero, sized by the key window or defaults.
 */
#include "kit/ui/Screen.h"

#include "kit/ui/Window.h"

namespace kit {

QRect Screen::mainBounds()
{
    if (const Window* window = Window::keyWindow())
        return QRect(QPoint(0, 0), window->size());
    return QRect(0, 0, Window::kDefaultWidth, Window::kDefaultHeight);
}

} // namespace kit
