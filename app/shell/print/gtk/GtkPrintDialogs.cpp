/*
 * Turns the print channels' requests into GTK windows or into calls on the outside dialog service.
 * Alerts are built here directly, while the save and print panels are passed to `outside_` with a
 * callback that translates the answer. No method waits for the user, so a return says nothing
 * about what was chosen or printed.
 */
#include "app/shell/print/gtk/GtkPrintDialogs.h"



// GtkMessageDialog is the GTK 4.8 way to do this; its successor arrives in
// 4.10.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace corvelane {
namespace {

}  // namespace

void GtkPrintDialogs::showAlert(const std::string& title, const std::string& text) {
    // The "%s" format keeps a percent sign in the title or text from being read as a conversion.
    GtkWidget* dialog = gtk_message_dialog_new(parent(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    // The signal passes the dialog as its first argument, so gtk_window_destroy can serve as the
    // handler and any response closes it.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_window_destroy), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkPrintDialogs::chooseSaveLocation(SaveFileKind kind, const std::string& suggestedName,
                                         std::function<void(std::optional<std::filesystem::path>)> chosen) {
    dialogs::FileChooserRequest request;
    request.action = dialogs::FileChooserRequest::Action::save;
    request.suggestedName = suggestedName;
    // Every kind other than pdf gets the Markdown filter, so a new SaveFileKind needs its own
    // branch here.
    if (kind == SaveFileKind::pdf) {
        request.filters.push_back({"PDF", {"*.pdf"}, {"application/pdf"}});
    } else {
        request.filters.push_back({"Markdown", {"*.md"}, {"text/markdown"}});
    }
    outside_.chooseFiles(
        parent(), std::move(request), [chosen = std::move(chosen)](std::optional<std::vector<std::string>> paths) {
            if (!chosen) return;
            // A missing list and an empty one both reach the caller as nullopt, meaning no
            // location.
            if (!paths || paths->empty()) return chosen(std::nullopt);
            chosen(std::filesystem::path(paths->front()));
        });
}

bool GtkPrintDialogs::runPrintOperation(PopplerDocument*, const std::string& pdf, const std::string& title) {
    // The panel and the printing run in the dialog process; only a failure
    // comes back, for the alert.
    outside_.print(parent(), {title, pdf}, [this](dialogs::PrintOutcome outcome) {
        // Endings other than failed pass silently. The callback uses `this`, so the object must
        // still exist when the outcome arrives.
        if (outcome.ending == dialogs::PrintOutcome::Ending::failed) showAlert("打印失败", outcome.failure);
    });
    // Means the job was handed over; a later failure cannot change this result.
    return true;
}

}  // namespace corvelane

G_GNUC_END_IGNORE_DEPRECATIONS
