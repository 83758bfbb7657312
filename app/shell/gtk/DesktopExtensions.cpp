#include "app/shell/gtk/DesktopExtension.h"

#include "app/shell/capture/gtk/QuickCaptureExtension.h"

namespace corvelane {

std::vector<std::unique_ptr<DesktopExtension>> makeDesktopExtensions() {
    std::vector<std::unique_ptr<DesktopExtension>> extensions;
    extensions.push_back(makeQuickCaptureExtension());
    return extensions;
}

}  // namespace corvelane
