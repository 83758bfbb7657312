// The apply step: what an approved write does. New tasks and events become
// lines of new notes, so the note extraction makes and links their rows;
// an event moves by rewriting its line in the note that holds it. Only the
// task tools write task rows directly, through the write gateway. Runs inside
// the caller's transaction, which also holds the operation's status change.
#include "core/gateway/GatewayCatalog.h"
#include "core/gateway/GatewayGuardrails.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/gateway/LocalToolGatewayError.h"
#include "core/services/NoteBodyParsing.h"
#include "core/services/NoteEventExtraction.h"
#include "core/services/NoteLineWriter.h"
#include "core/services/NoteTaskExtraction.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/services/TaskSourceCatalog.h"
#include "core/base/Identifiers.h"
#include "core/store/NoteWriteSequence.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

namespace corvelane {

namespace {

using Error = LocalToolGatewayError;
// The sources that applyEventUpdate names in its calls to updateTask; "task.update" passes
// TaskSourceCatalog::fieldEditableSources() instead.
const std::set<std::string> kEventOnly = {"md-calendar"};

// A title on one line: a line break inside it would start another line of
// the note, and with it another task.
std::string singleLine(std::string text) {
    // Each break character becomes one space, so "\r\n" leaves two and the length stays the same.
    for (auto& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// Zero-based, to be compared with the line numbers of the parsed body. A one-line description, a
// blank line and the new line give 2.
std::int64_t lastLineIndex(const std::string& body) {
    return static_cast<std::int64_t>(NoteLineWriter::noteLines(body).size()) - 1;
}

}  // namespace

// The subject is the title, or the id when the payload has no title text. An empty title still
// counts as given and leaves the label alone; a tool without a label is summed up by its own name.
std::string LocalToolGateway::summary(const std::string& tool, const GatewayPayload& payload) {
    static const std::pair<const char*, const char*> kLabels[] = {
        {"task.create", "创建任务："}, {"task.update", "编辑任务："}, {"task.close", "关闭任务："},
        {"task.open", "开启任务："},   {"note.create", "创建笔记："}, {"note.update", "编辑笔记："},
        {"event.create", "创建事件："}, {"event.update", "编辑事件："},
    };
    for (const auto& [name, label] : kLabels) {
        if (tool != name) continue;
        std::optional<std::string> subject = PayloadReader::text(payload, "title");
        if (!subject) subject = PayloadReader::text(payload, "id");
        return label + subject.value_or(std::string());
    }
    return tool;
}

// Builds the complete field set that updateTask takes. A field that is absent, empty or not text
// keeps its current value, so a payload with "due_at" as "" leaves the due date as it was and
// cannot clear it.
TaskFields LocalToolGateway::taskFields(const GatewayPayload& payload, const TaskFields& current) {
    auto pick = [&](const char* key, const std::optional<std::string>& kept) {
        std::optional<std::string> given = PayloadReader::optional(payload, key);
        return given ? given : kept;
    };
    TaskFields fields;
    fields.title = PayloadReader::optional(payload, "title").value_or(current.title);
    fields.description = pick("description", current.description);
    fields.priority = pick("priority", current.priority);
    fields.startAt = pick("start_at", current.startAt);
    fields.scheduledAt = pick("scheduled_at", current.scheduledAt);
    fields.dueAt = pick("due_at", current.dueAt);
    fields.recurrence = pick("recurrence", current.recurrence);
    fields.parentId = pick("parent_id", current.parentId);
    fields.location = pick("location", current.location);
    return fields;
}

// The fallback title serves only when the payload has no title text; an empty title stays empty. A
// missing start becomes empty text, while a missing end stays absent. Layer, recurrence, reminder
// and tags are not set here, so applyEventUpdate copies them from the existing line.
NoteEventDraft LocalToolGateway::eventDraft(const GatewayPayload& payload,
                                            const std::optional<std::string>& fallbackTitle) {
    NoteEventDraft draft;
    draft.title = PayloadReader::text(payload, "title").value_or(fallbackTitle.value_or(std::string()));
    draft.startAt = PayloadReader::string(payload, "start_at");
    draft.dueAt = PayloadReader::optional(payload, "end_at");
    draft.allDay = false;
    return draft;
}

// Finds the note that holds the task's line through the live extraction link. A task without such
// a link has no line to rewrite, so it ends in notFound.
NoteRecord LocalToolGateway::sourceNote(const TaskRecord& task) {
    std::vector<std::string> noteIds;
    {
        auto statement = store_->reads().prepare(
            "select from_id from links where workspace_id=? and from_type='note' and to_type='task' and to_id=? and "
            "relation_type='note-extracted-task' and deleted_at is null;",
            {task.workspaceId, task.id});
        while (statement.step()) noteIds.push_back(statement.text(0));
    }
    if (noteIds.empty()) throw Error::notFound();
    return findNote(noteIds.front(), task.workspaceId);
}

std::optional<std::string> LocalToolGateway::apply(const GatewayOperation& operation, const std::string& workspaceId) {
    // With exceptions switched off, a text that does not parse gives a discarded value, and the
    // next line turns that into the gateway's own error.
    const GatewayPayload payload = nlohmann::json::parse(operation.payloadJson, nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) throw Error::invalidPayload();
    const std::string& tool = operation.tool;
    // The target as validation found it, so an approved write never fails
    // on the key it was proposed with.
    const std::string target = targetId(tool, payload).value_or(std::string());

    if (tool == "task.create") return applyTaskCreate(payload, workspaceId);
    if (tool == "task.update") {
        // The task is read at the time of applying, not of proposing, so the fields that the
        // payload leaves out and the revision handed to updateTask are the current ones.
        const TaskRecord task = findTask(target, workspaceId);
        return writeGateway_
            .updateTask(task.id, workspaceId, taskFields(payload, task.fields()), task.revision,
                        TaskSourceCatalog::fieldEditableSources())
            .id;
    }
    if (tool == "task.close" || tool == "task.open") {
        const TaskRecord task = findTask(target, workspaceId);
        // Both tools share this call; the flag is true for "task.close" and false for "task.open".
        return writeGateway_.setTaskCompleted(task.id, workspaceId, tool == "task.close").id;
    }
    if (tool == "note.create") return applyNoteCreate(payload, workspaceId);
    // The operation's creation time goes along so that a replacement can be refused when the note
    // has changed since the proposal.
    if (tool == "note.update") return applyNoteUpdate(target, payload, workspaceId, operation.createdAt);
    if (tool == "event.create") return applyEventCreate(payload, workspaceId);
    if (tool == "event.update") return applyEventUpdate(target, payload, workspaceId);
    throw Error::invalidPayload();
}

// Writes a new local note with its derived rows. The parse is returned with the note because the
// task and event callers use it to check that their own line was recognised and to find the row
// made from it.
LocalToolGateway::NewNote LocalToolGateway::insertGatewayNote(const std::string& title, const std::string& body,
                                                              const std::string& workspaceId,
                                                              const std::string& createdByType,
                                                              const std::optional<std::string>& createdVia) {
    NewNote created;
    NoteRecord& note = created.note;
    // One clock reading serves the note's timestamps, the date key for parsing and the write
    // sequence, so they cannot fall on different days around midnight.
    const std::string now = clock_->nowISO8601();
    note.id = newIdentifier("nte_");
    note.workspaceId = workspaceId;
    note.title = WriteGateway::validatedNoteTitle(title);
    note.bodyMarkdown = body;
    note.source = "local";
    note.createdAt = now;
    note.updatedAt = now;
    note.revision = 0;
    note.createdByType = createdByType;
    note.createdVia = createdVia;
    created.parsed = parseNoteBody(body, localDateKeyOf(now), engine_);

    NoteWriteSteps steps;
    steps.row = NoteWriteSteps::Row::insert;
    store_->transaction([&] {
        // The workspace row is ensured before the note that belongs to it is written.
        store_->ensureWorkspace(workspaceId, now);
        writeNoteSequence(*store_, *noteHooks_, note, now, created.parsed, "create", steps);
    });
    return created;
}

// `read` is the caller's earlier copy; it supplies the id, the workspace and the expected
// revision, while the content comes from `title` and `body`. The title is written as given, so
// callers pass it through validatedNoteTitle first.
NoteRecord LocalToolGateway::rewriteNote(const NoteRecord& read, const std::string& title, const std::string& body,
                                         const std::map<std::string, std::string>& eventRenames) {
    // The body is parsed before the write transaction begins, so the script
    // engine never runs while this connection holds SQLite's write lock.
    const std::string now = clock_->nowISO8601();
    const EngineNoteBody parsed = parseNoteBody(body, localDateKeyOf(now), engine_);
    return store_->transaction([&] {
        NoteRecord note = store_->note(read.id, read.workspaceId, false);
        if (note.source != "local") throw SQLiteTaskStoreError::readOnlySource();
        if (note.deletedAt) throw SQLiteTaskStoreError::noteNotFound(note.id);
        // The new body was built from the copy in `read`. A note read at revision 4 must still be
        // at 4 and is written as 5; otherwise this write would overwrite a change made in between.
        if (note.revision != read.revision) throw SQLiteTaskStoreError::noteRevisionConflict(note.id);
        note.title = title;
        note.bodyMarkdown = body;
        note.updatedAt = now;
        note.revision = read.revision + 1;
        NoteWriteSteps steps;
        steps.row = NoteWriteSteps::Row::update;
        steps.eventRenames = eventRenames;
        writeNoteSequence(*store_, *noteHooks_, note, now, parsed, "update", steps);
        return note;
    });
}

// Creates a note whose last line is the task and returns the id of the task row extracted from it.
// The line carries the whole title; only the note's own title is cut to kTitleCharacters.
std::optional<std::string> LocalToolGateway::applyTaskCreate(const GatewayPayload& payload,
                                                             const std::string& workspaceId) {
    const std::string title = singleLine(PayloadReader::string(payload, "title"));
    const std::string description = PayloadReader::string(payload, "description");
    const std::string line = "- [ ] " + title;
    // Title "Buy milk" with description "For Sunday" gives "For Sunday", a blank line, then "- [ ]
    // Buy milk".
    const std::string body = description.empty() ? line : description + "\n\n" + line;
    const NewNote created = insertGatewayNote(prefixGraphemes(title, GatewayGuardrails::kTitleCharacters), body,
                                              workspaceId, "agent", "local-gateway");

    // The task is the one of the body's last line: a description may hold
    // checklist lines of its own, which come first.
    const auto& taskLines = created.parsed.taskLines;
    // Fails when the parser did not take the last line for a task, since the last task found would
    // then belong to the description.
    if (taskLines.empty() || taskLines.back().line != lastLineIndex(body)) throw Error::invalidPayload();
    // The position counts task lines, not body lines: after two checklist lines in the description
    // the new task has position 2.
    const auto position = static_cast<std::int64_t>(taskLines.size()) - 1;
    for (const auto& extracted : extractedTasks(*store_, created.note.id, workspaceId)) {
        if (extracted.position == position) return extracted.task.id;
    }
    throw Error::invalidPayload();
}

std::optional<std::string> LocalToolGateway::applyNoteCreate(const GatewayPayload& payload,
                                                             const std::string& workspaceId) {
    // The title is neither cut nor put on one line here, only checked by insertGatewayNote. The
    // note is marked as created by "user" with no createdVia, unlike the notes made for tasks and
    // events.
    const NewNote created = insertGatewayNote(PayloadReader::string(payload, "title"),
                                              PayloadReader::string(payload, "body_markdown"), workspaceId, "user",
                                              std::nullopt);
    return created.note.id;
}

std::optional<std::string> LocalToolGateway::applyEventCreate(const GatewayPayload& payload,
                                                              const std::string& workspaceId) {
    const std::string title = PayloadReader::string(payload, "title");
    const std::string description = PayloadReader::string(payload, "description");
    const std::string line = engine_.canonicalEventLine(eventDraft(payload, std::nullopt), "");
    const std::string body = description.empty() ? line : description + "\n\n" + line;
    const NewNote created = insertGatewayNote(prefixGraphemes(singleLine(title), GatewayGuardrails::kTitleCharacters),
                                              body, workspaceId, "agent", "local-gateway");

    // The event of the body's last line; the description may hold others.
    const auto& events = created.parsed.events;
    // As with tasks, the last event must sit on the last line, or it would be one from the
    // description.
    if (events.empty() || events.back().line != lastLineIndex(body)) throw Error::invalidPayload();
    for (const auto& task : extractedEvents(*store_, created.note.id, workspaceId)) {
        // Compared with the title the parser read back from the line, not with the payload's text,
        // as the engine wrote that line.
        if (unicodeEquals(task.title, events.back().title)) return task.id;
    }
    throw Error::invalidPayload();
}

// Replaces or extends the body and can change the title as well. Any mode other than "replace", a
// missing one included, appends.
std::optional<std::string> LocalToolGateway::applyNoteUpdate(const std::string& noteId, const GatewayPayload& payload,
                                                             const std::string& workspaceId,
                                                             const std::string& proposedAt) {
    const NoteRecord note = findNote(noteId, workspaceId);
    std::string body = note.bodyMarkdown;
    if (PayloadReader::text(payload, "mode") == std::optional<std::string>("replace")) {
        // The replacement was written against the note as it was when it was
        // proposed; approving it later must not erase what the user wrote
        // since (an append only adds, so it may go ahead).
        if (SQLiteTaskStore::syncUpdatedAtNewer(note.updatedAt, proposedAt)) {
            throw SQLiteTaskStoreError::noteRevisionConflict(note.id);
        }
        // An empty text passes here, so a replacement can empty the note; in the append branch
        // empty text adds nothing.
        body = PayloadReader::string(payload, "body_markdown");
    } else if (auto addition = PayloadReader::optional(payload, "body_markdown")) {
        // An empty note takes the addition alone. Otherwise a rule and the time set it apart; the
        // blank line before "---" matters, because Markdown would turn a text line directly above
        // it into a heading.
        body = body.empty() ? *addition : body + "\n\n---\n" + clock_->nowISO8601() + "\n\n" + *addition;
    }
    const std::string title =
        WriteGateway::validatedNoteTitle(PayloadReader::optional(payload, "title").value_or(note.title));
    rewriteNote(note, title, body, {});
    return note.id;
}

// Works in three steps that must keep their order: rewrite the line under its old title, write the
// times to the task row, then rename line and row together. The task keeps its id throughout.
std::optional<std::string> LocalToolGateway::applyEventUpdate(const std::string& taskId, const GatewayPayload& payload,
                                                              const std::string& workspaceId) {
    const TaskRecord task = findTask(taskId, workspaceId);
    const NoteRecord note = sourceNote(task);

    // The line keeps its title in this first rewrite: the note's event sync
    // matches tasks by title, and a new title here would make it a new event
    // and cut the old task loose. The rename follows below.
    NoteEventDraft draft = eventDraft(payload, task.title);
    draft.title = task.title;
    // What the payload leaves out stays as the event has it.
    if (!PayloadReader::optional(payload, "start_at")) draft.startAt = task.startAt.value_or(std::string());
    // eventDraft leaves a missing end absent, so without this a change of the start alone would
    // remove the event's end.
    if (!PayloadReader::optional(payload, "end_at")) draft.dueAt = task.dueAt;
    // So do the line's own fields, which the payload cannot name.
    const std::string today = localDateKeyOf(clock_->nowISO8601());
    for (const auto& event : parseNoteBody(note.bodyMarkdown, today, engine_).events) {
        if (!unicodeEquals(event.title, task.title)) continue;
        draft.layer = event.layer;
        draft.recurrence = event.recurrence;
        draft.reminderOffsetMinutes = event.reminderOffsetMinutes;
        draft.tags = event.tags;
        break;
    }
    // The line is looked up by the old title, which the draft still carries.
    const std::string movedBody =
        NoteLineWriter::rewriteEventLine(note.bodyMarkdown, task.title, draft, today, engine_);
    const NoteRecord moved = rewriteNote(note, WriteGateway::validatedNoteTitle(note.title), movedBody, {});

    // Brings times to the stored form, "2025-03-04T09:30" becoming "2025-03-04T09:30:00"; a text
    // of another shape is kept as it is.
    auto stored = [](const std::string& value) { return GatewayGuardrails::normalizedDatetime(value).value_or(value); };
    // Read again because the rewrite also writes the note's derived rows, so the fields and
    // revision in `task` may be out of date.
    const TaskRecord current = findTask(task.id, workspaceId);
    TaskFields fields = current.fields();
    fields.startAt = stored(draft.startAt);
    // The scheduled time of an event follows its start.
    fields.scheduledAt = fields.startAt;
    fields.dueAt = draft.dueAt ? std::optional<std::string>(stored(*draft.dueAt)) : std::nullopt;
    writeGateway_.updateTask(current.id, workspaceId, fields, current.revision, kEventOnly);

    const std::optional<std::string> newTitle = PayloadReader::optional(payload, "title");
    if (!newTitle || *newTitle == task.title) return task.id;

    // Only the title differs from the first draft, so the second rewrite keeps the moved times and
    // the line's own fields. It searches the moved body, where the old title still stands.
    NoteEventDraft renamed = draft;
    renamed.title = *newTitle;
    NoteRecord renamedNote = moved;
    renamedNote.bodyMarkdown =
        NoteLineWriter::rewriteEventLine(moved.bodyMarkdown, task.title, renamed, today, engine_);
    // The update above may have changed the row, so its revision is read afresh for the last
    // update.
    const TaskRecord beforeRename = findTask(task.id, workspaceId);
    renamedNote.updatedAt = clock_->nowISO8601();
    // A note first read at revision 4 is at 5 after the move and at 6 after the rename.
    renamedNote.revision = moved.revision + 1;
    // The rename does not go through rewriteNote, whose event sync would look for a task with the
    // new title and find none.
    store_->updateNote(renamedNote, false);
    store_->recordNoteWrite(renamedNote, "update");
    TaskFields renamedFields = beforeRename.fields();
    renamedFields.title = *newTitle;
    // The row takes the new title in the same transaction as the line, so the next sync by title
    // finds this task again.
    writeGateway_.updateTask(beforeRename.id, workspaceId, renamedFields, beforeRename.revision, kEventOnly);
    return task.id;
}

}  // namespace corvelane
