// Benchmark of one print job from engine pages to the final PDF: 50 sheets
// of mixed layouts (week, month, note, day, checklist, blank paper) with
// Chinese and Latin text, composed through the one WebKit print view that a
// process keeps. Prints the stages, the total and the time per page; the
// last line is `per_page_ms=<n>`. Needs a display (run under xvfb-run -a);
// without one it prints a line saying so and exits with 1.
//   print [--pages N] [--keep FILE] [--verbose]   (--verbose: the time of each sheet)
#include "BenchStats.h"
#include "core/engine/print/PrintDocument.h"
#include "core/engine/print/PrintPDFComposer.h"
#include "app/shell/print/gtk/WebKitPrintRenderer.h"
#include "platform/pdf/PdfPages.h"
#include "platform/webkit/GtkRuntime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace corvelane;
using Clock = std::chrono::steady_clock;

namespace {

using bench::millisecondsSince;

// Times each step the composer asks of the real renderer.
class TimedRenderer final : public PrintSheetRenderer {
public:
    // Holds the inner renderer by reference, so that renderer has to outlive this wrapper.
    TimedRenderer(PrintSheetRenderer& inner, bool v) : verbose(v), inner_(inner) {}
    bool verbose;
    // Running sums in milliseconds over the life of one wrapper, never reset. redrawMs grows on
    // the composer's worker while renderMs grows with the printing, so the two can cover the same
    // moments and may add up to more than the job's elapsed time.
    double renderMs = 0, redrawMs = 0, finishMs = 0;
    // main pairs entry i with job[i] to sort the times by kind, which holds as long as sheets are
    // printed once each and in page order.
    std::vector<double> sheetMs;  // print time of each sheet, in order

    // Forwards to the real renderer and books the time it took. If the inner call throws, neither
    // renderMs nor sheetMs gets an entry for that sheet.
    std::string renderSheet(const std::filesystem::path& html, const std::filesystem::path& pdf, bool landscape) override {
        auto t = Clock::now();
        std::string out = inner_.renderSheet(html, pdf, landscape);
        renderMs += millisecondsSince(t);
        sheetMs.push_back(millisecondsSince(t));
        if (verbose) std::printf("  %s printed in %.1f ms (%zu bytes)\n", html.filename().c_str(), millisecondsSince(t), out.size());
        return out;
    }
    // The returned document adds its times to this object through a reference, so it must be gone
    // before the wrapper is.
    std::unique_ptr<PrintPdfDocument> newDocument() override {
        return std::make_unique<TimedDocument>(inner_.newDocument(), *this);
    }

private:
    // Passes each call on to the real document and books the time in the owning TimedRenderer,
    // since the composer sees nothing but the PrintPdfDocument interface.
    struct TimedDocument final : PrintPdfDocument {
        TimedDocument(std::unique_ptr<PrintPdfDocument> d, TimedRenderer& o) : doc(std::move(d)), owner(o) {}
        bool appendA4Page(std::string_view pdf, bool landscape) override {
            auto t = Clock::now();
            bool ok = doc->appendA4Page(pdf, landscape);
            owner.redrawMs += millisecondsSince(t);  // on the composer's worker, beside the next print
            return ok;
        }
        std::int64_t pageCount() const override { return doc->pageCount(); }
        // Producing the output bytes is booked apart from the redraws, as finishMs. An empty
        // result is handed on unchanged.
        std::optional<std::string> data() override {
            auto t = Clock::now();
            auto out = doc->data();
            owner.finishMs += millisecondsSince(t);
            return out;
        }
        std::unique_ptr<PrintPdfDocument> doc;
        TimedRenderer& owner;
    };
    PrintSheetRenderer& inner_;
};

// Builds an item from n alone, so each run prints the same content. The differing moduli mix the
// traits: n = 20 gives title 4, the time 14:00-15:30 (20 % 3 is 2), done, no event (20 % 7 is 6)
// and a note summary.
EnginePrintItem entry(int n, const std::string& date) {
    static const char* titles[] = {"买菜 #生活", "Quarterly review with the team", "写周报 #工作", "健身 45 分钟",
                                   "Call Alice about the contract", "交房租", "读书：《长安的荔枝》", "整理照片 #家庭"};
    EnginePrintItem item;
    item.id = "tsk_" + std::to_string(n);
    item.title = titles[n % 8];
    item.date = date;
    item.time = n % 3 == 0 ? "" : (n % 3 == 1 ? "09:30" : "14:00-15:30");
    item.done = n % 5 == 0;
    item.event = n % 7 == 0;
    if (n % 4 == 0) item.noteSummaries = std::vector<std::string>{"会议纪要：确认预算和排期"};
    return item;
}

// Maps a day index from 0 to a date in March 2024 and wraps after 31: 0 gives 2024-03-01, 30 gives
// 2024-03-31 and 31 gives 2024-03-01 again. The ten characters and the terminator fit the buffer.
std::string dayKey(int day) {
    char key[16];
    std::snprintf(key, sizeof key, "2024-03-%02d", 1 + (day % 31));
    return key;
}

// Picks the layout by i % 6, so a job cycles through the kinds evenly. With 50 pages the
// remainders 0 and 1 come up nine times and the others eight times.
EnginePrintPage page(int i) {
    EnginePrintPage p;
    switch (i % 6) {
    case 0: {
        p.kind = "week";
        std::vector<EnginePrintDay> days;
        // The keys start at dayKey(3), so the week runs from Monday 2024-03-04 to Sunday
        // 2024-03-10. The days hold 1, 2, 3, 4, 1, 2 and 3 items, 16 in all.
        for (int d = 0; d < 7; ++d) {
            EnginePrintDay day{dayKey(d + 3), {}, d == 4 ? 3 : 0};
            for (int k = 0; k < 1 + d % 4; ++k) day.items.push_back(entry(i * 10 + d + k, day.date));
            days.push_back(day);
        }
        p.days = days;
        break;
    }
    case 1: {
        p.kind = "month";
        // 1 March 2024 is a Friday, so four cells without a date stand before it in a week that
        // starts on Monday. With the 31 days that makes 35 cells, five full rows of seven.
        std::vector<EnginePrintCell> cells(4);
        for (int d = 0; d < 31; ++d) {
            EnginePrintCell cell{dayKey(d), {}, d % 9 == 0 ? 2 : 0};
            // Every third day gets one item, 11 in the month. The date can be dereferenced because
            // the cell was built with one just above.
            if (d % 3 == 0) cell.items.push_back(entry(i + d, *cell.date));
            cells.push_back(cell);
        }
        p.cells = cells;
        break;
    }
    case 2: {
        p.kind = "note";
        p.part = 1;
        p.parts = 2;
        std::vector<EnginePrintNoteLine> lines = {{"heading", "项目计划 Project plan"}};
        // Adds 18 lines after the heading, cycling done, task, event, text, so the sheet has 19
        // lines.
        for (int k = 0; k < 18; ++k)
            lines.push_back({k % 4 == 0 ? "done" : (k % 4 == 1 ? "task" : (k % 4 == 2 ? "event" : "text")),
                             "第 " + std::to_string(k + 1) + " 项：准备材料 and review the draft"});
        p.lines = lines;
        break;
    }
    // Two kinds share one list of 12 items: remainder 3 is printed as a day and remainder 4 as a
    // list.
    case 3:
    case 4: {
        p.kind = i % 6 == 3 ? "day" : "list";
        std::vector<EnginePrintItem> items;
        for (int k = 0; k < 12; ++k) items.push_back(entry(i * 3 + k, dayKey(k)));
        p.items = items;
        break;
    }
    default:
        p.kind = "paper";
        p.paper = i % 2 ? "lined" : "dots";
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    int pages = 50;
    const char* keep = nullptr;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        // atoi gives 0 for text that is no number, and the lower bound of 1 turns that and
        // negative values into one page. The time per page divides by this count. A --pages or
        // --keep without a value falls through to the usage text.
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc) pages = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = argv[++i];
        else if (!std::strcmp(argv[i], "--verbose")) verbose = true;
        else {
            std::printf("usage: %s [--pages N] [--keep FILE] [--verbose]\n", argv[0]);
            return !std::strcmp(argv[i], "--help") ? 0 : 2;
        }
    }
    ::setenv("GTK_A11Y", "none", 0);
    ::setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);
    // Runs after the two setenv calls because GTK and WebKit read these variables from the
    // environment as they start. The final 0 there keeps a value the caller has already set.
    if (!platform::startGtk()) {
        std::printf("print: no display; the print view needs one (run under xvfb-run -a)\n");
        return 1;
    }

    auto start = Clock::now();
    // Both timing wrappers go around this one renderer, so what the warm-up sheet starts is still
    // running when the job begins.
    WebKitPrintRenderer renderer;
    // Warm the view up (web process start, first load) outside the job.
    TimedRenderer warm(renderer, false);
    // Prints one day sheet and drops the PDF. Its times land in warm's own sums and stay out of
    // the job's figures.
    PrintPDFComposer::composePDF({PrintDocument::html(page(3), 0, 1, "预热", "", false, false)}, false, warm);
    double warmMs = millisecondsSince(start);

    // The pages are built before the clock starts, so making up the test data does not count.
    std::vector<EnginePrintPage> job;
    for (int i = 0; i < pages; ++i) job.push_back(page(i));

    auto t0 = Clock::now();
    std::vector<std::string> html;
    for (int i = 0; i < pages; ++i)
        html.push_back(PrintDocument::html(job[static_cast<std::size_t>(i)], i, pages, "三月计划 March", "2024-03",
                                           false, i % 2 == 0));
    double htmlMs = millisecondsSince(t0);

    // A fresh wrapper, so its sums and the sheet list start empty and index 0 is the job's first
    // sheet.
    TimedRenderer timed(renderer, verbose);
    auto t1 = Clock::now();
    std::string pdf = PrintPDFComposer::composePDF(html, false, timed);
    double composeMs = millisecondsSince(t1);
    // Elapsed time of the two stages. Adding the wrapper's sums instead would count overlapping
    // work twice.
    double totalMs = htmlMs + composeMs;

    // Reads the result back before reporting: a PDF that cannot be read or has another page count
    // ends the run with 1 and no figures. This check lies outside the timed part.
    auto read = platform::readPdfPages(pdf);
    if (!read || read->size() != static_cast<std::size_t>(pages)) {
        std::fprintf(stderr, "the PDF does not have %d pages\n", pages);
        return 1;
    }
    if (keep) std::ofstream(keep, std::ios::binary) << pdf;

    std::printf("pages=%d pdf_bytes=%zu\n", pages, pdf.size());
    std::printf("warm_up_ms=%.1f (GTK, web process, first sheet)\n", warmMs);
    std::printf("html_ms=%.1f print_ms=%.1f redraw_ms=%.1f (setting sheets into the output, overlaps printing) finish_ms=%.1f\n", htmlMs,
                timed.renderMs, timed.redrawMs, timed.finishMs);
    std::map<std::string, std::pair<double, int>> byKind;
    // Stops at the shorter of the two lists, so neither index can run past its end.
    for (std::size_t i = 0; i < timed.sheetMs.size() && i < job.size(); ++i) {
        auto& slot = byKind[job[i].paper ? "paper" : job[i].kind];
        slot.first += timed.sheetMs[i];
        slot.second += 1;
    }
    // A slot exists only once a sheet was added to it, so the count is at least 1 and the division
    // is defined. The map prints the kinds in alphabetical order.
    for (const auto& [kind, slot] : byKind)
        std::printf("print_ms_per_%s_sheet=%.1f (%d sheets)\n", kind.c_str(), slot.first / slot.second, slot.second);
    std::printf("total_ms=%.1f\n", totalMs);
    std::printf("per_page_ms=%.1f\n", totalMs / pages);
    return 0;
}
