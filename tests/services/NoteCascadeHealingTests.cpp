/*
 * Checks the SQL fragments used by the note cascade healing and its behaviour at two extremes: a
 * store already marked as healed and one whose settings table is gone. The healing runs when a
 * store is opened and can also be called directly, and the tests compare both ways.
 */
#include "core/store/NoteCascadeHealing.h"
#include "core/store/StoreConnection.h"

#include "core/services/NoteTaskExtraction.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace corvelane;

namespace {

TEST(NoteCascadeHealing, BuildsItsTaskColumnAndSourceLists) {
    EXPECT_EQ(noteCascadeSourceList(), "'flomo','local','md-calendar','obsidian','obsidian-thino','task-context'");
    EXPECT_EQ(prefixedTaskColumns(),
              "t.id,t.workspace_id,t.title,t.status,t.created_at,t.updated_at,t.completed_at,t.revision,t.source,"
              "t.source_ref,t.description,t.priority,t.start_at,t.scheduled_at,t.due_at,t.recurrence,t.parent_id,"
              "t.external_id,t.deleted_at,t.reminder_enabled,t.reminder_anchor,t.reminder_offset_minutes,"
              "t.manual_order,t.location");
}

TEST(NoteCascadeHealing, AStoreMarkedAsHealedIsLeftAlone) {
    test::TempDir dir;
    SQLiteTaskStore store(dir.file("healed.sqlite"));
    // Replaces, because opening a fresh store can already have left a marker under this key.
    StoreConnection::of(store).run("insert or replace into app_settings(key, value_json, updated_at) values (?, 'true', ?);",
                         {kNoteCascadeHealMarker, "2025-01-01T00:00:00Z"});
    // Counts all rows changed on this connection so far, so an equal value afterwards proves that
    // nothing was written, not even a new time on the marker.
    const std::int64_t changes = StoreConnection::of(store).int64("select total_changes();");
    EXPECT_EQ(healNoteCascadeOrphans(store, false), NoteCascadeHealResult{});
    EXPECT_EQ(StoreConnection::of(store).int64("select total_changes();"), changes);
    EXPECT_EQ(store.transactionDepth(), 0);
}

TEST(NoteCascadeHealing, AFailingHealingNeverStopsTheOpening) {
    test::TempDir dir;
    const std::string path = dir.file("broken.sqlite");
    {
        SQLiteTaskStore store(path);
        // The inner scope closes the store before the second opening, which then meets a database
        // without the table that holds the marker.
        StoreConnection::of(store).execute("drop table app_settings;");
    }
    SQLiteTaskStore reopened(path);
    EXPECT_EQ(reopened.transactionDepth(), 0);
    // Called directly, the healing throws the error that the opening above swallowed.
    EXPECT_THROW(healNoteCascadeOrphans(reopened, false), SQLiteTaskStoreError);
    // The connection is left outside any transaction and keeps working.
    reopened.transaction([&] { reopened.ensureWorkspace("ws", "2025-01-01T00:00:00Z"); });
    EXPECT_EQ(StoreConnection::of(reopened).int64("select count(*) from workspaces;"), 1);
}

}  // namespace
