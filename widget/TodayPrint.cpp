/*
 * Builds the printed text of an entry, passing each title through a byte scan that puts a space
 * for each line break and copies everything else.
 */
#include "widget/TodayPrint.h"

#include "widget/TodayWidgetTexts.h"

namespace corvelane {

namespace {

// The length of a line break starting at `at`, or 0.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    const char c = text[at];
    // The pair is tested first, so "a\r\nb" becomes "a b" with one space, not two.
    if (c == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    const std::string_view rest = text.substr(at);
    // These match only from a character's lead byte, so no other character is split.
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

}  // namespace

std::string todayOneLine(std::string_view title) {
    std::string line;
    line.reserve(title.size());
    for (std::size_t at = 0; at < title.size();) {
        if (std::size_t length = lineBreakLength(title, at); length > 0) {
            line += ' ';
            at += length;
        } else {
            line += title[at++];
        }
    }
    return line;
}

std::string todayPrintText(const CorvelaneTodayEntry& entry) {
    std::string text = std::string(TodayWidgetTexts::heading) + "\n";
    // An empty snapshot does not end here: it prints the heading alone.
    if (!entry.snapshot) return text + TodayWidgetTexts::placeholder + "\n";
    for (const auto& task : entry.snapshot->tasks) {
        text += todayOneLine(task.title);
        text += '\n';
    }
    return text;
}

}  // namespace corvelane
