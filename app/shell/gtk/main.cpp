// The entry of the desktop program.
#include "app/shell/gtk/DesktopApplication.h"
#include "app/shell/gtk/DesktopExtensions.h"
#include "app/shell/shortcuts/ProgramUsage.h"
#include "platform/dialogs/DialogProcessMain.h"
#include "platform/webkit/GtkRuntime.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    // The program run again as its own file chooser or print panel.
    if (auto status = corvelane::dialogs::runDialogProcessIfAsked(arguments)) return *status;
    // Usage arguments are answered on standard output before the extensions are made and before a
    // display is opened.
    if (auto status = corvelane::runProgramUsageArguments(arguments, corvelane::BundleInfo::main(), std::cout)) {
        return *status;
    }
    auto extensions = corvelane::makeDesktopExtensions();
    // The first extension that answers ends the process, and the ones after it are not asked.
    for (auto& extension : extensions) {
        if (auto status = extension->handleEarlyArguments(arguments)) return *status;
    }
    // From here a display is needed; without one the process ends with status 1.
    if (!corvelane::platform::startGtk()) {
        std::fputs("corvelane: cannot open a display (set DISPLAY or WAYLAND_DISPLAY to a running one)\n", stderr);
        return 1;
    }
    // The extensions move into the application, so the local vector must not be used below this
    // line.
    corvelane::DesktopApplication application(std::move(extensions));
    return application.run(argc, argv);
}
