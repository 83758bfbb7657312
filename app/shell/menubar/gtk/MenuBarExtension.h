// The menu-bar item and the system shortcuts as an extension of the desktop
// program: the shortcut command lines before GTK starts (`--create-task`,
// `--open-today`, `--open-compose`), then, once the window exists, the item
// on the session bus over the program's workspace model. While a tray host
// shows the item, closing the window only hides it ("打开任务" brings it
// back). Main thread only.
#pragma once

#include "app/shell/gtk/extension/DesktopExtension.h"

#include <memory>

namespace corvelane {

std::unique_ptr<DesktopExtension> makeMenuBarExtension();

}  // namespace corvelane
