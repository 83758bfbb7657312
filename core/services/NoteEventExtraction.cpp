/*
 * Mirrors a note's parsed event lines into task rows in three passes over one in-memory list of
 * the note's event tasks: reported renames, then each event line as an update or a new task, then
 * the links whose title has gone. Each task written is also entered in that list, so later steps
 * match against current titles. The old links are read before the first write, which keeps links
 * made in this run out of the last pass. Unlinking has to come last: before the renames, it would
 * drop the links of tasks that only changed their title.
 */
#include "core/services/NoteEventExtraction.h"

#include "core/store/InterfaceRowWrites.h"

#include "core/services/NoteBodyParsing.h"
#include "core/services/NoteInlineTags.h"
#include "core/base/Text.h"
#include "core/base/Identifiers.h"
#include "core/store/SyncPayloads.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

namespace corvelane {

namespace {

// The query in extractedEvents spells out the same value; if the two differed, new tasks would not
// be found again and the next save would create them once more.
const char* const kEventSource = "md-calendar";
const char* const kDefaultLayer = "默认";

void recordRow(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& entityType,
               const std::string& id, const std::string& operation, const nlohmann::json& payload,
               const std::string& now) {
    store.recordChange({workspaceId, entityType, id, operation, operation}, payload, now);
}

// An empty end counts as none, so a line without an end compares equal to a task stored without
// one and causes no write.
std::optional<std::string> dueValue(const NoteEventDraft& event) {
    if (event.dueAt && !event.dueAt->empty()) return event.dueAt;
    return std::nullopt;
}

bool hasLayer(const NoteEventDraft& event) { return event.layer && !event.layer->empty(); }

// Start and scheduled time, end, and the reminder that an event implies.
void applyEventFields(TaskRecord& task, const NoteEventDraft& event) {
    task.startAt = event.startAt;
    task.scheduledAt = event.startAt;
    task.dueAt = dueValue(event);
    // A timed event gets 1 and the anchor "start", an all-day one 0 and no anchor; the offset is
    // copied in both cases.
    task.reminderEnabled = event.allDay ? 0 : 1;
    task.reminderAnchor = event.allDay ? std::nullopt : std::optional<std::string>("start");
    task.reminderOffsetMinutes = event.reminderOffsetMinutes;
}

std::vector<std::string> tagsOf(const NoteEventDraft& event) {
    return event.tags ? *event.tags : std::vector<std::string>{};
}

// The pointer goes into the vector and may dangle after a push_back, so callers copy the record
// before they write. Of two tasks with one title, the first in list order is taken.
TaskRecord* firstTaskTitled(std::vector<TaskRecord>& tasks, const std::string& title) {
    for (auto& task : tasks) {
        if (unicodeEquals(task.title, title)) return &task;
    }
    return nullptr;
}

void replaceEntry(std::vector<TaskRecord>& tasks, const TaskRecord& task) {
    for (auto& entry : tasks) {
        if (entry.id == task.id) entry = task;
    }
}

void writeUpdatedEvent(SQLiteTaskStore& store, TaskRecord& task, const NoteEventDraft& event,
                       std::vector<TaskRecord>& known, const std::string& now) {
    // Time and revision are set before anything is written, so a task at revision 4 is stored,
    // recorded and kept in the list as 5.
    task.updatedAt = now;
    task.revision += 1;
    store.updateTask(task);
    recordRow(store, task.workspaceId, "task", task.id, "update", syncPayload(task), now);
    applyTaskLineTags(store, tagsOf(event), task.id, task.workspaceId, now);
    replaceEntry(known, task);
}

}  // namespace

std::vector<TaskRecord> extractedEvents(SQLiteTaskStore& store, const std::string& noteId,
                                        const std::string& workspaceId) {
    // The task list's rows and order (purged tasks left out, archived ones
    // kept), narrowed in SQL to the note's linked event tasks: a note of many
    // checklist lines links many tasks that are not events. Tasks made in one
    // save share their creation time; rowid keeps them in the order made.
    static const std::string sql =
        std::string("select ") + kTaskColumns +
        " from tasks where workspace_id = ? and purged_at is null and source = 'md-calendar' and id in "
        "(select to_id from links where workspace_id=? and from_type='note' and from_id=? and to_type='task' and "
        "relation_type='note-extracted-task' and deleted_at is null) order by manual_order is null, manual_order, " +
        SQLiteTaskStore::timestampOrder("created_at") + " asc, rowid;";
    std::vector<TaskRecord> events;
    // The workspace is bound twice, for the tasks and for the links, so a link of another
    // workspace cannot bring a task in.
    auto statement = store.reads().prepare(sql, {workspaceId, workspaceId, noteId});
    while (statement.step()) events.push_back(readTaskRecord(statement));
    return events;
}

void syncExtractedEvents(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                         const std::map<std::string, std::string>& renames, const EngineNoteBody& parsed) {
    const std::vector<NoteEventDraft>& events = parsed.events;
    const std::string& workspaceId = note.workspaceId;
    SQLiteReadView db = store.reads();

    std::unordered_map<std::string, const NoteEventDraft*> eventOfTitle;  // the last event of a title wins
    for (const auto& event : events) eventOfTitle[nfcKey(event.title)] = &event;
    std::unordered_map<std::string, std::string> formerTitle;
    for (const auto& [newTitle, oldTitle] : renames) formerTitle[nfcKey(newTitle)] = oldTitle;

    std::vector<TaskRecord> known = extractedEvents(store, note.id, workspaceId);

    // (link id, task id) of the live extraction links; only those of the
    // event tasks above can be detached below.
    std::vector<std::pair<std::string, std::string>> links;
    if (!known.empty()) {
        std::unordered_set<std::string> eventIds;
        for (const auto& task : known) eventIds.insert(task.id);
        auto statement = db.prepare(
            "select id,to_id from links where workspace_id=? and from_type='note' and from_id=? and to_type='task' "
            "and relation_type='note-extracted-task' and deleted_at is null;",
            {workspaceId, note.id});
        while (statement.step()) {
            std::string taskId = statement.text(1);
            if (eventIds.count(taskId) > 0) links.emplace_back(statement.text(0), std::move(taskId));
        }
    }

    // Reported renames move the old task to the new title without comparing.
    for (const auto& [newTitle, oldTitle] : renames) {
        // A rename whose new title has no event line is skipped; its task keeps the old title and
        // may lose its link in the last pass.
        auto found = eventOfTitle.find(nfcKey(newTitle));
        if (found == eventOfTitle.end()) continue;
        TaskRecord* existing = firstTaskTitled(known, oldTitle);
        if (existing == nullptr) continue;
        const NoteEventDraft& event = *found->second;
        TaskRecord task = *existing;
        task.title = event.title;
        // Without a stated date the task takes the new title and a given layer but keeps its
        // times, reminder and recurrence.
        if (event.explicitDate != false) {
            std::optional<std::string> keptRecurrence = task.recurrence;
            applyEventFields(task, event);
            task.recurrence = event.recurrence ? event.recurrence : keptRecurrence;
        }
        if (hasLayer(event)) task.sourceRef = *event.layer;
        // The list now holds the new title, so the next pass finds the task by it. For a title on
        // a single line nothing is left to change there, and the rename costs one revision, not
        // two.
        writeUpdatedEvent(store, task, event, known, now);
    }

    for (const auto& event : events) {
        TaskRecord* existing = firstTaskTitled(known, event.title);
        if (existing == nullptr && !renames.empty()) {
            auto former = formerTitle.find(nfcKey(event.title));
            if (former != formerTitle.end()) existing = firstTaskTitled(known, former->second);
        }

        if (existing == nullptr) {
            TaskRecord task;
            task.id = newIdentifier("tsk_");
            task.workspaceId = workspaceId;
            task.title = event.title;
            task.status = TaskStatus::open;
            task.source = kEventSource;
            task.sourceRef = event.layer ? *event.layer : kDefaultLayer;
            task.createdAt = now;
            task.updatedAt = now;
            task.revision = 0;
            applyEventFields(task, event);
            task.recurrence = event.recurrence;
            task.externalId = task.id;
            store.insertTask(task);
            recordRow(store, workspaceId, "task", task.id, "create", syncPayload(task), now);
            applyTaskLineTags(store, tagsOf(event), task.id, workspaceId, now);
            insertExtractedEventLink(store, note.id, task.id, workspaceId, now);
            // A second line with the same title finds this entry and updates it instead of
            // creating another task.
            known.push_back(std::move(task));
            continue;
        }

        // An event whose line states no date leaves its task as it is.
        if (event.explicitDate == false) continue;

        const TaskRecord stored = *existing;
        const bool layerChanges = hasLayer(event) && stored.sourceRef != *event.layer;
        TaskRecord task = stored;
        task.title = event.title;
        applyEventFields(task, event);
        task.recurrence = event.recurrence ? event.recurrence : stored.recurrence;
        if (layerChanges) task.sourceRef = *event.layer;
        // An unchanged line must not write, or each save of the note would raise revisions and add
        // outbox rows. A line moved from 09:00 to 10:00 differs in startAt and takes revision 4 to
        // 5; saving again finds no difference. scheduledAt is not compared, as it is set from
        // startAt.
        const bool changed = !unicodeEquals(stored.title, task.title) || stored.startAt != task.startAt ||
                             stored.dueAt != task.dueAt || layerChanges || stored.recurrence != task.recurrence ||
                             stored.reminderEnabled != task.reminderEnabled ||
                             stored.reminderAnchor != task.reminderAnchor ||
                             stored.reminderOffsetMinutes != task.reminderOffsetMinutes;
        if (!changed) continue;
        writeUpdatedEvent(store, task, event, known, now);
    }

    // Links of tasks whose event line is gone are soft-deleted; tasks stay.
    std::set<std::string> titles;
    for (const auto& event : events) titles.insert(nfcKey(event.title));
    // The title is looked up in the list because a rename may have changed it since the links were
    // read. A task "Call" renamed to "Call Ann" keeps its link, as the set holds the new title's
    // key; once that line is deleted, the link goes.
    for (const auto& [linkId, taskId] : links) {
        for (const auto& task : known) {
            if (task.id != taskId) continue;
            if (titles.count(nfcKey(task.title)) == 0) store.softDeleteGraph("links", linkId, workspaceId, now);
            break;
        }
    }
}

}  // namespace corvelane
