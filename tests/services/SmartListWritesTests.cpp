/*
 * Calls the functions that create, update and archive smart lists and set task membership, then
 * checks what each leaves in its own table, in the audit log and in the sync outbox. The writes go
 * through the gateway, while the assertions read back through the store or by direct SQL on the
 * same data. Row counts carry much of the proof: a refused call or one that changes nothing must
 * leave them as they were. Tests move the clock between calls to tell creation times from update
 * times.
 */
#include "support/StoreFixture.h"
#include "core/services/SmartListWrites.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <regex>

using namespace corvelane;

namespace {

// The gateway, store, database and clock used below come from StoreTest. No workspace or list is
// seeded here, so a test starts with those tables empty.
class SmartListWritesTest : public test::StoreTest {
protected:
    SmartListWritesTest() : StoreTest("2025-05-01T08:00:00Z") {}

    // The arguments after the pinned flag are parent, order, icon key, note filters, color and
    // color priority. Several are optional strings, so swapping two of them would still compile.
    SmartListRecord create(const std::string& name = "Work", const SmartListFilters& filters = {},
                           const std::optional<std::string>& filtersJson = std::nullopt,
                           const std::string& workspace = "w") {
        return createSmartList(gateway, name, filters, filtersJson, SmartListOperator::and_, false, std::nullopt, 0,
                               std::nullopt, std::nullopt, std::nullopt, std::nullopt, workspace);
    }
    std::int64_t count(const std::string& sql) { return db.int64(sql); }
    // Reads the column as raw text, so that spacing and escapes can be compared exactly. The id
    // must exist, since front() on an empty result is undefined.
    std::string storedFilters(const std::string& id) {
        return test::textColumn(db, "select filters_json from smart_lists where id = ?;", {id}).front();
    }
    // The columns text is pasted into the query, so callers can pass an SQL expression that joins
    // several columns. Rowid order puts the newest entry last, which is why tests use back() for
    // the latest write.
    std::vector<std::string> outbox(const std::string& columns = "operation") {
        return test::textColumn(db, "select " + columns + " from sync_outbox order by rowid;");
    }
    // Valid only before a test's first successful create. It covers workspaces as well, so a
    // refused call may not even leave a workspace row behind.
    void expectNothingWritten() {
        EXPECT_EQ(count("select count(*) from smart_lists;"), 0);
        EXPECT_EQ(count("select count(*) from write_audit;"), 0);
        EXPECT_EQ(count("select count(*) from sync_outbox;"), 0);
        EXPECT_EQ(count("select count(*) from workspaces;"), 0);
    }
    void task(const std::string& id, bool deleted = false) {
        db.run("insert into tasks (id, workspace_id, title, created_at, updated_at, deleted_at) values "
               "(?, 'w', 't', 't', 't', ?);",
               {id, deleted ? SQLiteValue("x") : SQLiteValue()});
    }
};

// Compares the whole error, so a taskNotFound for a different id fails too.
template <typename Body>
void expectStoreError(Body body, const SQLiteTaskStoreError& expected) {
    try {
        body();
        ADD_FAILURE() << "expected " << expected.describe();
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, expected) << error.describe();
    }
}

TEST_F(SmartListWritesTest, CreateStoresTheTrimmedNameAndQueuesTheList) {
    SmartListFilters filters;
    // The slash makes escaping visible: the filters document stores it as \/.
    filters.tag = "a/b";
    SmartListRecord list = createSmartList(gateway, "  Work\n", filters, std::nullopt, SmartListOperator::or_, true,
                                           "sml_parent", 2.5, "star", "{\"n\":1}", "#f00", 4, "w");
    // The id is generated, so only its shape can be checked: the prefix and a lower-case UUID.
    EXPECT_TRUE(std::regex_match(list.id, std::regex("sml_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_EQ(list.name, "Work");
    EXPECT_FALSE(list.archived);
    EXPECT_EQ(list.createdAt, "2025-05-01T08:00:00Z");
    EXPECT_EQ(list.updatedAt, "2025-05-01T08:00:00Z");
    // Filters that hold a value write an empty excludeTaskIds as well, whereas filters with
    // nothing set are stored as a bare {}, as the next test shows.
    EXPECT_EQ(storedFilters(list.id), R"({"tag":"a\/b","excludeTaskIds":[]})");

    auto stored = store->listSmartLists("w", false);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Work");
    EXPECT_EQ(stored[0].op, SmartListOperator::or_);
    EXPECT_TRUE(stored[0].pinned);
    EXPECT_EQ(stored[0].order, 2.5);
    EXPECT_EQ(stored[0].iconKey, std::optional<std::string>("star"));
    EXPECT_EQ(stored[0].noteFilters, std::optional<std::string>("{\"n\":1}"));
    EXPECT_EQ(stored[0].colorPriority, std::optional<std::int64_t>(4));
    EXPECT_EQ(stored[0].filters, filters);

    EXPECT_EQ(outbox("entity_type || ' ' || entity_id || ' ' || operation"),
              std::vector<std::string>{"smart_list " + list.id + " create"});
    // The filters travel as a string inside the JSON payload and are therefore escaped twice: the
    // stored a\/b appears as a\\\/b. Keys are in alphabetical order, and the icon key and note
    // filters given above aren't sent.
    EXPECT_EQ(outbox("payload_json").front(),
              "{\"archived\":false,\"color\":\"#f00\",\"color_priority\":4,\"created_at\":\"2025-05-01T08:00:00Z\","
              "\"filters_json\":\"{\\\"tag\\\":\\\"a\\\\\\/b\\\",\\\"excludeTaskIds\\\":[]}\",\"id\":\"" +
                  list.id +
                  "\",\"manual_order\":2.5,\"name\":\"Work\",\"operator\":\"or\",\"parent_id\":\"sml_parent\","
                  "\"pinned\":true,\"revision\":0,\"updated_at\":\"2025-05-01T08:00:00Z\",\"workspace_id\":\"w\"}");
    EXPECT_EQ(test::textColumn(db, "select entity_type || ' ' || operation || ' ' || payload_json || ' ' || actor "
                                   "from write_audit;"),
              std::vector<std::string>{"smart_list create {\"name\":\"Work\"} local_user"});
}

TEST_F(SmartListWritesTest, CreateStoresAGivenCriteriaTextAsIsAndRefusesUnreadableOnes) {
    // Covers empty text, text that isn't JSON, JSON that isn't an object, and known keys holding
    // the wrong type. Empty text is an error on create, while an update accepts it and stores {}.
    for (const char* refused : {"", "not json", "[]", "{\"status\":1}", "{\"excludeTaskIds\":[1]}"}) {
        expectStoreError([&] { create("C", {}, std::string(refused)); },
                         SQLiteTaskStoreError::invalidField("filters_json"));
    }
    for (const char* blank : {"", "  \n\t"}) {
        expectStoreError([&] { create(blank); }, SQLiteTaskStoreError::invalidField("name"));
    }
    expectNothingWritten();

    // Accepted text is stored byte for byte, including its inner spaces and final newline; it
    // isn't encoded again.
    auto asGiven = create("A", {}, std::string("{ \"status\" : \"open\" }\n"));
    EXPECT_EQ(storedFilters(asGiven.id), "{ \"status\" : \"open\" }\n");
    EXPECT_EQ(asGiven.effectiveFiltersJSON(), "{ \"status\" : \"open\" }\n");
    auto empty = create("B");
    EXPECT_EQ(storedFilters(empty.id), "{}");
}

TEST_F(SmartListWritesTest, UpdateChoosesTheCriteriaText) {
    // The odd space before the colon would disappear if an update parsed the text and wrote it
    // anew.
    auto list = create("Work", {}, std::string("{\"status\" : \"open\"}"));
    SmartListFilters tagged;
    tagged.tag = "x";
    // filtersJson has three states: std::nullopt means not given, an empty optional passed
    // explicitly means null, and otherwise it holds text.
    struct Case {
        const char* name;
        std::optional<SmartListFilters> filters;
        FieldChange<std::string> filtersJson;
        std::string expected;
    };
    // The cases share one list and run in sequence. The first must stay first, because it expects
    // the text from the create call, which the second overwrites. In the last case null wins over
    // the filters given with it, just as text does.
    const Case cases[] = {
        {"not given keeps the stored text exactly", std::nullopt, std::nullopt, "{\"status\" : \"open\"}"},
        {"filters alone write their document", tagged, std::nullopt, R"({"tag":"x","excludeTaskIds":[]})"},
        {"given text wins over filters", tagged, std::optional<std::string>("{\"text\":\"a\"}\n"),
         "{\"text\":\"a\"}\n"},
        {"spaces and tabs only store an empty document", std::nullopt, std::optional<std::string>(" \t "), "{}"},
        {"empty text stores an empty document", std::nullopt, std::optional<std::string>(""), "{}"},
        {"null stores an empty document", tagged, FieldChange<std::string>(std::optional<std::string>()), "{}"},
    };
    for (const auto& c : cases) {
        auto updated = updateSmartList(gateway, list.id, std::nullopt, c.filters, c.filtersJson, std::nullopt, {},
                                       "w");
        // The stored column and the returned record must agree, so both are checked.
        EXPECT_EQ(storedFilters(list.id), c.expected) << c.name;
        EXPECT_EQ(updated.effectiveFiltersJSON(), c.expected) << c.name;
    }

    const auto auditRows = count("select count(*) from write_audit;");
    const auto outboxRows = count("select count(*) from sync_outbox;");
    // A lone newline is refused although " \t " was accepted above: only spaces and tabs count as
    // blank. Each call also carries a valid new name, so the unchanged name below shows that one
    // bad field stops the whole update.
    for (const char* refused : {"not json", "\n", "{\"tag\":false}"}) {
        expectStoreError(
            [&] {
                updateSmartList(gateway, list.id, std::string("Renamed"), std::nullopt,
                                std::optional<std::string>(refused), std::nullopt, {}, "w");
            },
            SQLiteTaskStoreError::invalidField("filters_json"));
    }
    EXPECT_EQ(store->listSmartLists("w", true)[0].name, "Work");
    EXPECT_EQ(count("select count(*) from write_audit;"), auditRows);
    EXPECT_EQ(count("select count(*) from sync_outbox;"), outboxRows);
}

TEST_F(SmartListWritesTest, UpdatePatchesFieldsAndKeepsArchivedLists) {
    // Fills every optional field, so that the update below can show which values are kept.
    auto list = createSmartList(gateway, "Work", {}, std::nullopt, SmartListOperator::and_, false, "sml_p", 1, "i",
                                "nf", "#0f0", 9, "w");
    clock->set("2025-05-02T09:00:00Z");
    archiveSmartList(gateway, list.id, "w");

    // Fields left out of the patch keep their stored values. An empty optional clears the color,
    // which differs from not mentioning it.
    SmartListFieldPatch patch;
    patch.pinned = true;
    patch.color = std::optional<std::string>();          // cleared
    patch.colorPriority = std::optional<std::int64_t>(3);  // set
    clock->set("2025-05-03T10:00:00Z");
    auto updated = updateSmartList(gateway, list.id, std::string("  Home "), std::nullopt, std::nullopt,
                                   SmartListOperator::or_, patch, "w");
    EXPECT_EQ(updated.name, "Home");
    EXPECT_EQ(updated.op, SmartListOperator::or_);
    EXPECT_TRUE(updated.pinned);
    // An update neither refuses an archived list nor brings it back.
    EXPECT_TRUE(updated.archived);
    EXPECT_EQ(updated.order, 1);
    EXPECT_EQ(updated.parentId, std::optional<std::string>("sml_p"));
    EXPECT_EQ(updated.iconKey, std::optional<std::string>("i"));
    EXPECT_EQ(updated.noteFilters, std::optional<std::string>("nf"));
    EXPECT_FALSE(updated.color);
    EXPECT_EQ(updated.colorPriority, std::optional<std::int64_t>(3));
    EXPECT_EQ(updated.createdAt, "2025-05-01T08:00:00Z");
    EXPECT_EQ(updated.updatedAt, "2025-05-03T10:00:00Z");

    // The queued payload describes the whole list, not just the changes: 14 keys, with the cleared
    // color present as null. The icon key is stored but not sent.
    auto payload = nlohmann::json::parse(outbox("payload_json").back());
    EXPECT_EQ(outbox().back(), "update");
    EXPECT_EQ(payload["archived"], true);
    EXPECT_EQ(payload["color"], nullptr);
    EXPECT_EQ(payload["color_priority"], 3);
    EXPECT_EQ(payload["created_at"], "2025-05-01T08:00:00Z");
    EXPECT_EQ(payload["updated_at"], "2025-05-03T10:00:00Z");
    EXPECT_EQ(payload.size(), 14u);
    EXPECT_FALSE(payload.contains("icon_key"));
    EXPECT_EQ(test::textColumn(db, "select payload_json from write_audit order by rowid desc limit 1;").front(),
              "{\"name\":\"Home\"}");

    // The name is trimmed before the check, so whitespace alone counts as empty. A list looked up
    // under another workspace is reported as an invalid id.
    expectStoreError([&] { updateSmartList(gateway, list.id, std::string(" \n"), std::nullopt, std::nullopt,
                                           std::nullopt, {}, "w"); },
                     SQLiteTaskStoreError::invalidField("name"));
    expectStoreError([&] { updateSmartList(gateway, list.id, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                           {}, "other"); },
                     SQLiteTaskStoreError::invalidField("smartListId"));
}

TEST_F(SmartListWritesTest, ArchiveQueuesADeleteWithoutAudit) {
    auto list = create();
    clock->set("2025-05-02T09:00:00Z");
    archiveSmartList(gateway, list.id, "w");
    clock->set("2025-05-03T09:00:00Z");
    // Archiving an archived list is a write again, with a newer time and a second delete entry. A
    // missing list or the wrong workspace is ignored without an error, so four archive calls leave
    // two deletes.
    archiveSmartList(gateway, list.id, "w");
    archiveSmartList(gateway, "sml_missing", "w");
    archiveSmartList(gateway, list.id, "other");

    EXPECT_EQ(outbox(), (std::vector<std::string>{"create", "delete", "delete"}));
    auto payload = nlohmann::json::parse(outbox("payload_json").back());
    EXPECT_EQ(payload["archived"], true);
    EXPECT_EQ(payload["updated_at"], "2025-05-03T09:00:00Z");
    // The one audit row comes from the create call.
    EXPECT_EQ(count("select count(*) from write_audit;"), 1);
    EXPECT_TRUE(store->listSmartLists("w", false).empty());
    EXPECT_EQ(store->listSmartLists("w", true)[0].updatedAt, "2025-05-03T09:00:00Z");
}

TEST_F(SmartListWritesTest, MembershipWritesOnlyRealChanges) {
    auto list = create();
    task("tsk_1");
    task("tsk_gone", true);
    const std::string entity = list.id + ":tsk_1";
    // Counts only member entries, so the entry queued by creating the list doesn't shift the
    // numbers.
    auto writes = [&] { return count("select count(*) from sync_outbox where entity_type = 'smart_list_member';"); };

    // The first call inserts the row; the second finds the same state and no new order, so the
    // count stays at 1.
    setSmartListMembership(gateway, list.id, "tsk_1", false, std::nullopt, "w");
    setSmartListMembership(gateway, list.id, "tsk_1", false, std::nullopt, "w");
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(count("select count(*) from write_audit where entity_type = 'smart_list_member';"), 1);

    // Going from no order to 4.0 is a change, repeating 4.0 is not, and 6.0 is again: the count
    // goes from 1 to 2, then 3.
    setSmartListMembership(gateway, list.id, "tsk_1", false, 4.0, "w");  // the row had no order
    setSmartListMembership(gateway, list.id, "tsk_1", false, 4.0, "w");  // same order: nothing
    EXPECT_EQ(writes(), 2);
    setSmartListMembership(gateway, list.id, "tsk_1", false, 6.0, "w");
    EXPECT_EQ(writes(), 3);

    clock->set("2025-05-02T09:00:00Z");
    // Changing the excluded flag is enough for a write. With no order given, the stored 6.0 is
    // kept, and so is the time of the first insert.
    setSmartListMembership(gateway, list.id, "tsk_1", true, std::nullopt, "w");
    EXPECT_EQ(writes(), 4);
    EXPECT_EQ(smartListMemberships(*store, list.id, "w"),
              (std::vector<SmartListMembership>{{"tsk_1", true, 6.0, "2025-05-01T08:00:00Z"}}));
    EXPECT_EQ(test::textColumn(db, "select operation || ' ' || payload_json from write_audit order by rowid desc "
                                   "limit 1;")
                  .front(),
              "exclude {\"smart_list_id\":\"" + list.id + "\",\"task_id\":\"tsk_1\"}");
    // The outbox entry carries the order as passed, here null, although the row still holds 6.0.
    EXPECT_EQ(outbox("entity_id || ' ' || operation || ' ' || payload_json").back(),
              entity + " upsert {\"excluded\":true,\"id\":\"" + entity +
                  "\",\"manual_order\":null,\"revision\":0,\"smart_list_id\":\"" + list.id +
                  "\",\"task_id\":\"tsk_1\",\"updated_at\":\"2025-05-02T09:00:00Z\",\"workspace_id\":\"w\"}");

    // A task with deleted_at set can still join a list; only after purged_at is set is it reported
    // as not found.
    setSmartListMembership(gateway, list.id, "tsk_gone", true, 1.5, "w");
    EXPECT_EQ(smartListMemberships(*store, list.id, "w").size(), 2u);
    EXPECT_TRUE(smartListMemberships(*store, list.id, "other").empty());

    expectStoreError([&] { setSmartListMembership(gateway, list.id, "tsk_missing", false, std::nullopt, "w"); },
                     SQLiteTaskStoreError::taskNotFound("tsk_missing"));
    expectStoreError([&] { setSmartListMembership(gateway, "sml_missing", "tsk_1", false, std::nullopt, "w"); },
                     SQLiteTaskStoreError::invalidField("smartListId"));
    db.run("update tasks set purged_at = 'x' where id = 'tsk_gone';");
    expectStoreError([&] { setSmartListMembership(gateway, list.id, "tsk_gone", false, std::nullopt, "w"); },
                     SQLiteTaskStoreError::taskNotFound("tsk_gone"));
    // The five writes are the insert, the two order changes, the exclusion and the row for
    // tsk_gone. The three refused calls add none.
    EXPECT_EQ(writes(), 5);
}

}  // namespace
