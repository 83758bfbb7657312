/*
 * Checks two kinds of row that stay on the device, a task's quadrant placement and a note's
 * attachment, against a temporary SQLite store. The fixture seeds tasks and notes in live,
 * archived, purged and foreign states, and the tests look at both the service's reply and the
 * stored row, since the two can differ. A fixed clock makes the timestamps predictable. Neither
 * service may add to the audit or outbox tables, which the tests confirm after successful writes.
 */
#include "core/services/NoteAttachments.h"
#include "core/store/StoreConnection.h"
#include "core/services/TaskQuadrants.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace corvelane;

namespace {

// The directory is declared before the store so that it is destroyed after it; the connection
// reference is valid only as long as the store.
class LocalRowsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);
    // Moved by hand where a test needs a later time.
    FixedClock clock{"2024-05-01T10:00:00Z"};

    void SetUp() override {
        // Archived rows have only deleted_at set, purged ones have purged_at as well, and foreign
        // ones live in the other workspace. The ids name these states, so the refusal tests can
        // list them directly.
        db.execute("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), "
                   "('other', 'O', 't', 't');"
                   "insert into tasks (id, workspace_id, title, created_at, updated_at, deleted_at, purged_at) values "
                   "('live', 'w', 'a', 't', 't', null, null), ('archived', 'w', 'b', 't', 't', 'd', null), "
                   "('purged', 'w', 'c', 't', 't', 'd', 'p'), ('foreign', 'other', 'd', 't', 't', null, null), "
                   "('second', 'w', 'e', 't', 't', null, null), ('third', 'w', 'f', 't', 't', null, null);"
                   "insert into notes (id, workspace_id, title, created_at, updated_at, deleted_at, purged_at) values "
                   "('n-live', 'w', 'a', 't', 't', null, null), ('n-archived', 'w', 'b', 't', 't', 'd', null), "
                   "('n-purged', 'w', 'c', 't', 't', 'd', 'p'), ('n-foreign', 'other', 'd', 't', 't', null, null);");
    }
    // Adds two counts that cannot be negative, so 0 means that neither table has a row.
    std::int64_t syncRows() {
        return db.int64("select count(*) from write_audit;") + db.int64("select count(*) from sync_outbox;");
    }
    // The field name is part of the comparison, so an error about a different field fails the test
    // too.
    void expectInvalid(const std::string& field, const std::function<void()>& body) {
        try {
            body();
            ADD_FAILURE() << "expected invalidField(" << field << ")";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::invalidField(field)) << error.describe();
        }
    }
};

// Follows one row through its revisions: 0 when placed, 1 when moved, 2 when removed and 3 when
// placed again.
TEST_F(LocalRowsTest, QuadrantPlacementLifecycle) {
    auto first = setReactTaskQuadrant(store, "live", "q1", std::nullopt, "w", clock);
    EXPECT_EQ(first["revision"], 0);
    EXPECT_EQ(first["manual_order"], 0.0) << "a missing manual order reads as 0";
    // The reply says 0 but the column stays null, and the listing order depends on that
    // difference.
    EXPECT_EQ(db.int64("select count(*) from task_quadrants where manual_order is null;"), 1);
    // Without this step the second write would carry the same time and the updated_at comparison
    // below would fail.
    clock.set("2024-05-01T10:00:02Z");
    auto again = setReactTaskQuadrant(store, "live", "q2", 1.5, "w", clock);
    EXPECT_EQ(again["revision"], 1);
    EXPECT_EQ(again["created_at"], first["created_at"]);
    EXPECT_NE(again["updated_at"], first["updated_at"]);
    EXPECT_EQ(again["quadrant"], "q2");

    auto removed = removeReactTaskQuadrant(store, "live", "w", clock);
    EXPECT_EQ(removed["task_id"], "live");
    EXPECT_FALSE(removed["deleted_at"].get<std::string>().empty());
    EXPECT_TRUE(listReactTaskQuadrants(store, "w").empty());
    // Revision 3 rather than 0 shows that the removed row is brought back, not replaced by a new
    // one.
    auto revived = setReactTaskQuadrant(store, "live", "q3", std::nullopt, "w", clock);
    EXPECT_EQ(revived["revision"], 3);
    EXPECT_TRUE(revived["deleted_at"].is_null());

    // Removing a placement that never existed still gives a reply, but stores no row.
    auto nothing = removeReactTaskQuadrant(store, "second", "w", clock);
    EXPECT_EQ(nothing["workspace_id"], "w");
    EXPECT_EQ(db.int64("select count(*) from task_quadrants where task_id = 'second';"), 0);
    EXPECT_EQ(syncRows(), 0) << "placement is local only";
}

TEST_F(LocalRowsTest, QuadrantRefusals) {
    // Quadrant names are matched by exact case, and q5 lies outside the accepted names.
    expectInvalid("quadrant", [&] { setReactTaskQuadrant(store, "live", "Q1", std::nullopt, "w", clock); });
    expectInvalid("quadrant", [&] { setReactTaskQuadrant(store, "live", "q5", std::nullopt, "w", clock); });
    for (const char* id : {"purged", "foreign", "nobody"}) {
        expectInvalid("task_id", [&] { setReactTaskQuadrant(store, id, "q1", std::nullopt, "w", clock); });
    }
    // An archived task can still be placed; only the purged one is refused.
    EXPECT_EQ(setReactTaskQuadrant(store, "archived", "q4", std::nullopt, "w", clock)["quadrant"], "q4");
}

TEST_F(LocalRowsTest, QuadrantOrderPutsOrderedRowsFirst) {
    setReactTaskQuadrant(store, "live", "q1", std::nullopt, "w", clock);
    setReactTaskQuadrant(store, "second", "q1", 2.0, "w", clock);
    setReactTaskQuadrant(store, "third", "q1", 1.0, "w", clock);
    setReactTaskQuadrant(store, "archived", "q2", 0.5, "w", clock);
    std::vector<std::string> order;
    for (auto& row : listReactTaskQuadrants(store, "w")) order.push_back(row["task_id"]);
    // Quadrant comes first: archived is last despite its low 0.5 because it is in q2. Within q1
    // the order is 1.0, 2.0 and then the row whose manual order is null, although its reply would
    // read 0.
    EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "live", "archived"}));
}

TEST_F(LocalRowsTest, NoteAttachmentRows) {
    // An archived note accepts attachments, like an archived task accepts a quadrant.
    auto reply = saveReactNoteAttachment(store, "n-archived", "a.png", "image/png", "/tmp/a.png", std::nullopt, "w", clock);
    EXPECT_EQ(reply["id"], reply["external_id"]);
    EXPECT_EQ(reply["created_at"], reply["updated_at"]);
    EXPECT_TRUE(reply["remote_url"].is_null());
    EXPECT_EQ(reply.size(), 13u);
    EXPECT_FALSE(reply.contains("size_bytes"));
    // The same file name on another note gets a separate id.
    auto other = saveReactNoteAttachment(store, "n-live", "a.png", "image/png", "/tmp/a2.png",
                                         std::string("https://x/y"), "w", clock);
    EXPECT_NE(other["id"], reply["id"]);
    // Two rows exist by now, but the second has a remote URL, so just the first one fits.
    EXPECT_EQ(db.int64("select count(*) from attachments where owner_type = 'note' and size_bytes is null and "
                       "remote_url is null and deleted_at is null and revision = 0;"),
              1);
    for (const char* owner : {"n-purged", "n-foreign", "nobody"}) {
        expectInvalid("owner_id", [&] { saveReactNoteAttachment(store, owner, "f", "m", "p", std::nullopt, "w", clock); });
    }
    // Still the two rows from above, so the refused calls stored nothing.
    EXPECT_EQ(db.int64("select count(*) from attachments;"), 2);
    EXPECT_EQ(syncRows(), 0);
}

}  // namespace
