// The calendar store of this machine as the application sees it: event
// calendars and reminder lists, their items, lookup by identifier and saves.
// Linux has no system store, so the real one reads iCalendar files
// (IcsFolderCalendarStore); tests use InMemoryCalendarStore.
//
// Moments are Unix seconds. A reminder's due moment and an all-day event's
// days are local (the process time zone) wherever the file leaves them
// floating. An item carries the stamp of what it was read from, so a save can
// refuse to overwrite a change made by another program since.
//
// A calendar file that cannot be read does not stop a read: the read goes on
// with the others and names it in unreadableFiles(). Reads throw
// CalendarStoreError only when the store as a whole cannot be read; a
// refused or impossible save returns false. One instance is used by one
// thread at a time; separate instances over the same folder may be used at
// once.
#pragma once

#include "base/CorvelaneError.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvelane::platform {

enum class CalendarEntityKind { event, reminder };

struct CalendarInfo {
    std::string id;
    std::string title;
    bool holdsEvents = false;
    bool holdsReminders = false;
    // False when the application may not change its items.
    bool allowsModifications = true;
    bool operator==(const CalendarInfo&) const = default;
};

struct CalendarItem {
    std::string id;  // the item's identifier (its UID)
    std::string calendarId;
    std::string calendarTitle;
    CalendarEntityKind kind = CalendarEntityKind::event;
    std::string title;
    // Events: start is always set; end is absent when the item has none.
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    bool allDay = false;
    // Reminders.
    bool completed = false;
    std::optional<std::int64_t> completionDate;
    std::optional<std::int64_t> due;
    // Recurring items stand for their first remaining occurrence; a save
    // then writes that occurrence only.
    bool recurring = false;
    // False when the item may not be changed: its calendar refuses changes,
    // or the file it is kept in does.
    bool allowsModifications = true;
    // Opaque to callers: where the item was read from and in which state.
    std::string stamp;
    bool operator==(const CalendarItem&) const = default;
};

// A calendar file a read had to leave out: `file` names it (relative to the
// store's folder), `reason` says why.
struct UnreadableCalendarFile {
    std::string file;
    std::string reason;
    bool operator==(const UnreadableCalendarFile&) const = default;
};

// A calendar that cannot be read: `file` names it, `reason` says why.
class CalendarStoreError : public CorvelaneError {
public:
    CalendarStoreError(std::string file, std::string reason)
        : file_(std::move(file)), reason_(std::move(reason)), text_(file_ + ": " + reason_) {}
    const std::string& file() const { return file_; }
    const std::string& reason() const { return reason_; }

    // The one way a calendar fails to be read.
    std::string caseName() const override { return "unreadable"; }
    // "<file>: <reason>".
    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string file_;
    std::string reason_;
    std::string text_;
};

class CalendarStore {
public:
    virtual ~CalendarStore() = default;
    // True when the store of that kind may be read (and written).
    virtual bool requestAccess(CalendarEntityKind kind) = 0;
    // The calendars holding that kind, in a stable order.
    virtual std::vector<CalendarInfo> calendars(CalendarEntityKind kind) = 0;
    // Every item of that kind, calendar by calendar.
    virtual std::vector<CalendarItem> items(CalendarEntityKind kind) = 0;
    // The first item with that identifier, of either kind.
    virtual std::optional<CalendarItem> item(const std::string& id) = 0;
    virtual std::optional<CalendarInfo> calendar(const std::string& id) = 0;
    // Writes the item's fields back; false when the calendar or the item
    // refuses it, the item is gone, or its source changed since it was read.
    virtual bool save(const CalendarItem& item) = 0;
    // The files the latest read of calendars or items had to leave out, in
    // the order it met them.
    virtual std::vector<UnreadableCalendarFile> unreadableFiles() const { return {}; }
};

}  // namespace corvelane::platform
