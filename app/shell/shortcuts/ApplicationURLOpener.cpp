/*
 * Delivers a URL to the program by one of two routes. It first asks the session bus whether the
 * application id has an owner and, if so, forwards the URL through a launcher GApplication. If
 * that check or the registration fails, control falls through to starting the program in this
 * process. Reaching the end of `open` therefore means that both routes are spent.
 */
#include "app/shell/shortcuts/ApplicationURLOpener.h"

#include "platform/glib/GObjectOwner.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>

namespace corvelane {
namespace {

void execSelf(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow from `arguments`, which must stay unchanged until execv; the cast only
    // meets its signature.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
}

}  // namespace

bool applicationIsRunning(const std::string& applicationId) {
    GError* error = nullptr;
    platform::GObjectOwner<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    // Asks the bus daemon itself, so the question does not start the program. The call blocks for
    // at most 5000 ms, and an error or time-out counts as not running.
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", applicationId.c_str()), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

int ApplicationURLOpener::open(const std::string& url) const {
    // The id is checked first because g_application_new requires a valid one; an invalid id goes
    // straight to starting the program.
    if (g_application_id_is_valid(applicationId.c_str()) && applicationIsRunning(applicationId)) {
        // A launcher never becomes the primary instance: it only forwards.
        platform::GObjectOwner<GApplication> launcher(g_application_new(
            applicationId.c_str(), static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_IS_LAUNCHER)));
        GError* error = nullptr;
        // The owner may have quit since the check above, so the URL is sent only if registration
        // really found a remote instance.
        if (g_application_register(launcher.get(), nullptr, &error) && g_application_get_is_remote(launcher.get())) {
            platform::GObjectOwner<GFile> file(g_file_new_for_uri(url.c_str()));
            GFile* files[] = {file.get()};
            g_application_open(launcher.get(), files, 1, "");
            // g_application_open merely queues the D-Bus message; without the flush this process
            // could exit before it is sent.
            if (GDBusConnection* bus = g_application_get_dbus_connection(launcher.get()))
                g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            return 0;
        }
        // Reported but not final: starting the program is still tried.
        if (error) {
            std::fprintf(stderr, "corvelane: cannot reach the running program: %s\n", error->message);
            g_clear_error(&error);
        }
    }
    // The first entry is the new program's argv[0], the second its one real argument.
    const std::vector<std::string> arguments{"corvelane", url};
    if (startProgram)
        startProgram(arguments);
    else
        execSelf(arguments);
    // A successful exec does not return, so this line is reached only after a failed start.
    std::fprintf(stderr, "corvelane: cannot start the program for %s\n", url.c_str());
    return 1;
}

}  // namespace corvelane
