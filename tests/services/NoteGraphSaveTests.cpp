/*
 * Exercises saving a note from the editor, where one call writes the note and the tasks, events
 * and tags derived from its body. The tests save through the fixture's gateway, then compare the
 * returned record with the stored row and look at the audit and outbox rows. Creating, updating,
 * refused saves, disabled extraction, a failing engine and an enclosing transaction are covered.
 * The common rule is that a save takes effect as a whole or leaves no rows behind.
 */
#include "core/services/NoteGraphSave.h"

#include "core/engine/CoreEngine.h"
#include "core/services/NoteBodyParsing.h"
#include "core/services/NoteEventExtraction.h"
#include "core/base/CanonicalJSON.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/NoteFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace corvelane;
using corvelane::test::RowChange;

namespace {

class NoteGraphSaveTest : public test::NoteStoreTest {
protected:

    // Reads the fixture's gateway at the time of the call, so a test that assigns another gateway
    // changes the hooks of its later saves.
    NoteRecord save(const std::optional<std::string>& id, const std::string& title, const std::string& body,
                    bool extractTasks = true, bool syncEvents = true,
                    const std::optional<std::string>& createdByType = std::nullopt,
                    const std::optional<std::string>& createdVia = std::nullopt) {
        return saveReactNoteGraph(gateway, id, title, body, kWorkspace, extractTasks, syncEvents, createdByType,
                                  createdVia);
    }

    // One sum over the tables a save can touch. It shows rows added or left behind but not a row
    // changed in place, so the tests that use it also compare whole records.
    std::int64_t writtenRows() {
        return rows("notes") + rows("tasks") + rows("links") + rows("note_task_items") + rows("tags") +
               rows("entity_tags") + rows("write_audit") + rows("sync_outbox") + rows("workspaces");
    }

    std::vector<std::string> extractedTitles(const NoteRecord& note) {
        std::vector<std::string> titles;
        for (const auto& item : extracted(note)) titles.push_back(item.task.title);
        return titles;
    }

    // regex_match has to cover the whole string, so an id such as nte_never_stored does not pass:
    // after the prefix come lowercase hex groups of 8, 4, 4, 4 and 12 digits.
    static bool isFreshNoteId(const std::string& id) {
        return std::regex_match(id, std::regex("nte_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    }
};

TEST_F(NoteGraphSaveTest, AnIdThatNamesNoNoteOfTheWorkspaceCreatesANewNote) {
    // A note of another workspace, and a purged one of this workspace: neither
    // is the note the editor may update.
    NoteRecord foreign = insertNote("elsewhere");
    db.run("insert into workspaces (id, name, region, created_at, updated_at, revision) values "
           "('ws_2', 'Other', 'cn', ?, ?, 0);",
           {now(), now()});
    db.run("update notes set workspace_id = 'ws_2' where id = ?;", {foreign.id});
    NoteRecord purged = insertNote("gone");
    // The row stays in the table with both stamps set, so its id is still taken when the save is
    // given it.
    db.run("update notes set deleted_at = ?, purged_at = ? where id = ?;", {now(), now(), purged.id});

    struct Case {
        const char* name;
        std::optional<std::string> id;
    };
    // All four cases run in one store with the same title and body. From the second pass on, the
    // tag focus and tasks with these titles already exist, yet each new note must get its own
    // extracted rows.
    for (const Case& c : std::vector<Case>{
             {"no id", std::nullopt},
             {"unknown id", std::string("nte_never_stored")},
             {"note of another workspace", foreign.id},
             {"purged note", purged.id},
         }) {
        SCOPED_TRACE(c.name);
        mark();
        const std::int64_t notesBefore = rows("notes");
        // The title is stored trimmed, from "  Weekly plan \n" to "Weekly plan". The missing
        // creator type falls back to "user", while the given "editor" is kept. The body has one
        // tag, one checkbox and one dated line, so each kind of derived row is checked once.
        NoteRecord note = save(c.id, "  Weekly plan \n", "#focus\n- [ ] Write report\n- 2025-03-07 Review", true,
                               true, std::nullopt, "editor");

        EXPECT_TRUE(isFreshNoteId(note.id)) << note.id;
        if (c.id) {
            EXPECT_NE(note.id, *c.id);
        }
        EXPECT_EQ(note.workspaceId, kWorkspace);
        EXPECT_EQ(note.title, "Weekly plan");
        EXPECT_EQ(note.source, "local");
        EXPECT_EQ(note.revision, 0);
        EXPECT_EQ(note.createdAt, now());
        EXPECT_EQ(note.updatedAt, now());
        EXPECT_FALSE(note.deletedAt);
        EXPECT_EQ(note.createdByType, "user");
        EXPECT_EQ(note.createdVia, "editor");
        // The returned record must match the row as stored, since an editor would go on working
        // with what the save returned.
        EXPECT_EQ(store->note(note.id, kWorkspace, false), note);
        EXPECT_EQ(rows("notes"), notesBefore + 1);

        EXPECT_EQ(extractedTitles(note), std::vector<std::string>{"Write report"});
        EXPECT_EQ(extractedEvents(*store, note.id, kWorkspace).size(), 1u);
        EXPECT_EQ(tagsOf("note", note.id), std::vector<std::string>{"focus"});
        // The note's own row comes first, ahead of the rows derived from its body.
        EXPECT_EQ(outboxSinceMark().front(), (RowChange{"note", note.id, "create"}));
        EXPECT_EQ(auditSinceMark().front(), (RowChange{"note", note.id, "create"}));
        // Derived rows carry their own entity ids, so this finds just the note's entry. The
        // one-element vector also proves that a create queues the note once, with the same content
        // that was returned.
        EXPECT_EQ(texts("select payload_json from sync_outbox where entity_id = ?;", {note.id}),
                  std::vector<std::string>{canonicalJSON(syncPayload(note))});
    }
    // The foreign and purged rows were not touched.
    EXPECT_EQ(count("select revision from notes where id = ?;", {foreign.id}), 0);
    EXPECT_EQ(count("select revision from notes where id = ?;", {purged.id}), 0);
    // An unknown id is not adopted for the new note.
    EXPECT_EQ(count("select count(*) from notes where id = 'nte_never_stored';"), 0);
}

TEST_F(NoteGraphSaveTest, SavingAnExistingNoteRewritesItAndItsDerivedRows) {
    // Created as agent and mcp, so that the different values passed in the next save would show if
    // they replaced these.
    NoteRecord created = save(std::nullopt, "Plan", "- [ ] Write report", true, true, "agent", "mcp");
    ASSERT_EQ(created.createdByType, "agent");

    // Moving the clock lets updatedAt be told apart from createdAt, which must stay as it was.
    clock->set("2025-03-04T09:30:00Z");
    mark();
    NoteRecord first = save(created.id, "  Renamed\n", "#home\n- [ ] Write report\n- [ ] Call Ann", true, true,
                            "user", "other");

    EXPECT_EQ(first.id, created.id);
    EXPECT_EQ(first.title, "Renamed");
    EXPECT_EQ(first.bodyMarkdown, "#home\n- [ ] Write report\n- [ ] Call Ann");
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(first.updatedAt, "2025-03-04T09:30:00Z");
    EXPECT_EQ(first.createdAt, created.createdAt);
    // Creation fields belong to the note's creation only.
    EXPECT_EQ(first.createdByType, "agent");
    EXPECT_EQ(first.createdVia, "mcp");
    EXPECT_EQ(store->note(created.id, kWorkspace, false), first);
    EXPECT_EQ(rows("notes"), 1);
    // The titles come back in the order of the body's lines, with the added checkbox second.
    EXPECT_EQ(extractedTitles(first), (std::vector<std::string>{"Write report", "Call Ann"}));
    EXPECT_EQ(tagsOf("note", first.id), std::vector<std::string>{"home"});
    EXPECT_EQ(outboxSinceMark().front(), (RowChange{"note", first.id, "update"}));
    EXPECT_EQ(auditSinceMark().front(), (RowChange{"note", first.id, "update"}));

    // The next save reads the revision anew, so saving again from the editor
    // never conflicts with the save before it.
    NoteRecord second = save(created.id, "Renamed", "- [x] Write report\n- [ ] Call Ann");
    EXPECT_EQ(second.revision, 2);
    ASSERT_EQ(extracted(second).size(), 2u);
    // Ticking the box in the body completes the extracted task, here the first of the two.
    EXPECT_EQ(extracted(second)[0].task.status, TaskStatus::completed);
    EXPECT_EQ(store->note(created.id, kWorkspace, false), second);
}

TEST_F(NoteGraphSaveTest, RefusedSavesWriteNothing) {
    NoteRecord live = save(std::nullopt, "Live", "- [ ] Keep me");
    NoteRecord readOnly = insertNote("- [ ] imported", "Imported", "apple-notes");
    NoteRecord archived = save(std::nullopt, "Archived", "- [ ] Old");
    // Archiving returns a new record, and it is kept because the comparison at the end needs the
    // state after archiving.
    archived = gateway.archiveNote(archived.id, kWorkspace, archived.revision);
    NoteRecord archivedReadOnly = insertNote("x", "Imported archived", "ics");
    db.run("update notes set deleted_at = ? where id = ?;", {now(), archivedReadOnly.id});
    // As stored, with the column defaults the plain insert left to the table.
    readOnly = store->note(readOnly.id, kWorkspace, false);
    // The last argument is true because the row now has deleted_at set, while the live notes are
    // read with false.
    archivedReadOnly = store->note(archivedReadOnly.id, kWorkspace, true);

    struct Case {
        const char* name;
        std::optional<std::string> id;
        std::string title;
        SQLiteTaskStoreError expected;
    };
    // The first title holds U+3000, the ideographic space, so a check that knows only ASCII blanks
    // would let it through. The second shows that an existing note does not fall back to its old
    // title.
    const std::vector<Case> cases = {
        {"blank title, new note", std::nullopt, " \n\t\u3000 ", SQLiteTaskStoreError::invalidNoteTitle()},
        {"blank title, existing note", live.id, "\n  \n", SQLiteTaskStoreError::invalidNoteTitle()},
        {"read-only source", readOnly.id, "Changed", SQLiteTaskStoreError::readOnlySource()},
        {"archived note", archived.id, "Changed", SQLiteTaskStoreError::noteNotFound(archived.id)},
        // Not found comes before the source check.
        {"archived read-only note", archivedReadOnly.id, "Changed",
         SQLiteTaskStoreError::noteNotFound(archivedReadOnly.id)},
    };
    // The clock is moved after the notes are set up, so a refused save that still stamped a row
    // would break the record comparisons below.
    clock->set("2025-03-05T10:00:00Z");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = writtenRows();
        try {
            save(c.id, c.title, "- [ ] Replaced\n#new");
            // Reached only when the save returns without throwing. It records the failure and lets
            // the remaining cases run.
            ADD_FAILURE() << "expected " << c.expected.describe();
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, c.expected) << error.describe();
        }
        EXPECT_EQ(writtenRows(), before);
        // A transaction left open by the throw would swallow the next case, whose save would then
        // run nested inside it.
        EXPECT_EQ(store->transactionDepth(), 0);
    }
    EXPECT_EQ(store->note(live.id, kWorkspace, false), live);
    EXPECT_EQ(store->note(readOnly.id, kWorkspace, false), readOnly);
    EXPECT_EQ(store->note(archived.id, kWorkspace, true), archived);
    EXPECT_EQ(store->note(archivedReadOnly.id, kWorkspace, true), archivedReadOnly);
    EXPECT_EQ(extractedTitles(live), std::vector<std::string>{"Keep me"});
    // The refused body holds a checkbox of this title, so a task that slipped through would be
    // found by it.
    EXPECT_EQ(count("select count(*) from tasks where title = 'Replaced';"), 0);
}

TEST_F(NoteGraphSaveTest, WithoutExtractionTheNoteItsTagsAndItsRecordsAreStillWritten) {
    NoteRecord created = save(std::nullopt, "Plan", "- [ ] Old line");
    // The task is copied before the second save, to be compared afterwards. at() throws on an
    // empty list, where indexing would be undefined behaviour.
    const TaskRecord oldTask = extracted(created).at(0).task;

    mark();
    // Both switches are off, yet the body ticks the old line, adds a new one and adds a dated
    // line. Each of these would change the task table if extraction still ran.
    NoteRecord saved = save(created.id, "Plan", "#later\n- [x] Old line\n- [ ] New line\n- 2025-03-07 Review",
                            false, false);

    EXPECT_EQ(saved.revision, 1);
    EXPECT_EQ(store->note(created.id, kWorkspace, false), saved);
    // The extracted task, its item and its link are as the earlier save left
    // them; no event task was made.
    ASSERT_EQ(extracted(saved).size(), 1u);
    EXPECT_EQ(extracted(saved)[0].task, oldTask);
    EXPECT_EQ(linkedTaskIds(saved), std::vector<std::string>{oldTask.id});
    EXPECT_TRUE(extractedEvents(*store, saved.id, kWorkspace).empty());
    EXPECT_EQ(count("select count(*) from tasks;"), 1);
    EXPECT_EQ(tagsOf("note", saved.id), std::vector<std::string>{"later"});

    // The outbox is checked too, because a task update queued for sync would not change the number
    // of tasks.
    for (const auto& change : outboxSinceMark()) EXPECT_NE(std::get<0>(change), "task");
    EXPECT_EQ(outboxSinceMark().front(), (RowChange{"note", saved.id, "update"}));
    EXPECT_EQ(auditSinceMark().front(), (RowChange{"note", saved.id, "update"}));
}

TEST_F(NoteGraphSaveTest, AnEngineFailureFailsTheSaveAndWritesNothing) {
    // Saved before the gateway is replaced, since this save still needs a working engine.
    NoteRecord existing = save(std::nullopt, "Kept", "- [ ] old");
    const std::int64_t before = writtenRows();
    // Built with nullopt, this engine has nothing to run, and using it raises engineUnavailable.
    CoreEngine missing(std::nullopt);
    // The writes below go through a gateway whose hooks read with it.
    gateway = WriteGateway(store, clock, std::make_shared<StandardNoteWriteHooks>(missing));
    // Runs the create path with no id and then the update path with the existing one, as both must
    // fail alike.
    for (const auto& id : std::vector<std::optional<std::string>>{std::nullopt, existing.id}) {
        SCOPED_TRACE(id ? "update" : "create");
        try {
            save(id, "Kept", "- [ ] new");
            ADD_FAILURE() << "expected the engine error";
        } catch (const CoreEngineError& error) {
            // Only CoreEngineError is caught, so a save that wrapped the failure in a store error
            // would fail the test.
            EXPECT_EQ(error.code(), CoreEngineErrorCode::engineUnavailable);
        }
        EXPECT_EQ(store->transactionDepth(), 0);
    }
    EXPECT_EQ(writtenRows(), before);
    EXPECT_EQ(store->note(existing.id, kWorkspace, false), existing);
}

TEST_F(NoteGraphSaveTest, ASaveInsideAnOuterTransactionIsUndoneWithIt) {
    NoteRecord existing = save(std::nullopt, "Kept", "- [ ] old");
    const std::int64_t before = writtenRows();
    // Both saves succeed and the throw comes after them. If either had committed on its own, its
    // rows would outlive the outer rollback.
    EXPECT_THROW(store->transaction([&] {
        save(std::nullopt, "Inner new", "- [ ] inner");
        save(existing.id, "Inner update", "- [ ] changed");
        throw SQLiteTaskStoreError::sqlite("outer failure");
    }),
                 SQLiteTaskStoreError);
    // The row count reveals a leftover from the inner create, and the record comparison below
    // reveals one from the inner update.
    EXPECT_EQ(writtenRows(), before);
    EXPECT_EQ(store->note(existing.id, kWorkspace, false), existing);
}

}  // namespace
