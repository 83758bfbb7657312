/*
 * Checks a request, loads the calendar item it names, edits a copy in memory and saves that copy
 * as the last fallible step on the store. Reminders and events have separate edit functions, since
 * they accept different change words and only events need a writable calendar. Each refusal leaves
 * through fail(), which throws, so code after a check can rely on it having passed.
 */
#include "app/sources/calendar/AppleWriteback.h"

#include "app/sources/calendar/AppleDates.h"
#include "app/sources/calendar/AppleSourceGateway.h"
#include "app/sources/calendar/AppleWritebackError.h"
#include "core/base/Text.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace corvelane {
namespace {

using Case = AppleWritebackError::Case;
using platform::CalendarEntityKind;

// A missing key, a non-text value and an input that is no object all read as absent, so edits
// treat them as "leave this field alone".
std::optional<std::string> text(const nlohmann::json& input, const char* key) {
    if (!input.is_object()) return std::nullopt;
    auto found = input.find(key);
    if (found == input.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

[[noreturn]] void fail(Case errorCase) { throw AppleWritebackError(errorCase); }

// A change word outside the three handled here is refused before any field is touched.
void changeReminder(platform::CalendarItem& item, const std::string& change, const nlohmann::json& input,
                    std::int64_t now) {
    if (change == "complete") {
        item.completed = true;
        item.completionDate = now;
    } else if (change == "reopen") {
        item.completed = false;
        item.completionDate.reset();
    } else if (change == "update_fields") {
        if (auto title = text(input, "title")) item.title = trimmed(*title);
        if (auto due = text(input, "due_at")) {
            // Absent and empty differ: without "due_at" the due date stays, while "" clears it.
            if (due->empty()) {
                item.due.reset();
            } else {
                // A date the page meant but that cannot be read must not
                // silently clear the reminder's due date.
                auto components = dateComponents(*due);
                if (!components) fail(Case::invalidChange);
                // Going through the components drops the seconds: a due time of 09:30:45 is saved
                // as 09:30:00.
                item.due = unixSeconds(*components);
            }
        }
    } else {
        fail(Case::invalidChange);
    }
}

// Events have no completion, so "complete" and "reopen" are refused here.
void changeEvent(platform::CalendarItem& item, const std::string& change, const nlohmann::json& input) {
    if (change != "update_fields") fail(Case::invalidChange);
    if (auto title = text(input, "title")) item.title = trimmed(*title);
    if (auto start = text(input, "start_at")) {
        if (auto moment = parseAppleDate(*start)) item.start = *moment;
    }
    if (auto end = text(input, "end_at")) {
        // The page sees an all-day event end on its last day; the calendar
        // keeps the day after it.
        if (auto moment = parseAppleDate(*end)) item.end = item.allDay ? *moment + 86400 : *moment;
    }
}

}  // namespace

nlohmann::ordered_json writebackAppleTask(const nlohmann::json& input, const AppleWritebackSeams& seams) {
    if (!seams.makeStore || !seams.now) throw std::invalid_argument("A write-back needs a calendar store and a clock.");
    auto source = text(input, "source");
    auto externalId = text(input, "external_id");
    auto change = text(input, "change");
    if (!source || !externalId || !change) fail(Case::invalidChange);

    CalendarEntityKind kind;
    if (*source == AppleSourceGateway::kRemindersSource) {
        kind = CalendarEntityKind::reminder;
    } else if (*source == AppleSourceGateway::kCalendarSource) {
        kind = CalendarEntityKind::event;
    } else {
        fail(Case::unknownSource);
    }

    std::shared_ptr<platform::CalendarStore> store = seams.makeStore();
    // Access is asked for the requested kind only, and before the item is looked up.
    if (!store->requestAccess(kind)) fail(Case::permissionDenied);
    std::optional<platform::CalendarItem> item;
    try {
        item = store->item(*externalId);
    } catch (const platform::CalendarStoreError&) {
        // A calendar that cannot be read cannot be written either.
        fail(Case::saveFailed);
    }
    if (!item) fail(Case::itemNotFound);
    // The lookup takes just an identifier, which may name an item of the other kind; without this
    // check a reminder edit could be applied to an event.
    if (item->kind != kind) fail(Case::invalidChange);

    if (kind == CalendarEntityKind::reminder) {
        changeReminder(*item, *change, input, seams.now());
    } else {
        std::optional<platform::CalendarInfo> calendar;
        try {
            calendar = store->calendar(item->calendarId);
        } catch (const platform::CalendarStoreError&) {
            fail(Case::saveFailed);
        }
        // A calendar that is not found counts as read-only. The item's own flag is tested too, as
        // a writable calendar can hold an item that is not.
        if (!calendar || !calendar->allowsModifications || !item->allowsModifications) {
            fail(Case::readOnlyCalendar);
        }
        changeEvent(*item, *change, input);
    }
    // Until this call the edits exist only in the local copy, so a change refused above never
    // reaches the store.
    if (!store->save(*item)) fail(Case::saveFailed);

    nlohmann::ordered_json result;
    result["ok"] = true;
    result["source"] = *source;
    result["external_id"] = *externalId;
    result["change"] = *change;
    return result;
}

}  // namespace corvelane
