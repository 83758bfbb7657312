/*
 * Creates tasks through the gateway on a real SQLite store, then reads the tables back with plain
 * SQL to see exactly what one creation leaves behind. The fixture supplies the gateway, store,
 * database handle and a settable clock, so expected timestamps can be written out as literals.
 * Successful creations are checked for the task and its history, audit and outbox rows; failing
 * ones are checked for leaving none of these and no workspace row. The last tests go through a
 * second gateway for captured text and call the store's entity check directly on rows inserted by
 * hand.
 */
#include "support/TestEngine.h"
#include "core/base/CanonicalJSON.h"
#include "core/store/IngestGateway.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <regex>

using namespace corvelane;

namespace {

class TaskCreationTest : public test::StoreTest {
protected:
    TaskCreationTest() : StoreTest("2024-05-01T08:30:00Z") {}

    std::int64_t count(const std::string& table) { return db.int64("select count(*) from " + table + ";"); }
    // Counts cannot be negative, so a sum of 0 proves that each of the four tables is empty. The
    // sum does not cover workspaces, which is why the rollback tests count that table separately.
    std::int64_t rowsOfAllFour() {
        return count("tasks") + count("task_history_events") + count("write_audit") + count("sync_outbox");
    }
    // ADD_FAILURE records the failure without throwing, so a body that returns normally is
    // reported and the test goes on. An exception of another type is not caught here and fails the
    // running test.
    void expectError(const std::function<void()>& body, const SQLiteTaskStoreError& expected) {
        try {
            body();
            ADD_FAILURE() << "expected " << expected.describe();
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, expected) << error.describe();
        }
    }
};

TEST_F(TaskCreationTest, CreatesTheRowWithHistoryAuditAndPendingOutboxInOneWrite) {
    // The title arrives with blanks, a tab and a newline around it, and no source reference is
    // given. The checks below expect the trimmed title and the default reference.
    TaskRecord task = gateway.createTask("  Buy milk \t\n", "w", "local");

    // After the prefix comes a lowercase version 4 UUID: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(task.id, std::regex("tsk_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(task.title, "Buy milk");
    EXPECT_EQ(task.status, TaskStatus::open);
    EXPECT_EQ(task.sourceRef, "Corvelane macOS");
    EXPECT_EQ(task.createdAt, "2024-05-01T08:30:00Z");
    EXPECT_EQ(task.updatedAt, task.createdAt);
    EXPECT_EQ(task.revision, 0);
    EXPECT_EQ(task.externalId, task.id);
    EXPECT_EQ(store->task(task.id, "w"), task) << "the returned record is the stored one";

    auto history = db.prepare("select event_type, field_name, old_value_json, new_value_json, task_revision, created_at "
                              "from task_history_events;");
    ASSERT_TRUE(history.step());
    EXPECT_EQ(history.text(0), "created");
    EXPECT_TRUE(history.isNull(1));
    EXPECT_TRUE(history.isNull(2));
    // The text is compared byte for byte, so key order matters: source_ref comes before title.
    // Optional fields that were not set are left out instead of being written as null.
    EXPECT_EQ(history.text(3), R"({"source_ref":"Corvelane macOS","title":"Buy milk"})");
    EXPECT_EQ(history.int64(4), 0);
    EXPECT_EQ(history.text(5), "2024-05-01T08:30:00Z");
    EXPECT_FALSE(history.step());

    // Audit and outbox must carry the same payload text, built here from the returned record. A
    // change to the payload format therefore has to reach both rows alike.
    const std::string payload = canonicalJSON(syncPayload(task));
    auto audit = db.prepare("select entity_type, entity_id, operation, actor, payload_json, created_at, rowid from write_audit;");
    ASSERT_TRUE(audit.step());
    EXPECT_EQ(audit.text(0), "task");
    EXPECT_EQ(audit.text(1), task.id);
    EXPECT_EQ(audit.text(2), "create");
    EXPECT_EQ(audit.text(3), "local_user");
    EXPECT_EQ(audit.text(4), payload);
    EXPECT_EQ(audit.text(5), "2024-05-01T08:30:00Z");
    EXPECT_FALSE(audit.step());

    auto outbox = db.prepare("select entity_type, entity_id, operation, payload_json, status, created_at from sync_outbox;");
    ASSERT_TRUE(outbox.step());
    EXPECT_EQ(outbox.text(0), "task");
    EXPECT_EQ(outbox.text(1), task.id);
    EXPECT_EQ(outbox.text(2), "create");
    EXPECT_EQ(outbox.text(3), payload);
    EXPECT_EQ(outbox.text(4), "pending");
    EXPECT_EQ(outbox.text(5), "2024-05-01T08:30:00Z");
    EXPECT_FALSE(outbox.step());
}

TEST_F(TaskCreationTest, BlankTitlesFailBeforeAnythingIsWritten) {
    // The last title consists of an ideographic space and a no-break space, so blankness is not
    // limited to ASCII whitespace.
    for (const char* title : {"", "   ", " \t\r\n ", "\u3000\u00a0"}) {
        expectError([&] { gateway.createTask(title, "w", "local"); }, SQLiteTaskStoreError::invalidTaskTitle());
    }
    EXPECT_EQ(rowsOfAllFour(), 0);
    EXPECT_EQ(count("workspaces"), 0);
}

TEST_F(TaskCreationTest, SourceReferenceAndFieldsAreStoredAsGiven) {
    // An empty reference passed explicitly differs from an omitted one: it is stored as "" and
    // does not turn into the default.
    TaskRecord empty = gateway.createTask("A", "w", "md-calendar", std::string());
    EXPECT_EQ(store->task(empty.id, "w").sourceRef, "");
    EXPECT_EQ(empty.source, "md-calendar");

    TaskFields fields;
    // The title argument wins over the title inside the fields, so this text must not appear in
    // the stored task.
    fields.title = "Ignored title";
    fields.description = "desc";
    // Priority and due date are kept as free text: neither "urgent!!" nor "not a date" is rejected
    // or normalized. The parent id names no existing task, and the creation still succeeds.
    fields.priority = "urgent!!";
    fields.dueAt = "not a date";
    fields.scheduledAt = "2024-05-02";
    fields.startAt = "2024-05-01";
    fields.recurrence = "FREQ=WEEKLY";
    fields.parentId = "tsk_parent";
    fields.location = "Desk";
    TaskRecord full = gateway.createTask("Real title", "w", "whatever-source", std::string("shortcut"), fields);
    TaskRecord stored = store->task(full.id, "w");
    EXPECT_EQ(stored, full);
    EXPECT_EQ(stored.title, "Real title");
    EXPECT_EQ(stored.source, "whatever-source");
    TaskFields expected = fields;
    expected.title = "Real title";
    EXPECT_EQ(stored.fields(), expected);

    auto created = nlohmann::json::parse(test::textColumn(db, "select new_value_json from task_history_events where task_id = ?;",
                                                          {full.id})
                                             .front());
    // The created event records only these five values. Description, start, recurrence, parent and
    // location are set on the task but do not appear here. Both sides are parsed JSON, so key
    // order plays no part.
    EXPECT_EQ(created, (nlohmann::json{{"title", "Real title"},
                                       {"source_ref", "shortcut"},
                                       {"scheduled_at", "2024-05-02"},
                                       {"due_at", "not a date"},
                                       {"priority", "urgent!!"}}));
}

TEST_F(TaskCreationTest, EnsuresTheWorkspaceRowFirst) {
    gateway.createTask("A", "fresh", "local");
    auto row = db.prepare("select name, region, revision, created_at, updated_at from workspaces where id = 'fresh';");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "Corvelane");
    EXPECT_EQ(row.text(1), "cn");
    EXPECT_EQ(row.int64(2), 0);
    EXPECT_EQ(row.text(3), "2024-05-01T08:30:00Z");

    // The second creation finds the workspace already there. It moves updated_at to the new clock
    // time, keeps created_at, and adds no second row, since the query returns a single line.
    clock->set("2024-05-02T00:00:00Z");
    gateway.createTask("B", "fresh", "local");
    EXPECT_EQ(test::textColumn(db, "select created_at || ' ' || updated_at from workspaces;"),
              std::vector<std::string>({"2024-05-01T08:30:00Z 2024-05-02T00:00:00Z"}));
}

TEST_F(TaskCreationTest, InsideAnOuterTransactionItOnlyNests) {
    EXPECT_THROW(store->transaction([&] {
        gateway.createTask("A", "w", "local");
        // The depth is read after createTask has returned. A value of 1 means the inner level has
        // closed while the outer transaction is still open, so the final decision stays with the
        // caller, whose exception then undoes the task and the workspace.
        EXPECT_EQ(store->transactionDepth(), 1);
        EXPECT_EQ(count("tasks"), 1);
        throw std::runtime_error("caller changes its mind");
    }),
                 std::runtime_error);
    EXPECT_EQ(rowsOfAllFour(), 0);
    EXPECT_EQ(count("workspaces"), 0);
}

TEST_F(TaskCreationTest, AFailingOutboxRowUndoesTheWholeCreation) {
    // In SQLite, raise(abort) undoes only the failing statement and leaves the transaction open.
    // The rows written before the outbox insert can therefore disappear only through the store's
    // own rollback. The trigger's message must come through unchanged in the store error.
    db.execute("create trigger refuse_outbox before insert on sync_outbox begin select raise(abort, 'outbox is full'); end;");
    expectError([&] { gateway.createTask("A", "w", "local"); }, SQLiteTaskStoreError::sqlite("outbox is full"));
    EXPECT_EQ(rowsOfAllFour(), 0);
    EXPECT_EQ(count("workspaces"), 0);
    // Depth 0 shows that the failure also closed the transaction, so a later write would not be
    // nested in a dead one.
    EXPECT_EQ(store->transactionDepth(), 0);
}

TEST_F(TaskCreationTest, CaptureMakesALocalTaskWithTheDefaultReference) {
    // This gateway shares the fixture's store and clock, so the count at the end sees what was
    // captured through it.
    auto shared = std::make_shared<WriteGateway>(store, clock, standardNoteWriteHooks(*test::testEngine()));
    IngestGateway ingest(shared);
    TaskRecord task = ingest.captureTask("\n Call Ana  ", "w");
    EXPECT_EQ(task.title, "Call Ana");
    EXPECT_EQ(task.source, "local");
    EXPECT_EQ(task.sourceRef, "Corvelane macOS");
    EXPECT_EQ(task.revision, 0);
    expectError([&] { ingest.captureTask(" \n", "w"); }, SQLiteTaskStoreError::invalidTaskTitle());
    EXPECT_EQ(count("tasks"), 1);
}

TEST_F(TaskCreationTest, EntityCheckProvesExistenceAndLocalSources) {
    // Rows are inserted directly so that sources and the deletion mark can be chosen freely. The
    // note 'n-gone' counts as archived because its deleted_at is set.
    db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
    db.run("insert into tasks (id, workspace_id, title, created_at, updated_at, source) values "
           "('t-local', 'w', 'x', 't', 't', 'local'), ('t-cal', 'w', 'x', 't', 't', 'md-calendar');");
    db.run("insert into notes (id, workspace_id, title, created_at, updated_at, source, deleted_at) values "
           "('n-obs', 'w', 'x', 't', 't', 'obsidian', null), ('n-gone', 'w', 'x', 't', 't', 'local', 'd');");
    const std::set<std::string> noteSources = {"obsidian"};
    using E = SQLiteTaskStoreError;
    // An empty error means the check must pass. A null sources pointer means no additional source
    // is accepted when a local one is demanded.
    struct Case {
        const char* type;
        const char* id;
        bool local;
        bool includeArchived;
        const std::set<std::string>* sources;
        std::optional<E> error;
    };
    // Type names are matched with case, so "Task" fails like "customer". An archived note looks
    // missing unless archived rows are included. With local demanded, 't-cal' is read-only, yet it
    // passes when local is false. The set holding "obsidian" admits 'n-obs' but does not help
    // 't-cal', whose source is not in it.
    const Case cases[] = {
        {"customer", "t-local", false, true, nullptr, E::invalidField("entity_type")},
        {"Task", "t-local", false, true, nullptr, E::invalidField("entity_type")},
        {"task", "missing", false, true, nullptr, E::invalidField("entity_id")},
        {"note", "n-gone", false, false, nullptr, E::invalidField("entity_id")},
        {"note", "n-gone", true, true, nullptr, std::nullopt},
        {"task", "t-local", true, false, nullptr, std::nullopt},
        {"task", "t-cal", true, false, nullptr, E::readOnlySource()},
        {"task", "t-cal", false, false, nullptr, std::nullopt},
        {"note", "n-obs", true, false, nullptr, E::readOnlySource()},
        {"note", "n-obs", true, false, &noteSources, std::nullopt},
        {"task", "t-cal", true, false, &noteSources, E::readOnlySource()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.id);
        if (c.error) {
            expectError([&] { store->validateEntity(c.type, c.id, "w", c.local, c.includeArchived, c.sources); },
                        *c.error);
        } else {
            EXPECT_NO_THROW(store->validateEntity(c.type, c.id, "w", c.local, c.includeArchived, c.sources));
        }
    }
    // The id exists, but in workspace 'w'. Asked for under another workspace, it is reported as an
    // unknown id.
    expectError([&] { store->validateEntity("task", "t-local", "other", false, true); }, E::invalidField("entity_id"));
}

}  // namespace
