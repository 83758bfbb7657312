#include "app/sources/calendar/AppleSourceGateway.h"

#include "core/store/Records.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/sync/SyncV1Change.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace corvelane::AppleSourceGateway {
namespace {

JSONValue optionalText(const std::optional<std::string>& text) {
    return text ? JSONValue::string(*text) : JSONValue::null();
}

// What the import compares an item with: the columns it owns, and what the
// soft deletion of vanished tasks needs. Listing whole task records costs
// more than parsing the calendar files themselves, and an unchanged pull
// needs no more than this.
struct KnownTask {
    std::string id;
    std::string source;
    std::string title;
    TaskStatus status = TaskStatus::open;
    std::string sourceRef;
    std::optional<std::string> startAt;
    std::optional<std::string> dueAt;
    bool deleted = false;
    std::int64_t revision = 0;
};

KnownTask knownFrom(const TaskRecord& task) {
    return {task.id,     task.source, task.title, task.status, task.sourceRef,
            task.startAt, task.dueAt, task.deletedAt.has_value(), task.revision};
}

// The source's tasks of the workspace (those listTasks(workspaceId, true)
// gives), in these columns, through the workspace and source index; a status
// the task reader cannot read fails the import before anything is written.
std::vector<KnownTask> knownTasks(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& source) {
    static const std::string sql =
        "select id,title,status,source_ref,start_at,due_at,deleted_at is not null,revision from tasks "
        "where workspace_id = ? and source = ? and purged_at is null;";
    std::vector<KnownTask> tasks;
    auto statement = store.reads().prepare(sql, {workspaceId, source});
    while (statement.step()) {
        auto status = taskStatusFromRawValue(statement.text(2));
        if (!status) throw SQLiteTaskStoreError::sqlite("Unknown task status.");
        tasks.push_back({statement.text(0), source, statement.text(1), *status, statement.text(3),
                         statement.optionalText(4), statement.optionalText(5), statement.int64(6) != 0,
                         statement.int64(7)});
    }
    return tasks;
}

bool changesTask(const AppleImportRow& row, const KnownTask& task) {
    if (row.title != task.title || row.status != toRawValue(task.status) || row.sourceRef != task.sourceRef ||
        row.startAt != task.startAt || row.dueAt != task.dueAt) {
        return true;
    }
    return task.deleted;
}

enum class Outcome { inserted, updated, unchanged };

// The pulled ids the source's listing does not hold that the workspace has
// (unpurged) all the same: tasks of another source. One query for every 500
// ids rather than one each, since a first import has nothing but such ids.
std::unordered_set<std::string> heldElsewhere(const std::vector<AppleImportRow>& rows,
                                              const std::unordered_map<std::string_view, const KnownTask*>& listed,
                                              SQLiteTaskStore& store, const std::string& workspaceId) {
    constexpr std::size_t kChunk = 500;
    std::vector<std::string_view> unlisted;
    for (const auto& row : rows) {
        if (listed.count(row.id) == 0) unlisted.push_back(row.id);
    }
    std::unordered_set<std::string> held;
    for (std::size_t from = 0; from < unlisted.size(); from += kChunk) {
        const std::size_t count = std::min(kChunk, unlisted.size() - from);
        std::string sql = "select id from tasks where workspace_id = ? and purged_at is null and id in (?";
        for (std::size_t i = 1; i < count; ++i) sql += ",?";
        sql += ");";
        SQLiteValues values{workspaceId};
        values.reserve(count + 1);
        for (std::size_t i = 0; i < count; ++i) values.emplace_back(std::string(unlisted[from + i]));
        auto statement = store.reads().prepare(sql, values);
        while (statement.step()) held.insert(statement.text(0));
    }
    return held;
}

// The store's tasks as the import sees them: the source's listed tasks and
// the other sources' tasks the pull names, overlaid with the rows this
// import wrote, so that a second record with the same id is compared
// against the first one's result.
class KnownTasks {
public:
    KnownTasks(const std::vector<KnownTask>& listed, const std::vector<AppleImportRow>& rows, SQLiteTaskStore& store,
               const std::string& workspaceId)
        : store_(store), workspaceId_(workspaceId) {
        listed_.reserve(listed.size());
        for (const auto& task : listed) listed_.emplace(task.id, &task);
        elsewhere_ = heldElsewhere(rows, listed_, store, workspaceId);
    }
    // Absent when the store holds no (unpurged) task with that id.
    std::optional<KnownTask> find(const std::string& id) const {
        if (auto found = written_.find(id); found != written_.end()) return knownFrom(found->second);
        if (auto found = listed_.find(id); found != listed_.end()) return *found->second;
        if (elsewhere_.count(id) != 0) return knownFrom(store_.task(id, workspaceId_));
        return std::nullopt;
    }
    // The whole record: what this import wrote, else the stored row.
    TaskRecord record(const std::string& id) const {
        if (auto found = written_.find(id); found != written_.end()) return found->second;
        return store_.task(id, workspaceId_);
    }
    void wrote(TaskRecord task) {
        std::string id = task.id;
        written_.insert_or_assign(std::move(id), std::move(task));
    }

private:
    SQLiteTaskStore& store_;
    const std::string& workspaceId_;
    std::unordered_map<std::string_view, const KnownTask*> listed_;
    std::unordered_set<std::string> elsewhere_;
    std::unordered_map<std::string, TaskRecord> written_;
};

// Writes one row when it changes the task, and brings `known` up to what the
// store now holds.
Outcome apply(const AppleImportRow& row, const std::string& source, const std::string& workspaceId,
              SQLiteTaskStore& store, const CorvelaneClock& clock, KnownTasks& known) {
    const std::optional<KnownTask> found = known.find(row.id);
    if (found && found->source != source) throw SQLiteTaskStoreError::invalidField("external_id");
    // Unchanged: the store would refuse the equal revision anyway, so the
    // change is not even built.
    if (found && !changesTask(row, *found)) return Outcome::unchanged;
    const Outcome outcome = found ? Outcome::updated : Outcome::inserted;
    // Only a changed task is read whole: its other columns must survive.
    const std::optional<TaskRecord> stored =
        found ? std::optional<TaskRecord>(known.record(row.id)) : std::nullopt;
    const TaskRecord* existing = stored ? &*stored : nullptr;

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
    known.wrote(std::move(next));
    return outcome;
}

void remove(const KnownTask& task, const std::string& workspaceId, SQLiteTaskStore& store,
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

    const std::vector<KnownTask> listed = knownTasks(store, workspaceId, source);
    KnownTasks known(listed, rows, store, workspaceId);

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
        if (task.deleted || pulled.count(task.id) != 0) continue;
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
