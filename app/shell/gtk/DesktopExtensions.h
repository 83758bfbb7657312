// The extensions the desktop program carries: the one place that names
// them, so that neither the program's window nor any extension includes
// another extension. Main thread only, like the program.
#pragma once

#include "app/shell/gtk/extension/DesktopExtension.h"

#include <memory>
#include <vector>

namespace corvelane {

// Every extension the program carries, in the order they are called.
std::vector<std::unique_ptr<DesktopExtension>> makeDesktopExtensions();

}  // namespace corvelane
