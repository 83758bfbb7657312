#include "platform/webkit/OffscreenPrintView.h"

#include "platform/glib/GObjectOwner.h"
#include "platform/webkit/GLibError.h"
#include "platform/webkit/GtkRuntime.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <vector>

namespace corvelane::platform {

namespace {

constexpr const char* kViewDomain = "corvelane-print-view";

// One pending load or print: ended once, by its signal, a timeout or the
// death of the web process.
struct Wait {
    bool done = false;
    bool timedOut = false;
    std::optional<GLibError> error;

    void finish(std::optional<GLibError> failure = std::nullopt) {
        if (done) return;
        done = true;
        error = std::move(failure);
    }
};

struct GCharDeleter {
    void operator()(gchar* p) const { g_free(p); }
};

}  // namespace

struct OffscreenPrintView::State {
    std::chrono::milliseconds timeout;
    GObjectOwner<WebKitWebContext> context;
    GObjectOwner<WebKitNetworkSession> session;
    GObjectOwner<WebKitWebView> view;
    Wait* loadWait = nullptr;
    Wait* printWait = nullptr;
    bool busy = false;
    // Output files that GTK's file printer may have filed in the user's
    // recent documents. It files them a little after the print finishes, so
    // they are taken out again at the next print and when the view goes.
    std::vector<std::string> printedUris;
    // Retries the forgetting for a while after each print, so that a view
    // kept between jobs does not leave its last job's file listed.
    guint forgetTimer = 0;
    int forgetTries = 0;

    void forgetPrintedFiles() {
        GtkRecentManager* recent = gtk_recent_manager_get_default();
        std::erase_if(printedUris, [recent](const std::string& uri) {
            return gtk_recent_manager_remove_item(recent, uri.c_str(), nullptr) != FALSE;
        });
    }
};

namespace {

using State = OffscreenPrintView::State;

gboolean onForgetTimer(gpointer data) {
    auto* state = static_cast<State*>(data);
    state->forgetPrintedFiles();
    if (state->printedUris.empty() || ++state->forgetTries >= 40) {
        state->forgetTimer = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* s = static_cast<State*>(data);
    if (event == WEBKIT_LOAD_FINISHED && s->loadWait) s->loadWait->finish(s->loadWait->error);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    auto* s = static_cast<State*>(data);
    if (s->loadWait) s->loadWait->finish(GLibError(error));
    return TRUE;  // no stock error page: the caller reports the failure
}

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* s = static_cast<State*>(data);
    GLibError died(kViewDomain, static_cast<int>(reason), "the print view's web process terminated");
    if (s->loadWait) s->loadWait->finish(died);
    if (s->printWait) s->printWait->finish(died);
}

void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* wait = static_cast<Wait*>(data);
    // "finished" follows; keep the first failure for it.
    if (!wait->error) wait->error = GLibError(error);
}

void onPrintFinished(WebKitPrintOperation*, gpointer data) {
    auto* wait = static_cast<Wait*>(data);
    wait->finish(wait->error);
}

gboolean onTimeout(gpointer data) {
    auto* wait = static_cast<Wait*>(data);
    wait->timedOut = true;
    wait->finish(GLibError(g_quark_to_string(G_IO_ERROR), G_IO_ERROR_TIMED_OUT, "the print view timed out"));
    return G_SOURCE_REMOVE;
}

// Spins the main context until the wait ends. Returns normally or throws its error.
void await(Wait& wait, std::chrono::milliseconds timeout) {
    guint timer = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(timeout.count()), onTimeout, &wait, nullptr);
    while (!wait.done) g_main_context_iteration(nullptr, TRUE);
    if (!wait.timedOut) g_source_remove(timer);
}

// Limits GTK's printer lookups to the file printer while it lives, then
// restores the backends the process had.
class OnlyFilePrinter {
public:
    OnlyFilePrinter() : settings_(gtk_settings_get_default()) {
        if (!settings_) return;
        g_object_get(settings_, "gtk-print-backends", &previous_, nullptr);
        g_object_set(settings_, "gtk-print-backends", "file", nullptr);
    }
    ~OnlyFilePrinter() {
        if (!settings_ || !previous_) return;
        g_object_set(settings_, "gtk-print-backends", previous_, nullptr);
        g_free(previous_);
    }
    OnlyFilePrinter(const OnlyFilePrinter&) = delete;
    OnlyFilePrinter& operator=(const OnlyFilePrinter&) = delete;

private:
    GtkSettings* settings_;
    gchar* previous_ = nullptr;
};

// Marks the view in use for one call; refuses a second, nested call.
class BusyGuard {
public:
    explicit BusyGuard(State& s) : s_(s) {
        if (s_.busy) throw GLibError(kViewDomain, 1, "the print view is busy with another job");
        s_.busy = true;
    }
    ~BusyGuard() { s_.busy = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    State& s_;
};

}  // namespace

OffscreenPrintView::OffscreenPrintView(Options options) : state_(std::make_unique<State>()) {
    if (!startGtk()) throw GLibError(kViewDomain, 2, "no display: the print view needs one (run under xvfb-run -a)");
    state_->timeout = options.timeout;
    state_->context.reset(webkit_web_context_new());
    // The sheets live in the user's temporary directory, which the sandboxed
    // web process cannot read unless it is mounted for it before it starts.
    webkit_web_context_add_path_to_sandbox(state_->context.get(), g_get_tmp_dir(), TRUE);
    state_->session.reset(webkit_network_session_new_ephemeral());

    GObjectOwner<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), FALSE);
    webkit_settings_set_print_backgrounds(settings.get(), TRUE);
    webkit_settings_set_enable_page_cache(settings.get(), FALSE);
    if (!options.sansSerifFamily.empty())
        webkit_settings_set_sans_serif_font_family(settings.get(), options.sansSerifFamily.c_str());
    if (!options.monospaceFamily.empty())
        webkit_settings_set_monospace_font_family(settings.get(), options.monospaceFamily.c_str());

    GObjectOwner<WebKitUserContentManager> content(webkit_user_content_manager_new());
    if (!options.userStyleSheet.empty()) {
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            options.userStyleSheet.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER,
            nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(content.get(), sheet);
        webkit_user_style_sheet_unref(sheet);  // a boxed type, not a GObject
    }

    state_->view = GObjectOwner<WebKitWebView>::sink(WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state_->context.get(), "network-session",
                     state_->session.get(), "settings", settings.get(), "user-content-manager", content.get(),
                     nullptr)));

    g_signal_connect(state_->view.get(), "load-changed", G_CALLBACK(onLoadChanged), state_.get());
    g_signal_connect(state_->view.get(), "load-failed", G_CALLBACK(onLoadFailed), state_.get());
    g_signal_connect(state_->view.get(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated),
                     state_.get());
}

OffscreenPrintView::~OffscreenPrintView() {
    // Let the printer file its last output first, so that it can be taken out.
    for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    state_->forgetPrintedFiles();
    if (state_->forgetTimer) g_source_remove(state_->forgetTimer);
    if (state_->view) g_signal_handlers_disconnect_by_data(state_->view.get(), state_.get());
    // The view before the session and context it was made with.
    state_->view.reset();
    state_->session.reset();
    state_->context.reset();
}

void OffscreenPrintView::load(const std::filesystem::path& htmlFile) {
    BusyGuard busy(*state_);
    GError* error = nullptr;
    std::unique_ptr<gchar, GCharDeleter> uri(g_filename_to_uri(std::filesystem::absolute(htmlFile).c_str(), nullptr, &error));
    if (!uri) {
        GLibError failure(error);
        g_error_free(error);
        throw failure;
    }

    Wait wait;
    state_->loadWait = &wait;
    webkit_web_view_load_uri(state_->view.get(), uri.get());
    await(wait, state_->timeout);
    state_->loadWait = nullptr;
    if (wait.timedOut) webkit_web_view_stop_loading(state_->view.get());
    if (wait.error) throw *wait.error;
}

void OffscreenPrintView::printToPdf(const std::filesystem::path& pdfFile, bool landscape, bool firstPageOnly) {
    BusyGuard busy(*state_);
    GError* error = nullptr;
    std::unique_ptr<gchar, GCharDeleter> uri(g_filename_to_uri(std::filesystem::absolute(pdfFile).c_str(), nullptr, &error));
    if (!uri) {
        GLibError failure(error);
        g_error_free(error);
        throw failure;
    }

    GObjectOwner<GtkPrintSettings> settings(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    gtk_print_settings_set_orientation(settings.get(),
                                       landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
    if (firstPageOnly) {
        GtkPageRange first{0, 0};
        gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_RANGES);
        gtk_print_settings_set_page_ranges(settings.get(), &first, 1);
    }

    GObjectOwner<GtkPageSetup> setup(gtk_page_setup_new());
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup.get(), a4);
    gtk_paper_size_free(a4);  // a boxed type, not a GObject
    gtk_page_setup_set_orientation(setup.get(),
                                   landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup.get(), 0, GTK_UNIT_MM);

    GObjectOwner<WebKitPrintOperation> operation(webkit_print_operation_new(state_->view.get()));
    webkit_print_operation_set_print_settings(operation.get(), settings.get());
    webkit_print_operation_set_page_setup(operation.get(), setup.get());

    Wait wait;
    g_signal_connect(operation.get(), "failed", G_CALLBACK(onPrintFailed), &wait);
    g_signal_connect(operation.get(), "finished", G_CALLBACK(onPrintFinished), &wait);
    state_->printWait = &wait;
    {
        // The printer looks for "Print to File" among every print backend's
        // printers each time; the others (CUPS) ask the session bus and the
        // print server first, which costs a sheet more than its printing
        // where neither answers. Only this process's lookups see this; the
        // print panel runs in a process of its own.
        OnlyFilePrinter onlyFile;
        webkit_print_operation_print(operation.get());
    }
    await(wait, state_->timeout);
    state_->printWait = nullptr;
    g_signal_handlers_disconnect_by_data(operation.get(), &wait);
    operation.reset();

    state_->printedUris.push_back(uri.get());
    state_->forgetPrintedFiles();
    state_->forgetTries = 0;
    if (!state_->printedUris.empty() && !state_->forgetTimer)
        state_->forgetTimer = g_timeout_add(250, onForgetTimer, state_.get());
    if (wait.error) throw *wait.error;
}

}  // namespace corvelane::platform
