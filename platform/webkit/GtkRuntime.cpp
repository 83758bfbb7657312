/*
 * Runs GTK's initialisation in a static's initialiser and keeps the answer; names that are already
 * set stay as they are.
 */
#include "platform/webkit/GtkRuntime.h"

#include <gtk/gtk.h>

namespace corvelane::platform {

bool startGtk() {
    static const bool started = [] {
        if (!g_get_prgname()) g_set_prgname("corvelane");
        if (!g_get_application_name()) g_set_application_name("Corvelane");
        return gtk_init_check() != FALSE;
    }();
    return started;
}

}  // namespace corvelane::platform
