#include "widget/gtk/TodayApplication.h"

#include "widget/TodayWidgetTexts.h"
#include "widget/gtk/TodayWindowController.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvelane {

namespace {

struct ApplicationState {
    CorvelaneTodayProvider provider;
    std::unique_ptr<TodayWindowController> controller;
};

// Only the first instance gets startup; a second start is forwarded to its
// activate by GApplication.
void startup(GApplication* application, gpointer data) {
    auto* state = static_cast<ApplicationState*>(data);
    state->controller = std::make_unique<TodayWindowController>(state->provider, GTK_APPLICATION(application));
}

void activate(GApplication*, gpointer data) {
    auto* state = static_cast<ApplicationState*>(data);
    if (state->controller) state->controller->activate();
}

void shutdown(GApplication*, gpointer data) { static_cast<ApplicationState*>(data)->controller.reset(); }

}  // namespace

namespace {

bool namesADisplay(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

int runTodayApplication(const char* programName, CorvelaneTodayProvider provider) {
    // With no display named, GTK is not started at all: its start sets Pango
    // loading the font configuration on a thread of its own, which the
    // program's exit would cut off half-way.
    const bool displayNamed = namesADisplay("DISPLAY") || namesADisplay("WAYLAND_DISPLAY");
    if (!displayNamed || !gtk_init_check()) {
        std::fprintf(stderr,
                     "%s: no display to show the Today window on (set DISPLAY or WAYLAND_DISPLAY; --print needs "
                     "none)\n",
                     programName);
        return 1;
    }
    g_set_application_name(TodayWidgetTexts::displayName);

    ApplicationState state{std::move(provider), nullptr};
    g_autoptr(GtkApplication) application =
        gtk_application_new(TodayWidgetTexts::applicationId, G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(application, "startup", G_CALLBACK(startup), &state);
    g_signal_connect(application, "activate", G_CALLBACK(activate), &state);
    g_signal_connect(application, "shutdown", G_CALLBACK(shutdown), &state);

    // The program's own options are read before GTK starts; GApplication
    // sees only the program name.
    char* arguments[] = {const_cast<char*>(programName), nullptr};
    return g_application_run(G_APPLICATION(application), 1, arguments);
}

}  // namespace corvelane
