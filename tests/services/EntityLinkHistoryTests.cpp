/*
 * Runs the link, unlink and listing services against a real store file and compares the JSON they
 * return with what reached the tables. Linking is an upsert: a link keeps its id and creation time
 * through repeats and deletion while its revision grows. The tests count rows in sync_outbox and
 * write_audit as well, because an accepted write must leave its trace there and a refused one must
 * leave none. The listing tests insert rows directly and check limits, order and the handling of
 * nulls.
 */
#include "core/services/EntityLinks.h"
#include "core/store/StoreConnection.h"
#include "core/services/HistoryLists.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace corvelane;

namespace {

class EntityLinkTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    // Refers into store, so it has to be declared after it: members are initialised in declaration
    // order, and destroyed in reverse, which also closes the store before its directory goes.
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        // Customer 'c-archived' differs from 'c1' by a non-null deleted_at; the refusal test
        // relies on it being treated as absent.
        db.execute("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');"
                   "insert into tasks (id, workspace_id, title, created_at, updated_at) values ('t1', 'w', 'a', 't', 't');"
                   "insert into notes (id, workspace_id, title, created_at, updated_at) values ('n1', 'w', 'a', 't', 't');"
                   "insert into customers (id, workspace_id, display_name, source, created_at, updated_at, deleted_at) "
                   "values ('c1', 'w', 'C', 'local', 't', 't', null), ('c-archived', 'w', 'D', 'local', 't', 't', 'x');");
    }
    std::int64_t count(const std::string& sql) { return db.int64(sql); }
    // Compares the whole error, so a refusal that names another field fails too. An exception of a
    // different type is not caught here and fails the test through GoogleTest.
    void expectInvalid(const std::string& field, const std::function<void()>& body) {
        try {
            body();
            ADD_FAILURE() << "expected invalidField(" << field << ")";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::invalidField(field)) << error.describe();
        }
    }
};

TEST_F(EntityLinkTest, LinkTwiceReusesTheRowAndRecordsEachWrite) {
    auto first = linkReactEntities(store, "task", "t1", "customer", "c1", "assigned-customer", "w", SystemClock());
    auto second = linkReactEntities(store, "task", "t1", "customer", "c1", "assigned-customer", "w", SystemClock());
    EXPECT_EQ(first["id"], second["id"]);
    EXPECT_EQ(first["revision"], 0);
    EXPECT_EQ(second["revision"], 1);
    // The outbox calls both writes 'update', including the one that created the link, while the
    // audit calls them 'upsert'.
    EXPECT_EQ(count("select count(*) from sync_outbox where entity_type = 'link' and operation = 'update';"), 2);
    EXPECT_EQ(count("select count(*) from write_audit where entity_type = 'link' and operation = 'upsert';"), 2);
}

TEST_F(EntityLinkTest, UnlinkThenRelinkKeepsIdAndCreationTime) {
    auto linked = linkReactEntities(store, "note", "n1", "task", "t1", "related-to", "w", SystemClock());
    // The request names the two ends but no relation type; it finds this link, whose relation is
    // 'related-to'.
    auto unlinked = unlinkReactLink(store, {{"from_type", "note"}, {"from_id", "n1"}, {"to_type", "task"}, {"to_id", "t1"}}, "w", SystemClock());
    EXPECT_FALSE(unlinked["deleted_at"].is_null());
    EXPECT_EQ(unlinked["revision"], 1);
    // The row still exists but is already marked deleted, so a second unlink is refused like an
    // unknown link.
    expectInvalid("link", [&] {
        unlinkReactLink(store, {{"from_type", "note"}, {"from_id", "n1"}, {"to_type", "task"}, {"to_id", "t1"}}, "w", SystemClock());
    });
    auto relinked = linkReactEntities(store, "note", "n1", "task", "t1", "related-to", "w", SystemClock());
    EXPECT_EQ(relinked["id"], linked["id"]);
    EXPECT_EQ(relinked["created_at"], linked["created_at"]);
    EXPECT_TRUE(relinked["deleted_at"].is_null());
    // Revision counts each accepted write: 0 when linked, 1 when unlinked, 2 when linked again.
    // The refused unlink did not raise it.
    EXPECT_EQ(relinked["revision"], 2);
    EXPECT_EQ(count("select count(*) from sync_outbox where operation = 'delete';"), 1);
}

TEST_F(EntityLinkTest, RefusalsWriteNothing) {
    // A well-formed reference to an archived or missing entity is reported as entity_id; an
    // unsupported type or an empty id is reported as link.
    expectInvalid("entity_id", [&] { linkReactEntities(store, "task", "t1", "customer", "c-archived", "x", "w", SystemClock()); });
    expectInvalid("entity_id", [&] { linkReactEntities(store, "task", "nobody", "note", "n1", "x", "w", SystemClock()); });
    expectInvalid("link", [&] { linkReactEntities(store, "tag", "t1", "note", "n1", "x", "w", SystemClock()); });
    expectInvalid("link", [&] { linkReactEntities(store, "task", "", "note", "n1", "x", "w", SystemClock()); });
    linkReactEntities(store, "task", "t1", "customer", "c1", "assigned-customer", "w", SystemClock());
    // The ends match the stored link, but its relation is 'assigned-customer' and the request
    // gives none, so it is refused, unlike the 'related-to' link of the previous test.
    expectInvalid("link", [&] {
        unlinkReactLink(store, {{"from_type", "task"}, {"from_id", "t1"}, {"to_type", "customer"}, {"to_id", "c1"}}, "w", SystemClock());
    }) ;
    // The one link and one outbox row come from the accepted call above; the five refusals added
    // nothing.
    EXPECT_EQ(count("select count(*) from links;"), 1);
    EXPECT_EQ(count("select count(*) from sync_outbox;"), 1);
    // Linking an entity to itself is accepted.
    auto self = linkReactEntities(store, "note", "n1", "note", "n1", "related-to", "w", SystemClock());
    EXPECT_EQ(self["from_id"], self["to_id"]);
}

TEST_F(EntityLinkTest, HistoryListLimitsAndOrder) {
    // Ids run from h1000 to h1619, all with four digits, so text order agrees with number order.
    // Rows 0 and 1 share the newest time, and row 0 also carries an empty actor and a null
    // revision. 620 rows are enough to make the cap of 500 visible.
    for (int i = 0; i < 620; ++i) {
        db.run("insert into task_history_events (id, workspace_id, task_id, event_type, created_at, actor_type, "
               "field_name, task_revision) values (?, 'w', 't1', 'updated', ?, ?, null, ?);",
               {"h" + std::to_string(1000 + i), i < 2 ? "2024-01-01T00:00:00Z" : "2023-01-01T00:00:00Z",
                i == 0 ? SQLiteValue("") : SQLiteValue("local_user"), i == 0 ? SQLiteValue() : SQLiteValue(i)});
    }
    EXPECT_TRUE(listReactTaskHistory(store, "", std::nullopt).empty());
    // Without a limit 100 rows come back; a given limit is clamped to 1 through 500, so 0 and -3
    // both give 1 and 1000 gives 500.
    EXPECT_EQ(listReactTaskHistory(store, "t1", std::nullopt).size(), 100u);
    EXPECT_EQ(listReactTaskHistory(store, "t1", 0).size(), 1u);
    EXPECT_EQ(listReactTaskHistory(store, "t1", -3).size(), 1u);
    EXPECT_EQ(listReactTaskHistory(store, "t1", 1000).size(), 500u);
    auto top = listReactTaskHistory(store, "t1", 2);
    EXPECT_EQ(top[0]["id"], "h1001") << "equal times come by id descending";
    EXPECT_EQ(top[1]["id"], "h1000");
    // Null field_name stays null, but a null task_revision reads as 0, and the empty actor is kept
    // as empty text.
    EXPECT_TRUE(top[1]["field_name"].is_null());
    EXPECT_EQ(top[1]["actor_type"], "");
    EXPECT_EQ(top[1]["task_revision"], 0);
}

TEST_F(EntityLinkTest, SourceIdentityRows) {
    db.execute("insert into source_identity_map (id, workspace_id, entity_type, entity_id, source, source_key, "
               "source_line, created_at, updated_at) values ('a', 'w', 'task', 't1', 'ics', 'k2', null, 't', 't'), "
               "('b', 'w', 'task', 't1', 'ics', 'k1', 0, 't', 't');");
    auto rows = listReactSourceIdentityMap(store);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["source_key"], "k1");
    EXPECT_EQ(rows[0]["source_line"], 0);
    EXPECT_TRUE(rows[1]["source_line"].is_null());
    EXPECT_TRUE(rows[1]["raw_hash"].is_null());
}

}  // namespace
