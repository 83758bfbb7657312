// A WebKit view that is never placed in a window and prints local HTML files
// to PDF: A4, no margins, backgrounds printed, JavaScript off (the sheets are
// static markup, and nothing in them should run). One view serves many
// sheets in turn; its web process is started on the first load and kept.
//
// Every wait (load, print) spins the GLib main context, so other main-thread
// work keeps running meanwhile, and ends with a timeout or when the web
// process dies. A view is used by one job at a time: a call made while
// another is in progress (from a callback run during the wait) is refused.
// Main thread only; GTK must start (see startGtk), or construction throws.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace corvelane::platform {

struct OffscreenPrintViewOptions {
    // The limit of each load and each print.
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
    // The fonts the generic families "sans-serif" and "monospace" stand for
    // in this view; empty keeps WebKit's defaults.
    std::string sansSerifFamily;
    std::string monospaceFamily;
    // A style sheet applied to every document the view loads, at the user's
    // level of the cascade (its !important rules win over the document's
    // own); empty adds none.
    std::string userStyleSheet;
};

class OffscreenPrintView {
public:
    using Options = OffscreenPrintViewOptions;

    // Throws GLibError when GTK cannot start (no display).
    explicit OffscreenPrintView(Options options = Options());
    ~OffscreenPrintView();
    OffscreenPrintView(const OffscreenPrintView&) = delete;
    OffscreenPrintView& operator=(const OffscreenPrintView&) = delete;

    // Loads the file and returns once loading has finished. Throws GLibError
    // with the navigation's error, on timeout, or when the web process died.
    void load(const std::filesystem::path& htmlFile);

    // Prints the loaded document to a PDF file (overwritten). With
    // `firstPageOnly`, only the first page is printed. Throws GLibError.
    void printToPdf(const std::filesystem::path& pdfFile, bool landscape, bool firstPageOnly);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace corvelane::platform
