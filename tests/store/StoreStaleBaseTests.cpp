/*
 * Settles outbox items that the server refused because their base was stale: the local row and the
 * server's copy are compared, then either the copy overwrites the row or the row is queued again
 * as an update. A table of time pairs pins the comparison first. The fixture then seeds one task
 * and one note, and the tests pass handmade server copies to resolveStaleBaseRejection and read
 * back the row and the pending outbox. Times decide first and the revision breaks ties. Without a
 * last sequence, a copy that wins on time must also have a higher revision than the row to land.
 */
#include "RemoteChangeFixture.h"
#include "core/store/StoreConnection.h"

#include <gtest/gtest.h>

using namespace corvelane;
using test::rowOf;

namespace {

// True means the first time is strictly later, so two spellings of one instant give false. An
// unreadable time on either side gives true, the same leaning as UnreadableTimesKeepTheLocalRow
// further down.
TEST(SyncUpdatedAtNewer, ComparesInstantsAndTreatsUnreadableTimesAsNewer) {
    struct Case {
        const char* first;
        const char* second;
        bool expected;
    };
    // Offsets are applied before comparing: 17:00:01+08:00 is 09:00:01Z, one second later than the
    // second time, and 23:30-10:00 on 28 February is 09:30Z on 1 March, although its text sorts
    // earlier. A time without a zone, a dot without digits and trailing text count as unreadable;
    // read leniently, the first times in those rows would be the earlier ones and give false.
    const Case cases[] = {
        {"2026-03-01T10:00:00Z", "2026-03-01T09:00:00.500Z", true},
        {"2026-03-01T09:00:00.500Z", "2026-03-01T10:00:00Z", false},
        {"2026-03-01T09:00:00.501Z", "2026-03-01T09:00:00.500Z", true},
        {"2026-03-01T09:00:00.5Z", "2026-03-01T09:00:00.500Z", false},
        {"2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z", false},
        {"2026-03-01T09:00:00.000Z", "2026-03-01T09:00:00Z", false},
        {"2026-03-01T17:00:00+08:00", "2026-03-01T09:00:00Z", false},
        {"2026-03-01T17:00:01+08:00", "2026-03-01T09:00:00Z", true},
        {"2026-02-28T23:30:00-10:00", "2026-03-01T09:00:00Z", true},
        {"2026-03-01T08:15:00", "2026-03-01T09:00:00Z", true},
        {"2020-01-01T00:00:00Z", "", true},
        {"2020-01-01T00:00:00Z", "yesterday", true},
        {"", "2026-03-01T09:00:00Z", true},
        {"2026-02-30T09:00:00Z", "2026-03-01T09:00:00Z", true},
        {"2026-03-01T09:00:00.Z", "2026-03-01T10:00:00Z", true},
        {"2026-03-01T09:00:00Zjunk", "2026-03-01T10:00:00Z", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQLiteTaskStore::syncUpdatedAtNewer(c.first, c.second), c.expected) << c.first << " vs " << c.second;
    }
}

// Each test starts from a task at revision 4 and server sequence 3, and a soft-deleted note at
// revision 2 with no server sequence. Both were last updated at 2026-03-01T10:00:00Z, the instant
// the server times are chosen around.
class StoreStaleBaseTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so dir has to come before store for the database to
    // be gone before its folder object is. db is taken from store and has to follow it.
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        // The rows are written with plain SQL, so the outbox starts empty and the items a test
        // finds there come from the resolver.
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't0', 't0');");
        db.run("insert into tasks (id, workspace_id, title, created_at, updated_at, revision, server_seq) values "
               "('tsk_1', 'w', 'local title', '2026-03-01T08:00:00Z', '2026-03-01T10:00:00Z', 4, 3);");
        db.run("insert into notes (id, workspace_id, title, body_markdown, created_at, updated_at, deleted_at, "
               "revision, server_seq) values ('nte_1', 'w', 'local note', 'b', '2026-03-01T08:00:00Z', "
               "'2026-03-01T10:00:00Z', '2026-03-01T10:00:00Z', 2, null);");
    }

    // A discarded updatedAt leaves the key out, which is not the same as sending null. The default
    // revision 5 is above both seeded rows, so a copy that loses under it has lost on time.
    static JSONValue::Object serverCopy(const std::string& type, const std::string& id, nlohmann::json updatedAt,
                                        std::int64_t revision = 5) {
        nlohmann::json copy = {{"id", id}, {"workspace_id", "w"}, {"title", "server title"}, {"revision", revision}};
        if (type == "task") copy["status"] = "completed";
        if (!updatedAt.is_discarded()) copy["updated_at"] = updatedAt;
        return test::payloadOf(copy);
    }
    // Payloads come back in the order the store lists the items. Each item is checked to be an
    // update, since the server already knows a row it refused for its base.
    std::vector<nlohmann::json> queuedPayloads() {
        std::vector<nlohmann::json> payloads;
        for (const auto& item : store.pendingOutboxItems("w")) {
            EXPECT_EQ(item.operation, "update");
            payloads.push_back(nlohmann::json::parse(item.payloadJson));
        }
        return payloads;
    }
};

TEST_F(StoreStaleBaseTest, ANewerLocalRowIsQueuedAgainOnTheServersSequence) {
    // The copy has the higher revision, 5 against 4, but its time is almost an hour earlier and
    // time is weighed first, so the local row stays.
    store.resolveStaleBaseRejection("w", "task", "tsk_1", serverCopy("task", "tsk_1", "2026-03-01T09:00:00.500Z"), 9);
    auto payloads = queuedPayloads();
    ASSERT_EQ(payloads.size(), 1u);
    // Sequence 9 becomes both the base of the queued payload and the row's own server_seq. The
    // revision stays 4, because queueing again is not a new edit.
    EXPECT_EQ(payloads[0]["base_server_seq"], 9);
    EXPECT_EQ(payloads[0]["title"], "local title");
    EXPECT_EQ(payloads[0]["revision"], 4);
    EXPECT_EQ(payloads[0]["workspace_id"], "w");
    auto row = rowOf(db, "tasks", "tsk_1");
    EXPECT_EQ(row["title"], "local title");
    EXPECT_EQ(row["server_seq"], 9);
    auto item = store.pendingOutboxItems("w").front();
    EXPECT_EQ(item.entityType, "task");
    EXPECT_EQ(item.entityId, "tsk_1");
    EXPECT_TRUE(test::isSystemTime(item.createdAt));

    // A later pull of the server's version at that sequence is then stale.
    store.applyRemote(SyncV1Change{"task", "tsk_1", "upsert", serverCopy("task", "tsk_1", "x", 9), 9}, "w");
    // The change has revision 9 against the local 4, yet it is skipped: the row already stands at
    // sequence 9, and an equal sequence brings nothing new.
    EXPECT_EQ(rowOf(db, "tasks", "tsk_1")["title"], "local title");
}

TEST_F(StoreStaleBaseTest, TheServerCopyWinsAtEqualOrLaterTimes) {
    for (const char* serverTime : {"2026-03-01T10:00:00Z", "2026-03-01T10:00:00.000Z", "2026-03-01T18:00:00+08:00"}) {
        // The sequence goes back to 3 because a copy at 7 would be stale on a row already at 7.
        // The revision need not be put back, as a copy with an equal revision wins too.
        db.run("update tasks set title = 'local title', server_seq = 3 where id = 'tsk_1';");
        store.resolveStaleBaseRejection("w", "task", "tsk_1", serverCopy("task", "tsk_1", serverTime), 7);
        auto row = rowOf(db, "tasks", "tsk_1");
        EXPECT_EQ(row["title"], "server title") << serverTime;
        EXPECT_EQ(row["status"], "completed") << serverTime;
        EXPECT_EQ(row["server_seq"], 7) << serverTime;
    }
    // This copy is later in time and comes at sequence 8, one past the stored 7, so it lands
    // without a reset.
    store.resolveStaleBaseRejection("w", "task", "tsk_1", serverCopy("task", "tsk_1", "2026-03-02T00:00:00.250Z"), 8);
    EXPECT_EQ(rowOf(db, "tasks", "tsk_1")["server_seq"], 8);
    EXPECT_TRUE(store.pendingOutboxItems("w").empty());
}

TEST_F(StoreStaleBaseTest, AtTheSameInstantTheHigherRevisionWins) {
    // The local task is at revision 4, updated 2026-03-01T10:00:00Z.
    struct Case {
        const char* what;
        nlohmann::json serverTime;
        nlohmann::json serverRevision;  // discarded: no revision key
        bool localQueued;
    };
    const nlohmann::json none = nlohmann::json(nlohmann::json::value_t::discarded);
    // 18:00+08:00 is 10:00Z, so that row is a tie and revision 3 loses to 4. The text "9" and the
    // fraction 4.5 would beat 4 if read as numbers, but they count as 0. The last two rows show
    // that the revision matters only in a tie: revision 1 wins by being a second later, and 9
    // loses by being a second earlier.
    const Case cases[] = {
        {"lower revision", "2026-03-01T10:00:00Z", 3, true},
        {"lower revision, same instant in another zone", "2026-03-01T18:00:00+08:00", 3, true},
        {"lower revision, same instant with a fraction", "2026-03-01T10:00:00.000Z", 3, true},
        {"equal revision: the server's copy", "2026-03-01T10:00:00Z", 4, false},
        {"higher revision", "2026-03-01T10:00:00Z", 5, false},
        {"no revision counts as 0", "2026-03-01T10:00:00Z", none, true},
        {"a text revision counts as 0", "2026-03-01T10:00:00Z", "9", true},
        {"a fractional revision counts as 0", "2026-03-01T10:00:00Z", 4.5, true},
        {"a later time wins over a lower revision", "2026-03-01T10:00:01Z", 1, false},
        {"an earlier time loses to a higher revision", "2026-03-01T09:59:59Z", 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have put the server's values in the row or left an item in the
        // queue, so both are reset.
        db.execute("delete from sync_outbox; update tasks set title = 'local title', status = 'open', revision = 4, "
                   "server_seq = 3, updated_at = '2026-03-01T10:00:00Z' where id = 'tsk_1';");
        // serverCopy takes a whole number as revision, so text, fractions and a missing key have
        // to be set on the finished object.
        JSONValue::Object copy = serverCopy("task", "tsk_1", c.serverTime);
        if (c.serverRevision.is_discarded()) {
            copy.erase("revision");
        } else {
            copy["revision"] = JSONValue::decode(c.serverRevision);
        }
        store.resolveStaleBaseRejection("w", "task", "tsk_1", copy, 7);
        auto row = rowOf(db, "tasks", "tsk_1");
        // The row moves to the server's sequence whichever side wins.
        EXPECT_EQ(row["server_seq"], 7);
        if (c.localQueued) {
            EXPECT_EQ(row["title"], "local title");
            auto payloads = queuedPayloads();
            ASSERT_EQ(payloads.size(), 1u);
            EXPECT_EQ(payloads[0]["revision"], 4);
            EXPECT_EQ(payloads[0]["base_server_seq"], 7);
        } else {
            EXPECT_EQ(row["title"], "server title");
            EXPECT_TRUE(store.pendingOutboxItems("w").empty());
        }
    }
    // Notes follow the same rule: the soft-deleted note is at revision 2.
    store.resolveStaleBaseRejection("w", "note", "nte_1", serverCopy("note", "nte_1", "2026-03-01T10:00:00Z", 1), 5);
    EXPECT_EQ(rowOf(db, "notes", "nte_1")["title"], "local note");
    // The last table case left a task item in the queue, so the note's item is the one at the
    // back.
    EXPECT_EQ(queuedPayloads().back()["base_server_seq"], 5);
    // Equal revisions go to the server. The note stands at sequence 5 by now, so the copy needs 6
    // to land.
    store.resolveStaleBaseRejection("w", "note", "nte_1", serverCopy("note", "nte_1", "2026-03-01T10:00:00Z", 2), 6);
    EXPECT_EQ(rowOf(db, "notes", "nte_1")["title"], "server title");
}

TEST_F(StoreStaleBaseTest, UnreadableTimesKeepTheLocalRow) {
    const nlohmann::json missing = nlohmann::json(nlohmann::json::value_t::discarded);
    // A missing key, a number and a word are all unreadable times. Revision 5 would win a tie, but
    // no tie is seen.
    for (const nlohmann::json& serverTime : {missing, nlohmann::json(1234), nlohmann::json("soon")}) {
        store.resolveStaleBaseRejection("w", "task", "tsk_1", serverCopy("task", "tsk_1", serverTime), 10);
    }
    // Here the local time is the unreadable one, as it has no zone, so even a server time in 2030
    // does not win.
    db.run("update notes set updated_at = '2026-03-01T08:15:00' where id = 'nte_1';");
    store.resolveStaleBaseRejection("w", "note", "nte_1", serverCopy("note", "nte_1", "2030-01-01T00:00:00Z"), 4);
    auto payloads = queuedPayloads();
    // Three items for the task and one for the note: repeated items for one row are not folded
    // together.
    ASSERT_EQ(payloads.size(), 4u);
    EXPECT_EQ(payloads[3]["base_server_seq"], 4);
    EXPECT_EQ(payloads[3]["kind"], "manual");
    EXPECT_EQ(rowOf(db, "tasks", "tsk_1")["title"], "local title");
    EXPECT_EQ(rowOf(db, "notes", "nte_1")["title"], "local note");
}

TEST_F(StoreStaleBaseTest, WithoutALastSequenceTheBaseIsTheStoredOneAndTheCopyIsJudgedByRevision) {
    store.resolveStaleBaseRejection("w", "task", "tsk_1", serverCopy("task", "tsk_1", "2026-03-01T09:00:00Z"),
                                    std::nullopt);
    store.resolveStaleBaseRejection("w", "note", "nte_1", serverCopy("note", "nte_1", "2026-03-01T09:00:00Z"),
                                    std::nullopt);
    auto payloads = queuedPayloads();
    ASSERT_EQ(payloads.size(), 2u);
    // With no sequence from the server, the base is the row's own: 3 for the task, and 0 for the
    // note, whose server_seq is null.
    EXPECT_EQ(payloads[0]["base_server_seq"], 3);
    EXPECT_EQ(payloads[1]["base_server_seq"], 0);
    EXPECT_EQ(rowOf(db, "tasks", "tsk_1")["server_seq"], 3);

    // The soft-deleted note is found and compared; by revision 2 is stale, 3 lands.
    store.resolveStaleBaseRejection("w", "note", "nte_1", serverCopy("note", "nte_1", "2026-03-01T11:00:00Z", 2),
                                    std::nullopt);
    // The copy is an hour later, so time does not stop it, but an equal revision does. This
    // differs from a call with a sequence, where an equal revision lets the copy in.
    EXPECT_EQ(rowOf(db, "notes", "nte_1")["title"], "local note");
    store.resolveStaleBaseRejection("w", "note", "nte_1", serverCopy("note", "nte_1", "2026-03-01T11:00:00Z", 3),
                                    std::nullopt);
    auto row = rowOf(db, "notes", "nte_1");
    EXPECT_EQ(row["title"], "server title");
    // The copy carries no deleted_at, and landing it clears the local one, so the note is live
    // again.
    EXPECT_EQ(row["deleted_at"], nullptr);
}

TEST_F(StoreStaleBaseTest, RefusalsPassThroughAndChangeNothing) {
    // The copy is years later than the row, so only its workspace can be the reason for the
    // refusal.
    JSONValue::Object foreignCopy = serverCopy("task", "tsk_1", "2030-01-01T00:00:00Z");
    foreignCopy["workspace_id"] = JSONValue::string("elsewhere");
    struct Case {
        const char* what;
        std::function<void()> call;
        SQLiteTaskStoreError expected;
    };
    const Case cases[] = {
        {"tag", [&] { store.resolveStaleBaseRejection("w", "tag", "tag_1", serverCopy("tag", "tag_1", "x"), 1); },
         SQLiteTaskStoreError::sqlite("stale_base resolution supports task/note only.")},
        {"missing task",
         [&] { store.resolveStaleBaseRejection("w", "task", "tsk_missing", serverCopy("task", "tsk_missing", "x"), 1); },
         SQLiteTaskStoreError::taskNotFound("tsk_missing")},
        {"missing note",
         [&] { store.resolveStaleBaseRejection("w", "note", "nte_missing", serverCopy("note", "nte_missing", "x"), 1); },
         SQLiteTaskStoreError::noteNotFound("nte_missing")},
        {"server copy of another workspace",
         [&] { store.resolveStaleBaseRejection("w", "task", "tsk_1", foreignCopy, 20); },
         SQLiteTaskStoreError::sqlite("Workspace mismatch.")},
    };
    for (const auto& c : cases) {
        // Taken anew before each call, so a refusal that came after a partial write would show up
        // as a difference.
        nlohmann::json before = test::storeSnapshot(db);
        EXPECT_EQ(test::storeError(c.call), c.expected) << c.what;
        EXPECT_EQ(test::storeSnapshot(db), before) << c.what;
    }
}

}  // namespace
