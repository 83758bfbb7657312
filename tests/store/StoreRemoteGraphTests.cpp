/*
 * Checks how the store takes in changes that arrive from sync: smart lists and their members,
 * tags, links and tag attachments. A test builds a JSON payload, wraps it with remoteChange, hands
 * it to the store through the fixture's apply, and reads the tables back over the store's own
 * database connection. Refusals are checked by the error raised and by equal store snapshots
 * before and after. GoogleTest builds a new fixture per test, so tests share builders and seed
 * rows but no data. Inside a test the calls build on one another, so their order matters.
 */
#include "core/base/JSONDecodingError.h"
#include "core/store/StoreConnection.h"
#include "RemoteChangeFixture.h"

#include <gtest/gtest.h>

using namespace corvelane;
using test::remoteChange;
using test::rowOf;

namespace {

// Member order matters here: store is built from a path inside dir, and db is taken from store, so
// dir has to come first and db last. Destruction runs the other way, which ends the store before
// its directory object.
class StoreRemoteGraphTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    // Seeds by plain SQL instead of through the store, so rows can be put straight into states
    // such as purged or owned by another workspace. The short texts 'c', 'u', 'd' and 't0' stand
    // in for timestamps and make it easy to see later whether a column was overwritten.
    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values "
               "('w', 'W', 't0', 't0'), ('other', 'O', 't0', 't0');");
        // One task per state a reference can meet: live, deleted but still held, purged
        // (deleted_at and purged_at both set), and live in another workspace. The membership, link
        // and attachment tests depend on these differences.
        db.run("insert into tasks (id, workspace_id, title, created_at, updated_at, deleted_at, purged_at) values "
               "('tsk_live', 'w', 'a', 'c', 'u', null, null), ('tsk_deleted', 'w', 'b', 'c', 'u', 'd', null), "
               "('tsk_purged', 'w', 'c', 'c', 'u', 'd', 'p'), ('tsk_foreign', 'other', 'd', 'c', 'u', null, null);");
        db.run("insert into notes (id, workspace_id, title, created_at, updated_at, deleted_at) values "
               "('nte_live', 'w', 'n', 'c', 'u', null), ('nte_deleted', 'w', 'm', 'c', 'u', 'd');");
        // The revision 2 of tag_held is a fixed point for later tests: an incoming revision of 2
        // is stale and 3 is applied.
        db.run("insert into tags (id, workspace_id, name, created_at, updated_at, revision) values "
               "('tag_held', 'w', 'held', 'c', 'u', 2), ('tag_foreign', 'other', 'foreign', 'c', 'u', 0);");
    }
    // The receiving workspace is fixed to "w", so a payload that names "other" disagrees with it,
    // and rows of 'other' count as foreign.
    void apply(const SyncV1Change& change) { store.applyRemote(change, "w"); }

    // Holds the fields a list needs and leaves out optional ones such as operator, pinned and
    // color, so a test can see their defaults. filters_json is text that itself contains JSON, not
    // a nested object.
    static nlohmann::json listPayload(const std::string& id) {
        return {{"id", id},
                {"workspace_id", "w"},
                {"name", "Today"},
                {"filters_json", R"({"status":"open"})"},
                {"created_at", "2026-03-01T08:00:00Z"},
                {"updated_at", "2026-03-01T09:00:00Z"}};
    }
    // The id is made from both ends, for example "sml_1:tsk_live", so the same list and task give
    // the same id again.
    static nlohmann::json memberPayload(const std::string& listId, const std::string& taskId) {
        return {{"id", listId + ":" + taskId}, {"workspace_id", "w"}, {"smart_list_id", listId}, {"task_id", taskId}};
    }
    static nlohmann::json tagPayload(const std::string& id, std::int64_t revision) {
        return {{"id", id},           {"workspace_id", "w"},  {"name", "Work"}, {"color", "#f00"},
                {"created_at", "c1"}, {"updated_at", "u1"},   {"deleted_at", nullptr}, {"revision", revision}};
    }
    // Carries neither updated_at nor deleted_at, unlike the tag payload. The ends are free
    // parameters so that tests can build forbidden pairs as well as allowed ones.
    static nlohmann::json linkPayload(const std::string& id, const std::string& fromType, const std::string& fromId,
                                      const std::string& toType, const std::string& toId) {
        return {{"id", id},         {"workspace_id", "w"},     {"from_type", fromType},
                {"from_id", fromId}, {"to_type", toType},      {"to_id", toId},
                {"relation_type", "related-to"}, {"created_at", "c1"}, {"revision", 1}};
    }
    // Has no updated_at or deleted_at either; a test that needs a deletion time has to add one.
    static nlohmann::json attachmentPayload(const std::string& id, const std::string& entityType,
                                            const std::string& entityId, const std::string& tagId) {
        return {{"id", id},           {"workspace_id", "w"}, {"entity_type", entityType}, {"entity_id", entityId},
                {"tag_id", tagId},    {"created_at", "c1"},  {"revision", 1}};
    }
};

// ---- Smart lists -----------------------------------------------------------

TEST_F(StoreRemoteGraphTest, SmartListUpsertStoresEachColumnByItsRule) {
    nlohmann::json payload = listPayload("sml_1");
    // pinned is the integer 1 while archived is a real boolean. The pair shows that the two are
    // not treated alike: 1 is stored as 0, true as 1.
    payload.update({{"pinned", 1}, {"archived", true}, {"manual_order", 4.5}, {"parent_id", "sml_0"},
                    {"color", "blue"}, {"color_priority", 3}});
    apply(remoteChange("smart_list", "sml_1", "upsert", payload));
    auto row = rowOf(db, "smart_lists", "sml_1");
    EXPECT_EQ(row["name"], "Today");
    EXPECT_EQ(row["filters_json"], R"({"status":"open"})");
    // The payload has no operator, so this is the default.
    EXPECT_EQ(row["operator"], "and");
    EXPECT_EQ(row["pinned"], 0);
    EXPECT_EQ(row["archived"], 1);
    EXPECT_EQ(row["manual_order"], 4.5);
    EXPECT_EQ(row["parent_id"], "sml_0");
    EXPECT_EQ(row["color"], "blue");
    EXPECT_EQ(row["color_priority"], 3);
    // The list's updated_at also moves the workspace's own updated_at, which was seeded as 't0'.
    EXPECT_EQ(rowOf(db, "workspaces", "w")["updated_at"], "2026-03-01T09:00:00Z");

    // icon_key is not part of the payload, so a value set locally has to survive the next upsert.
    // Replacing the whole row would lose it.
    db.run("update smart_lists set icon_key = 'star' where id = 'sml_1';");
    nlohmann::json older = listPayload("sml_1");
    // Smart lists are not guarded by time: this change is dated 2020, older than the stored row,
    // and still wins. Bad optional values fall back instead of being refused, so the text "x"
    // gives a manual_order of 0.0 and a color_priority of -1 gives null. The archived flag, absent
    // here, goes back to 0, while created_at keeps its first value.
    older.update({{"name", "Older"}, {"operator", "or"}, {"pinned", true}, {"manual_order", "x"},
                  {"color_priority", -1}, {"created_at", "2020-01-01T00:00:00Z"}, {"updated_at", "2020-01-01T00:00:00Z"}});
    apply(remoteChange("smart_list", "sml_1", "upsert", older));
    row = rowOf(db, "smart_lists", "sml_1");
    EXPECT_EQ(row["name"], "Older");
    EXPECT_EQ(row["operator"], "or");
    EXPECT_EQ(row["pinned"], 1);
    EXPECT_EQ(row["archived"], 0);
    EXPECT_EQ(row["manual_order"], 0.0);
    EXPECT_EQ(row["color_priority"], nullptr);
    EXPECT_EQ(row["created_at"], "2026-03-01T08:00:00Z");
    EXPECT_EQ(row["updated_at"], "2020-01-01T00:00:00Z");
    EXPECT_EQ(row["icon_key"], "star");
    // Applying a remote change must not queue it for sending again or write an audit entry. Counts
    // cannot be negative, so a sum of 0 proves that both tables are empty.
    EXPECT_EQ(db.int64("select count(*) from sync_outbox;") + db.int64("select count(*) from write_audit;"), 0);
}

// A list delete keeps the row and sets archived, and its payload goes through the same checks as
// an upsert.
TEST_F(StoreRemoteGraphTest, SmartListDeleteArchivesButStillNeedsAWholeList) {
    apply(remoteChange("smart_list", "sml_1", "upsert", listPayload("sml_1")));
    nlohmann::json deletion = listPayload("sml_1");
    deletion["updated_at"] = "2026-03-02T00:00:00Z";
    apply(remoteChange("smart_list", "sml_1", "delete", deletion));
    auto row = rowOf(db, "smart_lists", "sml_1");
    EXPECT_EQ(row["archived"], 1);
    EXPECT_EQ(row["updated_at"], "2026-03-02T00:00:00Z");
    EXPECT_EQ(row["name"], "Today");

    // The list is already stored with a name, yet the delete is refused: the payload has to be
    // complete by itself and is not filled in from the row.
    nlohmann::json nameless = listPayload("sml_1");
    nameless.erase("name");
    EXPECT_EQ(test::storeError([&] { apply(remoteChange("smart_list", "sml_1", "delete", nameless)); }),
              SQLiteTaskStoreError::sqlite("Malformed smart list sync change."));
    // Deleting an unknown list is accepted and leaves no row. Tags behave differently, as an
    // unknown tag is stored as deleted.
    EXPECT_NO_THROW(apply(remoteChange("smart_list", "sml_never", "delete", listPayload("sml_never"))));
    EXPECT_TRUE(rowOf(db, "smart_lists", "sml_never").is_null());
}

// Two kinds of refusal occur. Structural problems give the store's "Malformed" error, while
// filters_json that is present but cannot be decoded gives a JSONDecodingError.
TEST_F(StoreRemoteGraphTest, SmartListRefusalsChangeNothing) {
    const auto malformed = SQLiteTaskStoreError::sqlite("Malformed smart list sync change.");
    // Both helpers take the payload by value and return the changed copy, so one case cannot
    // affect the next.
    auto without = [](nlohmann::json payload, const char* key) {
        payload.erase(key);
        return payload;
    };
    auto with = [](nlohmann::json payload, const char* key, nlohmann::json value) {
        payload[key] = value;
        return payload;
    };
    struct Case {
        const char* what;
        SyncV1Change change;
        // An empty optional means that a JSONDecodingError is expected instead of a store error.
        std::optional<SQLiteTaskStoreError> expected;
    };
    // Each entry spoils one thing in an otherwise acceptable change. With the empty id the payload
    // id is empty too, so a mismatch cannot be the cause. The member case names a list that is not
    // stored, yet reports the malformed error, so the operation is judged before the list is
    // looked up. The array case is a delete, which shows that deletes decode the filters too.
    const Case cases[] = {
        {"bad operation", remoteChange("smart_list", "sml_1", "update", listPayload("sml_1")), malformed},
        {"empty id", remoteChange("smart_list", "", "upsert", listPayload("")), malformed},
        {"payload id differs", remoteChange("smart_list", "sml_1", "upsert", listPayload("sml_2")), malformed},
        {"other workspace", remoteChange("smart_list", "sml_1", "upsert", with(listPayload("sml_1"), "workspace_id", "other")),
         malformed},
        {"member of another operation",
         remoteChange("smart_list_member", "sml_1:tsk_live", "patch", memberPayload("sml_1", "tsk_live")), malformed},
        {"filters missing", remoteChange("smart_list", "sml_1", "upsert", without(listPayload("sml_1"), "filters_json")),
         malformed},
        {"created_at missing", remoteChange("smart_list", "sml_1", "upsert", without(listPayload("sml_1"), "created_at")),
         malformed},
        {"updated_at not text", remoteChange("smart_list", "sml_1", "upsert", with(listPayload("sml_1"), "updated_at", 5)),
         malformed},
        {"filters not JSON", remoteChange("smart_list", "sml_1", "upsert", with(listPayload("sml_1"), "filters_json", "{")),
         std::nullopt},
        {"filters of the wrong shape",
         remoteChange("smart_list", "sml_1", "upsert", with(listPayload("sml_1"), "filters_json", R"({"status":1})")),
         std::nullopt},
        {"filters an array",
         remoteChange("smart_list", "sml_1", "delete", with(listPayload("sml_1"), "filters_json", "[]")), std::nullopt},
    };
    for (const auto& c : cases) {
        // Taken anew for each case, so a failure is reported under the case that caused the
        // change.
        nlohmann::json before = test::storeSnapshot(db);
        if (c.expected) {
            EXPECT_EQ(test::storeError([&] { apply(c.change); }), c.expected) << c.what;
        } else {
            EXPECT_THROW(apply(c.change), JSONDecodingError) << c.what;
        }
        EXPECT_EQ(test::storeSnapshot(db), before) << c.what;
    }
}

// Membership needs a task that is not purged and a list that is stored, both in the workspace. A
// deleted task and an archived list still qualify.
TEST_F(StoreRemoteGraphTest, MembershipsNeedAHeldTaskAndListOfTheWorkspace) {
    apply(remoteChange("smart_list", "sml_1", "upsert", listPayload("sml_1")));
    nlohmann::json archived = listPayload("sml_archived");
    archived["archived"] = true;
    apply(remoteChange("smart_list", "sml_archived", "upsert", archived));

    const auto refused = SQLiteTaskStoreError::invalidField("smart_list_member");
    // In each pair one end is unusable and the other is fine: a foreign, a purged and a missing
    // task against a stored list, then a missing list against a live task.
    for (const auto& [listId, taskId] : {std::pair{"sml_1", "tsk_foreign"}, std::pair{"sml_1", "tsk_purged"},
                                          std::pair{"sml_1", "tsk_missing"}, std::pair{"sml_missing", "tsk_live"}}) {
        EXPECT_EQ(test::storeError([&] {
                      apply(remoteChange("smart_list_member", "m", "upsert",
                                         {{"id", "m"}, {"workspace_id", "w"}, {"smart_list_id", listId},
                                          {"task_id", taskId}}));
                  }),
                  refused)
            << listId << " " << taskId;
    }
    // An id of the wrong JSON type is refused even on delete, instead of being treated as a
    // membership that does not exist.
    nlohmann::json numericIds = {{"id", "m"}, {"workspace_id", "w"}, {"smart_list_id", 1}, {"task_id", "tsk_live"}};
    EXPECT_EQ(test::storeError([&] { apply(remoteChange("smart_list_member", "m", "delete", numericIds)); }), refused);
    EXPECT_EQ(db.int64("select count(*) from smart_list_members;"), 0);

    // Fields in extra are laid over the base payload. The change id is read from the payload
    // afterwards, so the two agree.
    auto member = [&](const char* list, const char* task, nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json payload = memberPayload(list, task);
        payload.update(extra);
        return remoteChange("smart_list_member", payload["id"], "upsert", payload);
    };
    apply(member("sml_1", "tsk_deleted"));
    apply(member("sml_archived", "tsk_live"));
    // Gives the row local values that the payload does not carry, so the next upsert shows whether
    // it updates in place or replaces the row.
    db.run("update smart_list_members set manual_order = 7, created_at = 'kept' where task_id = 'tsk_deleted';");
    apply(member("sml_1", "tsk_deleted", {{"excluded", true}}));
    auto rows = test::tableRows(db, "smart_list_members");
    // An ASSERT, because the lines below index rows[0] and rows[1]. Two rows also prove that the
    // repeated upsert did not add a third.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["excluded"], 1);
    EXPECT_EQ(rows[0]["manual_order"], 7.0);
    EXPECT_EQ(rows[0]["created_at"], "kept");
    EXPECT_EQ(rows[1]["excluded"], 0);
    // As with pinned, the integer 1 does not count as true, so excluded falls from 1 back to 0.
    apply(member("sml_1", "tsk_deleted", {{"excluded", 1}}));
    EXPECT_EQ(test::tableRows(db, "smart_list_members")[0]["excluded"], 0);

    nlohmann::json gone = memberPayload("sml_archived", "tsk_live");
    // A membership delete removes the row itself, with no deleted mark. Sending it twice is
    // harmless: the second finds nothing and does not throw, and the count goes from 2 to 1 just
    // once.
    apply(remoteChange("smart_list_member", gone["id"], "delete", gone));
    apply(remoteChange("smart_list_member", gone["id"], "delete", gone));
    EXPECT_EQ(db.int64("select count(*) from smart_list_members;"), 1);
}

// ---- Graph rows ------------------------------------------------------------

TEST_F(StoreRemoteGraphTest, TagUpsertWritesTheGraphColumnsAndStaleRevisionsWriteNothing) {
    // The revision that ends up in the row is the payload's 1; the separate argument 99 shows up
    // in no column.
    apply(remoteChange("tag", "tag_new", "upsert", tagPayload("tag_new", 1), 99));
    auto row = rowOf(db, "tags", "tag_new");
    // Compares the whole row, so an added or renamed column in tags has to be reflected here.
    EXPECT_EQ(row, (nlohmann::json{{"id", "tag_new"}, {"workspace_id", "w"}, {"name", "Work"}, {"color", "#f00"},
                                   {"created_at", "c1"}, {"updated_at", "u1"}, {"deleted_at", nullptr},
                                   {"revision", 1}}));
    EXPECT_EQ(rowOf(db, "workspaces", "w")["updated_at"], "u1");

    nlohmann::json before = test::storeSnapshot(db);
    // The stored revision is 2 and so is the incoming one. Equal counts as stale, for upsert and
    // delete alike, and a stale change is dropped silently instead of raising an error.
    nlohmann::json stale = tagPayload("tag_held", 2);
    stale["name"] = "renamed";
    apply(remoteChange("tag", "tag_held", "upsert", stale));
    apply(remoteChange("tag", "tag_held", "delete", stale));
    EXPECT_EQ(test::storeSnapshot(db), before);

    // Revision 3 is above the stored 2, so the same change is now applied. created_at stays 'c'
    // although the payload says "c1".
    stale["revision"] = 3;
    stale["color"] = nullptr;
    apply(remoteChange("tag", "tag_held", "upsert", stale));
    row = rowOf(db, "tags", "tag_held");
    EXPECT_EQ(row["name"], "renamed");
    EXPECT_EQ(row["color"], nullptr);
    EXPECT_EQ(row["created_at"], "c");
    EXPECT_EQ(row["revision"], 3);
    EXPECT_EQ(db.int64("select count(*) from sync_outbox;") + db.int64("select count(*) from write_audit;"), 0);
}

// For a held tag a delete changes deleted_at and revision and ignores the other payload fields:
// the name stays "held" although the payload says "Work", and updated_at stays 'u'. The
// workspace's updated_at does not move either.
TEST_F(StoreRemoteGraphTest, DeletesMarkHeldRowsAndStoreUnknownOnesAsDeleted) {
    nlohmann::json deletion = tagPayload("tag_held", 3);
    deletion["deleted_at"] = "2026-03-04T00:00:00Z";
    apply(remoteChange("tag", "tag_held", "delete", deletion));
    auto row = rowOf(db, "tags", "tag_held");
    EXPECT_EQ(row["deleted_at"], "2026-03-04T00:00:00Z");
    EXPECT_EQ(row["revision"], 3);
    EXPECT_EQ(row["name"], "held");
    EXPECT_EQ(row["updated_at"], "u");
    EXPECT_EQ(rowOf(db, "workspaces", "w")["updated_at"], "t0");

    // This tag is not held, so the full payload is inserted as a deleted row. Its deleted_at is
    // null, and updated_at, here "u1", is used in its place.
    nlohmann::json unknown = tagPayload("tag_unknown", 1);
    apply(remoteChange("tag", "tag_unknown", "delete", unknown));
    row = rowOf(db, "tags", "tag_unknown");
    EXPECT_EQ(row["deleted_at"], "u1");
    EXPECT_EQ(row["name"], "Work");

    // Because an unknown tag is stored whole, a delete for one needs the required fields too.
    nlohmann::json nameless = tagPayload("tag_nameless", 1);
    nameless.erase("name");
    EXPECT_EQ(test::storeError([&] { apply(remoteChange("tag", "tag_nameless", "delete", nameless)); }),
              SQLiteTaskStoreError::invalidField("name"));
}

// Graph rows report the offending field through invalidField, and general envelope problems use
// the name "sync". Optional values of the wrong type are refused here, where smart lists fall back
// to a default.
TEST_F(StoreRemoteGraphTest, GraphRefusalsNameTheirFieldAndChangeNothing) {
    auto with = [](nlohmann::json payload, const char* key, nlohmann::json value) {
        // A discarded value means "remove the key". Null cannot serve for that, because null is
        // itself a value a payload may hold.
        if (value.is_discarded()) {
            payload.erase(key);
        } else {
            payload[key] = value;
        }
        return payload;
    };
    const nlohmann::json removed = nlohmann::json(nlohmann::json::value_t::discarded);
    auto field = [](const char* name) { return SQLiteTaskStoreError::invalidField(name); };
    struct Case {
        const char* what;
        SyncV1Change change;
        SQLiteTaskStoreError expected;
    };
    // The entries are arranged so that the named field is the one at fault. The foreign tag
    // arrives with revision 5 against a stored 0, so it cannot be dropped as stale first. The link
    // between two tasks uses tasks that are both held, so the pairing is what is refused. A name
    // made only of whitespace counts as empty.
    const Case cases[] = {
        {"bad operation", remoteChange("tag", "tag_x", "create", tagPayload("tag_x", 1)), field("sync")},
        {"empty id", remoteChange("link", "", "upsert", linkPayload("", "task", "tsk_live", "note", "nte_live")),
         field("sync")},
        {"payload id differs", remoteChange("tag", "tag_x", "upsert", tagPayload("tag_y", 1)), field("sync")},
        {"payload workspace differs",
         remoteChange("entity_tag", "et_x", "upsert",
                      with(attachmentPayload("et_x", "task", "tsk_live", "tag_held"), "workspace_id", "other")),
         field("sync")},
        {"row of another workspace", remoteChange("tag", "tag_foreign", "upsert", tagPayload("tag_foreign", 5)),
         field("workspace_id")},
        {"name of spaces only", remoteChange("tag", "tag_x", "upsert", with(tagPayload("tag_x", 1), "name", " \n\t ")),
         field("name")},
        {"updated_at missing", remoteChange("tag", "tag_x", "upsert", with(tagPayload("tag_x", 1), "updated_at", removed)),
         field("updated_at")},
        {"color a number", remoteChange("tag", "tag_x", "upsert", with(tagPayload("tag_x", 1), "color", 3)),
         field("color")},
        {"deleted_at a boolean", remoteChange("tag", "tag_x", "upsert", with(tagPayload("tag_x", 1), "deleted_at", false)),
         field("deleted_at")},
        {"link between two tasks",
         remoteChange("link", "lnk_x", "upsert", linkPayload("lnk_x", "task", "tsk_live", "task", "tsk_deleted")),
         field("link_type")},
        {"link to a customer",
         remoteChange("link", "lnk_x", "upsert", linkPayload("lnk_x", "customer", "cus_1", "note", "nte_live")),
         field("link_type")},
        {"link to a missing task",
         remoteChange("link", "lnk_x", "upsert", linkPayload("lnk_x", "note", "nte_live", "task", "tsk_missing")),
         field("entity_id")},
        {"link to a task of another workspace",
         remoteChange("link", "lnk_x", "upsert", linkPayload("lnk_x", "task", "tsk_foreign", "note", "nte_live")),
         field("entity_id")},
        {"link without relation",
         remoteChange("link", "lnk_x", "upsert",
                      with(linkPayload("lnk_x", "task", "tsk_live", "note", "nte_live"), "relation_type", "")),
         field("relation_type")},
        {"attachment to a customer",
         remoteChange("entity_tag", "et_x", "upsert", attachmentPayload("et_x", "customer", "cus_1", "tag_held")),
         field("entity_type")},
        {"attachment to a missing note",
         remoteChange("entity_tag", "et_x", "upsert", attachmentPayload("et_x", "note", "nte_missing", "tag_held")),
         field("entity_id")},
        {"attachment to a tag of another workspace",
         remoteChange("entity_tag", "et_x", "upsert", attachmentPayload("et_x", "task", "tsk_live", "tag_foreign")),
         field("tag_id")},
        {"attachment to a missing tag",
         remoteChange("entity_tag", "et_x", "upsert", attachmentPayload("et_x", "task", "tsk_live", "tag_missing")),
         field("tag_id")},
    };
    for (const auto& c : cases) {
        nlohmann::json before = test::storeSnapshot(db);
        EXPECT_EQ(test::storeError([&] { apply(c.change); }), c.expected) << c.what;
        EXPECT_EQ(test::storeSnapshot(db), before) << c.what;
    }
}

// A link may run from note to task or from task to note and keeps the direction it came with. Ends
// that are deleted but still held are accepted, as they are for memberships.
TEST_F(StoreRemoteGraphTest, LinksAndAttachmentsAcceptEitherDirectionAndDeletedEnds) {
    apply(remoteChange("link", "lnk_1", "upsert", linkPayload("lnk_1", "note", "nte_deleted", "task", "tsk_live")));
    apply(remoteChange("link", "lnk_2", "upsert", linkPayload("lnk_2", "task", "tsk_deleted", "note", "nte_live")));
    apply(remoteChange("entity_tag", "et_1", "upsert", attachmentPayload("et_1", "note", "nte_deleted", "tag_held")));
    EXPECT_EQ(rowOf(db, "links", "lnk_1")["from_type"], "note");
    EXPECT_EQ(rowOf(db, "links", "lnk_2")["to_id"], "nte_live");
    // The payload had no deleted_at, and the stored row has null there.
    EXPECT_EQ(rowOf(db, "entity_tags", "et_1"),
              (nlohmann::json{{"id", "et_1"}, {"workspace_id", "w"}, {"entity_type", "note"},
                              {"entity_id", "nte_deleted"}, {"tag_id", "tag_held"}, {"created_at", "c1"},
                              {"deleted_at", nullptr}, {"revision", 1}}));

    // Revision 2 passes the stored 1. With no deleted_at in the payload, the deletion time is
    // taken from updated_at.
    nlohmann::json deletion = attachmentPayload("et_1", "note", "nte_deleted", "tag_held");
    deletion["revision"] = 2;
    deletion["updated_at"] = "2026-03-05T00:00:00Z";
    apply(remoteChange("entity_tag", "et_1", "delete", deletion));
    EXPECT_EQ(rowOf(db, "entity_tags", "et_1")["deleted_at"], "2026-03-05T00:00:00Z");
    EXPECT_EQ(rowOf(db, "entity_tags", "et_1")["revision"], 2);
}

// Two rows of one natural key under two ids: "_a" wins everywhere. Whichever
// of them is stored and whichever arrives, the winner ends live when either
// side was live, and a winner brought back is raised a revision and queued.
TEST_F(StoreRemoteGraphTest, ALiveRowMergedIntoADeletedWinnerBringsTheWinnerBack) {
    struct Case {
        const char* what;
        const char* table;
        bool storedIsWinner;
        bool storedLive;
        bool incomingLive;
        bool incomingAsDelete;  // an incoming deleted row arrives as a delete, else as an upsert
        // Stored rows start at revision 2 and incoming ones carry 4. The winner keeps its own
        // number, whatever the loser's is, and gains one when revived: a stored winner ends at 2,
        // or 3 if brought back, and an arriving winner at 4, or 5 if brought back.
        std::int64_t winnerRevision;
        // Expected outbox in order, as type:id:operation. A stored loser queues its delete first,
        // even if it was already deleted, then any attachment that moved, then the winner if it
        // was revived. A loser that merely arrives was not held here, so no delete is queued for
        // it.
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {"stored winner deleted, live loser arrives", "tags", true, false, true, false, 3, {"tag:tag_a:update"}},
        {"stored winner deleted, deleted loser arrives", "tags", true, false, false, true, 2, {}},
        {"stored winner live, live loser arrives", "tags", true, true, true, false, 2, {}},
        {"stored loser live, deleted winner arrives as a delete", "tags", false, true, false, true, 5,
         {"tag:tag_b:delete", "entity_tag:et_moved:update", "tag:tag_a:update"}},
        {"stored loser live, deleted winner arrives as an upsert", "tags", false, true, false, false, 5,
         {"tag:tag_b:delete", "entity_tag:et_moved:update", "tag:tag_a:update"}},
        {"stored loser deleted, deleted winner arrives", "tags", false, false, false, true, 4,
         {"tag:tag_b:delete", "entity_tag:et_moved:update"}},
        {"stored loser live, live winner arrives", "tags", false, true, true, false, 4,
         {"tag:tag_b:delete", "entity_tag:et_moved:update"}},
        {"attachments: stored winner deleted, live loser arrives", "entity_tags", true, false, true, false, 3,
         {"entity_tag:et_a:update"}},
        {"attachments: stored loser live, deleted winner arrives", "entity_tags", false, true, false, true, 5,
         {"entity_tag:et_b:delete", "entity_tag:et_a:update"}},
        {"links: stored winner deleted, live loser arrives", "links", true, false, true, false, 3,
         {"link:lnk_a:update"}},
        {"links: stored loser live, deleted winner arrives", "links", false, true, false, false, 5,
         {"link:lnk_b:delete", "link:lnk_a:update"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases run in one store and reuse the same ids with the roles swapped, so rows, queue
        // and id aliases of the previous case must go first. The two seeded tags stay because the
        // attachment cases point at tag_held. write_audit is left alone, as it must stay empty
        // throughout.
        db.execute("delete from entity_tags; delete from links; delete from sync_outbox; delete from sync_id_aliases;"
                   "delete from tags where id not in ('tag_held', 'tag_foreign');");
        const std::string table = c.table;
        const std::string prefix = table == "tags" ? "tag_" : table == "entity_tags" ? "et_" : "lnk_";
        const std::string type = table == "tags" ? "tag" : table == "entity_tags" ? "entity_tag" : "link";
        const std::string winner = prefix + "a";
        const std::string stored = c.storedIsWinner ? winner : prefix + "b";
        const std::string incoming = c.storedIsWinner ? prefix + "b" : winner;
        const char* storedDeletedAt = c.storedLive ? nullptr : "2026-03-02T00:00:00Z";
        if (table == "tags") {
            // The name 'Work' matches the one in tagPayload, and that is what makes the two tags
            // collide. The null pointer for a live row is turned into an SQL null explicitly.
            db.run("insert into tags (id, workspace_id, name, created_at, updated_at, deleted_at, revision) "
                   "values (?, 'w', 'Work', 'c', 'u', ?, 2);",
                   {stored, storedDeletedAt ? SQLiteValue(storedDeletedAt) : SQLiteValue::null()});
            // The stored tag carries an attachment, which follows it when it loses.
            db.run("insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at, revision) "
                   "values ('et_moved', 'w', 'task', 'tsk_live', ?, 'c', 1);",
                   {stored});
        } else if (table == "entity_tags") {
            // Collides with the incoming attachment by having the same task and the same tag.
            db.run("insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at, deleted_at, "
                   "revision) values (?, 'w', 'task', 'tsk_live', 'tag_held', 'c', ?, 2);",
                   {stored, storedDeletedAt ? SQLiteValue(storedDeletedAt) : SQLiteValue::null()});
        } else {
            // Collides with the incoming link by having the same two ends and the same relation.
            db.run("insert into links (id, workspace_id, from_type, from_id, to_type, to_id, relation_type, "
                   "created_at, deleted_at, revision) values (?, 'w', 'task', 'tsk_live', 'note', 'nte_live', "
                   "'related-to', 'c', ?, 2);",
                   {stored, storedDeletedAt ? SQLiteValue(storedDeletedAt) : SQLiteValue::null()});
        }
        nlohmann::json payload = table == "tags"          ? tagPayload(incoming, 4)
                                 : table == "entity_tags" ? attachmentPayload(incoming, "task", "tsk_live", "tag_held")
                                                          : linkPayload(incoming, "task", "tsk_live", "note", "nte_live");
        // The link and attachment builders set revision 1, which is below the stored 2, so all
        // three kinds are raised to 4 here.
        payload["revision"] = 4;
        if (table == "tags") payload["name"] = "Work";
        if (!c.incomingLive) payload["deleted_at"] = "2026-03-03T00:00:00Z";
        // A live row is sent as an upsert. A deleted one carries deleted_at either way, and both
        // forms must lead to the same result.
        apply(remoteChange(type, incoming, c.incomingLive || !c.incomingAsDelete ? "upsert" : "delete", payload));

        // The loser's row is removed outright, not just marked deleted.
        EXPECT_EQ(db.int64("select count(*) from " + table + " where id = ?;", {prefix + "b"}), 0)
            << "the loser is gone";
        auto row = rowOf(db, table, winner);
        ASSERT_FALSE(row.is_null());
        const bool eitherLive = c.storedLive || c.incomingLive;
        EXPECT_EQ(row["deleted_at"].is_null(), eitherLive);
        EXPECT_EQ(row["revision"], c.winnerRevision);
        std::vector<std::string> queued;
        for (const auto& item : store.pendingOutboxItems("w")) {
            queued.push_back(item.entityType + ":" + item.entityId + ":" + item.operation);
            // The queued payload must show the state after the merge. If it still carried the old
            // deleted_at or revision, the revival would not reach the other side.
            if (item.entityId == winner) {
                const auto sent = nlohmann::json::parse(item.payloadJson);
                EXPECT_EQ(sent["deleted_at"], nullptr);
                EXPECT_EQ(sent["revision"], c.winnerRevision);
            }
        }
        EXPECT_EQ(queued, c.queued);
        if (table == "tags") {
            // When the stored tag loses, its attachment is pointed at the winner, which explains
            // the et_moved update in the queue. When the stored tag wins, the attachment already
            // points there and nothing is queued for it.
            EXPECT_EQ(rowOf(db, "entity_tags", "et_moved")["tag_id"], winner) << "the attachment follows the winner";
        }
        EXPECT_EQ(db.int64("select count(*) from write_audit;"), 0);
    }
}

}  // namespace
