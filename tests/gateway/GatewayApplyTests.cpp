// The apply step, checked in the store: new tasks and events as note lines
// with their extracted rows, note appends and replacements, task edits and
// completion, event moves and renames, and failures that leave nothing.
#include "GatewayFixture.h"

#include "core/services/NoteEventExtraction.h"
#include "core/services/NoteTaskExtraction.h"

namespace corvelane::test {
namespace {

using Case = LocalToolGatewayError::Case;

class GatewayApplyTest : public GatewayTest {
protected:
    GatewayOperation proposal(const std::string& tool, const GatewayPayload& payload) {
        LocalGatewayCredential credential;
        credential.id = "gateway_test";
        credential.transport = "cli";
        return gateway.buildOperation(tool, payload, "scope", credential, kWorkspace, "request", "pending");
    }
    // As both callers run it: inside their own transaction.
    std::optional<std::string> apply(const std::string& tool, const GatewayPayload& payload) {
        const GatewayOperation operation = proposal(tool, payload);
        return store->transaction([&] { return gateway.apply(operation, kWorkspace); });
    }
    NoteRecord onlyNote() {
        auto notes = store->listNotes(kWorkspace, true);
        EXPECT_EQ(notes.size(), 1u);
        return notes.empty() ? NoteRecord{} : notes.front();
    }
    // Rows of every table that a write touches, to show a failure left nothing.
    std::vector<std::int64_t> footprint() {
        std::vector<std::int64_t> out;
        for (const char* table : {"notes", "tasks", "links", "note_task_items", "sync_outbox", "write_audit",
                                  "task_history_events", "tags", "entity_tags"}) {
            out.push_back(rows(table));
        }
        out.push_back(count("select coalesce(sum(revision),0) from notes;"));
        out.push_back(count("select coalesce(sum(revision),0) from tasks;"));
        return out;
    }
    NoteRecord eventNote(const std::string& line = "- 2025-03-04 09:00-10:00 Standup #team ⏰ 15") {
        return localNote("Calendar", "Week plan\n" + line + "\nafter");
    }
};

TEST_F(GatewayApplyTest, TaskCreateWritesANoteWhoseLineMakesTheTask) {
    const auto taskId = apply("task.create", {{"title", "  Buy milk "}});
    ASSERT_TRUE(taskId);
    const NoteRecord note = onlyNote();
    EXPECT_EQ(note.title, "Buy milk");
    EXPECT_EQ(note.bodyMarkdown, "- [ ] Buy milk");
    EXPECT_EQ(note.source, "local");
    EXPECT_EQ(note.createdByType, std::optional<std::string>("agent"));
    EXPECT_EQ(note.createdVia, std::optional<std::string>("local-gateway"));
    EXPECT_EQ(note.createdAt, kNow);
    const auto extracted = extractedTasks(*store, note.id, kWorkspace);
    ASSERT_EQ(extracted.size(), 1u);
    EXPECT_EQ(extracted[0].task.id, *taskId);
    EXPECT_EQ(extracted[0].task.title, "Buy milk");
    EXPECT_EQ(count("select count(*) from links where from_id=? and to_id=? and relation_type='note-extracted-task';",
                    {note.id, *taskId}),
              1);
    EXPECT_EQ(count("select count(*) from write_audit where entity_type='note' and entity_id=? and operation='create';",
                    {note.id}),
              1);
    EXPECT_EQ(count("select count(*) from sync_outbox where entity_type='task' and entity_id=? and status='pending';",
                    {*taskId}),
              1);
}

TEST_F(GatewayApplyTest, TaskCreateWithADescriptionReturnsTheTaskOfItsOwnLine) {
    const auto taskId = apply("task.create", {{"title", "Call Ann"}, {"description", "Context\n- [ ] Earlier step"}});
    const NoteRecord note = onlyNote();
    EXPECT_EQ(note.bodyMarkdown, "Context\n- [ ] Earlier step\n\n- [ ] Call Ann");
    ASSERT_EQ(extractedTasks(*store, note.id, kWorkspace).size(), 2u);
    EXPECT_EQ(store->task(*taskId, kWorkspace).title, "Call Ann");

    // A line break in the title stays on the task's one line.
    const auto single = apply("task.create", {{"title", "First\nSecond"}});
    EXPECT_EQ(store->task(*single, kWorkspace).title, "First Second");
}

TEST_F(GatewayApplyTest, TaskCreateKeepsSixtyCharactersOfTitleInTheNote) {
    const std::string title = "这是一个刚好六十个字符的标题" + std::string(46, 'x');
    ASSERT_EQ(graphemeCount(title), 60u);
    apply("task.create", {{"title", title}});
    EXPECT_EQ(onlyNote().title, title);
}

TEST_F(GatewayApplyTest, TaskCreateOfOnlyTagsIsATask) {
    const auto taskId = apply("task.create", {{"title", "#urgent"}});
    ASSERT_TRUE(taskId);
    EXPECT_EQ(store->task(*taskId, kWorkspace).title, "#urgent");
}

TEST_F(GatewayApplyTest, NoteCreateIsTheUsersNote) {
    const auto noteId = apply("note.create", {{"title", " Ideas "}, {"body_markdown", "one\n- [ ] two"}});
    const NoteRecord note = onlyNote();
    EXPECT_EQ(note.id, *noteId);
    EXPECT_EQ(note.title, "Ideas");
    EXPECT_EQ(note.createdByType, std::optional<std::string>("user"));
    EXPECT_EQ(note.createdVia, std::nullopt);
    EXPECT_EQ(extractedTasks(*store, note.id, kWorkspace).size(), 1u);
}

TEST_F(GatewayApplyTest, NoteUpdateAppendsWithASeparatorOrReplaces) {
    const NoteRecord empty = localNote("Empty", "");
    const NoteRecord full = localNote("Full", "first");
    clock->set("2025-03-04T09:30:00Z");

    apply("note.update", {{"id", empty.id}, {"body_markdown", "  added  "}});
    EXPECT_EQ(store->note(empty.id, kWorkspace, false).bodyMarkdown, "added");

    apply("note.update", {{"noteId", full.id}, {"mode", "append"}, {"body_markdown", "second"}});
    NoteRecord after = store->note(full.id, kWorkspace, false);
    EXPECT_EQ(after.bodyMarkdown, "first\n\n---\n2025-03-04T09:30:00Z\n\nsecond");
    EXPECT_EQ(after.revision, 1);
    EXPECT_EQ(after.updatedAt, "2025-03-04T09:30:00Z");

    clock->set("2025-03-04T10:00:00Z");
    apply("note.update", {{"id", full.id}, {"title", " Renamed "}});
    after = store->note(full.id, kWorkspace, false);
    EXPECT_EQ(after.bodyMarkdown, "first\n\n---\n2025-03-04T09:30:00Z\n\nsecond");
    EXPECT_EQ(after.title, "Renamed");
    EXPECT_EQ(after.revision, 2);
    EXPECT_EQ(after.updatedAt, "2025-03-04T10:00:00Z");

    apply("note.update", {{"id", full.id}, {"mode", "replace"}, {"body_markdown", "- [ ] only"}, {"confirm_replace", true}});
    after = store->note(full.id, kWorkspace, false);
    EXPECT_EQ(after.bodyMarkdown, "- [ ] only");
    EXPECT_EQ(after.title, "Renamed");
    EXPECT_EQ(extractedTasks(*store, full.id, kWorkspace).size(), 1u);
    EXPECT_EQ(count("select count(*) from write_audit where entity_id=? and operation='update';", {full.id}), 3);
}

TEST_F(GatewayApplyTest, NoteUpdateOfAnArchivedOrForeignNoteFails) {
    const NoteRecord archived = localNote("Old", "body");
    writer.archiveNote(archived.id, kWorkspace, 0);
    const auto before = footprint();
    try {
        apply("note.update", {{"id", archived.id}, {"body_markdown", "more"}});
        ADD_FAILURE() << "applied to an archived note";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::noteNotFound(archived.id));
    }
    EXPECT_EQ(gatewayError([&] { apply("note.update", {{"id", "nte_missing"}}); }), Case::notFound);
    EXPECT_EQ(footprint(), before);
}

TEST_F(GatewayApplyTest, TaskUpdateKeepsWhatThePayloadLeavesBlank) {
    TaskRecord task = localTask("Draft");
    TaskFields fields = task.fields();
    fields.description = "keep me";
    fields.priority = "low";
    task = writer.updateTask(task.id, kWorkspace, fields, task.revision, {"local"});
    const auto history = rows("task_history_events");

    const auto id = apply("task.update", {{"taskId", task.id},
                                          {"title", "Final"},
                                          {"description", "   "},
                                          {"priority", "high"},
                                          {"due_at", "2025-03-09"}});
    EXPECT_EQ(id, std::optional<std::string>(task.id));
    const TaskRecord after = store->task(task.id, kWorkspace);
    EXPECT_EQ(after.title, "Final");
    EXPECT_EQ(after.description, std::optional<std::string>("keep me"));
    EXPECT_EQ(after.priority, std::optional<std::string>("high"));
    EXPECT_EQ(after.dueAt, std::optional<std::string>("2025-03-09"));
    EXPECT_EQ(after.revision, task.revision + 1);
    EXPECT_GT(rows("task_history_events"), history);
}

TEST_F(GatewayApplyTest, TaskCloseAndOpen) {
    const TaskRecord task = localTask("Ship");
    EXPECT_EQ(apply("task.close", {{"id", task.id}}), std::optional<std::string>(task.id));
    EXPECT_EQ(store->task(task.id, kWorkspace).status, TaskStatus::completed);
    EXPECT_EQ(store->task(task.id, kWorkspace).completedAt, std::optional<std::string>(kNow));
    EXPECT_EQ(apply("task.open", {{"taskId", task.id}}), std::optional<std::string>(task.id));
    EXPECT_EQ(store->task(task.id, kWorkspace).status, TaskStatus::open);
    EXPECT_EQ(gatewayError([&] { apply("task.close", {{"id", "tsk_missing"}}); }), Case::notFound);
}

TEST_F(GatewayApplyTest, EventCreateWritesTheEnginesLine) {
    const auto eventId =
        apply("event.create", {{"title", "Dentist"}, {"start_at", "2025-03-06T14:00"}, {"end_at", "2025-03-06T15:00"},
                               {"description", "Bring card\n- 2025-03-05 Other event"}});
    ASSERT_TRUE(eventId);
    const NoteRecord note = onlyNote();
    EXPECT_EQ(note.bodyMarkdown, "Bring card\n- 2025-03-05 Other event\n\n- 2025-03-06 14:00-15:00 Dentist");
    EXPECT_EQ(note.createdByType, std::optional<std::string>("agent"));
    const TaskRecord event = store->task(*eventId, kWorkspace);
    EXPECT_EQ(event.title, "Dentist") << "the event of its own line, not the description's";
    EXPECT_EQ(event.source, "md-calendar");
    EXPECT_EQ(event.startAt, std::optional<std::string>("2025-03-06T14:00:00"));
    EXPECT_EQ(event.dueAt, std::optional<std::string>("2025-03-06T15:00:00"));
    EXPECT_EQ(extractedEvents(*store, note.id, kWorkspace).size(), 2u);
}

TEST_F(GatewayApplyTest, EventUpdateMovesTheLineAndTheTaskKeepingTheLinesFields) {
    const NoteRecord note = eventNote();
    const auto events = extractedEvents(*store, note.id, kWorkspace);
    ASSERT_EQ(events.size(), 1u);
    const TaskRecord event = events.front();

    clock->set("2025-03-04T09:00:00Z");
    const auto id = apply("event.update", {{"eventId", event.id}, {"start_at", "2025-03-05T11:00"}, {"end_at", "2025-03-05T12:30"}});
    EXPECT_EQ(id, std::optional<std::string>(event.id));
    const NoteRecord moved = store->note(note.id, kWorkspace, false);
    EXPECT_EQ(moved.bodyMarkdown, "Week plan\n- 2025-03-05 11:00-12:30 Standup #team ⏰ 15\nafter");
    EXPECT_EQ(moved.revision, note.revision + 1);
    const TaskRecord after = store->task(event.id, kWorkspace);
    EXPECT_EQ(after.title, "Standup");
    EXPECT_EQ(after.startAt, std::optional<std::string>("2025-03-05T11:00:00"));
    EXPECT_EQ(after.scheduledAt, after.startAt);
    EXPECT_EQ(after.dueAt, std::optional<std::string>("2025-03-05T12:30:00"));
    EXPECT_EQ(after.reminderOffsetMinutes, std::optional<std::int64_t>(15));
    EXPECT_EQ(extractedEvents(*store, note.id, kWorkspace), std::vector<TaskRecord>{after});
    EXPECT_EQ(rows("tasks"), 1);

    // Only a new end: the start stays.
    apply("event.update", {{"id", event.id}, {"end_at", "2025-03-05T13:00"}});
    EXPECT_EQ(store->task(event.id, kWorkspace).startAt, std::optional<std::string>("2025-03-05T11:00:00"));
    EXPECT_EQ(store->task(event.id, kWorkspace).dueAt, std::optional<std::string>("2025-03-05T13:00:00"));
    EXPECT_EQ(store->note(note.id, kWorkspace, false).bodyMarkdown,
              "Week plan\n- 2025-03-05 11:00-13:00 Standup #team ⏰ 15\nafter");
}

TEST_F(GatewayApplyTest, EventUpdateWithATitleRenamesTheLineAndTheSameTask) {
    const NoteRecord note = eventNote();
    const TaskRecord event = extractedEvents(*store, note.id, kWorkspace).front();
    apply("event.update", {{"id", event.id}, {"title", "Daily sync"}, {"start_at", "2025-03-04T09:30"}});
    const NoteRecord renamed = store->note(note.id, kWorkspace, false);
    EXPECT_EQ(renamed.bodyMarkdown, "Week plan\n- 2025-03-04 09:30-10:00 Daily sync #team ⏰ 15\nafter");
    EXPECT_EQ(renamed.revision, note.revision + 2);
    const TaskRecord after = store->task(event.id, kWorkspace);
    EXPECT_EQ(after.title, "Daily sync");
    EXPECT_EQ(after.startAt, std::optional<std::string>("2025-03-04T09:30:00"));
    EXPECT_EQ(rows("tasks"), 1) << "the rename keeps the event's task";
    EXPECT_EQ(extractedEvents(*store, note.id, kWorkspace).size(), 1u);

    // Saving the note unchanged afterwards keeps the same task and link.
    writer.updateNote(note.id, kWorkspace, renamed.title, renamed.bodyMarkdown, renamed.revision, true, true, {},
                      {"local"});
    EXPECT_EQ(rows("tasks"), 1);
    ASSERT_EQ(extractedEvents(*store, note.id, kWorkspace).size(), 1u);
    EXPECT_EQ(extractedEvents(*store, note.id, kWorkspace).front().id, event.id);
}

TEST_F(GatewayApplyTest, EventUpdateOfAnUnlinkedEventIsNotFound) {
    const TaskRecord loose = localTask("Loose", "md-calendar");
    EXPECT_EQ(gatewayError([&] { apply("event.update", {{"id", loose.id}, {"start_at", "2025-03-05"}}); }),
              Case::notFound);
}

TEST_F(GatewayApplyTest, AFailingStepLeavesNothingOfTheApply) {
    const NoteRecord note = eventNote();
    const TaskRecord event = extractedEvents(*store, note.id, kWorkspace).front();
    const NoteRecord plain = localNote("Plain", "text");
    const auto before = footprint();
    // The second phase of a move (the task write) fails after the note was written.
    db.execute("create trigger refuse_task_write before update on tasks when new.start_at like '2025-03-05%' "
               "begin select raise(abort, 'refused'); end;");
    EXPECT_THROW(apply("event.update", {{"id", event.id}, {"start_at", "2025-03-05T08:00"}}), SQLiteTaskStoreError);
    // The audit row of a note write fails after its row and derivations.
    db.execute("create trigger refuse_note_audit before insert on write_audit when new.entity_type='note' "
               "begin select raise(abort, 'refused'); end;");
    EXPECT_THROW(apply("note.update", {{"id", plain.id}, {"body_markdown", "- [ ] new task"}}), SQLiteTaskStoreError);
    EXPECT_THROW(apply("task.create", {{"title", "Never"}}), SQLiteTaskStoreError);
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(store->note(note.id, kWorkspace, false), note);
}

TEST_F(GatewayApplyTest, ARevisionConflictInTheRenameChangesNothing) {
    const NoteRecord note = eventNote();
    const TaskRecord event = extractedEvents(*store, note.id, kWorkspace).front();
    const auto before = footprint();
    // Someone else's write lands on the task between its re-read and its
    // rename: the note write of the rename phase bumps the task.
    db.execute("create trigger bump_event after update on notes when new.revision = " +
               std::to_string(note.revision + 2) + " begin update tasks set revision = revision + 1 where id = '" +
               event.id + "'; end;");
    try {
        apply("event.update", {{"id", event.id}, {"title", "Renamed"}, {"start_at", "2025-03-05T09:00"}});
        ADD_FAILURE() << "the rename should meet the conflict";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::revisionConflict(event.id));
    }
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(store->note(note.id, kWorkspace, false), note);
    EXPECT_EQ(store->task(event.id, kWorkspace), event);
}

TEST_F(GatewayApplyTest, MalformedOperationsAreInvalidPayloads) {
    GatewayOperation operation = proposal("task.create", {{"title", "T"}});
    for (const char* payloadJson : {"[1]", "not json", "\"text\"", "\xff{}"}) {
        SCOPED_TRACE(payloadJson);
        operation.payloadJson = payloadJson;
        EXPECT_EQ(gatewayError([&] { gateway.apply(operation, kWorkspace); }), Case::invalidPayload);
    }
    operation = proposal("task.delete", {{"id", "x"}});
    EXPECT_EQ(gatewayError([&] { gateway.apply(operation, kWorkspace); }), Case::invalidPayload);
    EXPECT_EQ(rows("notes"), 0);
}

TEST_F(GatewayApplyTest, SummariesLabelTheToolAndItsSubject) {
    EXPECT_EQ(LocalToolGateway::summary("task.create", {{"title", " Milk "}}), "创建任务：Milk");
    EXPECT_EQ(LocalToolGateway::summary("note.update", {{"id", "nte_1"}}), "编辑笔记：nte_1");
    EXPECT_EQ(LocalToolGateway::summary("event.update", {{"title", 5}, {"id", "tsk_9"}}), "编辑事件：tsk_9");
    EXPECT_EQ(LocalToolGateway::summary("task.close", GatewayPayload::object()), "关闭任务：");
    EXPECT_EQ(LocalToolGateway::summary("operation.list", {{"title", "x"}}), "operation.list");
}

}  // namespace
}  // namespace corvelane::test
