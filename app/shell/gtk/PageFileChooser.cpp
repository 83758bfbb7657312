/*
 * Answers the view's "run-file-chooser" signal by translating WebKit's request into a
 * FileChooserRequest and passing it to the outside dialogs. The handler returns before the user
 * has chosen; the callback later gives the paths to the held request or cancels it.
 */
#include "app/shell/gtk/PageFileChooser.h"

#include "platform/dialogs/OutOfProcessDialogs.h"
#include "platform/glib/GObjectOwner.h"

#include <memory>
#include <vector>

namespace corvelane {

namespace {

// The page's "accept" types, as WebKit gives them in a GTK filter.
std::vector<dialogs::FileFilter> filtersOf(WebKitFileChooserRequest* request) {
    std::vector<dialogs::FileFilter> filters;
    GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request);
    if (!filter) return filters;
    GVariant* form = gtk_file_filter_to_gvariant(filter);
    // The variant may come back floating; sinking it gives this function a reference that the
    // unref below balances.
    g_variant_ref_sink(form);
    const char* name = nullptr;
    GVariantIter* rules = nullptr;
    // The form is a name and an array of (kind, text) pairs. The "&" strings point into the
    // variant, so they are copied before it is released.
    g_variant_get(form, "(&sa(us))", &name, &rules);
    dialogs::FileFilter wanted;
    wanted.name = name ? name : "";
    guint32 kind = 0;
    const char* text = nullptr;
    // Kind 0 is a name pattern and the rest are taken as MIME types: (0, "*.png") goes to
    // patterns, (1, "image/png") to mimeTypes.
    while (g_variant_iter_loop(rules, "(u&s)", &kind, &text)) {
        (kind == 0 ? wanted.patterns : wanted.mimeTypes).emplace_back(text);
    }
    g_variant_iter_free(rules);
    g_variant_unref(form);
    // A filter without rules is left out rather than passed on as one that matches nothing.
    if (!wanted.patterns.empty() || !wanted.mimeTypes.empty()) filters.push_back(std::move(wanted));
    return filters;
}

gboolean runFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer outside) {
    dialogs::FileChooserRequest wanted;
    wanted.action = dialogs::FileChooserRequest::Action::openFiles;
    wanted.multiple = webkit_file_chooser_request_get_select_multiple(request);
    wanted.filters = filtersOf(request);
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
    // A view that is not inside a window yields a null parent.
    GtkWindow* parent = root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
    // The request stays alive until the answer comes: the callback holds a
    // reference of its own (shared, since the callback must be copyable).
    auto held = std::make_shared<platform::GObjectOwner<WebKitFileChooserRequest>>(
        WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)));
    static_cast<dialogs::OutsideDialogs*>(outside)->chooseFiles(
        parent, std::move(wanted), [held](std::optional<std::vector<std::string>> paths) {
            WebKitFileChooserRequest* request = held->get();
            if (paths && !paths->empty()) {
                std::vector<const char*> files;
                for (const auto& path : *paths) files.push_back(path.c_str());
                // WebKit reads the array up to a null entry. The pointers borrow from `paths`,
                // which lives until the callback returns.
                files.push_back(nullptr);
                webkit_file_chooser_request_select_files(request, files.data());
            } else {
                webkit_file_chooser_request_cancel(request);
            }
            // Drops the reference once answered, even if the callback object itself is kept
            // longer.
            held->reset();
        });
    // TRUE tells WebKit the request is handled, which keeps its own chooser from opening.
    return TRUE;
}

}  // namespace

void chooseFilesOutsideTheProcess(WebKitWebView* view, dialogs::OutsideDialogs& dialogs) {
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(runFileChooser), &dialogs);
}

}  // namespace corvelane
