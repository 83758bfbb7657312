#include "app/shell/capture/gtk/GtkDialogs.h"

namespace corvelane {

namespace {

struct Wait {
    GMainLoop* loop = nullptr;
    int response = GTK_RESPONSE_NONE;
};

void finish(Wait* wait, int response) {
    wait->response = response;
    if (g_main_loop_is_running(wait->loop)) g_main_loop_quit(wait->loop);
}

}  // namespace

std::optional<std::vector<std::string>> GtkDialogs::runOpenPanel(const OpenRequest& request) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        request.title ? request.title->c_str() : nullptr, parent(),
        request.directories ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.multiple);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

    Wait wait;
    wait.loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(chooser, "response",
                             G_CALLBACK(+[](Wait* w, int response) { finish(w, response); }), &wait);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    g_main_loop_run(wait.loop);
    g_main_loop_unref(wait.loop);
    g_signal_handlers_disconnect_by_data(chooser, &wait);

    std::optional<std::vector<std::string>> chosen;
    if (wait.response == GTK_RESPONSE_ACCEPT) {
        chosen.emplace();
        GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser));
        const guint count = g_list_model_get_n_items(files);
        for (guint i = 0; i < count; ++i) {
            auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
            if (char* path = g_file_get_path(file)) {
                chosen->emplace_back(path);
                g_free(path);
            }
            g_object_unref(file);
        }
        g_object_unref(files);
    }
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
    g_object_unref(chooser);
    return chosen;
}

bool GtkDialogs::runAlert(const AlertRequest& request) {
    GtkWidget* dialog = gtk_message_dialog_new(parent(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "%s", request.message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.informativeText.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.firstButton.c_str(), kFirstButton);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.secondButton.c_str(), kSecondButton);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kFirstButton);
    g_object_ref(dialog);

    Wait wait;
    wait.loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(dialog, "response",
                             G_CALLBACK(+[](Wait* w, int response) { finish(w, response); }), &wait);
    gtk_window_present(GTK_WINDOW(dialog));
    g_main_loop_run(wait.loop);
    g_main_loop_unref(wait.loop);
    g_signal_handlers_disconnect_by_data(dialog, &wait);
    gtk_window_destroy(GTK_WINDOW(dialog));
    g_object_unref(dialog);
    return wait.response == kFirstButton;
}

}  // namespace corvelane
