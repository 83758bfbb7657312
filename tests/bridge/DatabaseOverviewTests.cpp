// Status, snapshot and the older-version import channels on real files: the
// snapshot's member rows and counts, one consistent view while another
// connection writes, and older databases made under the test's data folder,
// where discovery looks.
#include "support/TestEngine.h"
#include "ReadsFixture.h"
#include "core/store/StoreConnection.h"
#include "StatementTrace.h"
#include "core/services/SmartListWrites.h"
#include "core/store/LegacyImportError.h"
#include "services/LegacyFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace corvelane::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Each test writes through the gateway, a raw statement or an older-database fixture, then asks a
// channel by name and compares the JSON answer with what was just written. The store, gateway,
// workspace, defaults and data folder come from ReadsTest and are shared by the helpers and the
// channel calls. The import tests add a second database file, which has to exist before the detect
// or commit channel runs. Two tests go around the plain call: one lets a second connection write
// in the middle of a snapshot, the other hands the dispatcher a context with a fixed clock.
class DatabaseOverviewTest : public ReadsTest {};

// Both channels get a path that is not the store's. The answer must still name the file under the
// test's data folder, so the path in the input has no effect on the status.
TEST_F(DatabaseOverviewTest, StatusNamesTheChannelFileEvenForAnotherStore) {
    for (const char* channel : {"initialize_local_database", "get_database_status"}) {
        json status = call(channel, {{"input", {{"path", "/elsewhere"}}}});
        // Counts the keys of the whole answer, so a status field added later fails here until this
        // test knows about it.
        EXPECT_EQ(status.size(), 5u);
        EXPECT_EQ(status["path"], (folders.data() / "Corvelane Dev Native" / "corvelane.sqlite3").string());
        EXPECT_EQ(status["initialized"], true);
        EXPECT_EQ(status["latest_version"], 16);
        // Builds 1, 2, ... 16 in order. A new schema version has to raise this loop bound and the
        // latest_version above together, as both describe the same applied rows.
        json applied = json::array();
        for (int v = 1; v <= 16; ++v) applied.push_back(v);
        EXPECT_EQ(status["applied_versions"], applied);
        EXPECT_EQ(status["pending_versions"], json::array());
    }
    EXPECT_TRUE(fs::is_directory(folders.data()));
    // The status is worked out from the migration rows, not from the file being there: with the
    // rows gone the same store reports not initialized, version 0 and an empty list.
    StoreConnection::of(*store).execute("delete from schema_migrations;");
    json empty = call("get_database_status");
    EXPECT_EQ(empty["initialized"], false);
    EXPECT_EQ(empty["latest_version"], 0);
    EXPECT_EQ(empty["applied_versions"], json::array());
}

// Sets up one record for each rule of the snapshot, then reads it once. Counts below depend on
// this exact setup, so an extra task, note or tag here changes several expectations.
TEST_F(DatabaseOverviewTest, SnapshotRowsCountsAndRawSettings) {
    auto a = gateway->createTask("A", workspace, "local");
    auto b = gateway->createTask("B", workspace, "local");
    auto c = gateway->createTask("C", workspace, "local");
    auto gone = gateway->createTask("Gone", workspace, "local");
    // The revision from createTask is still current because nothing has written to this task
    // since. Archiving moves it out of the task rows and into archived_task_count.
    gateway->archiveTask(gone.id, workspace, gone.revision);
    // The "#work" in the body is the source of the single tag and the single entity tag expected
    // below.
    gateway->createNote("N", "body #work", workspace, false, false);
    auto list = createSmartList(*gateway, "L", {}, std::nullopt, SmartListOperator::and_, false, std::nullopt, 0,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, workspace);
    // Three kinds of membership: a has no manual order, b has order 2.0, and c is an exclusion.
    // The exclusion still counts as a member row, which gives three members and one exclusion.
    setSmartListMembership(*gateway, list.id, a.id, false, std::nullopt, workspace);
    setSmartListMembership(*gateway, list.id, b.id, false, 2.0, workspace);
    setSmartListMembership(*gateway, list.id, c.id, true, std::nullopt, workspace);
    // Clears the date on a's membership. Together with the fixed list date set next, this shows
    // which date a member row falls back to when it has none of its own.
    StoreConnection::of(*store).run("update smart_list_members set created_at=null where task_id=?;", {a.id});
    StoreConnection::of(*store).run("update smart_lists set created_at='2020-01-01T00:00:00Z' where id=?;", {list.id});
    // Memberships of an archived list are not in the snapshot.
    auto archived = createSmartList(*gateway, "Old", {}, std::nullopt, SmartListOperator::and_, false, std::nullopt,
                                    1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, workspace);
    setSmartListMembership(*gateway, archived.id, a.id, false, std::nullopt, workspace);
    archiveSmartList(*gateway, archived.id, workspace);
    // Stored as raw text. The snapshot must hand back the same string unparsed, while the two
    // settings that were never written come back as null.
    defaults.setString("corvelane.setting.appleCalendarNames", "{\"x\":1}");

    json snap = call("load_database_snapshot");
    EXPECT_EQ(snap.size(), 17u);
    EXPECT_EQ(snap["archived_task_count"], 1);
    EXPECT_EQ(snap["archived_note_count"], 0);
    // Collected into a set because the order of the task rows is not what this test is about; the
    // archived task must be missing from it.
    std::set<std::string> listed;
    for (const auto& row : snap["tasks"]) listed.insert(row["id"].get<std::string>());
    EXPECT_EQ(listed, (std::set<std::string>{a.id, b.id, c.id}));
    ASSERT_EQ(snap["notes"].size(), 1u);
    // Note rows in the snapshot leave the body out; its text is read one note at a time through
    // load_note_body.
    EXPECT_FALSE(snap["notes"][0].contains("body_markdown"));
    EXPECT_EQ(snap["tags"].size(), 1u);
    EXPECT_EQ(snap["entity_tags"].size(), 1u);
    ASSERT_EQ(snap["smart_lists"].size(), 1u);
    ASSERT_EQ(snap["smart_list_members"].size(), 3u);
    ASSERT_EQ(snap["smart_list_exclusions"].size(), 1u);
    EXPECT_EQ(snap["smart_list_exclusions"][0]["task_id"], c.id);
    for (const auto& row : snap["smart_list_members"]) {
        EXPECT_EQ(row["list_id"], list.id);
        // a's membership lost its own date, so the row shows the list's 2020 date. The other two
        // keep the date of their own write, which proves the fallback is not applied to rows that
        // have one.
        if (row["task_id"] == a.id) {
            EXPECT_EQ(row["created_at"], "2020-01-01T00:00:00Z");
        } else {
            EXPECT_NE(row["created_at"], "2020-01-01T00:00:00Z");
        }
        if (row["task_id"] == b.id) {
            EXPECT_EQ(row["manual_order"], 2.0);
        }
    }
    EXPECT_TRUE(snap["apple_colors_raw"].is_null());
    EXPECT_EQ(snap["calendar_names_raw"], "{\"x\":1}");
    EXPECT_TRUE(snap["color_overrides_raw"].is_null());
    for (const char* key : {"links", "smart_list_note_members", "smart_list_note_exclusions", "smart_list_atom_refs",
                            "task_quadrants"}) {
        EXPECT_TRUE(snap[key].is_array()) << key;
    }
}

// Between the snapshot's task read and its membership reads another
// connection adds a task and its membership in one transaction: the
// snapshot holds both or neither, never the membership alone.
TEST_F(DatabaseOverviewTest, SnapshotIsOneViewWhileAnotherConnectionWrites) {
    auto list = createSmartList(*gateway, "L", {}, std::nullopt, SmartListOperator::and_, false, std::nullopt, 0,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, workspace);
    auto first = gateway->createTask("First", workspace, "local");
    setSmartListMembership(*gateway, list.id, first.id, false, std::nullopt, workspace);

    // A second store on the same file has its own connection, so its writes are outside whatever
    // read the first store has open.
    auto otherStore = std::make_shared<SQLiteTaskStore>(store->databasePath());
    WriteGateway otherGateway(otherStore, std::make_shared<SystemClock>(), standardNoteWriteHooks(*test::testEngine()));
    std::string addedId;
    StatementTrace trace(StoreConnection::of(*store).handle());
    // The trace sits on the first store's connection and runs this callback in the middle of the
    // snapshot call. It captures by reference, so the other store, its gateway and addedId must
    // outlive the call.
    trace.before("smart_list_members", [&] {
        // One transaction makes the task and its membership appear to other connections at the
        // same moment. With two separate commits, a task without a membership would be a
        // legitimate view and the size check below would prove nothing.
        otherStore->transaction([&] {
            auto added = otherGateway.createTask("Added meanwhile", workspace, "local");
            setSmartListMembership(*otherStore, list.id, added.id, false, std::nullopt, workspace,
                                   "2026-01-01T00:00:00Z");
            addedId = added.id;
        });
    });
    json snap = call("load_database_snapshot");
    // Guards against an empty proof: had the callback not run, the checks below would pass with no
    // concurrent write at all.
    ASSERT_FALSE(addedId.empty()) << "the other connection wrote during the snapshot";
    std::set<std::string> tasks;
    for (const auto& row : snap["tasks"]) tasks.insert(row["id"].get<std::string>());
    for (const auto& row : snap["smart_list_members"]) {
        EXPECT_TRUE(tasks.count(row["task_id"].get<std::string>())) << "member without its task: " << row.dump();
    }
    // The loop catches a member without its task; this catches a task without its member. One task
    // with one member passes, and so does two with two, but not a mix of the two views.
    EXPECT_EQ(snap["smart_list_members"].size(), tasks.size());
    // The write is there for the next read.
    EXPECT_EQ(call("load_database_snapshot")["tasks"].size(), 2u);
}

// Starts each test with no older database in place. A test that wants one asks legacyPath() for
// the location and builds the file there itself.
class LegacyChannelTest : public ReadsTest {
protected:
    // Where discovery looks for this channel's older database.
    std::string legacyPath() {
        // This folder is a sibling of "Corvelane Dev Native", which holds the store under test, so
        // the two databases never share a folder. Only the folder is made here, not the file.
        fs::path folder = folders.data() / "Corvelane Dev";
        fs::create_directories(folder);
        return (folder / "corvelane-dev.sqlite3").string();
    }
};

TEST_F(LegacyChannelTest, NoOlderDatabase) {
    for (const char* channel : {"detect_legacy_database", "commit_legacy_database_import"}) {
        // Finding nothing is an ordinary answer and not an error, for the commit as well as for
        // detection. The whole object is compared, so no path or counts may come with it.
        EXPECT_EQ(call(channel), (json{{"found", false}, {"reason", "no-legacy-database"}})) << channel;
    }
}

TEST_F(LegacyChannelTest, DetectCountsCommitImportsAndASecondCommitSkips) {
    const std::string path = legacyPath();
    {
        // The inner scope ends the fixture before a channel is called, so the channels open a file
        // the fixture has finished with.
        LegacyFixture legacy(path);
        legacy.createImportTables();
        legacy.addTask("t1").addTask("t2").addNote("n1").addCustomer("c1").addMessage("m1").addAttachment("a1");
    }
    json detected = call("detect_legacy_database");
    EXPECT_EQ(detected, (json{{"found", true},
                              {"path", path},
                              {"file_name", "corvelane-dev.sqlite3"},
                              {"tasks", 2},
                              {"notes", 1},
                              {"customers", 1},
                              {"messages", 1},
                              {"attachments", 1}}));
    EXPECT_EQ(store->listTasks(workspace, true).size(), 0u) << "detection writes nothing";
    json committed = call("commit_legacy_database_import");
    EXPECT_EQ(committed["found"], true);
    EXPECT_EQ(committed["path"], path);
    EXPECT_EQ(committed["imported_tasks"], 2);
    EXPECT_EQ(committed["imported_notes"], 1);
    EXPECT_EQ(committed["imported_customers"], 1);
    EXPECT_EQ(committed["imported_messages"], 1);
    EXPECT_EQ(committed["imported_attachments"], 1);
    EXPECT_EQ(committed["skipped_existing"], 0);
    EXPECT_EQ(store->listTasks(workspace, true).size(), 2u);
    // The second commit meets the records the first one wrote: 2 tasks, 1 note, 1 customer, 1
    // message and 1 attachment add up to the 6 skipped.
    json again = call("commit_legacy_database_import");
    EXPECT_EQ(again["imported_tasks"], 0);
    EXPECT_EQ(again["imported_notes"], 0);
    EXPECT_EQ(again["skipped_existing"], 6);
}

// Both imports stamp what they write by the bridge's clock, as every other
// bridge write is: the older database's and the interface's import rows.
TEST_F(LegacyChannelTest, ImportsStampTheirRowsByTheBridgesClock) {
    {
        LegacyFixture legacy(legacyPath());
        legacy.createImportTables();
        legacy.addTask("t1").addNote("n1");
    }
    // Uses t2, not the t1 of the older database, so the second import has a new row to write. Its
    // own dates are plain letters, clearly different from any clock stamp.
    const json rows = {{"tasks", {{{"id", "t2"}, {"title", "Task t2"}, {"created_at", "c"}, {"updated_at", "u"}}}}};
    const std::vector<std::pair<std::string, json>> imports = {
        {"commit_legacy_database_import", json::object()},
        {"commit_import_rows_to_database", {{"rows", rows}}},
    };
    auto& connection = StoreConnection::of(*store);
    for (const auto& [channel, payload] : imports) {
        // Each import gets its own stamp, so rows left by the first cannot be counted as rows of
        // the second.
        const std::string stamp = channel == imports.front().first ? "2031-07-04T05:06:07Z" : "2032-08-05T06:07:08Z";
        WriteGateway stamping(store, std::make_shared<FixedClock>(stamp), standardNoteWriteHooks(*test::testEngine()));
        // Calls the dispatcher with a context built here, because the clock belongs to the gateway
        // and the one in the fixture is not fixed to these stamps.
        BridgeStoreContext stamped{*store, stamping, workspace, defaults, bundle, *test::testEngine()};
        // Both imports add to the same outbox, so the rows of one import are the difference
        // between two counts. If 5 rows became 8, then 3 rows must carry the stamp.
        const std::int64_t before = connection.int64("select count(*) from sync_outbox;");
        handleDatabaseChannel(stamped, channel, payload);
        const std::int64_t written = connection.int64("select count(*) from sync_outbox;") - before;
        // Without this, an import that queued nothing would pass the next check as 0 equal to 0.
        EXPECT_GT(written, 0) << channel;
        EXPECT_EQ(connection.int64("select count(*) from sync_outbox where created_at = ?;", {stamp}), written)
            << channel;
        EXPECT_EQ(connection.int64("select count(*) from workspaces where id = ? and updated_at = ?;", {workspace, stamp}),
                  1)
            << channel;
    }
}

TEST_F(LegacyChannelTest, AnUnreadableOlderDatabaseFailsBothChannels) {
    const std::string path = legacyPath();
    {
        // Discovery accepts it (it has tasks and notes); the importer does not.
        LegacyFixture legacy(path);
        legacy.createTableWithColumns("tasks", {"id", "title"});
        legacy.createTableWithColumns("notes", {"id"});
        // A real task row gives the importer something it could copy, so the empty task list at
        // the end shows that the failed commit left nothing behind.
        legacy.insert("tasks", {{"id", SQLiteValue(std::string("t1"))}, {"title", SQLiteValue(std::string("x"))}});
    }
    // Detection has to fail here too. Answering that no database was found would hide a file that
    // exists but cannot be imported.
    for (const char* channel : {"detect_legacy_database", "commit_legacy_database_import"}) {
        EXPECT_THROW(call(channel), LegacyImportError) << channel;
    }
    EXPECT_EQ(store->listTasks(workspace, true).size(), 0u);
}

}  // namespace
}  // namespace corvelane::test
