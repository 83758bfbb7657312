/*
 * Drives a store backed by a real SQLite file and checks that a change leaves matching rows in
 * write_audit and sync_outbox, or no row at all. The fixture seeds one workspace and three tasks
 * whose server_seq is null, 0 and 7, and the tests read rows back over the store's own connection.
 * Direct calls to recordAudit and enqueueOutbox run inside transaction so that they stand or fall
 * together, while recordChange and recordChangeText write both rows from one call. The link test
 * follows one row through insert, delete and revival, and the last test checks the shape of the
 * clock's text.
 */
#include "core/base/Clock.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <regex>

using namespace corvelane;

namespace {

// Each case once with the object payload and once with its canonical text.
template <typename Case, std::size_t N>
std::vector<std::pair<Case, bool>> casesTimesForms(const Case (&cases)[N]) {
    // Pairs hold copies of the cases and keep their order, the object form (false) ahead of the
    // text form (true). Three cases give six pairs.
    std::vector<std::pair<Case, bool>> out;
    for (const auto& c : cases) {
        out.emplace_back(c, false);
        out.emplace_back(c, true);
    }
    return out;
}

class AuditOutboxTest : public ::testing::Test {
protected:
    // Declaration order matters: store opens a file inside dir, and db refers to the connection
    // held by store. Destruction runs in reverse, so the store goes before the directory object.
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
        // The three server_seq values are what the base_server_seq tests turn on: no sequence, a
        // zero, and a real one.
        db.run("insert into tasks (id, workspace_id, title, created_at, updated_at, server_seq) "
               "values ('t-null', 'w', 'x', 't', 't', null), ('t-zero', 'w', 'x', 't', 't', 0), "
               "('t-seven', 'w', 'x', 't', 't', 7);");
    }
    // Takes the newest row by rowid, because rows written with the same "now" can't be told apart
    // by time. At least one outbox row must exist, since front() on an empty vector is undefined.
    std::string lastPayload() {
        return test::textColumn(db, "select payload_json from sync_outbox order by rowid desc limit 1;").front();
    }
};

TEST_F(AuditOutboxTest, OneWriteLeavesItsAuditAndOutboxRows) {
    // Both payloads name title before b. The expected texts have b first, because the stored text
    // has its keys sorted.
    store.transaction([&] {
        store.recordAudit("w", "task", "t-null", "create", {{"title", "x"}, {"b", 1}}, "2024-05-01T08:30:00Z",
                          "local_user");
        store.enqueueOutbox("w", "task", "t-null", "create", {{"title", "x"}, {"b", 1}}, "2024-05-01T08:30:00Z");
    });
    auto audit = db.prepare("select id, entity_type, entity_id, operation, actor, payload_json, created_at "
                            "from write_audit;");
    ASSERT_TRUE(audit.step());
    // regex_match must cover the whole string. The fixed 4 and the [89AB] digit are the version
    // and variant of a random UUID. Audit ids are upper case without a prefix, outbox ids lower
    // case after "out_".
    EXPECT_TRUE(std::regex_match(audit.text(0), std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    EXPECT_EQ(audit.text(4), "local_user");
    EXPECT_EQ(audit.text(5), R"({"b":1,"title":"x"})");
    EXPECT_EQ(audit.text(6), "2024-05-01T08:30:00Z");
    // A second step that finds nothing proves there was exactly one audit row.
    EXPECT_FALSE(audit.step());

    auto outbox = db.prepare("select id, status, payload_json, attempted_at, error_message from sync_outbox;");
    ASSERT_TRUE(outbox.step());
    EXPECT_TRUE(std::regex_match(outbox.text(0),
                                 std::regex("out_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(outbox.text(1), "pending");
    EXPECT_EQ(outbox.text(2), R"({"b":1,"title":"x"})");
    // A new row has not been attempted yet, so both the attempt time and the error start as null.
    EXPECT_TRUE(outbox.isNull(3));
    EXPECT_TRUE(outbox.isNull(4));
}

TEST_F(AuditOutboxTest, BaseServerSequenceComesFromTheStoredRow) {
    struct Case {
        const char* entityType;
        const char* id;
        nlohmann::json payload;
        const char* expected;
    };
    // A stored sequence above zero is written over whatever the payload carries: for t-seven a
    // payload value of 3 becomes 7. A null or zero sequence or a missing row adds nothing, so
    // t-zero keeps its 3. The tag case reuses the id t-seven to show that the tasks row is not
    // consulted for another entity type.
    const Case cases[] = {
        {"task", "t-null", {{"id", "t-null"}}, R"({"id":"t-null"})"},
        {"task", "t-zero", {{"id", "t-zero"}}, R"({"id":"t-zero"})"},
        {"task", "t-seven", {{"id", "t-seven"}}, R"({"base_server_seq":7,"id":"t-seven"})"},
        {"task", "t-seven", {{"base_server_seq", 3}}, R"({"base_server_seq":7})"},
        {"task", "t-zero", {{"base_server_seq", 3}}, R"({"base_server_seq":3})"},
        {"task", "missing", {{"id", "missing"}}, R"({"id":"missing"})"},
        {"tag", "t-seven", {{"id", "t-seven"}}, R"({"id":"t-seven"})"},
    };
    for (const auto& c : cases) {
        // Rows from earlier cases stay in the table, which is why the check reads the last one.
        store.transaction([&] { store.enqueueOutbox("w", c.entityType, c.id, "update", c.payload, "now"); });
        EXPECT_EQ(lastPayload(), c.expected) << c.entityType << " " << c.id;
    }
}

TEST_F(AuditOutboxTest, FailingOutboxRowRollsBackTheWrite) {
    // The failing call comes last on purpose: the task and its audit row are already written when
    // the unknown workspace makes enqueueOutbox throw. The exception has to leave the lambda for
    // the transaction to undo them.
    EXPECT_ANY_THROW(store.transaction([&] {
        db.run("insert into tasks (id, workspace_id, title, created_at, updated_at) values ('n', 'w', 'x', 't', 't');");
        store.recordAudit("w", "task", "n", "create", nlohmann::json::object(), "now", "local_user");
        store.enqueueOutbox("no-such-workspace", "task", "n", "create", nlohmann::json::object(), "now");
    }));
    EXPECT_EQ(db.int64("select count(*) from tasks where id = 'n';"), 0);
    EXPECT_EQ(db.int64("select count(*) from write_audit;"), 0);
}

TEST_F(AuditOutboxTest, OneChangeWritesBothRowsWithTheSequenceOnlyInTheOutbox) {
    struct Case {
        const char* name;
        SQLiteTaskStore::Change change;
        SQLiteTaskStore::ChangeOrder order;
        const char* outboxPayload;
    };
    // The fourth field of a change is the outbox operation and the fifth the audit operation, so
    // one change can be "update" in one table and "archive" in the other. The trailing false in
    // the second case keeps the sequence out although t-seven has 7 stored.
    const Case cases[] = {
        {"a sequenced task", {"w", "task", "t-seven", "update", "archive"}, SQLiteTaskStore::ChangeOrder::outboxFirst,
         R"({"base_server_seq":7,"title":"x"})"},
        {"a row said to be bare", {"w", "task", "t-seven", "upsert", "import", "migration", false},
         SQLiteTaskStore::ChangeOrder::auditFirst, R"({"title":"x"})"},
        {"a graph row", {"w", "tag", "t-seven", "create", "create"}, SQLiteTaskStore::ChangeOrder::outboxFirst,
         R"({"title":"x"})"},
    };
    // The object form and the text form (payload already canonical) write
    // the same rows.
    for (const auto& [c, asText] : casesTimesForms(cases)) {
        SCOPED_TRACE(std::string(c.name) + (asText ? " as text" : " as object"));
        // All six passes share one store, so both tables are emptied for the single-row checks
        // below to hold.
        db.execute("delete from write_audit; delete from sync_outbox;");
        store.transaction([&] {
            if (asText) store.recordChangeText(c.change, R"({"title":"x"})", "2024-05-01T08:30:00Z", c.order);
            else store.recordChange(c.change, {{"title", "x"}}, "2024-05-01T08:30:00Z", c.order);
        });
        auto outbox = db.prepare("select entity_type, entity_id, operation, payload_json, created_at from sync_outbox;");
        ASSERT_TRUE(outbox.step());
        EXPECT_EQ(outbox.text(0), c.change.entityType);
        EXPECT_EQ(outbox.text(1), c.change.entityId);
        EXPECT_EQ(outbox.text(2), c.change.outboxOperation);
        EXPECT_EQ(outbox.text(3), c.outboxPayload);
        EXPECT_EQ(outbox.text(4), "2024-05-01T08:30:00Z");
        EXPECT_FALSE(outbox.step());
        auto audit = db.prepare("select entity_type, entity_id, operation, actor, payload_json, created_at "
                                "from write_audit;");
        ASSERT_TRUE(audit.step());
        EXPECT_EQ(audit.text(0), c.change.entityType);
        EXPECT_EQ(audit.text(1), c.change.entityId);
        EXPECT_EQ(audit.text(2), c.change.auditOperation);
        EXPECT_EQ(audit.text(3), c.change.actor);
        // The audit text stays as it was passed in, even in the case where the outbox text gained
        // base_server_seq 7.
        EXPECT_EQ(audit.text(4), R"({"title":"x"})");
        EXPECT_EQ(audit.text(5), "2024-05-01T08:30:00Z");
        EXPECT_FALSE(audit.step());
    }
}

TEST_F(AuditOutboxTest, AChangeWithItsOwnAuditPayloadKeepsItOutOfTheOutbox) {
    for (auto order : {SQLiteTaskStore::ChangeOrder::outboxFirst, SQLiteTaskStore::ChangeOrder::auditFirst}) {
        db.execute("delete from write_audit; delete from sync_outbox;");
        store.transaction([&] {
            // The first payload goes to the outbox and the second to the audit row. The extra
            // braces after "orders" make an array holding one object; with one pair fewer it would
            // be the object itself.
            store.recordChange({"w", "task", "t-seven", "update", "reorder"}, {{"title", "x"}, {"id", "t-seven"}},
                               {{"orders", {{{"id", "t-seven"}, {"manual_order", 2.5}}}}}, "2024-05-01T08:30:00Z",
                               order);
        });
        EXPECT_EQ(test::textColumn(db, "select payload_json from sync_outbox;"),
                  std::vector<std::string>{R"({"base_server_seq":7,"id":"t-seven","title":"x"})"});
        // Joining operation and payload with '|' checks both in one comparison, and comparing
        // whole vectors also proves there is one row.
        EXPECT_EQ(test::textColumn(db, "select operation || '|' || payload_json from write_audit;"),
                  std::vector<std::string>{R"(reorder|{"orders":[{"id":"t-seven","manual_order":2.5}]})"});
    }
    // Either payload out of UTF-8 fails the change before any row.
    db.execute("delete from write_audit; delete from sync_outbox;");
    // The byte 0xFF can't occur in UTF-8. Each pair spoils one side and leaves the other valid.
    const std::pair<nlohmann::json, nlohmann::json> bad[] = {
        {{{"title", "ok"}}, {{"name", "bad \xFF"}}},
        {{{"title", "bad \xFF"}}, {{"name", "ok"}}},
    };
    for (const auto& [outboxPayload, auditPayload] : bad) {
        // No transaction surrounds this call, so the change itself must leave nothing behind. The
        // second pair is the telling one: with auditFirst its audit payload is valid, and a row
        // written before the outbox payload was checked would make the sum 1.
        EXPECT_THROW(store.recordChange({"w", "smart_list", "sml_1", "update", "update"}, outboxPayload, auditPayload,
                                        "now", SQLiteTaskStore::ChangeOrder::auditFirst),
                     SQLiteTaskStoreError);
        EXPECT_EQ(db.int64("select count(*) from write_audit;") + db.int64("select count(*) from sync_outbox;"), 0);
    }
}

TEST_F(AuditOutboxTest, AChangeWhosePayloadIsNotUTF8WritesNeitherRow) {
    const SQLiteTaskStore::ChangeOrder orders[] = {SQLiteTaskStore::ChangeOrder::outboxFirst,
                                                   SQLiteTaskStore::ChangeOrder::auditFirst};
    for (const auto& [order, asText] : casesTimesForms(orders)) {
        // Caught by hand instead of with EXPECT_THROW so that the error value can be compared.
        // Both forms and both orders must give the same error.
        try {
            if (asText) store.recordChangeText({"w", "task", "t-null", "update", "update"}, "{\"title\":\"bad \xFF\"}",
                                               "now", order);
            else store.recordChange({"w", "task", "t-null", "update", "update"}, {{"title", "bad \xFF"}}, "now", order);
            // ADD_FAILURE records the failure without throwing, so the row counts below are still
            // checked.
            ADD_FAILURE() << "an invalid payload was written";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::sqlite("Failed to encode sync payload."));
        }
        EXPECT_EQ(db.int64("select count(*) from write_audit;"), 0);
        EXPECT_EQ(db.int64("select count(*) from sync_outbox;"), 0);
    }
}

TEST_F(AuditOutboxTest, ALinkIsInsertedOnceRevivedWhenDeletedAndLeftAloneWhenLive) {
    const SQLiteTaskStore::LinkKey key{"w", "task", "t-null", "note", "n-1", "related"};
    auto linkRows = [&] { return db.int64("select count(*) from links;"); };
    // Sorting by rowid lists the operations in the order they were written.
    auto outboxWords = [&] { return test::textColumn(db, "select operation from sync_outbox order by rowid;"); };

    EXPECT_FALSE(store.findLink(key));
    EXPECT_TRUE(store.reviveOrInsertLink(key, "t1"));
    const auto inserted = store.findLink(key);
    // An ASSERT, because the value is dereferenced from here on.
    ASSERT_TRUE(inserted);
    EXPECT_FALSE(inserted->deleted);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(inserted->id.rfind("lnk_", 0), 0u);
    EXPECT_FALSE(store.reviveOrInsertLink(key, "t2")) << "a live link was written again";

    // Soft deletion keeps the row, so findLink still returns it, now marked as deleted.
    ASSERT_TRUE(store.softDeleteGraph("links", inserted->id, "w", "t3"));
    EXPECT_TRUE(store.findLink(key)->deleted);
    EXPECT_TRUE(store.reviveOrInsertLink(key, "t4"));
    EXPECT_FALSE(store.findLink(key)->deleted);
    EXPECT_EQ(store.findLink(key)->id, inserted->id) << "the deleted row is revived, not replaced";
    EXPECT_EQ(linkRows(), 1);
    // Without a where clause this relies on the single row confirmed just above.
    EXPECT_EQ(db.int64("select revision from links;"), 2);
    // The refused call at t2 left no entry. The revival at t4 goes out as an update, not as a
    // second create.
    EXPECT_EQ(outboxWords(), (std::vector<std::string>{"create", "delete", "update"}));
    EXPECT_EQ(db.int64("select count(*) from write_audit where entity_type = 'link';"), 3);

    const SQLiteTaskStore::LinkKey otherRelation{"w", "task", "t-null", "note", "n-1", "context-note"};
    EXPECT_TRUE(store.reviveOrInsertLink(otherRelation, "t5"));
    EXPECT_EQ(linkRows(), 2) << "another relation is another link";
}

TEST(SystemClockText, IsTwentyCharactersOfUTC) {
    // Ten characters of date, the T, eight of time and the Z make twenty, which leaves no room for
    // fractions of a second.
    std::string now = SystemClock().nowISO8601();
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)"))) << now;
}

}  // namespace
