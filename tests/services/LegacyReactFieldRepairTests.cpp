// The one-time repair that fills smart-list fields, members and atom
// references from an older version's database and copies its settings into
// the user defaults, with its two markers.
#include "LegacyFixture.h"
#include "core/store/StoreConnection.h"

#include "core/services/LegacyReactFieldRepair.h"
#include "core/store/SQLiteTaskStore.h"
#include "platform/UserDefaults.h"
#include "support/FixedSeconds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

using test::LegacyFixture;
using test::TempDir;
namespace Repair = LegacyReactFieldRepair;

// The workspace being repaired. The rows under "ws_other" are there to show that the repair keeps
// to this one.
const std::string kWorkspace = "ws_1";
// Every seeded store row carries this time, so a changed updated_at would show that the repair
// touched it.
const std::string kStamp = "2025-01-01T00:00:00Z";

// Two databases meet in each test: the store seeded by SetUp and a legacy file, mostly from
// writeLegacy(). The repair reads the second, fills gaps in the first and keeps its markers in
// defaults. Tests reach a given phase by setting or removing those markers before a run.
class LegacyReactFieldRepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<SQLiteTaskStore>(dir.file("store.db"));
        // Both workspaces go in first, because all rows seeded below carry one of their ids.
        for (const std::string& workspace : {kWorkspace, std::string("ws_other")}) {
            db().run("insert into workspaces(id, name, created_at, updated_at) values(?, 'Corvelane', ?, ?);",
                     {workspace, kStamp, kStamp});
        }
        for (const char* id : {"tsk_1", "tsk_2", "tsk_3"}) addStoreTask(id, kWorkspace);
        addStoreTask("tsk_elsewhere", "ws_other");
        addStoreNote("nte_1", kWorkspace);
        addStoreNote("nte_elsewhere", "ws_other");
        // Each list has a different gap. sl_1 lacks note filters and is not pinned but has an
        // icon; sl_2 has note filters and a pin but no icon; sl_elsewhere has gaps that must stay,
        // since it belongs to the other workspace.
        addStoreList("sl_1", kWorkspace, 0, std::nullopt, std::string("keep-icon"));
        addStoreList("sl_2", kWorkspace, 1, std::string("[\"kept\"]"), std::nullopt);
        addStoreList("sl_elsewhere", "ws_other", 0, std::nullopt, std::nullopt);
    }

    void addStoreTask(const std::string& id, const std::string& workspace) {
        db().run("insert into tasks(id, workspace_id, title, created_at, updated_at) values(?, ?, ?, ?, ?);",
                 {id, workspace, "Task " + id, kStamp, kStamp});
    }
    void addStoreNote(const std::string& id, const std::string& workspace) {
        db().run("insert into notes(id, workspace_id, title, created_at, updated_at) values(?, ?, ?, ?, ?);",
                 {id, workspace, "Note " + id, kStamp, kStamp});
    }
    void addStoreList(const std::string& id, const std::string& workspace, int pinned,
                      const std::optional<std::string>& noteFilters, const std::optional<std::string>& iconKey) {
        // The optional arguments are bound as they are, so std::nullopt gives a list without that
        // value.
        db().run(
            "insert into smart_lists(id, workspace_id, name, filters_json, pinned, note_filters, icon_key, created_at,"
            " updated_at) values(?, ?, ?, '{}', ?, ?, ?, ?, ?);",
            {id, workspace, "List " + id, pinned, noteFilters, iconKey, kStamp, kStamp});
    }

    // A legacy file with settings, lists, members, note members and atom refs.
    void writeLegacy(const std::string& memberListColumn = "smart_list_id") {
        // The fixture is local and goes out of scope when the function returns, before any test
        // starts a repair on the file.
        LegacyFixture legacy(legacyPath());
        legacy.createRequiredTables();
        legacy.createTable("app_settings");
        // The four settings cover the cases of the copy: a real value, an empty placeholder with
        // spaces around it, a value that the tests may already hold in defaults, and a null.
        legacy.insert("app_settings", {{"key", "theme"}, {"value_json", "\"dark\""}});
        legacy.insert("app_settings", {{"key", "layout"}, {"value_json", " {} "}});
        legacy.insert("app_settings", {{"key", "lang"}, {"value_json", "\"zh\""}});
        legacy.insert("app_settings", {{"key", "density"}, {"value_json", nullptr}});
        legacy.createTable("smart_lists");
        // An empty pinned_at is still not null, which is enough for the list to count as pinned.
        // The icon here competes with the one already in the store.
        legacy.insert("smart_lists",
                      {{"id", "sl_1"}, {"pinned_at", ""}, {"icon_key", "legacy-icon"}, {"note_filters", "{\"q\":1}"}});
        legacy.insert("smart_lists", {{"id", "sl_2"}, {"note_filters", "[\"legacy\"]"}});
        // This list exists in the store but under ws_other, and the next one does not exist there
        // at all. Neither may lead to a change.
        legacy.insert("smart_lists", {{"id", "sl_elsewhere"}, {"pinned_at", "2024-01-01"}});
        legacy.insert("smart_lists", {{"id", "sl_unknown"}, {"pinned_at", "2024-01-01"}});
        // The list column takes its name from the argument, so tests can produce the current name,
        // an older one, or one the repair does not know.
        std::vector<std::string> memberColumns = {memberListColumn, "task_id",    "excluded",
                                                  "manual_order",   "created_at", "deleted_at"};
        legacy.createTableWithColumns("smart_list_members", memberColumns);
        auto member = [&](const std::string& list, const std::string& task, int excluded, SQLiteValue order,
                          SQLiteValue deleted) {
            legacy.insert("smart_list_members", {{memberListColumn, list},
                                                 {"task_id", task},
                                                 {"excluded", excluded},
                                                 {"manual_order", order},
                                                 {"created_at", "2024-02-02T00:00:00Z"},
                                                 {"deleted_at", deleted}});
        };
        // Only the first two rows qualify, and only tsk_1 ends up with its order of 3.5. tsk_2 is
        // excluded, so its 1.0 is not taken over.
        member("sl_1", "tsk_1", 0, 3.5, nullptr);
        member("sl_1", "tsk_2", 1, 1.0, nullptr);
        member("sl_1", "tsk_3", 0, 4.0, "2024-03-03");      // deleted in the old file
        member("sl_1", "tsk_elsewhere", 0, 5.0, nullptr);  // task of another workspace
        // The task is valid but the list is not in the store, so the row has nothing to attach to.
        member("sl_unknown", "tsk_1", 0, 6.0, nullptr);
        legacy.createTable("smart_list_note_members");
        // The row has no created_at, so the repair has to supply one. The second row names a note
        // of another workspace and is left out.
        legacy.insert("smart_list_note_members", {{"list_id", "sl_1"}, {"note_id", "nte_1"}, {"manual_order", 2.5}});
        legacy.insert("smart_list_note_members", {{"list_id", "sl_1"}, {"note_id", "nte_elsewhere"}});
        legacy.createTable("smart_list_atom_refs");
        // The owner tsk_gone is not in the store, yet the reference is kept, because its list and
        // source note are in the workspace. Its null title is stored as an empty string.
        legacy.insert("smart_list_atom_refs", {{"list_id", "sl_1"},
                                               {"owner_type", "task"},
                                               {"owner_id", "tsk_gone"},
                                               {"source_note_id", "nte_1"},
                                               {"source_task_title", nullptr}});
        // Here the owner exists but the source note belongs to ws_other, and that is enough to
        // leave the reference out.
        legacy.insert("smart_list_atom_refs", {{"list_id", "sl_1"},
                                               {"owner_type", "task"},
                                               {"owner_id", "tsk_1"},
                                               {"source_note_id", "nte_elsewhere"},
                                               {"source_task_title", "x"}});
    }

    std::string legacyPath() const { return dir.file("legacy.db"); }
    SQLiteDatabase& db() { return StoreConnection::of(*store); }
    std::int64_t count(const std::string& sql) { return db().int64(sql); }
    // Gives the first column of the first row only, so checks on several rows join them with
    // group_concat. "NULL" and "NO ROW" stand for a null value and an empty result.
    std::string text(const std::string& sql) {
        auto statement = db().prepare(sql);
        return statement.step() ? (statement.isNull(0) ? "NULL" : statement.text(0)) : "NO ROW";
    }

    // Must stay ahead of the two members below: defaults builds its path from it during
    // initialisation, and the store is destroyed before it.
    TempDir dir;
    std::unique_ptr<SQLiteTaskStore> store;
    UserDefaults defaults{dir.path() / "config" / "user-defaults.json", test::fixedSeconds()};
};

TEST_F(LegacyReactFieldRepairTest, FillsOnlyWhatIsEmptyAndMarksBothPhases) {
    writeLegacy();
    defaults.setString("corvelane.setting.theme", "[]");   // placeholder: replaced
    defaults.setString("corvelane.setting.lang", "dark");  // a real value: kept

    // True means that at least one phase completed in this call.
    EXPECT_TRUE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));

    // The legacy JSON text is copied as it stands, so the quotes are part of the stored string.
    EXPECT_EQ(defaults.stringForKey("corvelane.setting.theme"), std::optional<std::string>("\"dark\""));
    EXPECT_EQ(defaults.stringForKey("corvelane.setting.lang"), std::optional<std::string>("dark"));
    // A legacy value that is itself a placeholder, or null, is not copied, so the key stays absent
    // and is not created empty.
    EXPECT_FALSE(defaults.contains("corvelane.setting.layout"));
    EXPECT_FALSE(defaults.contains("corvelane.setting.density"));
    EXPECT_TRUE(defaults.boolForKey(Repair::kSettingsAndMembersMarker));
    EXPECT_TRUE(defaults.boolForKey(Repair::kMemberOrderMarker));

    // sl_1: empty note filters filled, its own icon kept, pinned (pinned_at "" counts).
    EXPECT_EQ(text("select note_filters || '|' || icon_key || '|' || pinned from smart_lists where id='sl_1';"),
              "{\"q\":1}|keep-icon|1");
    // sl_2: keeps its note filters and stays pinned without a legacy pinned_at.
    EXPECT_EQ(text("select note_filters || '|' || pinned from smart_lists where id='sl_2';"), "[\"kept\"]|1");
    // Another workspace's list is not touched.
    EXPECT_EQ(count("select pinned from smart_lists where id='sl_elsewhere';"), 0);
    // Filling the fields leaves updated_at as it was, even for sl_1, whose filters and pin did
    // change.
    EXPECT_EQ(count("select count(*) from smart_lists where updated_at <> '" + kStamp + "';"), 0);

    // Members: live rows whose list and task are in the workspace; order from phase 2.
    EXPECT_EQ(text("select group_concat(task_id || ':' || excluded || ':' || coalesce(manual_order, 'none') || ':' "
                   "|| coalesce(created_at, 'none'), ' ') from (select * from smart_list_members order by task_id);"),
              "tsk_1:0:3.5:2024-02-02T00:00:00Z tsk_2:1:none:none");
    // "nte_1:2.5" also shows that this table gets its order along with the row.
    EXPECT_EQ(text("select note_id || ':' || manual_order from smart_list_note_members;"), "nte_1:2.5");
    // A stamp like 2025-01-01T00:00:00Z is 20 characters long, so this checks that a time was
    // filled in without fixing which one.
    EXPECT_EQ(count("select count(*) from smart_list_note_members where length(created_at) = 20;"), 1);
    // "tsk_gone::1" reads as the owner, an empty title, and 1 for equal times. A null title would
    // have made the whole expression null.
    EXPECT_EQ(text("select owner_id || ':' || source_task_title || ':' || (created_at = updated_at) from "
                   "smart_list_atom_refs;"),
              "tsk_gone::1");
    // The repair is neither audited nor queued for sync; a sum of 0 means both tables are empty.
    EXPECT_EQ(count("select count(*) from write_audit;") + count("select count(*) from sync_outbox;"), 0);
}

TEST_F(LegacyReactFieldRepairTest, RunsEachPhaseOnlyOnce) {
    writeLegacy();
    // ASSERT stops the test here, since the second run proves nothing unless the first one
    // completed.
    ASSERT_TRUE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));
    // Undo what the repair wrote; a second run must not write it again.
    db().execute("delete from smart_list_members; delete from smart_list_note_members; "
                 "delete from smart_list_atom_refs;");
    // The legacy file is still there and the rows are gone, so only the markers can hold the
    // repair back.
    EXPECT_FALSE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));
    EXPECT_EQ(count("select count(*) from smart_list_members;") + count("select count(*) from smart_list_note_members;"),
              0);
}

TEST_F(LegacyReactFieldRepairTest, RepeatingPhaseOneChangesNothingItWroteBefore) {
    writeLegacy();
    ASSERT_TRUE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));
    // Joins the fields of each row, with '-' for a missing order. The note members include
    // created_at, which the first run made up itself, so writing them again with a new time would
    // show.
    std::string before = text("select group_concat(smart_list_id || task_id || excluded || "
                              "coalesce(manual_order, '-'), ',') from smart_list_members;") +
                         text("select group_concat(list_id || note_id || created_at, ',') from "
                              "smart_list_note_members;");
    // Only the first marker is removed, so phase two does not run again. If phase one replaced its
    // rows, the order 3.5 of tsk_1 would be lost and nothing would restore it.
    defaults.remove(Repair::kSettingsAndMembersMarker);
    // The phase counts as completed although every row it would add is already present.
    EXPECT_TRUE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));
    std::string after = text("select group_concat(smart_list_id || task_id || excluded || "
                             "coalesce(manual_order, '-'), ',') from smart_list_members;") +
                        text("select group_concat(list_id || note_id || created_at, ',') from "
                             "smart_list_note_members;");
    EXPECT_EQ(after, before);
}

TEST_F(LegacyReactFieldRepairTest, WithoutAUsableFileNothingHappensAndNothingIsMarked) {
    // Two pages' worth of one letter: the file exists and can be opened, but it does not begin
    // with an SQLite header.
    test::writeFileBytes(dir.file("garbage.db"), std::string(8192, 'g'));
    // Three forms of "no file": no path, an empty path, and a path where nothing exists.
    for (const auto& path : {std::optional<std::string>(), std::optional<std::string>(""),
                             std::optional<std::string>(dir.file("missing.db"))}) {
        EXPECT_FALSE(Repair::run(*store, path, kWorkspace, defaults, store->syncClock()));
        // SQLite can create a database when it opens a missing path, so this checks that looking
        // for the file does not leave an empty one behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("missing.db")));
    }
    // Without markers, a later start that does find a file can still do the whole repair.
    EXPECT_FALSE(defaults.contains(Repair::kSettingsAndMembersMarker));
    EXPECT_FALSE(defaults.contains(Repair::kMemberOrderMarker));
    // A file that opens but is no database: every read finds nothing, so the
    // phases complete with nothing to do.
    EXPECT_TRUE(Repair::run(*store, dir.file("garbage.db"), kWorkspace, defaults, store->syncClock()));
    EXPECT_EQ(count("select count(*) from smart_list_members;"), 0);
}

TEST_F(LegacyReactFieldRepairTest, BothMarkersSetLeavesTheStoreAlone) {
    // A complete legacy file is present, so every zero below is due to the markers and not to a
    // lack of data.
    writeLegacy();
    defaults.setBool(Repair::kSettingsAndMembersMarker, true);
    defaults.setBool(Repair::kMemberOrderMarker, true);
    EXPECT_FALSE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));
    EXPECT_EQ(count("select count(*) from smart_list_members;"), 0);
    EXPECT_EQ(count("select pinned from smart_lists where id='sl_1';"), 0);
    EXPECT_FALSE(defaults.contains("corvelane.setting.theme"));
}

TEST_F(LegacyReactFieldRepairTest, ReadsMembersThroughAnOlderListColumn) {
    // Same rows as in the default file under another column name, so the outcome must be the same:
    // tsk_1 gets 3.5 and the excluded tsk_2 gets no order. Both phases need the column to do this.
    writeLegacy("list_id");
    EXPECT_TRUE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));
    EXPECT_EQ(text("select group_concat(task_id || ':' || coalesce(manual_order, '-'), ' ') from (select * from "
                   "smart_list_members order by task_id);"),
              "tsk_1:3.5 tsk_2:-");
}

TEST_F(LegacyReactFieldRepairTest, MembersWithoutAListColumnAreNotReadYetThePhaseCompletes) {
    // A name that the repair does not recognise as the list column.
    writeLegacy("collection");
    EXPECT_TRUE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));
    EXPECT_EQ(count("select count(*) from smart_list_members;"), 0);
    // Note members sit in a table of their own with its usual columns, so they are still repaired.
    EXPECT_EQ(count("select count(*) from smart_list_note_members;"), 1);
    // Both markers are set even though no member could be read, so a later start does not try this
    // file again.
    EXPECT_TRUE(defaults.boolForKey(Repair::kSettingsAndMembersMarker));
    EXPECT_TRUE(defaults.boolForKey(Repair::kMemberOrderMarker));
}

TEST_F(LegacyReactFieldRepairTest, AFailingMemberRepairLeavesPhaseOneUnmarkedButPhaseTwoRuns) {
    writeLegacy();
    // Existing members that phase 2 can order, then every new note member fails.
    db().run("insert into smart_list_members(smart_list_id, task_id, workspace_id, excluded) "
             "values('sl_1', 'tsk_1', ?, 0);",
             {kWorkspace});
    // raise(abort) makes each insert into the note members fail. It undoes only the failing
    // statement, so rows written earlier in the transaction go away only if the repair rolls the
    // transaction back.
    db().execute("create trigger refuse_note_members before insert on smart_list_note_members "
                 "begin select raise(abort, 'refused'); end;");

    // True although phase one failed: the phases are independent, and phase two completed.
    EXPECT_TRUE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));

    EXPECT_FALSE(defaults.contains(Repair::kSettingsAndMembersMarker));
    // With this marker set, the run after the fault is cleared repeats phase one only.
    EXPECT_TRUE(defaults.boolForKey(Repair::kMemberOrderMarker));
    // The list repair before it stays; the member transaction is rolled back;
    // the atom references after it never ran.
    EXPECT_EQ(count("select pinned from smart_lists where id='sl_1';"), 1);
    // Only the row inserted by the test is left, now with its order from phase two. tsk_2, which a
    // successful phase one adds, is absent.
    EXPECT_EQ(text("select group_concat(task_id || ':' || coalesce(manual_order, '-')) from smart_list_members;"),
              "tsk_1:3.5");
    EXPECT_EQ(count("select count(*) from smart_list_atom_refs;"), 0);
    // A transaction still open here would enclose the next run, and its writes would depend on
    // that transaction.
    EXPECT_EQ(store->transactionDepth(), 0);

    // Once the fault is gone the phase completes on the next start.
    db().execute("drop trigger refuse_note_members;");
    EXPECT_TRUE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));
    EXPECT_TRUE(defaults.boolForKey(Repair::kSettingsAndMembersMarker));
    EXPECT_EQ(count("select count(*) from smart_list_atom_refs;"), 1);
}

TEST_F(LegacyReactFieldRepairTest, OrderBackfillSkipsExcludedAndAlreadyOrderedMembers) {
    {
        // The inner block ends the fixture's life before the repair reads the file.
        LegacyFixture legacy(legacyPath());
        legacy.createRequiredTables();
        // There is no excluded, created_at or deleted_at column here, so whether a member is
        // excluded can only come from the store's own row.
        legacy.createTableWithColumns("smart_list_members", {"smart_list_id", "task_id", "manual_order"});
        legacy.insert("smart_list_members", {{"smart_list_id", "sl_1"}, {"task_id", "tsk_1"}, {"manual_order", 1.0}});
        legacy.insert("smart_list_members", {{"smart_list_id", "sl_1"}, {"task_id", "tsk_2"}, {"manual_order", 2.0}});
        legacy.insert("smart_list_members", {{"smart_list_id", "sl_1"}, {"task_id", "tsk_3"}, {"manual_order", 3.0}});
    }
    // Phase one is marked as done, so whatever changes below is the work of phase two.
    defaults.setBool(Repair::kSettingsAndMembersMarker, true);
    // One row for each case: no order, no order but excluded, and an order of its own that differs
    // from the legacy 3.0.
    db().run("insert into smart_list_members(smart_list_id, task_id, workspace_id, excluded, manual_order) values"
             "('sl_1', 'tsk_1', ?, 0, null), ('sl_1', 'tsk_2', ?, 1, null), ('sl_1', 'tsk_3', ?, 0, 9.0);",
             {kWorkspace, kWorkspace, kWorkspace});

    EXPECT_TRUE(Repair::run(*store, legacyPath(), kWorkspace, defaults, store->syncClock()));

    // Only tsk_1 takes the legacy value. tsk_2 stays without one because it is excluded, and tsk_3
    // keeps 9.0.
    EXPECT_EQ(text("select group_concat(task_id || ':' || coalesce(manual_order, '-'), ' ') from (select * from "
                   "smart_list_members order by task_id);"),
              "tsk_1:1.0 tsk_2:- tsk_3:9.0");
}

TEST(LegacyReactFieldRepairPlaceholder, RecognisesEmptyValues) {
    // Surrounding white space is ignored before the comparison, and that includes U+3000, the wide
    // space written here as E3 80 80.
    for (const char* empty : {"", "  ", "\n\t", "null", " [] ", "{}", "\xE3\x80\x80{}"}) {
        EXPECT_TRUE(Repair::isEmptyPlaceholder(empty)) << empty;
    }
    // The near misses count as real values: a quoted empty string is a JSON value, the match on
    // null is case-sensitive, and 0 and false are settings someone may have chosen. If these were
    // taken for placeholders, the repair would overwrite them.
    for (const char* value : {"\"\"", "dark", "[1]", "{\"a\":1}", "NULL", "0", "false"}) {
        EXPECT_FALSE(Repair::isEmptyPlaceholder(value)) << value;
    }
}

}  // namespace
}  // namespace corvelane
