/*
 * Reads one JSON line from standard input, builds a GTK chooser or print operation from it, and
 * writes one JSON line back when there is an outcome. runDialogProcessIfAsked drives this with a
 * Run on its stack, which the answer callback and the watch on standard input share: either can
 * end the loop. The GTK handlers, or startPrint when a print cannot begin, build the answer
 * document; the stored callback is emptied before it is called, writes the document and then stops
 * the loop. The request has to be read before the watch is added, because the watch takes any
 * input as a cancel.
 */
#include "platform/dialogs/DialogProcessMain.h"

#include "platform/dialogs/DialogRequest.h"
#include "platform/dialogs/ParentWindow.h"
#include "platform/glib/GObjectOwner.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <poppler.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <string>
#include <unistd.h>

// GtkFileChooserDialog is GTK 4.8's chooser; its successor arrives in 4.10.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace corvelane::dialogs {

namespace {

// 16 MiB, 16,777,216 bytes. The size is tested before each read, so the buffer can pass it by at
// most 4095 bytes.
constexpr std::size_t kLongestRequest = 16u << 20;

// GTK's own words for the buttons, in the user's language.
const char* gtkText(const char* text) { return g_dgettext("gtk40", text); }

// Collects input until the first newline and blocks until it comes. Absent when the input ends or
// fails first, or when the limit is reached without a newline.
std::optional<std::string> readRequestLine() {
    std::string line;
    char buffer[4096];
    while (line.size() < kLongestRequest) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // An input that closes before the newline counts as no request, even if part of the line
        // has arrived.
        if (count <= 0) return std::nullopt;
        line.append(buffer, static_cast<std::size_t>(count));
        if (auto end = line.find('\n'); end != std::string::npos) {
            // Drops the newline and whatever the same read brought after it; those bytes are lost
            // to later readers.
            line.resize(end);
            return line;
        }
    }
    return std::nullopt;
}

// Loops because a write may take just part of the text. The newline ends the document. A failed
// write gives up without a report, and the caller still ends the loop.
void writeAnswer(const nlohmann::json& answer) {
    const std::string text = answer.dump() + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        written += static_cast<std::size_t>(count);
    }
}

// The state of one dialog's run. Callbacks hold its address, so it has to outlive the loop and the
// input watch.
struct Run {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GtkWindow* dialog = nullptr;
    guint inputWatch = 0;
    bool ended = false;
    ~Run() { g_main_loop_unref(loop); }
    // Also before the loop runs: a print that fails at once ends it there.
    void end() {
        // Quitting a loop that is not running yet has no lasting effect, since g_main_loop_run
        // marks it running again. The flag lets the caller skip the loop altogether.
        ended = true;
        g_main_loop_quit(loop);
    }
};

// The key under which makeChooserWindow hangs the callback on the dialog and answer() finds it
// again.
constexpr const char* kAnsweredKey = "corvelane-answered";

// Hands the answer to the dialog's callback, once.
void answer(GtkDialog* dialog, const nlohmann::json& document) {
    // The dialog owns this function object; here it is borrowed, and an emptied one means the
    // answer was already given.
    auto* answered = static_cast<DialogAnswered*>(g_object_get_data(G_OBJECT(dialog), kAnsweredKey));
    if (!answered || !*answered) return;
    // Taken out before the call, so a second response, even one raised during the call, finds
    // nothing to run.
    DialogAnswered once = std::move(*answered);
    *answered = nullptr;
    once(document);
}

// Patterns and MIME types add up: a file that matches one of them passes. A filter without a name
// is left unnamed rather than given an empty label.
platform::GObjectOwner<GtkFileFilter> makeFilter(const FileFilter& wanted) {
    platform::GObjectOwner<GtkFileFilter> filter(gtk_file_filter_new());
    if (!wanted.name.empty()) gtk_file_filter_set_name(filter.get(), wanted.name.c_str());
    for (const auto& pattern : wanted.patterns) gtk_file_filter_add_pattern(filter.get(), pattern.c_str());
    for (const auto& type : wanted.mimeTypes) gtk_file_filter_add_mime_type(filter.get(), type.c_str());
    return filter;
}

// Builds the chooser with its "response" handler, but without the callback that handler needs:
// makeChooserWindow has to attach it before the user can respond.
GtkWindow* makeChooser(const FileChooserRequest& request) {
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* accept = gtkText("_Open");
    if (request.action == FileChooserRequest::Action::openFolders) {
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        accept = gtkText("_Select");
    } else if (request.action == FileChooserRequest::Action::save) {
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
        accept = gtkText("_Save");
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(request.title ? request.title->c_str() : nullptr, nullptr, action,
                                                    gtkText("_Cancel"), GTK_RESPONSE_CANCEL, accept,
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // A save names a single file, so `multiple` is ignored for it.
    if (action != GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    for (std::size_t i = 0; i < request.filters.size(); ++i) {
        const platform::GObjectOwner<GtkFileFilter> filter = makeFilter(request.filters[i]);
        // The chooser takes its own reference, so ours may go at the end of each round.
        gtk_file_chooser_add_filter(chooser, filter.get());
        if (i == 0) gtk_file_chooser_set_filter(chooser, filter.get());
    }
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE && !request.suggestedName.empty()) {
        gtk_file_chooser_set_current_name(chooser, request.suggestedName.c_str());
    }
    // Cancel, Escape and closing the window arrive as responses other than accept; they leave
    // `chosen` absent, which is written as a cancel.
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer) {
                         std::optional<std::vector<std::string>> chosen;
                         if (response == GTK_RESPONSE_ACCEPT) {
                             // Made present before the files are looked at: an accept that yields
                             // no path is written as an empty list, not as a cancel.
                             chosen.emplace();
                             const platform::GObjectOwner<GListModel> files(
                                 gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog)));
                             for (guint i = 0; i < g_list_model_get_n_items(files.get()); ++i) {
                                 const platform::GObjectOwner<GFile> file(
                                     static_cast<GFile*>(g_list_model_get_item(files.get(), i)));
                                 // A file without a local path gives null here and is left out of
                                 // the answer.
                                 if (char* path = g_file_get_path(file.get())) {
                                     chosen->emplace_back(path);
                                     g_free(path);
                                 }
                             }
                         }
                         answer(dialog, chosenPathsDocument(chosen));
                     }),
                     nullptr);
    return GTK_WINDOW(dialog);
}

// Reads from the descriptor's current position to its end. An empty file gives an empty string;
// absent means that a read failed.
std::optional<std::string> readAll(int descriptor) {
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// Whether the page is wider than tall.
bool isLandscape(PopplerPage* page) {
    // A square page counts as portrait, and so does one whose size stays 0 by 0.
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    return width > height;
}

// Called for each page before it is drawn; the changed setup holds for that page alone. GTK and
// Poppler both count pages from 0, so the number passes straight through. A page that cannot be
// loaded keeps the setup it came with.
void requestPageSetup(GtkPrintOperation*, GtkPrintContext*, int pageNumber, GtkPageSetup* setup, gpointer data) {
    const platform::GObjectOwner<PopplerPage> page(
        poppler_document_get_page(static_cast<PopplerDocument*>(data), pageNumber));
    if (!page) return;
    // Each page goes on the paper turned its own way.
    gtk_page_setup_set_orientation(setup, isLandscape(page.get()) ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                  : GTK_PAGE_ORIENTATION_PORTRAIT);
}

// Draws from the top left corner of the printable area, without centring. startPrint sets the unit
// to points, which is also Poppler's unit, so both sizes can be compared directly. A page that
// cannot be loaded leaves its sheet blank.
void drawPage(GtkPrintOperation*, GtkPrintContext* context, int pageNumber, gpointer data) {
    const platform::GObjectOwner<PopplerPage> page(
        poppler_document_get_page(static_cast<PopplerDocument*>(data), pageNumber));
    if (!page) return;
    double width = 0, height = 0;
    poppler_page_get_size(page.get(), &width, &height);
    cairo_t* cr = gtk_print_context_get_cairo_context(context);
    const double paperWidth = gtk_print_context_get_width(context);
    const double paperHeight = gtk_print_context_get_height(context);
    // Guards the divisions below. A page of 1000 by 800 on an area of 500 by 600 gives the ratios
    // 0.5 and 0.75, so the scale is 0.5 and it is drawn 500 by 400. A page of 300 by 300 there
    // gives ratios above 1 and keeps scale 1.
    if (width > 0 && height > 0) {
        // Scaled down to fit; a page smaller than the paper keeps its size.
        const double scale = std::min({1.0, paperWidth / width, paperHeight / height});
        cairo_save(cr);
        cairo_scale(cr, scale, scale);
        poppler_page_render_for_printing(page.get(), cr);
        cairo_restore(cr);
    }
}

// The callbacks of one print. The "done" connection owns it and "begin-print" borrows it, so it
// lives as long as the operation's handlers.
struct PrintRun {
    DialogAnswered answered;
    std::function<void()> panelClosed;
};

// Turns GTK's result into an outcome. PrintOutcome starts as cancelled, so a result that is
// neither apply nor error is answered as a cancel.
void printDone(GtkPrintOperation* operation, GtkPrintOperationResult result, gpointer data) {
    auto* run = static_cast<PrintRun*>(data);
    PrintOutcome outcome;
    if (result == GTK_PRINT_OPERATION_RESULT_APPLY) outcome.ending = PrintOutcome::Ending::printed;
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        GError* error = nullptr;
        gtk_print_operation_get_error(operation, &error);
        // The message is copied into the outcome before the error is freed below.
        outcome = {PrintOutcome::Ending::failed, error ? error->message : ""};
        g_clear_error(&error);
    }
    if (run->answered) {
        DialogAnswered once = std::move(run->answered);
        run->answered = nullptr;
        once(printOutcomeDocument(outcome));
    }
}

// Shows the print panel for the PDF and prints it; `answered` gets the
// outcome once the job is sent, cancelled or failed. `panelClosed` runs once
// the user has pressed Print: the printing goes on even if the program goes.
void startPrint(const PrintRequest& request, const std::string& parentWindow, DialogAnswered answered,
                std::function<void()> panelClosed) {
    // g_bytes_new copies the PDF. That matters because the caller's request is gone before the
    // main loop prints the pages.
    GBytes* bytes = g_bytes_new(request.pdf.data(), request.pdf.size());
    GError* error = nullptr;
    platform::GObjectOwner<PopplerDocument> owned(poppler_document_new_from_bytes(bytes, nullptr, &error));
    g_bytes_unref(bytes);
    // A document that opens but has no pages sets no error, hence the fixed message. The answer is
    // given from inside this call, before the loop runs.
    if (!owned || poppler_document_get_n_pages(owned.get()) < 1) {
        answered(printOutcomeDocument({PrintOutcome::Ending::failed, error ? error->message : "no page to print"}));
        g_clear_error(&error);
        return;
    }
    platform::GObjectOwner<GtkPrintOperation> held(gtk_print_operation_new());
    GtkPrintOperation* operation = held.get();
    gtk_print_operation_set_n_pages(operation, poppler_document_get_n_pages(owned.get()));
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    // Lets the run call below return while the panel is still open; the main loop then carries the
    // print on to "done".
    gtk_print_operation_set_allow_async(operation, TRUE);
    if (!request.title.empty()) gtk_print_operation_set_job_name(operation, request.title.c_str());
    // The operation keeps the document for as long as its page callbacks
    // may read it.
    PopplerDocument* document = owned.release();
    g_object_set_data_full(G_OBJECT(operation), "corvelane-document", document, g_object_unref);
    g_signal_connect(operation, "request-page-setup", G_CALLBACK(requestPageSetup), document);
    g_signal_connect(operation, "draw-page", G_CALLBACK(drawPage), document);
    auto* run = new PrintRun{std::move(answered), std::move(panelClosed)};
    // The operation frees `run` along with this handler, so nothing else may delete it.
    g_signal_connect_data(operation, "done", G_CALLBACK(printDone), run,
                          [](gpointer data, GClosure*) { delete static_cast<PrintRun*>(data); }, GConnectFlags(0));
    // GTK emits this after the user has confirmed the panel and before the first page is drawn.
    g_signal_connect(operation, "begin-print", G_CALLBACK(+[](GtkPrintOperation*, GtkPrintContext*, gpointer data) {
                         auto* run = static_cast<PrintRun*>(data);
                         // Emptied as it is called, so it runs at most once.
                         if (run->panelClosed) std::exchange(run->panelClosed, nullptr)();
                     }),
                     run);
    // No parent is passed: the program's window belongs to another process and is attached by name
    // below.
    const GtkPrintOperationResult result =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, nullptr, &error);
    if (result == GTK_PRINT_OPERATION_RESULT_IN_PROGRESS) {
        // The operation made its panel and showed it: keep it above ours.
        GListModel* toplevels = gtk_window_get_toplevels();
        // GTK does not hand out the panel it made, so it is looked for among this process's
        // toplevels. Each item comes with a reference that the owner drops.
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            const platform::GObjectOwner<GtkWindow> window(static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i)));
            if (GTK_IS_PRINT_UNIX_DIALOG(window.get())) attachToParentWindow(window.get(), parentWindow);
        }
        // The operation keeps itself until "done".
        return;
    }
    // Done already ("done" has answered, unless it failed before it).
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR && run->answered) {
        std::exchange(run->answered, nullptr)(
            printOutcomeDocument({PrintOutcome::Ending::failed, error ? error->message : ""}));
    }
    g_clear_error(&error);
}

}  // namespace

// The callback is stored on the dialog and freed with it. The response handler looks it up at the
// moment of the response, so attaching it after the signal was connected is early enough.
GtkWindow* makeChooserWindow(const FileChooserRequest& request, const std::string& parentWindow,
                             DialogAnswered answered) {
    GtkWindow* dialog = makeChooser(request);
    g_object_set_data_full(G_OBJECT(dialog), kAnsweredKey, new DialogAnswered(std::move(answered)),
                           [](gpointer data) { delete static_cast<DialogAnswered*>(data); });
    gtk_window_set_modal(dialog, TRUE);
    attachToParentWindow(dialog, parentWindow);
    return dialog;
}

// Returns 2 when no usable request came, 1 when the display cannot be opened and 0 once a dialog
// was tried. A cancel, a failed print and an input that closed also give 0; the answer on standard
// output, or its absence, tells them apart.
std::optional<int> runDialogProcessIfAsked(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2 || arguments[1] != kDialogProcessOption) return std::nullopt;
    auto line = readRequestLine();
    if (!line) return 2;
    // With exceptions off, text that is not JSON parses to a discarded value, which is not an
    // object and so is refused as a request.
    auto request = readRequestDocument(nlohmann::json::parse(*line, nullptr, false));
    if (!request) {
        std::fputs("corvelane: the dialog process got no request it can read\n", stderr);
        return 2;
    }
    g_set_prgname("corvelane");
    g_set_application_name("Corvelane");
    if (!gtk_init_check()) {
        std::fputs("corvelane: the dialog process cannot open the display\n", stderr);
        return 1;
    }
    Run run;
    // The answer is written out before the loop is told to stop, so the process does not leave
    // with it unsent.
    const auto finish = [&run](const nlohmann::json& document) {
        writeAnswer(document);
        run.end();
    };
    // The end of the input (or anything on it) ends the dialog unanswered.
    run.inputWatch = g_unix_fd_add(
        STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer data) -> gboolean {
            auto* run = static_cast<Run*>(data);
            // Returning G_SOURCE_REMOVE drops the source, so its id is cleared first; otherwise
            // the cleanup at the end would remove a source that no longer exists.
            run->inputWatch = 0;
            run->end();
            return G_SOURCE_REMOVE;
        },
        &run);
    if (const auto* chooser = std::get_if<FileChooserRequest>(&request->dialog)) {
        run.dialog = makeChooserWindow(*chooser, request->parentWindow, finish);
        gtk_window_present(run.dialog);
    } else {
        PrintRequest print = std::get<PrintRequest>(request->dialog);
        auto pdf = readAll(kPrintDocumentDescriptor);
        ::close(kPrintDocumentDescriptor);
        // A descriptor that cannot be read becomes an empty PDF, which startPrint then answers as
        // a failed print instead of leaving the program without an answer.
        print.pdf = pdf.value_or(std::string());
        startPrint(print, request->parentWindow, finish, [&run] {
            // From here a closed input no longer stops the process, so a cancel or the program's
            // end does not cut the job short. The loop then ends through the print's own answer.
            if (run.inputWatch) g_source_remove(run.inputWatch);
            run.inputWatch = 0;
        });
    }
    // A print that failed inside startPrint has already answered, and nothing would stop a loop
    // started now.
    if (!run.ended) g_main_loop_run(run.loop);
    // Still set when the dialog answered before the input closed. The watch points at `run`, so it
    // goes before `run` does.
    if (run.inputWatch) g_source_remove(run.inputWatch);
    // Null for a print, whose panel belongs to the print operation.
    if (run.dialog) gtk_window_destroy(run.dialog);
    return 0;
}

}  // namespace corvelane::dialogs

G_GNUC_END_IGNORE_DEPRECATIONS
