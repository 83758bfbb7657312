/*
 * Builds the HTML of one printed sheet by joining strings. `html` picks one body builder by the
 * page's kind, then wraps its result with the header, the footer and the style sheet. The week,
 * month and list bodies render their entries through `item`; note lines have their own markup and
 * share only `marker` with it. Escaping happens where a text is inserted, so helpers such as
 * `shortDate` return raw text that the caller must still pass through `escaped`.
 */
#include "core/engine/print/PrintDocument.h"

#include <cstdio>
#include <limits>

namespace corvelane::PrintDocument {
namespace {

// Inserted into the footer without escaping, so it must stay free of markup characters.
constexpr const char* kFooterMotto = "岚序笺 · 给重要的事，留一点空间。";

// Lets the body builders loop over an absent list as if it were empty. It returns a reference,
// either into the page or to one shared static vector, so nothing is copied and the page must
// outlive its use.
template <typename T>
const std::vector<T>& orEmpty(const std::optional<std::vector<T>>& list) {
    static const std::vector<T> empty;
    return list ? *list : empty;
}

// A piece of a day key as a number: optional "+", then ASCII digits; anything
// else (or a value too large) counts as 0.
std::int64_t datePiece(std::string_view piece) {
    std::size_t i = 0;
    if (!piece.empty() && piece[0] == '+') i = 1;
    // Covers both an empty piece and a lone "+".
    if (i == piece.size()) return 0;
    std::int64_t value = 0;
    for (; i < piece.size(); ++i) {
        char c = piece[i];
        if (c < '0' || c > '9') return 0;
        // Tests before multiplying, because signed overflow is undefined: the bound is the largest
        // value for which `value * 10` plus this digit still fits.
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The result is a view into the argument; a caller that passes a temporary must copy the result
// within the same expression, as `item` does.
std::string_view trimSpacesAndTabs(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The day number of a cell is the tail of its key. Keys are ASCII when well
// formed; stepping by code points keeps any other text valid UTF-8.
std::string lastTwoCharacters(const std::string& text) {
    std::size_t start = text.size();
    for (int n = 0; n < 2 && start > 0; ++n) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the inner loop backs up to its
        // first byte. For "2025-03-07" the result is "07", with the zero that `shortDate` would
        // drop; a shorter text comes back whole.
        --start;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    }
    return text.substr(start);
}

// An event gets its own mark whatever `done` says; only other entries have a checkbox to tick.
std::string marker(bool event, bool done) {
    if (event) return "<span class=\"event-mark\"></span>";
    return std::string("<span class=\"checkbox\">") + (done ? "✓" : "") + "</span>";
}

std::string header(const EnginePrintPage& page, std::int64_t index, std::string_view paperTitle,
                   std::string_view dateLabel) {
    char number[32];
    // Pads to at least two digits: index 0 prints "01" and index 99 prints "100".
    std::snprintf(number, sizeof number, "%02lld", static_cast<long long>(index + 1));
    return "<header class=\"p-header\"><div><span class=\"p-kicker\">" + escaped(kicker(page)) + "</span><h1>" +
           escaped(paperTitle) + "</h1><p class=\"p-date\">" + escaped(dateLabel) +
           "</p></div><span class=\"p-number\">" + number + "</span></header>";
}

std::string overflowNote(std::int64_t overflow, const char* where) {
    // Zero and negative counts print nothing. `where` goes in unescaped, so it must be a fixed
    // text like those the callers pass.
    if (overflow < 1) return {};
    return "<p class=\"overflow\">另 " + std::to_string(overflow) + " 项，" + where + "</p>";
}

}  // namespace

// Works byte by byte, which suits UTF-8 since the bytes of multi-byte characters never equal these
// ASCII ones. Single quotes stay as they are, so the result fits element text and double-quoted
// attributes. Escape a text only once: "&lt;" would become "&amp;lt;".
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The order of the tests matters: a page with `paper` is titled as a blank sheet even when its
// kind is week, month or day, but a note stays a note. Unknown kinds count as a checklist.
std::string kicker(const EnginePrintPage& page) {
    if (page.kind == "note") return "CORVELANE / NOTE APPENDIX";
    if (page.paper) return "CORVELANE / BLANK SHEET";
    if (page.kind == "week") return "CORVELANE / WEEKLY PLANNER";
    if (page.kind == "month") return "CORVELANE / MONTHLY CALENDAR";
    if (page.kind == "day") return "CORVELANE / DAILY PLAN";
    return "CORVELANE / CHECKLIST";
}

std::string shortDate(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dash = text.find('-', start);
        std::size_t end = dash == std::string_view::npos ? text.size() : dash;
        // Empty pieces are dropped, so doubled, leading or trailing dashes do not count.
        if (end > start) pieces.push_back(text.substr(start, end - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    // "2025-03-07" becomes "3.7", the year being ignored, while "2025-03" has two pieces and is
    // returned unchanged.
    if (pieces.size() != 3) return std::string(text);
    return std::to_string(datePiece(pieces[1])) + "." + std::to_string(datePiece(pieces[2]));
}

std::string item(std::string_view date, const EnginePrintItem& entry, bool dated) {
    std::string time = entry.time;
    if (time.empty() && entry.event) time = "全天";
    // Runs after the all-day label is set, so a dated event reads "3.7 全天". With no time at all
    // the joined text is "3.7 " and the trim removes the trailing space.
    if (dated && !date.empty()) time = std::string(trimSpacesAndTabs(shortDate(date) + " " + time));

    std::string out = "<li class=\"item";
    if (entry.done && !entry.event) out += " is-done";
    out += "\">" + marker(entry.event, entry.done) + "<div><span class=\"item-title\">" + titleHTML(entry.title) +
           "</span>";
    if (!time.empty()) out += "<small>" + escaped(time) + "</small>";
    for (const std::string& summary : orEmpty(entry.noteSummaries))
        out += "<span class=\"note-ref\">" + escaped(summary) + "</span>";
    out += "</div></li>";
    return out;
}

std::string weekBody(const EnginePrintPage& page) {
    std::string out = "<div class=\"week-grid\">";
    const auto& days = orEmpty(page.days);
    for (std::size_t i = 0; i < days.size(); ++i) {
        const EnginePrintDay& day = days[i];
        // The label follows the position in the list, not the date, so the first day has to be a
        // Monday. The modulo keeps the index inside the table if there are more than seven days.
        out += "<section class=\"week-day\"><header><span>" + std::string(weekdays[i % 7]) + "</span><strong>" +
               escaped(shortDate(day.date)) + "</strong></header><ul>";
        // Undated, because the column's header already shows the day.
        for (const EnginePrintItem& entry : day.items) out += item(day.date, entry, false);
        out += "</ul>" + overflowNote(day.overflow, "见后附明细") + "</section>";
    }
    return out + "</div>";
}

std::string monthBody(const EnginePrintPage& page) {
    std::string out = "<div class=\"month-dow\">";
    for (std::string_view label : weekdays) {
        // The labels are "周" followed by one character: the header keeps the character.
        std::string_view day = label.substr(std::string_view("周").size());
        out += "<span>" + std::string(day) + "</span>";
    }
    out += "</div><div class=\"month-grid\">";
    for (const EnginePrintCell& cell : orEmpty(page.cells)) {
        // A filler cell still takes its place in the grid, so later days keep their columns; its
        // items and overflow are not printed.
        if (!cell.date) {
            out += "<section class=\"mcell is-blank\"></section>";
            continue;
        }
        const std::string& date = *cell.date;
        std::string number = lastTwoCharacters(date);
        out += "<section class=\"mcell\"><header><strong>" + escaped(number) + "</strong></header><ul>";
        for (const EnginePrintItem& entry : cell.items) out += item(date, entry, false);
        out += "</ul>" + overflowNote(cell.overflow, "见清单版式") + "</section>";
    }
    return out + "</div>";
}

std::string noteBody(const EnginePrintPage& page) {
    std::string out = "<div class=\"list-body\"><div class=\"heading-row\"><span>笔记 / NOTE</span>";
    // The counter appears only for a note split over at least two sheets; a missing `part` is
    // shown as 1.
    if (page.parts && *page.parts >= 2)
        out += "<span>第 " + std::to_string(page.part.value_or(1)) + " / " + std::to_string(*page.parts) + " 页</span>";
    out += "</div><ul>";
    for (const EnginePrintNoteLine& line : orEmpty(page.lines)) {
        std::string title = "<span class=\"note-title\">" + escaped(line.text) + "</span>";
        if (line.kind == "task" || line.kind == "done" || line.kind == "event") {
            out += std::string("<li class=\"note-line") + (line.kind == "done" ? " is-done" : "") + "\">" +
                   marker(line.kind == "event", line.kind == "done") + title + "</li>";
        } else if (line.kind == "heading") {
            out += "<li class=\"note-line is-heading\">" + title + "</li>";
        } else {
            out += "<li class=\"note-line\">" + title + "</li>";
        }
    }
    return out + "</ul></div>";
}

std::string listBody(const EnginePrintPage& page, bool blank) {
    // A paper sheet consists of this one element: the page's items and the `blank` flag are
    // ignored.
    if (page.paper) return "<div class=\"blank-sheet blank-" + escaped(*page.paper) + "\"></div>";
    const bool day = page.kind == "day";
    std::string out = "<div class=\"list-body\"><div class=\"heading-row\"><span>事项 / TASK</span><span>";
    out += day ? "时间" : "日期 · 时间";
    out += "</span></div><ul>";
    // A day page leaves dates off its entries; other kinds prefix each entry's own date, matching
    // the column heading chosen above.
    for (const EnginePrintItem& entry : orEmpty(page.items)) out += item(entry.date, entry, !day);
    if (blank) {
        // The empty rows come after the entries and do not depend on their number: a day page with
        // 3 entries gets 14 more rows, 17 in all.
        int rows = day ? 14 : 12;
        for (int i = 0; i < rows; ++i) out += "<li class=\"blank-row\"><span class=\"checkbox\"></span></li>";
    }
    return out + "</ul></div>";
}

std::string html(const EnginePrintPage& page, std::int64_t index, std::int64_t total, std::string_view paperTitle,
                 std::string_view dateLabel, bool landscape, bool blank) {
    std::string body;
    if (page.kind == "week")
        body = weekBody(page);
    else if (page.kind == "month")
        body = monthBody(page);
    else if (page.kind == "note")
        body = noteBody(page);
    else
        body = listBody(page, blank);

    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>\n" + styleSheet(landscape) +
           "\n</style></head><body>\n<article class=\"sheet\">\n" + header(page, index, paperTitle, dateLabel) +
           "\n" + body + "\n<footer class=\"p-footer\"><span>" + kFooterMotto + "</span><span>版面 " +
           std::to_string(index + 1) + " / " + std::to_string(total) + "</span></footer>\n</article>\n</body></html>";
}

}  // namespace corvelane::PrintDocument
