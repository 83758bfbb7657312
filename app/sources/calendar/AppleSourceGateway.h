// The import of pulled reminders and events into one workspace of the store.
//
// Every change is a remote change handed to SQLiteTaskStore::applyRemote, so
// imported tasks follow the sync revision rule and leave no outbox, audit or
// history rows. The item's identifier is both the task's id and its external
// id; the task's source ("apple-reminders", "apple-calendar") tells which
// import owns it. A changed item rewrites only what the import owns (title,
// status, list, start, due, completion) and keeps what the user added to the
// task; an unchanged item writes nothing. Tasks of the source whose item is
// missing from a non-empty pull are soft-deleted, unless the caller asks to
// keep them (a pull that had to leave a file out cannot tell which tasks
// live there); an empty pull changes nothing (a store that could not be read
// must not wipe the tasks). The counts say how many tasks were created and
// how many existing ones changed.
//
// Runs on the thread that owns `store` (the bridge's database queue); each
// change is its own transaction, so an import stopped by a failure keeps the
// rows applied before it.
#pragma once

#include "app/sources/calendar/AppleSourceRecords.h"
#include "core/base/Clock.h"
#include "core/store/SQLiteTaskStore.h"

#include <optional>
#include <string>
#include <vector>

namespace corvelane {

// One record in the shape both imports share.
struct AppleImportRow {
    std::string id;
    std::string sourceRef;
    std::string title;
    std::string status;  // "open" or "completed"
    std::optional<std::string> startAt;
    std::optional<std::string> dueAt;
    bool operator==(const AppleImportRow&) const = default;
};

struct AppleImportCounts {
    std::size_t inserted = 0;
    std::size_t updated = 0;
    bool operator==(const AppleImportCounts&) const = default;
};

// What happens to tasks of the source whose item the pull did not bring.
enum class AppleVanishedTasks { softDelete, keep };

namespace AppleSourceGateway {

inline constexpr const char* kRemindersSource = "apple-reminders";
inline constexpr const char* kCalendarSource = "apple-calendar";

// Throws the store's errors unchanged, and SQLiteTaskStoreError::invalidField
// ("external_id") when a task with an item's id belongs to another source.
// `clock` gives the import moment, read once per row.
AppleImportCounts importReminders(const std::vector<AppleReminderRecord>& records, const std::string& workspaceId,
                                  SQLiteTaskStore& store, const CorvelaneClock& clock,
                                  AppleVanishedTasks vanished = AppleVanishedTasks::softDelete);
AppleImportCounts importCalendarEvents(const std::vector<AppleCalendarRecord>& records,
                                       const std::string& workspaceId, SQLiteTaskStore& store,
                                       const CorvelaneClock& clock,
                                       AppleVanishedTasks vanished = AppleVanishedTasks::softDelete);

AppleImportCounts importRecords(const std::vector<AppleImportRow>& rows, const std::string& source,
                                const std::string& workspaceId, SQLiteTaskStore& store, const CorvelaneClock& clock,
                                AppleVanishedTasks vanished = AppleVanishedTasks::softDelete);

}  // namespace AppleSourceGateway
}  // namespace corvelane
