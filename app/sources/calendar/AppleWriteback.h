// Carries one change of an imported task back to its calendar item:
// completing or reopening a reminder, or new title and dates of a reminder or
// an event. It touches only the calendar, never the local store.
//
// Checks in this order, each with its AppleWritebackError: "source",
// "external_id" and "change" present as texts (invalidChange); a known source
// word (unknownSource); access to that kind (permissionDenied); the item
// (itemNotFound); its kind (invalidChange); for events a calendar and an
// item file that allow changes (readOnlyCalendar); the change itself, an unparsable "due_at" included
// (invalidChange); the save (saveFailed). A failure before the save leaves
// the item as it was.
//
// Blocks on the calendar store; keep it off the main context. Every call
// opens its own store, so calls share nothing.
#pragma once

#include "platform/calendar/CalendarStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>

namespace corvelane {

// Both are required (std::invalid_argument otherwise).
struct AppleWritebackSeams {
    std::function<std::shared_ptr<platform::CalendarStore>()> makeStore;
    // Unix seconds of "now" for a completion: the program's clock.
    std::function<std::int64_t()> now;
};

// `input`: the request object; values that are not texts count as absent.
// Returns {"ok": true, "source", "external_id", "change"}.
nlohmann::ordered_json writebackAppleTask(const nlohmann::json& input, const AppleWritebackSeams& seams);

}  // namespace corvelane
