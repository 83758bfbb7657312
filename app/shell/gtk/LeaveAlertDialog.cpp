/*
 * Builds the alert from the texts in LeaveAlert and leaves its removal to the response handler,
 * which destroys the dialog whatever the answer was. Destroying the parent window takes the dialog
 * with it.
 */
#include "app/shell/gtk/LeaveAlertDialog.h"

namespace corvelane {

namespace {
void onResponse(GtkDialog* dialog, int, gpointer) { gtk_window_destroy(GTK_WINDOW(dialog)); }
}  // namespace

GtkWidget* showLeaveAlert(GtkWindow* parent, const LeaveAlert& alert) {
    // Passing the text through "%s" keeps a percent sign in it from being read as a format
    // directive.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", alert.message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert.informativeText.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), alert.button.c_str(), GTK_RESPONSE_CLOSE);
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
    return dialog;
}

}  // namespace corvelane
