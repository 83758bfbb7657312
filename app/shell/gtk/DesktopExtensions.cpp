/*
 * Collects a newly made quick capture, menu bar and print extension into one vector that the
 * caller owns; swapping two pushes here also swaps the order they are called in.
 */
#include "app/shell/gtk/DesktopExtensions.h"

#include "app/shell/capture/gtk/QuickCaptureExtension.h"
#include "app/shell/menubar/gtk/MenuBarExtension.h"
#include "app/shell/print/gtk/PrintExtension.h"

namespace corvelane {

std::vector<std::unique_ptr<DesktopExtension>> makeDesktopExtensions() {
    std::vector<std::unique_ptr<DesktopExtension>> extensions;
    extensions.push_back(makeQuickCaptureExtension());
    extensions.push_back(makeMenuBarExtension());
    extensions.push_back(makePrintExtension());
    return extensions;
}

}  // namespace corvelane
