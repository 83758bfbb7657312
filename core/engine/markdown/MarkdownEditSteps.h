// The building blocks of the editing commands, shared by the files that
// implement them. Internal to the markdown editing code. Pure; any thread.
#pragma once

#include "core/engine/markdown/MarkdownEditing.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace corvelane::MarkdownEditSteps {

// Replaces `replaced` of `text` by `replacement` and selects `selection`.
MarkdownEdit replace(std::u16string_view text, TextRange replaced, std::u16string_view replacement,
                     TextRange selection);

// Toggles opening and closing markers around the selection: removes them when
// the selection holds them at its ends or is enclosed by them, else wraps the
// selection (or the placeholder, selected, when it is empty).
MarkdownEdit wrapToggle(std::u16string_view text, TextRange selection, std::u16string_view opening,
                        std::u16string_view closing, std::u16string_view placeholder);

// Sets, replaces or (when every touched line already has it) removes a line
// marker on each line the selection touches.
MarkdownEdit linePrefixToggle(MarkdownFormat format, std::u16string_view text, TextRange selection);

// The length of the longest run of backticks in the text (0 when none).
std::size_t longestBacktickRun(std::u16string_view text);

inline std::int64_t length(std::u16string_view text) { return static_cast<std::int64_t>(text.size()); }

}  // namespace corvelane::MarkdownEditSteps
