// NoteLineWriter: rewrites single lines of a note's markdown when the thing
// written on them (a checklist task, a calendar event) changed elsewhere.
//
// Lines are the engine's line model: every "\r\n" becomes "\n", then the text
// is split at "\n" and counted from 0. A rewrite that touches no line gives
// the text back byte for byte; one that touches a line gives every line
// ending back as "\n".
//
// Checklist lines keep what the user wrote around the task: only the mark
// inside the checkbox and the title change, so dates, tags and other text on
// the line stay, and the note keeps its inline tags.
//
// Pure functions apart from the calls of the engine the caller passes, which
// block until it answers; any thread except the engine's own queue.
#pragma once

#include "core/engine/CoreEngine.h"
#include "core/engine/NoteEventDraft.h"
#include "core/engine/NoteTaskLineDraft.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::NoteLineWriter {

// Puts `with` in place of every listed line that exists (negative or too
// large indexes are ignored). Never fails.
std::string replacingLines(const std::string& in, const std::vector<std::int64_t>& lineIndexes,
                           const std::string& with);

// The text of `line` (one raw line of the note, without its line break) as
// the checklist line of `draft` with the checkbox set to `completed` and the
// task's title replaced by `title`. `titleSpan` is the part of the line that
// stands for the task's stored title (the draft's title, or its whole text
// when that is what matched). A line that is not recognisably a checklist
// line becomes indent + "- [x] " / "- [ ] " + title.
std::string rewrittenTaskLine(const std::string& line, const NoteTaskLineDraft& draft,
                              const std::string& titleSpan, const std::string& title, bool completed);

// The first task line whose title or text equals `storedTitle` (NFC
// comparison), with the part of the line that matched; absent when none does.
struct TaskLineMatch {
    std::size_t index = 0;
    std::string titleSpan;
};
std::optional<TaskLineMatch> taskLineForTitle(const std::vector<NoteTaskLineDraft>& taskLines,
                                              const std::string& storedTitle);

// `title` in double quotes, inner quotes and backslashes escaped with a
// backslash: the form a task line gives a title that would not read back
// whole on its own, which reading removes.
std::string quotedTaskTitle(const std::string& title);

// The lines of a text in the engine's line model.
std::vector<std::string> noteLines(const std::string& text);

// `in` with the task line `match` rewritten (first listed line only, so an
// item that spans several lines keeps its other lines); `in` unchanged when
// the line lists no line within the text.
std::string rewritingTaskLine(const std::string& in, const NoteTaskLineDraft& draft, const std::string& titleSpan,
                              const std::string& title, bool completed);

// rewritingTaskLine, with the title quoted when the rewritten line would
// otherwise read back as another title (trailing words that read as fields),
// so that saving the note unchanged keeps the task on its line. Reads with
// the day key `today`. Engine errors pass through.
std::string rewritingTaskLineReadingBack(const std::string& in, const NoteTaskLineDraft& draft,
                                         const std::string& titleSpan, const std::string& title, bool completed,
                                         const std::string& today, CoreEngine& engine);

// `markdown` with the task line of `storedTitle` rewritten to `completed`
// and `title`; absent when no line matches. Parses with the day key `today`.
// Engine errors pass through.
std::optional<std::string> updatingTaskLine(const std::string& in, const std::string& storedTitle,
                                            const std::string& title, bool completed, const std::string& today,
                                            CoreEngine& engine);

// `markdown` with the lines of the first event titled `oldTitle` replaced by
// the engine's canonical line for `draft`, keeping the old line's indent;
// unchanged when no event has that title. Parses with the day key `today`.
// Engine errors pass through.
std::string rewriteEventLine(const std::string& markdown, const std::string& oldTitle, const NoteEventDraft& draft,
                             const std::string& today, CoreEngine& engine);

}  // namespace corvelane::NoteLineWriter
