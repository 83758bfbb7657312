/*
 * Turns the two dialog requests into something on screen and hands the answer back through the
 * caller's callback. A file request is translated and passed on with its callback to the outside
 * chooser. An alert is built here as a message dialog that owns its pending callback, so the
 * response handler and the dialog's destruction share one answer slot, and whichever comes first
 * uses it up.
 */
#include "app/shell/capture/gtk/GtkDialogs.h"

#include <memory>

// GtkMessageDialog is GTK 4.8's alert; its successor arrives in 4.10.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace corvelane {

void GtkDialogs::runOpenPanel(const OpenRequest& request, Chosen chosen) {
    dialogs::FileChooserRequest wanted;
    wanted.action = request.directories ? dialogs::FileChooserRequest::Action::openFolders
                                        : dialogs::FileChooserRequest::Action::openFiles;
    wanted.multiple = request.multiple;
    wanted.title = request.title;
    outside_.chooseFiles(parent(), std::move(wanted), std::move(chosen));
}

void GtkDialogs::runAlert(const AlertRequest& request, Decided decided) {
    // The texts go through "%s", so a percent sign in a message is shown as written and not read
    // as a format.
    GtkWidget* dialog = gtk_message_dialog_new(parent(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "%s", request.message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.informativeText.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.firstButton.c_str(), kFirstButton);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.secondButton.c_str(), kSecondButton);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kFirstButton);

    // The answer goes with the first of the response and the destruction.
    auto* pending = new Decided(std::move(decided));
    g_object_set_data_full(G_OBJECT(dialog), "corvelane-decided", pending, [](gpointer data) {
        auto* decided = static_cast<Decided*>(data);
        if (*decided) (*decided)(false);
        delete decided;
    });
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer) {
                         auto* decided = static_cast<Decided*>(g_object_get_data(G_OBJECT(dialog), "corvelane-decided"));
                         if (decided && *decided) {
                             // The callback is moved out and the slot emptied before the call, so
                             // the destruction below finds nothing left to answer.
                             Decided once = std::move(*decided);
                             *decided = nullptr;
                             // Closing the dialog without a button gives a negative GTK response
                             // id, which differs from 1000 and so answers false.
                             once(response == kFirstButton);
                         }
                         gtk_window_destroy(GTK_WINDOW(dialog));
                     }),
                     nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace corvelane

G_GNUC_END_IGNORE_DEPRECATIONS
