// corvelane-markdown-preview FILE: opens FILE in the native markdown editor
// to try it by hand. Edits are not saved; the length of the text after each
// edit goes to standard error.
#include "app/sources/gtk/MarkdownPreviewTextView.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

gboolean quit(GtkWindow*, gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: corvelane-markdown-preview FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream contents;
    contents << in.rdbuf();

    g_set_prgname("corvelane");
    g_set_application_name("Corvelane");
    if (!gtk_init_check()) {
        std::cerr << "no display\n";
        return 1;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    {
        corvelane::MarkdownPreviewTextView editor;
        editor.onChange = [](const std::string& text, bool composing) {
            std::cerr << "changed: " << text.size() << " bytes" << (composing ? " (composing)" : "") << "\n";
        };
        GtkWidget* window = gtk_window_new();
        gtk_window_set_title(GTK_WINDOW(window), argv[1]);
        gtk_window_set_child(GTK_WINDOW(window), editor.scrollView());
        g_signal_connect(window, "close-request", G_CALLBACK(quit), loop);
        editor.load(contents.str());
        gtk_window_present(GTK_WINDOW(window));
        g_main_loop_run(loop);
        gtk_window_destroy(GTK_WINDOW(window));
    }
    g_main_loop_unref(loop);
    return 0;
}
