/*
 * Runs note creation, update, archiving and restoring through a WriteGateway on a SQLite store,
 * then reads the tables back to see what each write left. A write takes a title and a markdown
 * body, and from the body come tasks, events and tags, next to the note row and its entries in
 * write_audit and sync_outbox. The inherited fixture supplies the shared gateway, store, clock and
 * db; tests set the clock by hand, so timestamps and relative days are fixed. Refused writes are
 * checked by the error they raise and by a total row count taken before and after. Revisions link
 * the steps: an update or archive must be given the revision the last write returned.
 */
#include "core/services/NoteBodyParsing.h"
#include "core/base/CanonicalJSON.h"
#include "core/services/NoteEventExtraction.h"
#include "core/services/NoteTaskExtraction.h"
#include "core/services/NoteTaskLineSync.h"
#include "core/services/TaskSourceCatalog.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/NoteFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

using namespace corvelane;
using corvelane::test::RowChange;

namespace {

// The sources an update may write to. A note whose source is not in this set is refused with
// readOnlySource, so passing an empty set refuses even a local note.
const std::set<std::string> kLocalOnly = {"local"};

class NoteWriteTest : public test::NoteStoreTest {
protected:

    // One total over the tables a note write can touch, for before-and-after comparison. It moves
    // when rows are added or removed, not when a row changes in place, so a test that needs the
    // old content compares the note as well.
    std::int64_t writtenRows() {
        return rows("notes") + rows("tasks") + rows("links") + rows("note_task_items") + rows("tags") +
               rows("entity_tags") + rows("write_audit") + rows("sync_outbox") + rows("workspaces");
    }
    // Passes only if body throws exactly the expected store error. Returning normally is recorded
    // as a failure, and an exception of another type is not caught here, so it fails the test by
    // itself.
    void expectStoreError(const std::function<void()>& body, const SQLiteTaskStoreError& expected) {
        try {
            body();
            ADD_FAILURE() << "expected " << expected.describe();
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, expected) << error.describe();
        }
    }
    // Saves a new body under the same title, with both derivations on. The revision sent is the
    // one inside the given record, so passing a record from before an earlier update is how a test
    // provokes a revision conflict.
    NoteRecord update(const NoteRecord& note, const std::string& body,
                      const std::map<std::string, std::string>& renames = {}) {
        return gateway.updateNote(note.id, note.workspaceId, note.title, body, note.revision, true, true, renames,
                                  kLocalOnly);
    }
    // Returns the operations recorded for one entity, oldest first, since rowid follows insertion
    // here. The table name is joined into the SQL because SQLite cannot bind an identifier; the id
    // is bound.
    std::vector<std::string> operationsFor(const std::string& table, const std::string& id) {
        return texts("select operation from " + table + " where entity_id=? order by rowid;", {id});
    }
};

TEST_F(NoteWriteTest, CreatingANoteWritesTheRowItsDerivationsAndItsRecords) {
    // The body has one line for each derivation: a tag, a checkbox that becomes a task and a dated
    // line that becomes an event. The padded title shows that the stored title is the trimmed one.
    NoteRecord note = gateway.createNote("  Weekly plan \n", "#focus\n- [ ] Write report\n- 2025-03-07 Review",
                                         kWorkspace, true, true);

    EXPECT_TRUE(std::regex_match(note.id, std::regex("nte_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    // Four characters of prefix plus a 36-character UUID (32 hex digits and 4 hyphens) make 40.
    EXPECT_EQ(note.id.size(), 40u);
    EXPECT_EQ(note.title, "Weekly plan");
    EXPECT_EQ(note.source, "local");
    EXPECT_EQ(note.revision, 0);
    EXPECT_EQ(note.createdAt, now());
    EXPECT_EQ(note.updatedAt, note.createdAt);
    EXPECT_EQ(note.createdByType, "user");
    EXPECT_FALSE(note.createdVia);
    EXPECT_EQ(store->note(note.id, kWorkspace, false), note);
    // An absent channel must be stored as SQL NULL; an empty string would read back differently
    // and would not be counted here.
    EXPECT_EQ(count("select count(*) from notes where created_via is null;"), 1);

    EXPECT_EQ(extracted(note).size(), 1u);
    EXPECT_EQ(extractedEvents(*store, note.id, kWorkspace).size(), 1u);
    EXPECT_EQ(tagsOf("note", note.id), std::vector<std::string>{"focus"});
    EXPECT_EQ(operationsFor("sync_outbox", note.id), std::vector<std::string>{"create"});
    EXPECT_EQ(operationsFor("write_audit", note.id), std::vector<std::string>{"create"});
    // The audit entry holds the same payload that is built for sync, in canonical JSON, so the
    // comparison can be made on exact text.
    EXPECT_EQ(texts("select payload_json from write_audit where entity_id=?;", {note.id}),
              std::vector<std::string>{canonicalJSON(syncPayload(note))});
    EXPECT_EQ(rows("task_history_events"), 0);
}

TEST_F(NoteWriteTest, CreationFlagsSkipTheirDerivationButNeverTheTags) {
    // The two flags are tasks first, events second. With tasks off, the checkbox line yields no
    // task, yet the tag written on that same line is still collected.
    NoteRecord tasksOff = gateway.createNote("A", "- [ ] t #x\n- 2025-03-07 e", kWorkspace, false, true, "agent", "mcp");
    EXPECT_TRUE(extracted(tasksOff).empty());
    EXPECT_EQ(extractedEvents(*store, tasksOff.id, kWorkspace).size(), 1u);
    EXPECT_EQ(tagsOf("note", tasksOff.id), std::vector<std::string>{"x"});
    EXPECT_EQ(tasksOff.createdByType, "agent");
    EXPECT_EQ(tasksOff.createdVia, "mcp");

    // The mirror case: the task is extracted and the event is not. The creator kind is given as
    // empty text here, while leaving the argument out gives "user", as the first test shows.
    NoteRecord eventsOff = gateway.createNote("B", "- [ ] t #y\n- 2025-03-07 e", kWorkspace, true, false, "");
    EXPECT_EQ(extracted(eventsOff).size(), 1u);
    EXPECT_TRUE(extractedEvents(*store, eventsOff.id, kWorkspace).empty());
    EXPECT_EQ(tagsOf("note", eventsOff.id), std::vector<std::string>{"y"});
    EXPECT_EQ(eventsOff.createdByType, "") << "an empty creator kind stays empty";
}

TEST_F(NoteWriteTest, ABlankTitleIsRefusedBeforeAnythingIsWritten) {
    expectStoreError([&] { gateway.createNote(" \n\t ", "- [ ] x", kWorkspace, true, true); },
                     SQLiteTaskStoreError::invalidNoteTitle());
    // A zero total shows that a new store has no workspace row and that the refused call did not
    // add one, so the title is checked before the workspace is ensured.
    EXPECT_EQ(writtenRows(), 0) << "not even the workspace row";
    // This id does not exist either, so getting the title error rather than noteNotFound proves
    // that the title is checked before the note is looked up.
    expectStoreError([&] { gateway.updateNote("nte_missing", kWorkspace, "  ", "", 0, true, true, {}, kLocalOnly); },
                     SQLiteTaskStoreError::invalidNoteTitle());
    // Trimming covers Unicode spaces too: U+3000, the ideographic space, goes along with the ASCII
    // space and the newline.
    EXPECT_EQ(WriteGateway::validatedNoteTitle("\u3000 标题 \n"), "标题");
}

TEST_F(NoteWriteTest, AnUnavailableEngineFailsTheWriteAndWritesNothing) {
    // Must be created while the gateway still has a working engine; it gives the update and the
    // archive below something to act on.
    NoteRecord existing = gateway.createNote("Kept", "- [ ] old", kWorkspace, true, true);
    const std::int64_t before = writtenRows();
    // An engine built from no value stands for one that could not be loaded; using it raises
    // engineUnavailable.
    CoreEngine missing(std::nullopt);
    // The writes below go through a gateway whose hooks read with it.
    gateway = WriteGateway(store, clock, std::make_shared<StandardNoteWriteHooks>(missing));
    // Archiving is in the list because it needs the engine as well, although it is given no new
    // body.
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { gateway.createNote("New", "- [ ] x", kWorkspace, true, true); },
             [&] { update(existing, "- [ ] new"); },
             [&] { gateway.archiveNote(existing.id, kWorkspace, existing.revision); },
         }) {
        // The engine's error has its own type and must reach the caller as it is, not wrapped in a
        // store error, so expectStoreError does not fit here.
        try {
            write();
            ADD_FAILURE() << "expected the engine error";
        } catch (const CoreEngineError& error) {
            EXPECT_EQ(error.code(), CoreEngineErrorCode::engineUnavailable);
        }
    }
    EXPECT_EQ(writtenRows(), before);
    EXPECT_EQ(store->note(existing.id, kWorkspace, false), existing);
}

// The standard hooks, noting how deep in a store transaction each parse of
// a note body ran.
class DepthNotingHooks : public StandardNoteWriteHooks {
public:
    // Keeps a reference to the store, so the store must outlive these hooks.
    explicit DepthNotingHooks(const SQLiteTaskStore& store)
        : StandardNoteWriteHooks(*test::testEngine()), store_(store) {}
    EngineNoteBody parseNoteBody(const std::string& markdown, const std::string& now) const override {
        // The depth is noted before the call is passed on to the standard hooks, so the parse
        // result is the usual one and only the moment of the call is observed.
        depths.push_back(store_.transactionDepth());
        return StandardNoteWriteHooks::parseNoteBody(markdown, now);
    }
    // Mutable because the overridden method is const. Holds one entry per parse, in call order, so
    // its size also tells how many parses ran.
    mutable std::vector<int> depths;

private:
    const SQLiteTaskStore& store_;
};

TEST_F(NoteWriteTest, CreateAndUpdateParseTheBodyBeforeTheirTransaction) {
    // The test keeps its own shared pointer to the hooks, so it can read the depths after the
    // gateway has used them.
    auto hooks = std::make_shared<DepthNotingHooks>(*store);
    WriteGateway noting(store, clock, hooks);
    NoteRecord note = noting.createNote("N", "- [ ] a", kWorkspace, true, true);
    note = noting.updateNote(note.id, kWorkspace, "N", "- [ ] b", note.revision, true, true, {}, kLocalOnly);
    // Two entries for two writes: each body is parsed once, and at depth 0, where no transaction
    // is open.
    EXPECT_EQ(hooks->depths, (std::vector<int>{0, 0}));
    EXPECT_EQ(store->note(note.id, kWorkspace, false).bodyMarkdown, "- [ ] b");
    // Line "b" took the place of line "a", so the link row of the old line is gone and one
    // remains.
    EXPECT_EQ(rows("note_task_items"), 1);

    // Inside a caller's transaction the parse runs at that caller's depth,
    // never deeper.
    hooks->depths.clear();
    store->transaction([&] {
        noting.updateNote(note.id, kWorkspace, "N", "- [ ] c", note.revision, true, true, {}, kLocalOnly);
    });
    EXPECT_EQ(hooks->depths, std::vector<int>{1});
}

// Each call is wrong in a chosen way, and where two checks could fail, the error shows which one
// runs first.
TEST_F(NoteWriteTest, UpdateChecksComeInOrderAndChangeNothing) {
    NoteRecord note = gateway.createNote("N", "- [ ] a", kWorkspace, true, true);
    NoteRecord changed = update(note, "- [ ] b");
    const std::int64_t before = writtenRows();

    // The first update raised the stored revision from 0 to 1, while this record still carries 0.
    expectStoreError([&] { update(note, "- [ ] c"); }, SQLiteTaskStoreError::noteRevisionConflict(note.id));
    // The revision is current, so the empty set of writable sources is the only reason left to
    // refuse.
    expectStoreError([&] { gateway.updateNote(note.id, kWorkspace, "N", "x", changed.revision, true, true, {}, {}); },
                     SQLiteTaskStoreError::readOnlySource());
    expectStoreError([&] { gateway.updateNote("nte_nope", kWorkspace, "N", "x", 0, true, true, {}, kLocalOnly); },
                     SQLiteTaskStoreError::noteNotFound("nte_nope"));
    // Another source, even with a stale revision: the source is checked first.
    db.run("update notes set source='obsidian' where id=?;", {note.id});
    expectStoreError([&] { update(note, "x"); }, SQLiteTaskStoreError::readOnlySource());
    // The source is local again and the revision in "changed" is current, so deleted_at alone
    // makes the note count as not found.
    db.run("update notes set source='local', deleted_at='2025-03-01T00:00:00Z' where id=?;", {note.id});
    expectStoreError([&] { update(changed, "x"); }, SQLiteTaskStoreError::noteNotFound(note.id));
    // The direct SQL edits above change the row in place, so they do not disturb this total.
    EXPECT_EQ(writtenRows(), before);
}

TEST_F(NoteWriteTest, AnUpdateRaisesTheRevisionAndQueuesTheNote) {
    NoteRecord note = gateway.createNote("N", "body", kWorkspace, true, true);
    clock->set("2025-03-04T09:30:00Z");
    // A new note starts at revision 0, which is why the literal matches. This call takes its
    // writable sources from the catalog, so it also shows that "local" is among them.
    NoteRecord changed = gateway.updateNote(note.id, kWorkspace, " New title ", "new body", 0, true, true, {},
                                            TaskSourceCatalog::locallyArchivableSources());
    EXPECT_EQ(changed.revision, 1);
    EXPECT_EQ(changed.title, "New title");
    EXPECT_EQ(changed.updatedAt, "2025-03-04T09:30:00Z");
    EXPECT_EQ(changed.createdAt, note.createdAt);
    EXPECT_EQ(store->note(note.id, kWorkspace, false), changed);
    // The update adds a second entry and leaves the creation entry queued; the two are not merged.
    EXPECT_EQ(operationsFor("sync_outbox", note.id), (std::vector<std::string>{"create", "update"}));
    EXPECT_EQ(operationsFor("write_audit", note.id), (std::vector<std::string>{"create", "update"}));
}

TEST_F(NoteWriteTest, EventRenamesReachTheEventDerivation) {
    NoteRecord note = gateway.createNote("N", "- 2025-03-07 Sync", kWorkspace, true, true);
    std::string id = extractedEvents(*store, note.id, kWorkspace).front().id;
    // The rename map goes from the new title to the old one. With it the derivation can tie
    // "Weekly sync" to the event once called "Sync", which keeps its id instead of being replaced.
    NoteRecord changed = update(note, "- 2025-03-07 Weekly sync", {{"Weekly sync", "Sync"}});
    auto events = extractedEvents(*store, changed.id, kWorkspace);
    // Stops the test when the list is empty, since front() on an empty vector is undefined.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().id, id);
    EXPECT_EQ(events.front().title, "Weekly sync");
}

// Relative days in a body are counted from the gateway's clock on every
// write, not from the day the process happens to run on.
TEST_F(NoteWriteTest, RelativeDaysInABodyAreCountedFromTheGatewaysClock) {
    const std::string body = "- 今天 Plan\n- tomorrow 09:00 Standup\n- 后天 Review";
    // Keyed by title, so the comparison does not depend on the order in which events are returned.
    auto starts = [&](const NoteRecord& note) {
        std::map<std::string, std::optional<std::string>> out;
        for (const auto& event : extractedEvents(*store, note.id, kWorkspace)) out[event.title] = event.startAt;
        return out;
    };
    clock->set("2025-03-04T12:00:00Z");
    NoteRecord note = gateway.createNote("Week", body, kWorkspace, true, true);
    // Counted from 4 March, the three lines mean today, tomorrow and the day after tomorrow. A
    // line without a time gives a bare date; one with 09:00 gives a date and time.
    EXPECT_EQ(starts(note), (std::map<std::string, std::optional<std::string>>{
                                {"Plan", "2025-03-04"}, {"Standup", "2025-03-05T09:00:00"}, {"Review", "2025-03-06"}}));

    // An update reads the line it adds against the clock's day then.
    clock->set("2025-12-31T12:00:00Z");
    NoteRecord saved = update(note, body + "\n- tomorrow Retro");
    // One day after 31 December 2025 falls in the next year. Only the added line is checked here.
    EXPECT_EQ(starts(saved)["Retro"], std::optional<std::string>("2026-01-01"));
}

TEST_F(NoteWriteTest, AFailingDerivationKeepsTheOldNote) {
    NoteRecord note = gateway.createNote("Old", "- [ ] a", kWorkspace, true, true);
    const std::int64_t before = writtenRows();
    // Makes any insert into tasks fail, so the update breaks while deriving the task for line "b",
    // after its own checks have passed.
    db.execute("create trigger refuse_tasks before insert on tasks begin select raise(abort, 'refused'); end;");
    expectStoreError([&] { gateway.updateNote(note.id, kWorkspace, "New", "- [ ] b", 0, true, true, {}, kLocalOnly); },
                     SQLiteTaskStoreError::sqlite("refused"));
    // The title was to change as well, so equality with the old record shows that the note row and
    // its derivations are rolled back together.
    EXPECT_EQ(store->note(note.id, kWorkspace, false), note);
    EXPECT_EQ(writtenRows(), before);
}

// The gateway's own transaction has already ended when the outer one throws. If it had really
// committed, its rows would survive; the zero total shows they were undone with the outer
// transaction.
TEST_F(NoteWriteTest, NoteWritesOnlyNestInsideAnOuterTransaction) {
    try {
        store->transaction([&] {
            gateway.createNote("Inner", "- [ ] t", kWorkspace, true, true);
            throw std::runtime_error("outer fails");
        });
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(writtenRows(), 0);
}

// A note's life with the tasks it holds: written in the note, changed on the
// task side, archived and restored. Checks the rows every step leaves.
TEST_F(NoteWriteTest, RoundTripBetweenANoteAndItsTasks) {
    // Mixes CR LF line ends, Chinese text, emoji, a tag, a date mark and an indented item, so that
    // finding and rewriting lines is tried on more than plain ASCII.
    const std::string body = "# 旅行 ✈️\r\n- [ ] 订机票 #旅行 ⏳ 2025-04-01\r\n  - [ ] 选座位 💺\r\n- [ ] Pack 🎒";
    NoteRecord note = gateway.createNote("Trip", body, kWorkspace, true, true);
    auto records = extracted(note);
    // The ids below are taken by index, so the count has to be right first. The records come in
    // line order.
    ASSERT_EQ(records.size(), 3u);
    const std::string flights = records[0].task.id, seat = records[1].task.id, pack = records[2].task.id;
    // The indentation makes the seat task a child of the flight task above it.
    EXPECT_EQ(store->task(seat, kWorkspace).parentId, flights);

    // Edit and tick in the note: a new line, a ticked line, a removed line.
    clock->set("2025-03-04T09:00:00Z");
    // Sets the point from which outboxSinceMark and auditSinceMark report, leaving out the entries
    // made by the creation.
    mark();
    note = update(note, "# 旅行 ✈️\r\n- [ ] 订机票 #旅行 ⏳ 2025-04-01\r\n  - [x] 选座位 💺\r\n- [ ] 换汇 💱");
    EXPECT_EQ(store->task(seat, kWorkspace).status, TaskStatus::completed);
    EXPECT_EQ(store->task(pack, kWorkspace).deletedAt, std::nullopt) << "a removed line never removes its task";
    // Only the link between the line and the task is removed; the task itself stays.
    EXPECT_EQ(count("select count(*) from note_task_items where task_id=?;", {pack}), 0);
    std::string exchange = extracted(note)[2].task.id;
    std::vector<std::string> kinds;
    for (const auto& [type, id, operation] : outboxSinceMark()) kinds.push_back(type + ":" + operation);
    // The note first: a device taking these in order holds the note before
    // the links that name it.
    EXPECT_EQ(kinds, (std::vector<std::string>{"note:update", "task:update", "task:create", "link:create", "link:delete"}));
    EXPECT_EQ(auditSinceMark(), outboxSinceMark());

    // Tick and rename on the task side (the task write ends with the line sync).
    clock->set("2025-03-04T10:00:00Z");
    // Imitates an edit made on the task side, so the test must raise the revision and set the
    // completion time itself.
    TaskRecord task = store->task(exchange, kWorkspace);
    task.title = "换汇 💱 500€";
    task.status = TaskStatus::completed;
    task.completedAt = now();
    task.revision += 1;
    // One transaction holds both writes, so the task and the line that shows it cannot end up
    // saying different things.
    store->transaction([&] {
        store->updateTask(task);
        syncTaskToNotes(*store, task, now(), *test::testEngine());
    });
    note = store->note(note.id, kWorkspace, false);
    // The line sync rewrites the tick and the title in the third item, and the body comes back
    // with plain LF line ends throughout.
    EXPECT_EQ(note.bodyMarkdown, "# 旅行 ✈️\n- [ ] 订机票 #旅行 ⏳ 2025-04-01\n  - [x] 选座位 💺\n- [x] 换汇 💱 500€");
    // Creation gave 0, the edit in the note 1 and the line sync 2, so a rewrite from the task side
    // counts as a note change too.
    EXPECT_EQ(note.revision, 2);
    // Saving that body again changes no task.
    mark();
    note = update(note, note.bodyMarkdown);
    kinds.clear();
    for (const auto& [type, id, operation] : outboxSinceMark()) kinds.push_back(type + ":" + operation);
    // Saving an unchanged body still queues the note itself, but no task or link.
    EXPECT_EQ(kinds, std::vector<std::string>{"note:update"});

    // Archive: the note and the tasks it holds; restore brings back the note only.
    clock->set("2025-03-04T11:00:00Z");
    mark();
    note = gateway.archiveNote(note.id, kWorkspace, note.revision);
    EXPECT_EQ(note.deletedAt, now());
    // The tasks get the same timestamp as the note, as they are archived in the same write.
    for (const auto& id : {flights, seat, exchange}) EXPECT_EQ(store->task(id, kWorkspace).deletedAt, now()) << id;
    EXPECT_FALSE(store->task(pack, kWorkspace).deletedAt) << "a detached task is not the note's any more";
    EXPECT_EQ(operationsFor("write_audit", note.id).back(), "archive");
    // The two logs name an archive differently: the audit says "archive", while the outbox sends
    // it as an ordinary "update" of the row.
    EXPECT_EQ(operationsFor("sync_outbox", note.id).back(), "update");
    EXPECT_EQ(operationsFor("write_audit", seat).back(), "archive");

    clock->set("2025-03-04T12:00:00Z");
    note = gateway.restoreNote(note.id, kWorkspace, note.revision);
    EXPECT_FALSE(note.deletedAt);
    EXPECT_FALSE(store->note(note.id, kWorkspace, false).deletedAt);
    EXPECT_EQ(operationsFor("write_audit", note.id).back(), "restore");
    // Still the archive time from 11:00, an hour before the restore: the tasks stay archived until
    // they are restored themselves.
    EXPECT_EQ(store->task(seat, kWorkspace).deletedAt, "2025-03-04T11:00:00Z");
    EXPECT_EQ(extracted(note).size(), 3u) << "the lines still hold their tasks";
    EXPECT_EQ(rows("task_history_events"), 0) << "note writes record no task history";
}

}  // namespace
