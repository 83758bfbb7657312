// The bytes of a calendar file after the save of one item: only the item's
// component changes, everything else stays byte for byte. The component is
// the item's master, or, for a recurring item, the override of the
// occurrence it stands for; an override that does not exist yet is made from
// the master (without its recurrence rules, RECURRENCE-ID naming the
// occurrence in the master's start form, its times moved there) and goes
// right after the master. Inside the component only the changed properties
// change (ComponentEdit), SEQUENCE rises by one and LAST-MODIFIED becomes
// `now`.
//
// Changed fields: those of `item` that differ from what the file says now.
// A new start or end keeps a day a day and becomes UTC otherwise (the old
// zone may not be what the page meant); a due date is local floating time.
//
// Absent when the item's master is not in the file exactly once, the
// occurrence's override is there more than once, a component to edit is not
// ended by its own END line, libical reads the component otherwise than the
// layout, or the edited file would not read back with the item once and its
// new title. Calls libical: run under the calendar lock (IcsLock.h).
#pragma once

#include "platform/calendar/CalendarStore.h"
#include "platform/calendar/IcsLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane::platform::ics {

std::optional<std::string> savedFileBytes(std::string_view bytes, const IcsLayout& layout, const CalendarItem& item,
                                          std::int64_t now);

}  // namespace corvelane::platform::ics
