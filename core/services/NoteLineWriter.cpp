// The engine-backed half of the note line writer: finding the line to
// rewrite needs the engine's reading of the note.
#include "core/services/NoteLineWriter.h"

#include "core/services/NoteBodyParsing.h"
#include "core/base/Text.h"

namespace corvelane::NoteLineWriter {

namespace {

// Also true when the draft points at no line of the text: nothing was rewritten then, so there is
// nothing to read back and the caller keeps its text.
bool lineReadsAs(const std::string& text, const NoteTaskLineDraft& draft, const std::string& title,
                 const std::string& today, CoreEngine& engine) {
    if (draft.lines.empty()) return true;
    const std::vector<std::string> lines = noteLines(text);
    const std::int64_t index = draft.lines.front();
    if (index < 0 || index >= static_cast<std::int64_t>(lines.size())) return true;
    // A title does not depend on the lines around it, so the line alone is read.
    EngineNoteBody body = parseNoteBody(lines[static_cast<std::size_t>(index)], today, engine);
    // Demands exactly one task line, so a rewritten line that no longer reads as a task fails just
    // as one with another title does.
    return body.taskLines.size() == 1 && unicodeEquals(body.taskLines.front().title, title);
}

}  // namespace

std::string rewritingTaskLineReadingBack(const std::string& in, const NoteTaskLineDraft& draft,
                                         const std::string& titleSpan, const std::string& title, bool completed,
                                         const std::string& today, CoreEngine& engine) {
    std::string plain = rewritingTaskLine(in, draft, titleSpan, title, completed);
    // The unquoted form is preferred, and the engine is asked a second time only when it fails.
    if (lineReadsAs(plain, draft, title, today, engine)) return plain;
    std::string quoted = rewritingTaskLine(in, draft, titleSpan, quotedTaskTitle(title), completed);
    // If quoting doesn't make the title read back either, the unquoted line is used.
    return lineReadsAs(quoted, draft, title, today, engine) ? quoted : plain;
}

std::optional<std::string> updatingTaskLine(const std::string& in, const std::string& storedTitle,
                                            const std::string& title, bool completed, const std::string& today,
                                            CoreEngine& engine) {
    // The drafts' line indexes count lines of the text that was parsed, so the same `in` has to be
    // passed on to the rewrite.
    EngineNoteBody body = parseNoteBody(in, today, engine);
    auto match = taskLineForTitle(body.taskLines, storedTitle);
    if (!match) return std::nullopt;
    return rewritingTaskLineReadingBack(in, body.taskLines[match->index], match->titleSpan, title, completed, today,
                                        engine);
}

std::string rewriteEventLine(const std::string& markdown, const std::string& oldTitle, const NoteEventDraft& draft,
                             const std::string& today, CoreEngine& engine) {
    EngineNoteBody body = parseNoteBody(markdown, today, engine);
    // Points into body.events, so `body` must stay alive and unchanged until the replacement is
    // done.
    const NoteEventDraft* found = nullptr;
    for (const auto& event : body.events) {
        if (unicodeEquals(event.title, oldTitle)) {
            found = &event;
            break;
        }
    }
    if (found == nullptr) return markdown;
    // Unlike a task line, the event line is built anew from `draft`; only the indent is carried
    // over, empty when the engine gave none.
    std::string line = engine.canonicalEventLine(draft, found->indent.value_or(""));
    // An event without line indexes yields an empty list, for which replacingLines returns the
    // markdown unchanged.
    return replacingLines(markdown, found->lines.value_or(std::vector<std::int64_t>{}), line);
}

}  // namespace corvelane::NoteLineWriter
