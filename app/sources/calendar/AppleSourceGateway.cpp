#include "app/sources/calendar/AppleSourceGateway.h"

#include "core/store/SQLiteTaskStoreError.h"
#include "core/sync/SyncV1Change.h"

#include <unordered_map>
#include <unordered_set>

namespace corvelane::AppleSourceGateway {
namespace {

JSONValue optionalText(const std::optional<std::string>& text) {
    return text ? JSONValue::string(*text) : JSONValue::null();
}

bool changesTask(const AppleImportRow& row, const TaskRecord& task) {
    if (row.title != task.title || row.status != toRawValue(task.status) || row.sourceRef != task.sourceRef ||
        row.startAt != task.startAt || row.dueAt != task.dueAt) {
        return true;
    }
    return task.deletedAt.has_value();
}

enum class Outcome { inserted, updated, unchanged };

// Writes one row when it changes the task, and brings `known` (the listed
// tasks by id) up to what the store now holds, so that a second record with
// the same id is compared against the first one's result.
Outcome apply(const AppleImportRow& row, const std::string& source, const std::string& workspaceId,
           SQLiteTaskStore& store, const CorvelaneClock& clock, std::unordered_map<std::string, TaskRecord>& known) {
    auto found = known.find(row.id);
    const TaskRecord* existing = found == known.end() ? nullptr : &found->second;
    if (existing && existing->source != source) throw SQLiteTaskStoreError::invalidField("external_id");
    // Unchanged: the store would refuse the equal revision anyway, so the
    // change is not even built.
    if (existing && !changesTask(row, *existing)) return Outcome::unchanged;
    const Outcome outcome = existing ? Outcome::updated : Outcome::inserted;

    const std::string now = clock.nowISO8601();
    TaskRecord next = existing ? *existing : TaskRecord{};
    next.id = row.id;
    next.workspaceId = workspaceId;
    next.title = row.title;
    next.status = row.status == "completed" ? TaskStatus::completed : TaskStatus::open;
    next.source = source;
    next.sourceRef = row.sourceRef;
    next.createdAt = existing ? existing->createdAt : now;
    next.updatedAt = now;
    next.revision = existing ? existing->revision + 1 : 0;
    next.startAt = row.startAt;
    next.dueAt = row.dueAt;
    if (next.status == TaskStatus::completed) {
        if (!(existing && existing->completedAt)) next.completedAt = now;
    } else {
        next.completedAt.reset();
    }
    next.externalId = row.id;
    next.deletedAt.reset();

    JSONValue::Object payload{
        {"id", JSONValue::string(next.id)},
        {"workspace_id", JSONValue::string(workspaceId)},
        {"title", JSONValue::string(next.title)},
        {"status", JSONValue::string(row.status)},
        {"source", JSONValue::string(source)},
        {"source_ref", JSONValue::string(next.sourceRef)},
        {"created_at", JSONValue::string(next.createdAt)},
        {"updated_at", JSONValue::string(now)},
        {"revision", JSONValue::number(static_cast<double>(next.revision))},
        {"start_at", optionalText(next.startAt)},
        {"due_at", optionalText(next.dueAt)},
        {"completed_at", optionalText(next.completedAt)},
        {"external_id", JSONValue::string(row.id)},
        // A remote upsert clears every column it is not given; these belong
        // to the user, not to the calendar, and must survive a re-import.
        {"description", optionalText(next.description)},
        {"location", optionalText(next.location)},
        {"priority", optionalText(next.priority)},
        {"scheduled_at", optionalText(next.scheduledAt)},
        {"recurrence", optionalText(next.recurrence)},
        {"parent_id", optionalText(next.parentId)},
    };
    store.applyRemote(SyncV1Change{"task", row.id, "upsert", std::move(payload), std::nullopt}, workspaceId);
    known.insert_or_assign(row.id, std::move(next));
    return outcome;
}

void remove(const TaskRecord& task, const std::string& workspaceId, SQLiteTaskStore& store,
            const CorvelaneClock& clock) {
    const std::string now = clock.nowISO8601();
    JSONValue::Object payload{
        {"id", JSONValue::string(task.id)},
        {"workspace_id", JSONValue::string(workspaceId)},
        {"revision", JSONValue::number(static_cast<double>(task.revision + 1))},
        {"updated_at", JSONValue::string(now)},
        {"deleted_at", JSONValue::string(now)},
    };
    store.applyRemote(SyncV1Change{"task", task.id, "delete", std::move(payload), std::nullopt}, workspaceId);
}

}  // namespace

AppleImportCounts importRecords(const std::vector<AppleImportRow>& rows, const std::string& source,
                                const std::string& workspaceId, SQLiteTaskStore& store, const CorvelaneClock& clock,
                                AppleVanishedTasks vanished) {
    AppleImportCounts counts;
    if (rows.empty()) return counts;

    const std::vector<TaskRecord> listed = store.listTasks(workspaceId, true);
    std::unordered_map<std::string, TaskRecord> known;
    known.reserve(listed.size());
    for (const auto& task : listed) known.emplace(task.id, task);

    std::unordered_set<std::string> pulled;
    pulled.reserve(rows.size());
    for (const auto& row : rows) {
        switch (apply(row, source, workspaceId, store, clock, known)) {
        case Outcome::inserted: ++counts.inserted; break;
        case Outcome::updated: ++counts.updated; break;
        case Outcome::unchanged: break;
        }
        pulled.insert(row.id);
    }
    if (vanished == AppleVanishedTasks::keep) return counts;
    for (const auto& task : listed) {
        if (task.source != source || task.deletedAt || pulled.count(task.id) != 0) continue;
        remove(task, workspaceId, store, clock);
    }
    return counts;
}

AppleImportCounts importReminders(const std::vector<AppleReminderRecord>& records, const std::string& workspaceId,
                                  SQLiteTaskStore& store, const CorvelaneClock& clock, AppleVanishedTasks vanished) {
    std::vector<AppleImportRow> rows;
    rows.reserve(records.size());
    for (const auto& record : records) {
        rows.push_back({record.id, record.list, record.title, record.completed ? "completed" : "open", std::nullopt,
                        record.dueAt});
    }
    return importRecords(rows, kRemindersSource, workspaceId, store, clock, vanished);
}

AppleImportCounts importCalendarEvents(const std::vector<AppleCalendarRecord>& records,
                                       const std::string& workspaceId, SQLiteTaskStore& store,
                                       const CorvelaneClock& clock, AppleVanishedTasks vanished) {
    std::vector<AppleImportRow> rows;
    rows.reserve(records.size());
    for (const auto& record : records) {
        rows.push_back({record.id, record.calendar, record.title, "open", record.startAt, record.endAt});
    }
    return importRecords(rows, kCalendarSource, workspaceId, store, clock, vanished);
}

}  // namespace corvelane::AppleSourceGateway
