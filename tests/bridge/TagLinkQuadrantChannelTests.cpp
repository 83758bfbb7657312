// Tag, link and quadrant writes through the dispatcher on a real store: the
// ends and relation each link channel writes, a link made twice, the entity
// tag removed by its id, and the quadrant placement's order and removal.
#include "ReadsFixture.h"
#include "core/store/StoreConnection.h"
#include "core/services/CustomerMessageOperations.h"
#include "core/services/TaskQuadrants.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Sends tag, link and quadrant writes through the dispatcher and checks them against the live rows
// of the store. The constructor seeds the entities that the writes refer to, so each test starts
// with valid ids for both ends of a link. LinkTable runs one link, unlink and relink cycle per
// link channel, while the plain tests cover refusals, entity tags and quadrants. Refusals are
// caught and compared as values, and row counts then show that nothing was left behind.
class TagLinkQuadrantChannelTest : public ReadsTest {
protected:
    // Runs after the ReadsTest base is built, so store and gateway are ready. Two notes are needed
    // because one channel links a note to another note.
    TagLinkQuadrantChannelTest()
        : task(gateway->createTask("T", workspace, "local").id),
          note(gateway->createNote("N", "", workspace, false, false).id),
          other(gateway->createNote("O", "", workspace, false, false).id),
          customer(json(createReactCustomer(*store, {{"display_name", "C"}}, workspace, SystemClock()))["id"]),
          message(json(createReactMessage(*store, {{"sender_type", "customer"}}, workspace, SystemClock()))["id"]) {}

    // Takes the bare input and wraps it under "input" itself. An accepted call gives nullopt,
    // which equals no error, so a comparison with an expected error then fails. Exceptions of
    // other types pass through and fail the test.
    std::optional<SQLiteTaskStoreError> refusal(const std::string& channel, const json& input) {
        try {
            call(channel, {{"input", input}});
        } catch (const SQLiteTaskStoreError& error) {
            return error;
        }
        return std::nullopt;
    }
    // Live rows of `table` matching `condition`.
    std::int64_t count(const std::string& table, const std::string& condition = "1", const SQLiteValues& values = {}) {
        // The table and condition are joined into the SQL text and only the values are bound, so
        // callers pass literals for the first two. The default condition "1" holds for every row.
        // The table must have a deleted_at column, as removed rows are told apart by it.
        return StoreConnection::of(*store).int64("select count(*) from " + table + " where deleted_at is null and " +
                                           condition + ";",
                                       values);
    }

    // Members are initialized in this order, whatever order the constructor lists them in.
    std::string task, note, other, customer, message;
};

// One link channel: the two payload keys the page fills, then the types and relation the stored
// link must carry. The page sends neither types nor relation; the channel fixes them.
struct LinkCase {
    const char* channel;
    const char* fromKey;
    const char* toKey;
    const char* fromType;
    const char* toType;
    const char* relation;
};
// Lets GoogleTest print the channel's name for a failing row instead of the struct's bytes. It has
// to stay in the struct's namespace to be found.
void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.channel; }

class LinkTable : public TagLinkQuadrantChannelTest, public ::testing::WithParamInterface<LinkCase> {
protected:
    // The direction matters only for notes: the from end gets one note and the to end the other,
    // so the note-to-note case never links a note to itself.
    std::string idOf(const char* type, bool from) const {
        const std::string kind = type;
        if (kind == "task") return task;
        if (kind == "customer") return customer;
        if (kind == "message") return message;
        return from ? note : other;
    }
};

TEST_P(LinkTable, WritesTheFixedEndsOnceAndRevivesThem) {
    const auto& row = GetParam();
    const json input = {{row.fromKey, idOf(row.fromType, true)}, {row.toKey, idOf(row.toType, false)}};
    const json first = call(row.channel, {{"input", input}});
    EXPECT_EQ(first["from_type"], row.fromType);
    EXPECT_EQ(first["from_id"], idOf(row.fromType, true));
    EXPECT_EQ(first["to_type"], row.toType);
    EXPECT_EQ(first["to_id"], idOf(row.toType, false));
    EXPECT_EQ(first["relation_type"], row.relation);

    // Linking the same ends again answers with the existing link's id instead of making a second
    // row.
    const json again = call(row.channel, {{"input", input}});
    EXPECT_EQ(again["id"], first["id"]);
    EXPECT_EQ(again["affected"][0]["deleted"], false);

    // Unlinking names the link by both ends and the relation, not by its id. All five keys are
    // taken from the first reply and the row, so they match what was stored.
    const json unlink = {{"from_type", row.fromType}, {"from_id", first["from_id"]}, {"to_type", row.toType},
              {"to_id", first["to_id"]}, {"relation_type", row.relation}};
    const json removed = call("unlink_database_link", {{"input", unlink}});
    EXPECT_EQ(removed["affected"][0]["id"], first["id"]);
    // The count sees live rows only, so 0 here means removed from view.
    EXPECT_EQ(count("links", "id = ?", {first["id"].get<std::string>()}), 0);

    // The old id coming back shows that the removed row was revived, with deleted_at cleared, and
    // not replaced by a new one.
    const json revived = call(row.channel, {{"input", input}});
    EXPECT_EQ(revived["id"], first["id"]);
    EXPECT_EQ(revived["deleted_at"], nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, LinkTable,
    ::testing::Values(
        LinkCase{"link_database_task_customer", "task_id", "customer_id", "task", "customer", "assigned-customer"},
        LinkCase{"link_database_note_task", "note_id", "task_id", "note", "task", "related-to"},
        LinkCase{"link_database_note_customer", "note_id", "customer_id", "note", "customer", "related-to"},
        LinkCase{"link_database_message_note", "message_id", "note_id", "message", "note", "related-to"},
        LinkCase{"link_database_notes", "note_id", "related_note_id", "note", "note", "related-to"}),
    [](const auto& info) { return std::string(info.param.channel); });

TEST_F(TagLinkQuadrantChannelTest, RefusalsPassThroughAndWriteNothing) {
    struct Case {
        const char* channel;
        json input;
        SQLiteTaskStoreError error;
    };
    // Each row pins the field named in the error. For a note-task link, an empty task_id is
    // refused as "link" but an unknown one as "entity_id". Unlinking without relation_type is also
    // "link". Quadrant names are case-sensitive: "Q1" is refused as a quadrant, while "q1" passes
    // that check and fails on the unknown task.
    const std::vector<Case> cases = {
        {"remove_database_entity_tag", {{"id", "etg_none"}}, SQLiteTaskStoreError::invalidField("id")},
        {"remove_database_entity_tag", json::object(), SQLiteTaskStoreError::invalidField("id")},
        {"tag_database_entity", {{"tag_id", "tag_none"}, {"entity_type", "task"}, {"entity_id", task}},
         SQLiteTaskStoreError::invalidField("tag_id")},
        {"create_database_tag", {{"name", "  "}}, SQLiteTaskStoreError::invalidField("name")},
        {"link_database_note_task", {{"note_id", note}, {"task_id", ""}}, SQLiteTaskStoreError::invalidField("link")},
        {"link_database_note_task", {{"note_id", note}, {"task_id", "tsk_none"}},
         SQLiteTaskStoreError::invalidField("entity_id")},
        {"unlink_database_link", {{"from_type", "note"}, {"from_id", note}, {"to_type", "task"}, {"to_id", task}},
         SQLiteTaskStoreError::invalidField("link")},
        {"set_database_task_quadrant", {{"task_id", task}, {"quadrant", "Q1"}},
         SQLiteTaskStoreError::invalidField("quadrant")},
        {"set_database_task_quadrant", {{"task_id", "tsk_none"}, {"quadrant", "q1"}},
         SQLiteTaskStoreError::invalidField("task_id")},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(refusal(row.channel, row.input), row.error) << row.channel << " " << row.input.dump();
    }
    EXPECT_EQ(count("tags"), 0);
    EXPECT_EQ(count("entity_tags"), 0);
    // Rows with the relation 'related' are left out; the link channel refused above writes
    // 'related-to', which this count would catch.
    EXPECT_EQ(count("links", "relation_type <> 'related'"), 0);
    EXPECT_EQ(count("task_quadrants"), 0);
}

TEST_F(TagLinkQuadrantChannelTest, EntityTagRemovedByItsId) {
    const json tag = call("create_database_tag", {{"input", {{"name", "work"}, {"color", "#f00"}}}});
    EXPECT_EQ(tag["color"], "#f00");
    const json attached =
        call("tag_database_entity", {{"input", {{"tag_id", tag["id"]}, {"entity_type", "task"}, {"entity_id", task}}}});
    const std::string id = attached["id"];
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(attached["tag_id"], tag["id"]);
    EXPECT_EQ(attached["entity_id"], task);

    // Removal takes the id of the attachment, not of the tag, and the reply still names the tag
    // that was detached.
    const json removed = call("remove_database_entity_tag", {{"input", {{"id", id}}}});
    EXPECT_EQ(removed["id"], id);
    EXPECT_EQ(removed["tag_id"], tag["id"]);
    EXPECT_EQ(removed["affected"][0]["id"], id);
    EXPECT_EQ(count("entity_tags"), 0);
    // The second removal finds no live attachment and is refused, unlike a repeated quadrant
    // removal, which succeeds.
    EXPECT_EQ(refusal("remove_database_entity_tag", {{"id", id}}), SQLiteTaskStoreError::invalidField("id"));
}

TEST_F(TagLinkQuadrantChannelTest, QuadrantOrderAndRemoval) {
    struct Case {
        json order;  // null: the key left out
        std::optional<double> stored;
    };
    // The order of the rows counts, since all of them place the same task. "soon" follows the
    // stored 1.5, so finding null afterwards shows that an unusable order clears the old one. Text
    // "1.5" is read as a number, and the integer 3 is stored as 3.0.
    const std::vector<Case> cases = {
        {nullptr, std::nullopt}, {2.5, 2.5}, {"1.5", 1.5}, {"soon", std::nullopt}, {3, 3.0}};
    for (const auto& row : cases) {
        json input = {{"task_id", task}, {"quadrant", "q2"}};
        if (!row.order.is_null()) input["manual_order"] = row.order;
        const json placed = call("set_database_task_quadrant", {{"input", input}});
        EXPECT_EQ(placed["quadrant"], "q2");
        // SQLite's "is" matches null to null, which "=" would not, so one query serves the rows
        // with and without an order. A count of 1 also shows that placing the task again does not
        // add a second live row.
        EXPECT_EQ(count("task_quadrants", "task_id = ? and manual_order is ?",
                        {task, row.stored ? SQLiteValue(*row.stored) : SQLiteValue()}),
                  1)
            << row.order.dump();
        // The affected item names the task, not the placement row.
        EXPECT_EQ(placed["affected"][0]["id"], task);
    }
    const json removed = call("remove_database_task_quadrant", {{"input", {{"task_id", task}}}});
    EXPECT_EQ(removed["affected"][0]["deleted"], true);
    EXPECT_TRUE(listReactTaskQuadrants(*store, workspace).empty());
    // Nothing left to remove: the item still names the task the page gave.
    const json again = call("remove_database_task_quadrant", {{"input", {{"task_id", "tsk_gone"}}}});
    EXPECT_EQ(again["affected"][0]["id"], "tsk_gone");
    EXPECT_EQ(again["affected"][0]["deleted"], true);
}

}  // namespace
}  // namespace corvelane::test
