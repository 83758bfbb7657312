// The engine-backed half of the note line writer: finding the line to
// rewrite needs the engine's reading of the note.
#include "core/services/NoteLineWriter.h"

#include "core/services/NoteBodyParsing.h"
#include "core/base/Text.h"

namespace corvelane::NoteLineWriter {

std::optional<std::string> updatingTaskLine(const std::string& in, const std::string& storedTitle,
                                            const std::string& title, bool completed,
                                            const std::optional<std::string>& today) {
    EngineNoteBody body = parseNoteBody(in, today);
    auto match = taskLineForTitle(body.taskLines, storedTitle);
    if (!match) return std::nullopt;
    return rewritingTaskLine(in, body.taskLines[match->index], match->titleSpan, title, completed);
}

std::string rewriteEventLine(const std::string& markdown, const std::string& oldTitle, const NoteEventDraft& draft,
                             const std::optional<std::string>& today) {
    EngineNoteBody body = parseNoteBody(markdown, today);
    const NoteEventDraft* found = nullptr;
    for (const auto& event : body.events) {
        if (unicodeEquals(event.title, oldTitle)) {
            found = &event;
            break;
        }
    }
    if (found == nullptr) return markdown;
    std::string line = noteEngine().canonicalEventLine(draft, found->indent.value_or(""));
    return replacingLines(markdown, found->lines.value_or(std::vector<std::int64_t>{}), line);
}

}  // namespace corvelane::NoteLineWriter
