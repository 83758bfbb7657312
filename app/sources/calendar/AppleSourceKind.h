// Which of the two system stores an item or a permission belongs to: the
// reminder lists or the event calendars. The raw texts are what the page and
// the error texts use; any other text names no kind. Plain value; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

enum class AppleSourceKind { reminders, calendar };

std::string toRawValue(AppleSourceKind kind);
std::optional<AppleSourceKind> appleSourceKindFromRawValue(std::string_view text);

}  // namespace corvelane
