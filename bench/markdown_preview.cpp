// Markdown preview benchmark (needs a display: run under xvfb-run -a).
// On a generated 2,000-line note it times the plan's `spans` plus
// `taskCheckboxes` against ICU alone matching the block, inline and box
// patterns over the same text, in the same run; then the median of one
// typed character through the GTK view's user path, refresh included.
// Then a generated note of about 6 MB (--large-lines, 111,900 lines): the
// time to open it (from load to the first painting of the window), to when
// nothing is left to style or lay out, and the median of one character
// typed at its very end.
//   markdown_preview [--lines N] [--runs N] [--keys N] [--large-lines N]
// Prints keystroke_ms=, large_open_ms=, large_keystroke_ms= and, last,
// ratio=<plan/ICU>.
#include "app/sources/gtk/MarkdownPreviewTextView.h"
#include "app/sources/markdown/MarkdownPreviewPlan.h"
#include "app/sources/markdown/MarkdownRegex.h"
#include "app/sources/markdown/Utf16Text.h"
#include "bench/BenchStats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using corvelane::bench::median;
using corvelane::bench::millisecondsSince;
using Clock = std::chrono::steady_clock;

std::string generateNote(int lines) {
    static const char* const shapes[] = {
        "## Section %d heading",
        "- [ ] task %d with **bold** words and a [link](https://example.com/%d)",
        "- [x] done %d, *italic* and `code` beside 中文 🙂",
        "Plain paragraph %d with ==marked== text and ~~struck~~ words, long enough to wrap once or twice.",
        "> quoted %d line with **emphasis**",
        "1. ordered item %d ![image](img/%d.png)",
        "Just words on line %d without any markdown at all, as most lines of a note are.",
        "",
    };
    std::string note;
    char line[256];
    for (int i = 0; i < lines; ++i) {
        if (i % 400 == 390) {
            note += "```\nfenced code " + std::to_string(i) + " **not bold**\n```\n";
            i += 2;
            continue;
        }
        std::snprintf(line, sizeof line, shapes[i % 8], i, i);
        note += line;
        note += "\n";
    }
    return note;
}

struct Options {
    int lines = 2000;
    int runs = 30;
    int keys = 60;
    int largeLines = 111900;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        int value = std::atoi(argv[i + 1]);
        if (value <= 0) return false;
        if (!std::strcmp(argv[i], "--lines")) {
            options.lines = value;
        } else if (!std::strcmp(argv[i], "--runs")) {
            options.runs = value;
        } else if (!std::strcmp(argv[i], "--keys")) {
            options.keys = value;
        } else if (!std::strcmp(argv[i], "--large-lines")) {
            options.largeLines = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

void settle() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Opens `note` in a shown view, puts the caret on `line` at `offset` (the
// end of the text when `line` is negative) and types `keys` characters
// through the user path, letting GTK lay out and draw between keys as
// between real keystrokes. The median of one key, refresh included; the
// time from the load to its first painting goes to `openMs`, to when the
// main loop has nothing left to do (all styled and laid out) to `styledMs`.
double typingMedian(const std::string& note, int line, int offset, int keys, double* openMs = nullptr,
                    double* styledMs = nullptr) {
    corvelane::MarkdownPreviewTextView view;
    GtkWidget* window = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(window), view.scrollView());
    gtk_window_present(GTK_WINDOW(window));
    settle();
    // Open: from load until the window has painted the note once; GTK goes
    // on laying out the lines below the fold, and the view styling the
    // lines above it, from idle sources.
    bool painted = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    gulong painting = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }),
                                               &painted);
    auto start = Clock::now();
    view.load(note);
    gtk_widget_queue_draw(window);
    while (!painted) g_main_context_iteration(nullptr, TRUE);
    if (openMs) *openMs = millisecondsSince(start);
    g_signal_handler_disconnect(clock, painting);
    settle();
    if (styledMs) *styledMs = millisecondsSince(start);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view.textView());
    GtkTextIter at;
    if (line < 0) {
        gtk_text_buffer_get_end_iter(buffer, &at);
    } else {
        gtk_text_buffer_get_iter_at_line_offset(buffer, &at, line, offset);
    }
    gtk_text_buffer_place_cursor(buffer, &at);
    settle();
    std::vector<double> keyTimes;
    for (int key = 0; key < keys; ++key) {
        start = Clock::now();
        gtk_text_buffer_begin_user_action(buffer);
        gtk_text_buffer_insert_interactive_at_cursor(buffer, "a", 1, TRUE);
        gtk_text_buffer_end_user_action(buffer);
        keyTimes.push_back(millisecondsSince(start));
        settle();
    }
    gtk_window_destroy(GTK_WINDOW(window));
    return median(keyTimes);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: markdown_preview [--lines N] [--runs N] [--keys N] [--large-lines N]\n");
        return 2;
    }
    const std::string note = generateNote(options.lines);
    const std::u16string text = corvelane::markdown::utf16FromUtf8(note);
    std::printf("markdown_preview bench: note of %d lines (%zu UTF-16 units), %d runs, %d keystrokes\n", options.lines,
                text.size(), options.runs, options.keys);

    auto block = corvelane::markdown::compilePattern(corvelane::MarkdownPreviewPlan::blockPattern);
    auto inlines = corvelane::markdown::compilePattern(corvelane::MarkdownPreviewPlan::inlinePattern);
    auto box = corvelane::markdown::compilePattern(corvelane::MarkdownPreviewPlan::checkboxPattern);
    if (!block || !inlines || !box) {
        std::fprintf(stderr, "a pattern did not compile\n");
        return 1;
    }
    // The two sides alternate, so load on the machine falls on both alike.
    std::size_t spanCount = 0;
    std::size_t boxCount = 0;
    std::size_t matchCount = 0;
    std::vector<double> planTimes;
    std::vector<double> icuTimes;
    for (int run = 0; run < options.runs; ++run) {
        auto start = Clock::now();
        auto spans = corvelane::MarkdownPreviewPlan::spans(text);
        auto boxes = corvelane::MarkdownPreviewPlan::taskCheckboxes(text);
        planTimes.push_back(millisecondsSince(start));
        spanCount = spans.size();
        boxCount = boxes.size();

        start = Clock::now();
        std::size_t matches = 0;
        for (const icu::RegexPattern* pattern : {block.get(), inlines.get(), box.get()}) {
            corvelane::markdown::forEachMatch(*pattern, text, [&](const corvelane::markdown::RegexMatch&) { ++matches; });
        }
        icuTimes.push_back(millisecondsSince(start));
        matchCount = matches;
    }
    const double planMs = median(planTimes);
    const double icuMs = median(icuTimes);
    std::printf("plan: spans_and_boxes_median_ms=%.2f spans=%zu boxes=%zu\n", planMs, spanCount, boxCount);
    std::printf("icu: block_inline_box_median_ms=%.2f matches=%zu\n", icuMs, matchCount);

    // Without a session bus this only prints warnings; keep the figures clean.
    ::setenv("GTK_A11Y", "none", 0);
    g_set_prgname("corvelane");
    g_set_application_name("Corvelane");
    if (!gtk_init_check()) {
        std::fprintf(stderr, "no display: run under xvfb-run -a\n");
        return 1;
    }
    const double keystrokeMs = typingMedian(note, options.lines / 2 + 6 - (options.lines / 2) % 8, 10, options.keys);

    const std::string large = generateNote(options.largeLines);
    std::printf("large note: %d lines, %zu bytes\n", options.largeLines, large.size());
    double largeOpenMs = 0;
    double largeSettledMs = 0;
    const double largeKeystrokeMs =
        typingMedian(large, -1, 0, std::min(options.keys, 20), &largeOpenMs, &largeSettledMs);

    const double ratio = planMs / icuMs;
    std::printf("keystroke_ms=%.2f\n", keystrokeMs);
    std::printf("target keystroke_ms<16: %s\n", keystrokeMs < 16 ? "met" : "missed");
    std::printf("large_settled_ms=%.1f (all styled and laid out)\n", largeSettledMs);
    std::printf("large_open_ms=%.1f\n", largeOpenMs);
    std::printf("target large_open_ms<1000: %s\n", largeOpenMs < 1000 ? "met" : "missed");
    std::printf("large_keystroke_ms=%.2f\n", largeKeystrokeMs);
    std::printf("target large_keystroke_ms<16: %s\n", largeKeystrokeMs < 16 ? "met" : "missed");
    std::printf("target ratio<=2: %s\n", ratio <= 2.0 ? "met" : "missed");
    std::printf("ratio=%.2f\n", ratio);
    return 0;
}
