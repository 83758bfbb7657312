// The migration commit: one transaction per batch, rows already stored are
// skipped and counted, imported tasks, notes and graph rows are queued and
// audited, and a refused row leaves nothing of the batch behind.
#include "core/base/Clock.h"
#include "core/store/StoreConnection.h"
#include "LegacyFixture.h"
#include "LegacyStoreChecks.h"

#include "core/services/LegacyDatabaseImporter.h"
#include "core/store/LegacyImportError.h"
#include "core/store/LegacyMigrationGateway.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

using test::LegacyFixture;
using test::TempDir;

// SetUp never stores this workspace, so tests can tell whether a commit created it, refreshed it
// or rolled it back.
const std::string kWorkspace = "ws_target";

// Each test gets a new store in its own directory. The usual path is legacyBatch(), which writes a
// legacy file and reads it into a batch, then a gateway commit, then checks in plain SQL through
// db(), which goes past the store's own read methods.
class MigrationGatewayTest : public ::testing::Test {
protected:
    void SetUp() override { store = std::make_unique<SQLiteTaskStore>(dir.file("store.db")); }

    // A legacy file with rows of every kind, awkward ones included.
    LegacyImportBatch legacyBatch() {
        // Some tests call this more than once, so the file of an earlier call is removed first;
        // otherwise the same ids would be added to tables that already exist.
        std::filesystem::remove(dir.file("legacy.db"));
        LegacyFixture fixture(dir.file("legacy.db"));
        // The awkward rows go in before the named ones. Tests that take tasks.back() or
        // customers.back() rely on this to get tsk_done and cus_1 instead of an awkward row.
        fixture.createImportTables().addAwkwardRows();
        fixture.addTask("tsk_done", {{"status", "completed"}, {"completed_at", "2024-03-02T00:00:00Z"}});
        fixture.addNote("nte_1").addNote("nte_archived", {{"deleted_at", "2024-03-03T00:00:00Z"}});
        fixture.addCustomer("cus_1");
        fixture.addMessage("msg_1", {{"customer_id", "cus_1"}});
        fixture.addAttachment("att_1", {{"owner_id", "nte_1"}});
        fixture.addTag("tag_work", "Work");
        fixture.addEntityTag("et_1", "task", "tsk_done", "tag_work");
        fixture.addEntityTag("et_2", "note", "nte_1", "tag_work");
        fixture.addLink("lnk_1", "task", "tsk_done", "note", "nte_1");
        fixture.addLink("lnk_customer", "task", "tsk_done", "customer", "cus_1");
        // The fixture is closed before the importer opens the same path, so the batch comes from a
        // finished file.
        fixture.close();
        return LegacyDatabaseImporter::read(fixture.path());
    }

    // This is the store's own connection, so a check made inside an open transaction also sees
    // rows that are not committed yet.
    SQLiteDatabase& db() { return StoreConnection::of(*store); }
    std::int64_t count(const std::string& sql, const SQLiteValues& values = {}) { return db().int64(sql, values); }
    // Reads the first column of the first row only. "NO ROW" and "NULL" keep a missing row and a
    // null column apart from an empty string. In SQL a null operand makes a whole || expression
    // null, so an expected joined text also proves that none of its parts is null.
    std::string text(const std::string& sql, const SQLiteValues& values = {}) {
        auto statement = db().prepare(sql, values);
        if (!statement.step()) return "NO ROW";
        return statement.isNull(0) ? "NULL" : statement.text(0);
    }
    // Counts what was read from the file, duplicates and rows without an id included, so it can be
    // more than a commit stores.
    static std::size_t rowsIn(const LegacyImportBatch& batch) {
        return batch.tasks.size() + batch.notes.size() + batch.customers.size() + batch.messages.size() +
               batch.attachments.size() + batch.graph.size();
    }

    // Declared before the store, so it is destroyed after it and the directory outlives the open
    // database.
    TempDir dir;
    std::unique_ptr<SQLiteTaskStore> store;
};

TEST_F(MigrationGatewayTest, TheCommitTimeComesFromTheGatewaysClock) {
    // The year 2030 is set through the injected clock, so a row stamped from any other time source
    // would differ from it.
    MigrationGateway(*store, std::make_shared<FixedClock>("2030-01-02T03:04:05Z")).commit(legacyBatch(), kWorkspace);
    for (const char* table : {"sync_outbox", "write_audit"}) {
        SCOPED_TRACE(table);
        // A table name cannot be bound as a parameter, so it is joined into the statement.
        EXPECT_EQ(count(std::string("select count(*) from ") + table + " where created_at <> '2030-01-02T03:04:05Z';"),
                  0);
        // Without this an empty table would pass the check above, since it has no row with a wrong
        // time either.
        EXPECT_GT(count(std::string("select count(*) from ") + table + ";"), 0);
    }
}

TEST_F(MigrationGatewayTest, ImportsEveryKindWithOneCommitTime) {
    LegacyImportBatch batch = legacyBatch();

    LegacyImportSummary summary = MigrationGateway(*store).commit(batch, kWorkspace);

    // Tasks: tsk_nulls, tsk_badutf8, tsk_twice (once), tsk_done; the second
    // tsk_twice is skipped. The customer without id is skipped; the orphan
    // tag attachment and link are declined.
    EXPECT_EQ(summary, (LegacyImportSummary{4, 3, 1, 1, 1, 4}));
    // The summary has no field for graph rows, so the stored ones are counted here. The tables
    // start empty, which is why entity_tags and links need no workspace filter.
    std::int64_t graphInserted = count("select count(*) from tags where workspace_id = ?;", {kWorkspace}) +
                                 count("select count(*) from entity_tags;") + count("select count(*) from links;");
    // Five come from legacyBatch() itself (tag_work, et_1, et_2, lnk_1, lnk_customer) and one from
    // the awkward rows.
    EXPECT_EQ(graphInserted, 6);
    // Every row read must be imported, skipped or stored as a graph row. Here 4+3+1+1+1 imported
    // and 4 skipped make 14, which equals the 20 rows of the batch less the 6 graph rows.
    EXPECT_EQ(summary.importedTasks + summary.importedNotes + summary.importedCustomers + summary.importedMessages +
                  summary.importedAttachments + summary.skippedExisting,
              static_cast<std::int64_t>(rowsIn(batch)) - graphInserted);

    // The three adjacent literals join to "Corvelanecn0": name, region and revision without
    // separators.
    EXPECT_EQ(text("select name || region || revision from workspaces where id = ?;", {kWorkspace}), "Corvelane" "cn" "0");
    // The first of two rows with the same id wins; the later one does not overwrite it.
    EXPECT_EQ(text("select title from tasks where id='tsk_twice';"), "first copy");
    // EF BF BD is U+FFFD in UTF-8. Invalid bytes become that character while the readable text
    // around them, such as the bracket, stays.
    EXPECT_EQ(text("select title from tasks where id='tsk_badutf8';"), "Caf\xEF\xBF\xBD(\xEF\xBF\xBD end");
    // "||0" is an empty title, an empty source and revision 0. If either text had been stored as
    // null, the expression would be null and text() would return "NULL".
    EXPECT_EQ(text("select title || '|' || source || '|' || revision from tasks where id='tsk_nulls';"), "||0");

    // One commit time for every outbox and audit row.
    EXPECT_EQ(count("select count(distinct created_at) from sync_outbox;"), 1);
    // The outbox holds a single distinct time, as just checked, so any one of its rows can stand
    // for all of them here and in the workspace check.
    EXPECT_EQ(text("select created_at from sync_outbox limit 1;"), text("select created_at from write_audit limit 1;"));
    EXPECT_EQ(text("select updated_at from workspaces where id = ?;", {kWorkspace}),
              text("select created_at from sync_outbox limit 1;"));

    // Each task: one "upsert" outbox row carrying the stored row's payload and
    // one import audit row with the same payload.
    for (const char* id : {"tsk_nulls", "tsk_badutf8", "tsk_twice", "tsk_done"}) {
        EXPECT_EQ(count("select count(*) from sync_outbox where entity_type='task' and operation='upsert' and "
                        "entity_id=?;",
                        {id}),
                  1)
            << id;
        EXPECT_EQ(count("select count(*) from write_audit where entity_type='task' and operation='import' and "
                        "actor='migration' and entity_id=?;",
                        {id}),
                  1)
            << id;
    }
    // Parsed before comparing, so the order of keys in the stored text does not matter. The
    // expected side is built from the task as the store reads it back, not from the batch.
    auto stored = nlohmann::json::parse(text("select payload_json from sync_outbox where entity_id='tsk_done';"));
    EXPECT_EQ(stored, syncPayload(store->task("tsk_done", kWorkspace)));
    EXPECT_EQ(stored["status"], "completed");
    // Compared as raw text, so the audit payload must match the queued one byte for byte.
    EXPECT_EQ(text("select payload_json from write_audit where entity_id='tsk_done';"),
              text("select payload_json from sync_outbox where entity_id='tsk_done';"));

    // Notes queued, local-only records and the link to a customer are not.
    EXPECT_EQ(count("select count(*) from sync_outbox where entity_type='note';"), 3);
    // Counts cannot be negative, so a sum of 0 means that neither table mentions the id.
    for (const char* id : {"cus_1", "msg_1", "att_1", "lnk_customer"}) {
        EXPECT_EQ(count("select count(*) from sync_outbox where entity_id=?;", {id}) +
                      count("select count(*) from write_audit where entity_id=?;", {id}),
                  0)
            << id;
    }
    EXPECT_EQ(count("select count(*) from links where id='lnk_customer';"), 1);
    // Six graph rows are stored and lnk_customer is not queued, which leaves five.
    EXPECT_EQ(count("select count(*) from sync_outbox where entity_type in ('tag','entity_tag','link');"), 5);
    EXPECT_EQ(test::integrityCheck(db()), "ok");
}

TEST_F(MigrationGatewayTest, ImportingTheSameFileTwiceAddsNothing) {
    LegacyImportBatch batch = legacyBatch();
    MigrationGateway(*store).commit(batch, kWorkspace);
    auto countsAfterFirst = test::rowCounts(db());

    LegacyImportSummary again = MigrationGateway(*store).commit(batch, kWorkspace);

    // All 20 rows count as skipped: those stored by the first commit and also the four that were
    // already turned away then.
    EXPECT_EQ(again, (LegacyImportSummary{0, 0, 0, 0, 0, static_cast<std::int64_t>(rowsIn(batch))}));
    EXPECT_EQ(test::rowCounts(db()), countsAfterFirst);
}

TEST_F(MigrationGatewayTest, AnEmptyBatchOnlyEnsuresTheWorkspace) {
    LegacyImportSummary summary = MigrationGateway(*store).commit({}, kWorkspace);
    EXPECT_EQ(summary, LegacyImportSummary{});
    EXPECT_EQ(count("select count(*) from workspaces where id = ?;", {kWorkspace}), 1);
    // Old, recognisable values are written by hand so that the next commit shows which columns it
    // changes.
    db().run("update workspaces set created_at = '1999-01-01T00:00:00Z', updated_at = '2000-01-01T00:00:00Z', "
             "name = 'Mine' where id = ?;",
             {kWorkspace});
    MigrationGateway(*store).commit({}, kWorkspace);
    // Refreshed, not replaced.
    EXPECT_EQ(text("select name || ' ' || created_at from workspaces where id = ?;", {kWorkspace}),
              "Mine 1999-01-01T00:00:00Z");
    // A stamp such as 2000-01-01T00:00:00Z has 20 characters, so this rules out "NULL" and "NO
    // ROW", which would pass the inequality below.
    EXPECT_EQ(text("select updated_at from workspaces where id = ?;", {kWorkspace}).size(), 20u);
    EXPECT_NE(text("select updated_at from workspaces where id = ?;", {kWorkspace}), "2000-01-01T00:00:00Z");
}

TEST_F(MigrationGatewayTest, AnIdStoredInAnotherWorkspaceIsSkippedNotCopied) {
    LegacyImportBatch first;
    // A task alone needs no other row of the batch, so its id is the only thing that can collide.
    first.tasks.push_back(legacyBatch().tasks.back());  // tsk_done
    MigrationGateway(*store).commit(first, "ws_elsewhere");

    LegacyImportSummary summary = MigrationGateway(*store).commit(first, kWorkspace);

    // The id is looked up across workspaces: the task stored under ws_elsewhere blocks it here
    // although kWorkspace has no tasks.
    EXPECT_EQ(summary.skippedExisting, 1);
    EXPECT_EQ(count("select count(*) from tasks where workspace_id = ?;", {kWorkspace}), 0);
}

TEST_F(MigrationGatewayTest, ARefusedRowLeavesNothingOfTheBatch) {
    // One way to break a good batch: spoil changes a single row, and error is the exact describe()
    // text the commit must then throw.
    struct Refusal {
        const char* name;
        std::function<void(LegacyImportBatch&)> spoil;
        std::string error;
    };
    // Each case spoils a different kind of row. The nameless customer must be one with an id,
    // because a customer without an id is skipped and raises no error.
    std::vector<Refusal> refusals = {
        {"customer without a name", [](LegacyImportBatch& b) { b.customers.back().displayName.reset(); },
         "malformedRow(\"customer\")"},
        {"message naming an unknown customer", [](LegacyImportBatch& b) { b.messages[0].customerId = "cus_nobody"; },
         "sqlite(\"FOREIGN KEY constraint failed\")"},
        {"task whose status cannot be read back", [](LegacyImportBatch& b) { b.tasks[0].status = "waiting"; },
         "sqlite(\"Unknown task status.\")"},
        {"graph revision that is no whole number",
         [](LegacyImportBatch& b) { b.graph[0].payload["revision"] = JSONValue::number(1.5); },
         "malformedRow(\"revision\")"},
    };
    // Something of the workspace already stored; it must stay as it is.
    LegacyImportBatch earlier;
    // Stored under another workspace so that the counts are not all zero, while kWorkspace stays
    // absent and a leftover row of it can be noticed.
    earlier.notes.push_back(legacyBatch().notes[0]);
    MigrationGateway(*store).commit(earlier, "ws_earlier");

    for (const auto& refusal : refusals) {
        // Read anew for every case, so that the damage of one case does not reach the next.
        LegacyImportBatch batch = legacyBatch();
        refusal.spoil(batch);
        auto before = test::rowCounts(db());
        try {
            MigrationGateway(*store).commit(batch, kWorkspace);
            // Reached only when commit() returns. ADD_FAILURE does not throw, so the checks after
            // the try block still run.
            ADD_FAILURE() << refusal.name << ": committed";
        } catch (const LegacyImportError& error) {
            EXPECT_EQ(error.describe(), refusal.error) << refusal.name;
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error.describe(), refusal.error) << refusal.name;
        } catch (const std::exception& error) {
            // An exception of another type is reported under the case's name, and the loop goes on
            // with the remaining cases.
            ADD_FAILURE() << refusal.name << ": " << error.what();
        }
        EXPECT_EQ(test::rowCounts(db()), before) << refusal.name;
        // The workspace row is written by the same transaction, so it has to vanish with the rest.
        EXPECT_EQ(count("select count(*) from workspaces where id = ?;", {kWorkspace}), 0) << refusal.name;
        // A transaction left open here would enclose the next case, whose commit would then be
        // nested in it.
        EXPECT_EQ(store->transactionDepth(), 0);
    }
    EXPECT_EQ(test::integrityCheck(db()), "ok");
}

TEST_F(MigrationGatewayTest, InsideAnOpenTransactionTheOuterOwnerDecides) {
    LegacyImportBatch batch = legacyBatch();
    try {
        store->transaction([&] {
            MigrationGateway(*store).commit(batch, kWorkspace);
            // Shows that the rows were written before the throw, so the zero counts afterwards
            // come from the rollback and not from an import that did nothing.
            EXPECT_GT(count("select count(*) from tasks;"), 0);
            // Thrown after commit() has returned normally: its success must not make the rows
            // permanent while the outer transaction is open.
            throw std::runtime_error("outer failure");
        });
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count("select count(*) from tasks;"), 0);
    EXPECT_EQ(count("select count(*) from sync_outbox;"), 0);
}

}  // namespace
}  // namespace corvelane
