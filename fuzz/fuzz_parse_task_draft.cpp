// Any quick-capture line through the real engine script. Whatever the user
// types must parse: a failure would make quick capture refuse the line.
// Promises checked on the draft: each highlight is a span of the typed line
// (UTF-16 offsets, end exclusive, in order, none overlapping) whose text is
// that part of the line; the due day is empty or a day key and the due time
// empty or "HH:mm"; tag names are not empty; and the draft the application
// acts on composes its due time from day and time alone.
#include "core/engine/CoreEngine.h"
#include "core/engine/CoreEngineError.h"
#include "core/engine/InlineTaskDraft.h"
#include "core/base/Text.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace corvelane;

namespace {

const char* const kTodays[] = {"2026-03-14", "2024-02-29", "2025-12-31", "1970-01-01"};

bool digits(const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

bool isDayKeyShape(const std::string& text) {
    return text.size() == 10 && digits(text, 0, 4) && text[4] == '-' && digits(text, 5, 2) && text[7] == '-' &&
           digits(text, 8, 2);
}

bool isTimeShape(const std::string& text) {
    if (text.size() != 5 || !digits(text, 0, 2) || text[2] != ':' || !digits(text, 3, 2)) return false;
    return std::stoi(text.substr(0, 2)) < 24 && std::stoi(text.substr(3, 2)) < 60;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string today = kTodays[data[0] % 4];
    const std::string line = repairUTF8(fuzz::bytesOf(data + 1, size - 1));

    InlineTaskDraft engineDraft;
    try {
        engineDraft = fuzz::fuzzEngine().parseTaskDraft(line, today);
    } catch (const CoreEngineError& error) {
        fuzz::finding("task draft parse failed", error.message());
    }

    const std::u16string units = fuzz::utf16(line);
    if (engineDraft.highlights) {
        std::int64_t previousEnd = 0;
        for (const InlineTaskHighlight& span : *engineDraft.highlights) {
            const std::string where = std::to_string(span.start) + ".." + std::to_string(span.end);
            fuzz::check(span.start >= previousEnd && span.start <= span.end &&
                            span.end <= static_cast<std::int64_t>(units.size()),
                        "highlight outside the line, out of order or overlapping", where);
            const std::u16string part = units.substr(static_cast<std::size_t>(span.start),
                                                     static_cast<std::size_t>(span.end - span.start));
            fuzz::check(fuzz::utf16(span.text) == part, "highlight text is not that part of the line", where);
            previousEnd = span.end;
        }
    }
    fuzz::check(engineDraft.dueDate.empty() || isDayKeyShape(engineDraft.dueDate), "due day is not a day key",
                engineDraft.dueDate);
    fuzz::check(engineDraft.dueTime.empty() || isTimeShape(engineDraft.dueTime), "due time is not HH:mm",
                engineDraft.dueTime);
    for (const std::string& tag : engineDraft.tags) fuzz::check(!tag.empty(), "empty tag name");

    const InlineTaskDraft draft = InlineTaskDraft::fromEngine(engineDraft);
    if (draft.dueDate.empty()) {
        fuzz::check(!draft.dueAt.has_value(), "due time without a due day");
    } else {
        const std::string expected =
            draft.dueTime.empty() ? draft.dueDate : draft.dueDate + "T" + draft.dueTime + ":00";
        fuzz::check(draft.dueAt == expected, "composed due time is wrong", draft.dueAt.value_or("(absent)"));
    }
    (void)draft.summary();
    return 0;
}
