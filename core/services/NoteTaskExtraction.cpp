#include "core/services/NoteTaskExtraction.h"

#include "core/services/NoteBodyParsing.h"
#include "core/services/NoteInlineTags.h"
#include "core/base/Text.h"
#include "core/base/Identifiers.h"
#include "core/store/NoteTaskItemWrites.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <string_view>
#include <unordered_set>

namespace corvelane {

namespace {

const char* const kNoteSourceRef = "Corvelane Note";

void recordTaskRow(SQLiteTaskStore& store, const TaskRecord& task, const std::string& operation,
                   const std::string& now) {
    nlohmann::json payload = syncPayload(task);
    store.recordChange({task.workspaceId, "task", task.id, operation, operation}, payload, now);
}

void writeUpdatedTask(SQLiteTaskStore& store, TaskRecord& task, const std::string& now) {
    task.updatedAt = now;
    task.revision += 1;
    store.updateTask(task);
    recordTaskRow(store, task, "update", now);
}

// Makes sure a live extraction link from the note to the task exists.
void ensureExtractedLink(SQLiteTaskStore& store, const std::string& noteId, const std::string& taskId,
                         const std::string& workspaceId, const std::string& now) {
    store.reviveOrInsertLink({workspaceId, "note", noteId, "task", taskId, "note-extracted-task"}, now);
}

// What the save compares of a paired task before it writes anything. A long
// note's save pairs every line and rewrites few tasks, so the whole record
// (two dozen columns) is read only for a task that is written.
struct PairedTask {
    std::string itemId;  // empty for a linked task without an item row
    std::int64_t position = -1;
    // The title the item row holds, absent when it is the task's title (as
    // it nearly always is), which spares a long note a copy per line.
    std::optional<std::string> itemTitle;
    bool datedNow = false;  // the item row's updated_at is already this save's time
    std::string id;
    std::string title;
    TaskStatus status = TaskStatus::open;
    std::optional<std::string> scheduledAt;
    std::optional<std::string> parentId;
    // Already whole when read whole. Held apart, as the plan's copy is: a
    // record is large, and a long note's lists of them would be megabytes
    // of fresh memory on every save where only a few are ever filled.
    std::unique_ptr<TaskRecord> record;
};

struct PlanEntry {
    const NoteTaskLineDraft* line = nullptr;
    std::optional<std::size_t> existing;  // index into the extracted list
    std::int64_t position = 0;
    std::unique_ptr<TaskRecord> task;     // the paired task as written so far, once read whole
};

}  // namespace

namespace {

// The extracted tasks with the title each item row holds (the line's title
// when it was last written).
std::vector<ExtractedTaskRecord> readExtractedTasks(SQLiteTaskStore& store, const std::string& noteId,
                                                    const std::string& workspaceId) {
    static const std::string columns = prefixedTaskColumns();
    static const std::string sql =
        "select i.id,i.position," + columns + ",i.title" +
        " from note_task_items i join tasks t on t.id=i.task_id and t.workspace_id=i.workspace_id where "
        "i.note_id=? and i.workspace_id=? and t.source != 'md-calendar' order by i.position;";
    std::vector<ExtractedTaskRecord> records;
    auto statement = store.reads().prepare(sql, {noteId, workspaceId});
    while (statement.step()) records.push_back({statement.text(0), readTaskRecord(statement, 2), statement.int64(1)});
    return records;
}

// The same rows and order as readExtractedTasks, with only what pairing
// compares. The item rows that list leaves out (of event tasks, or of tasks
// that are gone) are read too, only to be counted into `itemRows`, the
// note's item rows in all, which spares the save a count of its own.
std::vector<PairedTask> readPairedTasks(SQLiteTaskStore& store, const std::string& noteId,
                                        const std::string& workspaceId, const std::string& now,
                                        std::size_t expected, std::int64_t& itemRows) {
    static const std::string sql =
        "select i.id,i.position,i.title,t.id,t.title,t.status,t.scheduled_at,t.parent_id,"
        "t.source is not null and t.source != 'md-calendar',i.updated_at"
        " from note_task_items i left join tasks t on t.id=i.task_id and t.workspace_id=i.workspace_id where "
        "i.note_id=? and i.workspace_id=? order by i.position;";
    std::vector<PairedTask> records;
    records.reserve(expected);
    itemRows = 0;
    auto statement = store.reads().prepare(sql, {noteId, workspaceId});
    while (statement.step()) {
        ++itemRows;
        if (statement.int64(8) == 0) continue;
        PairedTask paired;
        paired.itemId = statement.text(0);
        paired.position = statement.int64(1);
        paired.id = statement.text(3);
        paired.title = statement.text(4);
        const std::optional<std::string_view> itemTitle = statement.wellFormedText(2);
        if (!itemTitle || *itemTitle != paired.title) paired.itemTitle = statement.text(2);
        const auto status = taskStatusFromRawValue(statement.text(5));
        if (!status) throw SQLiteTaskStoreError::sqlite("Unknown task status.");
        paired.status = *status;
        paired.scheduledAt = statement.optionalText(6);
        paired.parentId = statement.optionalText(7);
        paired.datedNow = statement.wellFormedText(9) == std::optional<std::string_view>(now);
        records.push_back(std::move(paired));
    }
    return records;
}

// The whole record of a paired task, as the join above would have read it:
// no write of the save has touched that task yet when it is read.
TaskRecord wholeTask(SQLiteTaskStore& store, const std::string& taskId, const std::string& workspaceId) {
    static const std::string sql = std::string("select ") + kTaskColumns + " from tasks where id=? and workspace_id=?;";
    auto statement = store.reads().prepare(sql, {taskId, workspaceId});
    if (!statement.step()) throw std::logic_error("A paired task vanished during its note's save: " + taskId);
    return readTaskRecord(statement);
}

// Tasks extracted from the note on another device: the extraction link
// travels with them, the item row (local bookkeeping) does not. They follow
// the item records, without an item id, in the order their links were made,
// so a save here pairs its lines with them instead of making new tasks.
//
// On a long note nearly every link has its item row, read just before, so
// the link ends are first checked against those; only when some end has
// none does the whole query run (it alone decides what such a task is).
// The first check takes every extraction link of the note, deleted or not,
// as the unique index over the link's ends holds them all without a visit
// to the rows; only when one lacks an item row are the live ones checked.
void appendLinkedWithoutItem(SQLiteTaskStore& store, const std::string& noteId, const std::string& workspaceId,
                             std::vector<PairedTask>& records) {
    {
        // Views of the ids and of the link ends, uncopied; an end that would
        // need repair counts as one without an item row, which only sends
        // the save to the next check.
        std::unordered_set<std::string_view> withItem;
        withItem.reserve(records.size());
        for (const auto& record : records) withItem.insert(record.id);
        const auto someEndWithoutItem = [&](const char* sql) {
            auto ends = store.reads().prepare(sql, {workspaceId, noteId});
            while (ends.step()) {
                const std::optional<std::string_view> end = ends.wellFormedText(0);
                if (!end || withItem.count(*end) == 0) return true;
            }
            return false;
        };
        if (!someEndWithoutItem("select to_id from links where workspace_id=? and from_type='note' and from_id=? and "
                                "to_type='task' and relation_type='note-extracted-task';")) {
            return;
        }
        if (!someEndWithoutItem("select to_id from links where workspace_id=? and from_type='note' and from_id=? and "
                                "to_type='task' and relation_type='note-extracted-task' and deleted_at is null;")) {
            return;
        }
    }
    static const std::string columns = prefixedTaskColumns();
    static const std::string sql =
        "select " + columns +
        " from links l join tasks t on t.id=l.to_id and t.workspace_id=l.workspace_id where l.workspace_id=? and "
        "l.from_type='note' and l.from_id=? and l.to_type='task' and l.relation_type='note-extracted-task' and "
        "l.deleted_at is null and t.source != 'md-calendar' and t.purged_at is null and not exists (select 1 from "
        "note_task_items i where i.workspace_id=l.workspace_id and i.note_id=l.from_id and i.task_id=l.to_id) "
        "order by l.created_at, l.id;";
    auto statement = store.reads().prepare(sql, {workspaceId, noteId});
    while (statement.step()) {
        TaskRecord task = readTaskRecord(statement, 0);
        PairedTask paired;
        paired.id = task.id;
        paired.title = task.title;
        paired.status = task.status;
        paired.scheduledAt = task.scheduledAt;
        paired.parentId = task.parentId;
        paired.record = std::make_unique<TaskRecord>(std::move(task));
        records.push_back(std::move(paired));
    }
}

}  // namespace

std::vector<ExtractedTaskRecord> extractedTasks(SQLiteTaskStore& store, const std::string& noteId,
                                                const std::string& workspaceId) {
    return readExtractedTasks(store, noteId, workspaceId);
}

void syncExtractedTasks(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                        const EngineNoteBody& parsed) {
    const std::vector<NoteTaskLineDraft>& lines = parsed.taskLines;
    const std::string& workspaceId = note.workspaceId;
    SQLiteReadView db = store.reads();


    // A saved note mostly has as many paired tasks as lines.
    std::int64_t itemRowsBefore = 0;
    std::vector<PairedTask> existing = readPairedTasks(store, note.id, workspaceId, now, lines.size(), itemRowsBefore);
    const std::size_t itemRecords = existing.size();
    appendLinkedWithoutItem(store, note.id, workspaceId, existing);
    // Keys are views of the titles themselves, which are nearly always NFC
    // already, or of the normalised copies kept here.
    std::deque<std::string> normalisedTitles;
    const auto keyOf = [&](const std::string& title) -> std::string_view {
        if (isNFC(title)) return title;
        return normalisedTitles.emplace_back(nfc(title));
    };
    std::vector<std::string_view> lineKeys;
    lineKeys.reserve(lines.size());
    for (const auto& line : lines) lineKeys.push_back(keyOf(line.title));
    // A saved note mostly keeps its lines where they were, so a record
    // whose title is byte for byte the line's at its position takes that
    // line's key instead of normalising the same text again.
    std::vector<std::string_view> existingKeys;
    existingKeys.reserve(existing.size());
    for (std::size_t i = 0; i < existing.size(); ++i) {
        const std::string& title = existing[i].title;
        existingKeys.push_back(i < lines.size() && lines[i].title == title ? lineKeys[i] : keyOf(title));
    }

    // Pairing: each line takes the first record of its title not taken yet.
    // The records of one title are chained in list order.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::unordered_map<std::string_view, std::size_t> firstUnused;
    firstUnused.reserve(existing.size());
    std::vector<std::size_t> nextOfTitle(existing.size(), kNone);
    for (std::size_t i = existing.size(); i-- > 0;) {
        auto [head, fresh] = firstUnused.try_emplace(existingKeys[i], i);
        if (!fresh) {
            nextOfTitle[i] = head->second;
            head->second = i;
        }
    }
    std::vector<bool> used(existing.size(), false);
    std::vector<PlanEntry> plan;
    plan.reserve(lines.size());
    for (std::size_t position = 0; position < lines.size(); ++position) {
        PlanEntry entry;
        entry.line = &lines[position];
        entry.position = static_cast<std::int64_t>(position);
        auto candidates = firstUnused.find(lineKeys[position]);
        if (candidates != firstUnused.end() && candidates->second != kNone) {
            const std::size_t index = candidates->second;
            candidates->second = nextOfTitle[index];
            used[index] = true;
            entry.existing = index;
            entry.task = std::move(existing[index].record);
        }
        plan.push_back(std::move(entry));
    }

    // Title to task id, first from the paired records (a later one wins).
    // Keys and ids are views of the titles, normalisedTitles, the records
    // and createdIds, none of which changes from here on.
    std::unordered_map<std::string_view, std::string_view> taskOfTitle;
    taskOfTitle.reserve(existing.size() + lines.size());
    for (std::size_t i = 0; i < existing.size(); ++i) {
        if (used[i]) taskOfTitle[existingKeys[i]] = existing[i].id;
    }
    std::vector<std::string> createdIds(plan.size());

    // What the paired tasks with tagged lines carry, in one read.
    std::vector<std::string> taggedTaskIds;
    for (const auto& entry : plan) {
        if (entry.existing && !entry.line->tags.empty()) taggedTaskIds.push_back(existing[*entry.existing].id);
    }
    std::unordered_map<std::string, std::set<std::string>> carriedTags =
        taskTagKeys(store, taggedTaskIds, workspaceId);

    NoteTaskItemWrites items(store);
    bool itemsKept = false;
    for (auto& entry : plan) {
        const NoteTaskLineDraft& line = *entry.line;
        const std::string_view titleKey = lineKeys[static_cast<std::size_t>(entry.position)];
        if (!entry.existing) {
            TaskRecord task;
            task.id = newIdentifier("tsk_");
            task.workspaceId = workspaceId;
            task.title = line.title;
            task.status = line.done ? TaskStatus::completed : TaskStatus::open;
            task.source = "local";
            task.sourceRef = kNoteSourceRef;
            task.createdAt = now;
            task.updatedAt = now;
            if (line.done) task.completedAt = now;
            task.revision = 0;
            if (!line.scheduledAt.empty()) task.scheduledAt = line.scheduledAt;
            if (line.parentTitle) {
                auto parent = taskOfTitle.find(nfcKey(*line.parentTitle));
                if (parent != taskOfTitle.end()) task.parentId = std::string(parent->second);
            }
            task.externalId = task.id;
            store.insertTask(task);
            recordTaskRow(store, task, "create", now);
            // A new task carries no tags yet.
            std::set<std::string> carried;
            applyTaskLineTags(store, line.tags, task.id, workspaceId, now, carried);
            items.insert(workspaceId, note.id, task.id, entry.position, line.title, now);
            ensureExtractedLink(store, note.id, task.id, workspaceId, now);
            std::string& createdId = createdIds[static_cast<std::size_t>(entry.position)];
            createdId = task.id;
            taskOfTitle[titleKey] = createdId;
            continue;
        }

        const std::size_t index = *entry.existing;
        const PairedTask& paired = existing[index];
        const TaskStatus lineStatus = line.done ? TaskStatus::completed : TaskStatus::open;
        // Nothing below changes a task whose title, status and scheduled
        // time already match its line, so only a task to be written is read
        // whole.
        const bool retitled = !unicodeEquals(paired.title, line.title) || paired.status != lineStatus;
        const bool rescheduled = !line.scheduledAt.empty() && paired.scheduledAt != line.scheduledAt;
        if ((retitled || rescheduled) && !entry.task) entry.task = std::make_unique<TaskRecord>(wholeTask(store, paired.id, workspaceId));
        if (retitled) {
            TaskRecord& task = *entry.task;
            task.title = line.title;
            task.status = lineStatus;
            if (line.done) {
                if (!task.completedAt) task.completedAt = now;
            } else {
                task.completedAt.reset();
            }
            writeUpdatedTask(store, task, now);
        }
        if (rescheduled) {
            TaskRecord& task = *entry.task;
            task.scheduledAt = line.scheduledAt;
            task.dueAt.reset();
            writeUpdatedTask(store, task, now);
        }
        if (!line.tags.empty()) applyTaskLineTags(store, line.tags, paired.id, workspaceId, now, carriedTags[paired.id]);
        // Every kept item gets `updated_at` = now (once for all of them, below);
        // only a moved or retitled one needs a statement of its own.
        if (paired.itemId.empty()) {
            items.insert(workspaceId, note.id, paired.id, entry.position, line.title, now);
        } else if (paired.position != entry.position || (paired.itemTitle ? *paired.itemTitle : paired.title) != line.title) {
            items.move(paired.itemId, entry.position, line.title, now);
        }
        itemsKept = true;
        taskOfTitle[titleKey] = paired.id;
    }

    // Saves in quick succession share their time (whole seconds): when every
    // item row read is dated so already, dating them would change no row.
    const bool allDatedNow = std::all_of(existing.begin(), existing.begin() + static_cast<std::ptrdiff_t>(itemRecords),
                                         [](const PairedTask& paired) { return paired.datedNow; });
    if (itemsKept && !allDatedNow) {
        // Items of event tasks are not this list's and keep their time; when
        // the note has none (every item row read was paired or detachable;
        // the rows added since are all this list's), the plain update is
        // the cheaper one.
        items.touch(workspaceId, note.id, itemRowsBefore != static_cast<std::int64_t>(itemRecords), now);
    }

    // Parents of paired lines, now that every line's task is known.
    for (auto& entry : plan) {
        if (!entry.existing || !entry.line->parentTitle) continue;
        std::optional<std::string> wanted;
        auto parent = taskOfTitle.find(nfcKey(*entry.line->parentTitle));
        if (parent != taskOfTitle.end()) wanted = std::string(parent->second);
        // A line nested under a line of its own title would make its task
        // its own parent; such a line leaves the parent alone.
        const PairedTask& paired = existing[*entry.existing];
        if (wanted == paired.id) continue;
        if (wanted == (entry.task ? entry.task->parentId : paired.parentId)) continue;
        if (!entry.task) entry.task = std::make_unique<TaskRecord>(wholeTask(store, paired.id, workspaceId));
        entry.task->parentId = wanted;
        writeUpdatedTask(store, *entry.task, now);
    }

    // Records whose line is gone: the item row and the link go, the task stays.
    for (std::size_t i = 0; i < existing.size(); ++i) {
        // A linked task without an item row that no line took is left as it
        // is: the device that removed its line sends the link's delete.
        if (used[i] || existing[i].itemId.empty()) continue;
        items.remove(existing[i].itemId);
        std::vector<std::string> linkIds;
        {
            auto statement = db.prepare(
                "select id from links where workspace_id=? and from_type='note' and from_id=? and to_type='task' "
                "and to_id=? and relation_type='note-extracted-task' and deleted_at is null;",
                {workspaceId, note.id, existing[i].id});
            while (statement.step()) linkIds.push_back(statement.text(0));
        }
        for (const auto& linkId : linkIds) store.softDeleteGraph("links", linkId, workspaceId, now);
    }
}

}  // namespace corvelane
