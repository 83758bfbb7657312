/*
 * Maps the two kinds to their raw texts and back by exact, case-sensitive comparison, so
 * "Calendar" or an empty text gives no kind.
 */
#include "app/sources/calendar/AppleSourceKind.h"

namespace corvelane {

std::string toRawValue(AppleSourceKind kind) {
    return kind == AppleSourceKind::reminders ? "reminders" : "calendar";
}

std::optional<AppleSourceKind> appleSourceKindFromRawValue(std::string_view text) {
    if (text == "reminders") return AppleSourceKind::reminders;
    if (text == "calendar") return AppleSourceKind::calendar;
    return std::nullopt;
}

}  // namespace corvelane
