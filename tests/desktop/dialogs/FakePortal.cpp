// A stand-in for the desktop portal's file chooser on a test's private bus:
// it owns the portal's name, answers OpenFile and SaveFile with the request
// path the caller expects and then sends that request's Response as the test
// asked, so the program's portal client is seen end to end without a desktop.
//
//   corvelane_fake_portal <record file> <answer>
//
// <answer>: "choose:<path>" (response 0 with that file's URI), "cancel"
// (response 1), "fail" (response 2, the portal could not show a chooser),
// "silent" (the call is never answered), "vanish" (the call is answered,
// then the portal ends without a Response). Each call is appended to the record
// file as one line: the method, the parent window, the title, the options as
// GVariant text. "owned" on standard output says the name is held.
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

std::string recordFile;
std::string answer;
GMainLoop* loop = nullptr;

std::string requestPath(const char* sender, const char* token) {
    std::string name = sender + 1;  // without the leading ':'
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return std::string("/org/freedesktop/portal/desktop/request/") + name + "/" + token;
}

void respond(GDBusConnection* bus, const std::string& sender, const std::string& path) {
    guint32 response = 2;
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (answer.rfind("choose:", 0) == 0) {
        response = 0;
        char* uri = g_filename_to_uri(answer.substr(7).c_str(), nullptr, nullptr);
        const char* uris[] = {uri, nullptr};
        g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
        g_free(uri);
    } else if (answer == "cancel") {
        response = 1;
    }
    g_dbus_connection_emit_signal(bus, sender.c_str(), path.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", response, &results), nullptr);
}

void onCall(GDBusConnection* bus, const char* sender, const char*, const char*, const char* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    const char* parent = nullptr;
    const char* title = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    gchar* printed = g_variant_print(options, FALSE);
    std::ofstream(recordFile, std::ios::app) << method << '\t' << parent << '\t' << title << '\t' << printed << '\n';
    g_free(printed);
    const char* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    const std::string path = requestPath(sender, token);
    g_variant_unref(options);
    if (answer == "silent") {
        // Held, never answered: the caller's timeout is what ends it.
        g_object_ref(invocation);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    if (answer == "vanish") {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_main_loop_quit(loop);
        return;
    }
    respond(bus, sender, path);
}

GVariant* onProperty(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**, gpointer) {
    return g_strcmp0(name, "version") == 0 ? g_variant_new_uint32(3) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <record file> <answer>\n", argv[0]);
        return 2;
    }
    recordFile = argv[1];
    answer = argv[2];
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {onCall, onProperty, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable, nullptr,
                                      nullptr, nullptr);
    loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name_on_connection(
        bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const char*, gpointer) {
            std::printf("owned\n");
            std::fflush(stdout);
        },
        [](GDBusConnection*, const char*, gpointer data) { g_main_loop_quit(static_cast<GMainLoop*>(data)); }, loop,
        nullptr);
    g_main_loop_run(loop);
    return 0;
}
