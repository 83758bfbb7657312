// The entry of the desktop program.
#include "app/shell/gtk/DesktopApplication.h"
#include "platform/webkit/GtkRuntime.h"

#include <cstdio>

int main(int argc, char** argv) {
    auto extensions = corvelane::makeDesktopExtensions();
    const std::vector<std::string> arguments(argv, argv + argc);
    for (auto& extension : extensions) {
        if (auto status = extension->handleEarlyArguments(arguments)) return *status;
    }
    if (!corvelane::platform::startGtk()) {
        std::fputs("corvelane: cannot open a display (set DISPLAY or WAYLAND_DISPLAY to a running one)\n", stderr);
        return 1;
    }
    corvelane::DesktopApplication application(std::move(extensions));
    return application.run(argc, argv);
}
