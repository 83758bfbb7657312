// A stand-in for the running program in the open-shortcut suite: the primary
// instance of the application id given as its argument, printing each URL it
// is asked to open on its own line, and ending after the number of URLs
// given as its second argument.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

namespace {

int remaining = 0;

void opened(GApplication* application, GFile** files, gint count, gchar*, gpointer) {
    for (gint i = 0; i < count; ++i) {
        gchar* uri = g_file_get_uri(files[i]);
        std::printf("%s\n", uri);
        std::fflush(stdout);
        g_free(uri);
        if (--remaining <= 0) g_application_release(application);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    remaining = std::atoi(argv[2]);
    GApplication* application = g_application_new(argv[1], G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(application, "open", G_CALLBACK(opened), nullptr);
    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error) || g_application_get_is_remote(application)) return 3;
    g_application_hold(application);
    std::printf("ready\n");
    std::fflush(stdout);
    char* none[] = {argv[0], nullptr};
    const int status = g_application_run(application, 1, none);
    g_object_unref(application);
    return status;
}
