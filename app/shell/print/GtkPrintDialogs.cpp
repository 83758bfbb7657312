/*
 * Shows alerts, a save panel and the print panel with GTK, and draws PDF pages through poppler.
 * None of the dialogs blocks for its answer: each finishes in a signal handler, with heap data
 * passed along where the handler needs state. For printing, GTK asks requestPageSetup for a page's
 * orientation and then drawPage for its content, while PrintRun settles who frees the operation.
 */
#include "app/shell/print/GtkPrintDialogs.h"

#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <memory>

// GtkMessageDialog and GtkFileChooserNative are the GTK 4.8 ways to do this;
// their successors arrive in 4.10.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace corvelane {
namespace {

// Carries the callback from chooseSaveLocation to saveResponse, which takes ownership and deletes
// it.
struct SaveRequest {
    std::function<void(std::optional<std::filesystem::path>)> chosen;
};

void saveResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    std::unique_ptr<SaveRequest> request(static_cast<SaveRequest*>(data));
    std::optional<std::filesystem::path> path;
    // The path stays empty on cancel, and also when the chosen file has no local path, as
    // g_file_get_path then returns null.
    if (response == GTK_RESPONSE_ACCEPT) {
        if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
            if (char* local = g_file_get_path(file)) {
                path = std::filesystem::path(local);
                g_free(local);
            }
            g_object_unref(file);
        }
    }
    // Drops the reference made in chooseSaveLocation. The path was copied out before this, so the
    // callback runs with the native dialog already released.
    g_object_unref(dialog);
    if (request->chosen) request->chosen(path);
}

// Whether the page is wider than tall.
bool isLandscape(PopplerPage* page) {
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    // A square page counts as portrait.
    return width > height;
}

void requestPageSetup(GtkPrintOperation*, GtkPrintContext*, int pageNumber, GtkPageSetup* setup, gpointer data) {
    // GTK and poppler both number pages from 0, so the number passes through unchanged. The
    // returned page is a new reference, released below.
    PopplerPage* page = poppler_document_get_page(static_cast<PopplerDocument*>(data), pageNumber);
    if (!page) return;
    // Each page goes on the paper turned its own way.
    gtk_page_setup_set_orientation(setup, isLandscape(page) ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                            : GTK_PAGE_ORIENTATION_PORTRAIT);
    g_object_unref(page);
}

void drawPage(GtkPrintOperation*, GtkPrintContext* context, int pageNumber, gpointer data) {
    PopplerPage* page = poppler_document_get_page(static_cast<PopplerDocument*>(data), pageNumber);
    if (!page) return;
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    cairo_t* cr = gtk_print_context_get_cairo_context(context);
    const double paperWidth = gtk_print_context_get_width(context);
    const double paperHeight = gtk_print_context_get_height(context);
    // Guards the divisions below; a page with no area is left blank.
    if (width > 0 && height > 0) {
        // Scaled down to fit; a page smaller than the paper keeps its size.
        const double scale = std::min({1.0, paperWidth / width, paperHeight / height});
        cairo_save(cr);
        cairo_scale(cr, scale, scale);
        poppler_page_render_for_printing(page, cr);
        cairo_restore(cr);
    }
    g_object_unref(page);
}

// One print panel's run. Who drops the operation depends on how the run
// ends: at once when it finished inside gtk_print_operation_run, else when
// "done" comes.
struct PrintRun {
    GtkPrintOperation* operation;
    GtkPrintDialogs* dialogs;
    bool inProgress = false;
};

void printDone(GtkPrintOperation* operation, GtkPrintOperationResult result, gpointer data) {
    auto* run = static_cast<PrintRun*>(data);
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        GError* error = nullptr;
        gtk_print_operation_get_error(operation, &error);
        run->dialogs->showAlert("打印失败", error ? error->message : "");
        g_clear_error(&error);
    }
    // While gtk_print_operation_run is still on the stack the flag is false, and runPrintOperation
    // does the freeing; freeing here as well would release both twice.
    if (!run->inProgress) return;
    g_object_unref(run->operation);
    delete run;
}

}  // namespace

void GtkPrintDialogs::showAlert(const std::string& title, const std::string& text) {
    // The title goes in through "%s", so a percent sign in it is shown as text and not read as a
    // format.
    GtkWidget* dialog = gtk_message_dialog_new(parent(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    // The handler gets the dialog as its first argument, so any response closes it. showAlert
    // itself returns at once.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_window_destroy), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkPrintDialogs::chooseSaveLocation(SaveFileKind kind, const std::string& suggestedName,
                                         std::function<void(std::optional<std::filesystem::path>)> chosen) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, parent(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    GtkFileFilter* filter = gtk_file_filter_new();
    if (kind == SaveFileKind::pdf) {
        gtk_file_filter_set_name(filter, "PDF");
        gtk_file_filter_add_mime_type(filter, "application/pdf");
        gtk_file_filter_add_suffix(filter, "pdf");
    } else {
        gtk_file_filter_set_name(filter, "Markdown");
        gtk_file_filter_add_mime_type(filter, "text/markdown");
        gtk_file_filter_add_suffix(filter, "md");
    }
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_file_chooser_set_filter(chooser, filter);
    // The chooser holds its own reference to the filter.
    g_object_unref(filter);
    gtk_file_chooser_set_current_name(chooser, suggestedName.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // The request is handed over here and lives until the response arrives. No window owns a
    // native dialog, so its reference is kept until saveResponse too.
    g_signal_connect(dialog, "response", G_CALLBACK(saveResponse), new SaveRequest{std::move(chosen)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Returns false only when no operation could be made. The document is borrowed, and the caller may
// release its own reference after the call.
bool GtkPrintDialogs::runPrintOperation(PopplerDocument* document, const std::string& title) {
    GtkPrintOperation* operation = gtk_print_operation_new();
    if (!operation) return false;
    const int pages = poppler_document_get_n_pages(document);
    gtk_print_operation_set_n_pages(operation, pages);
    // Poppler gives page sizes in points; the same unit here lets drawPage compare them with the
    // paper directly.
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    // Lets the run return IN_PROGRESS while printing goes on, which is why the data below can't
    // live on the stack.
    gtk_print_operation_set_allow_async(operation, TRUE);
    if (!title.empty()) gtk_print_operation_set_job_name(operation, title.c_str());
    // The operation holds the document until it is done.
    g_object_set_data_full(G_OBJECT(operation), "corvelane-document", g_object_ref(document), g_object_unref);
    // The handlers get the bare document pointer, which stays valid through the reference attached
    // to the operation above.
    g_signal_connect(operation, "request-page-setup", G_CALLBACK(requestPageSetup), document);
    g_signal_connect(operation, "draw-page", G_CALLBACK(drawPage), document);
    auto* run = new PrintRun{operation, this};
    g_signal_connect(operation, "done", G_CALLBACK(printDone), run);
    GError* error = nullptr;
    const GtkPrintOperationResult result =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent(), &error);
    if (result == GTK_PRINT_OPERATION_RESULT_IN_PROGRESS) {
        // From here on printDone frees the operation and the run, so neither may be touched after
        // this.
        run->inProgress = true;
        return true;
    }
    g_object_unref(operation);
    delete run;
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        showAlert("打印失败", error ? error->message : "");
        g_clear_error(&error);
    }
    // A cancelled panel ends here too, so true doesn't mean that anything was printed.
    return true;
}

}  // namespace corvelane

G_GNUC_END_IGNORE_DEPRECATIONS
