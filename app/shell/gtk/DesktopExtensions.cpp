#include "app/shell/gtk/DesktopExtension.h"

namespace corvelane {

std::vector<std::unique_ptr<DesktopExtension>> makeDesktopExtensions() {
    std::vector<std::unique_ptr<DesktopExtension>> extensions;
    return extensions;
}

}  // namespace corvelane
