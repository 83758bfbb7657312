// Any note body through the real engine script. A note body is whatever the
// user typed, so the parse must always succeed: a failure would make the
// note impossible to save. Promises checked on the result, from the note
// syntax: every line index lies within the body's lines, each task line's
// and event's indent begins its line, a task line's title is a contiguous
// part of its text and reads back alone as the same title, and an event's
// canonical line reads back as the same event (line breaks inside its title
// or rule, which the line model allows as a lone "\r", written as spaces).
#include "core/engine/CoreEngine.h"
#include "core/engine/CoreEngineError.h"
#include "core/base/Text.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

// Day keys the parse is run against: an ordinary day, a leap day, a year's
// end and the first day of the epoch.
const char* const kTodays[] = {"2026-03-14", "2024-02-29", "2025-12-31", "1970-01-01"};

// The engine's line model: "\r\n" becomes "\n", then split at "\n".
std::vector<std::string> bodyLines(const std::string& body) {
    std::string unified;
    unified.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
        unified.push_back(body[i]);
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = unified.find('\n', start);
        lines.push_back(unified.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

EngineNoteBody parse(const std::string& body, const std::string& today) {
    try {
        return fuzz::fuzzEngine().parseNoteBody(body, today);
    } catch (const CoreEngineError& error) {
        fuzz::finding("note body parse failed", error.message());
    }
}

void checkIndex(std::int64_t index, std::size_t lineCount, const char* what) {
    fuzz::check(index >= 0 && static_cast<std::size_t>(index) < lineCount, what, std::to_string(index));
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string describeEvent(const NoteEventDraft& event) { return event.toJSON().dump(); }

// The canonical line keeps a value on its one line: each line break in it
// ("\r\n", a lone "\r" or "\n") is written as a space.
std::string oneLine(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
    }
    return out;
}

// The rule text as the canonical line writes it: on one line, trimmed, and
// left out when nothing remains.
std::optional<std::string> expectedRecurrence(const std::optional<std::string>& rule) {
    if (!rule) return std::nullopt;
    const std::string written = fuzz::scriptTrimmed(oneLine(*rule));
    if (written.empty()) return std::nullopt;
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string today = kTodays[data[0] % 4];
    // The engine sees the body with ill-formed UTF-8 repaired.
    const std::string body = repairUTF8(fuzz::bytesOf(data + 1, size - 1));
    const EngineNoteBody parsed = parse(body, today);
    const std::vector<std::string> lines = bodyLines(body);

    int roundTrips = 0;
    for (const NoteTaskLineDraft& task : parsed.taskLines) {
        checkIndex(task.line, lines.size(), "task line index outside the body");
        for (std::int64_t index : task.lines) checkIndex(index, lines.size(), "task line lines outside the body");
        const std::string& line = lines[static_cast<std::size_t>(task.line)];
        fuzz::check(startsWith(line, task.indent), "task line indent does not begin its line", line);
        fuzz::check(line.find(task.text) != std::string::npos, "task line text is not on its line", line);
        fuzz::check(task.text.find(task.title) != std::string::npos, "task title is not a part of its text", line);
        if (roundTrips++ >= 4) continue;
        const EngineNoteBody again = parse(task.indent + "- [ ] " + task.title, today);
        fuzz::check(again.taskLines.size() == 1 && again.taskLines[0].title == task.title,
                    "task title does not read back alone", task.title);
    }
    for (const NoteEventDraft& event : parsed.events) {
        if (event.line) checkIndex(*event.line, lines.size(), "event line index outside the body");
        if (event.lines) {
            for (std::int64_t index : *event.lines) checkIndex(index, lines.size(), "event lines outside the body");
        }
        if (event.line && event.indent) {
            const std::string& line = lines[static_cast<std::size_t>(*event.line)];
            fuzz::check(startsWith(line, *event.indent), "event indent does not begin its line", line);
        }
        if (roundTrips++ >= 8) continue;
        std::string canonical;
        try {
            canonical = fuzz::fuzzEngine().canonicalEventLine(event, event.indent.value_or(""));
        } catch (const CoreEngineError& error) {
            fuzz::finding("canonical line of a parsed event failed", error.message() + " for " + describeEvent(event));
        }
        const EngineNoteBody again = parse(canonical, today);
        fuzz::check(again.events.size() == 1 && again.taskLines.empty(), "canonical event line is not one event",
                    canonical + " from " + describeEvent(event));
        const NoteEventDraft& back = again.events[0];
        const bool same = back.title == oneLine(event.title) && back.startAt == event.startAt && back.dueAt == event.dueAt &&
                          back.allDay == event.allDay && back.layer == event.layer &&
                          back.recurrence == expectedRecurrence(event.recurrence) &&
                          back.reminderOffsetMinutes == event.reminderOffsetMinutes && back.tags == event.tags;
        fuzz::check(same, "canonical event line reads back differently",
                    describeEvent(event) + " -> " + canonical + " -> " + describeEvent(back));
    }
    return 0;
}
