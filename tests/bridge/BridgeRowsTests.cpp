// The row formats: every key always present, absent fields null, the note
// preview counted in user-perceived characters, task mentions decoded.
#include "ReadsFixture.h"
#include "app/bridge/BridgeRows.h"
#include "core/services/SmartListWrites.h"

#include <gtest/gtest.h>

#include <set>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Builds records, hands them to BridgeRows and compares the JSON that comes back, including its
// number of keys. Small helpers supply minimal records and long bodies, so a test sets only the
// fields it is about. This helper reduces a row to its key names, which lets two rows be compared
// for shape whatever their values. The last two tests take a store, a gateway and defaults from
// the ReadsTest fixture, because those rows are looked up rather than converted from a record.
std::set<std::string> keysOf(const json& row) {
    std::set<std::string> keys;
    for (const auto& item : row.items()) keys.insert(item.key());
    return keys;
}

// Leaves the optional fields unset so that they show up as null. The external id is filled in only
// to prove that taskRow leaves it out.
TaskRecord bareTask() {
    TaskRecord task;
    task.id = "tsk_1";
    task.workspaceId = "wsp";
    task.title = "Call";
    task.source = "local";
    task.sourceRef = "Local";
    task.createdAt = "c";
    task.updatedAt = "u";
    task.externalId = "ext-never-written";
    return task;
}

TEST(BridgeRows, TaskRowWithEveryOptionalAbsentAndPresent) {
    TaskRecord bare = bareTask();
    json row = BridgeRows::taskRow(bare);
    // The count catches an extra key, which the checks by name below would miss. Of the 23 keys,
    // 14 are the nullable ones in the loop, so a new column has to change this number.
    EXPECT_EQ(row.size(), 23u);
    EXPECT_FALSE(row.contains("external_id"));
    for (const char* key : {"description", "priority", "start_at", "scheduled_at", "due_at", "completed_at",
                            "recurrence", "deleted_at", "parent_id", "reminder_enabled", "reminder_anchor",
                            "reminder_offset_minutes", "manual_order", "location"}) {
        // Must come before the null check: indexing a non-const json with a missing key inserts a
        // null, so an absent key would otherwise pass as a null one.
        ASSERT_TRUE(row.contains(key)) << key;
        EXPECT_TRUE(row[key].is_null()) << key;
    }
    EXPECT_EQ(row["status"], "open");

    TaskRecord full = bare;
    full.status = TaskStatus::completed;
    full.description = "d";
    full.priority = "high";
    full.startAt = "s";
    full.scheduledAt = "sc";
    full.dueAt = "du";
    full.completedAt = "co";
    full.recurrence = "r";
    full.deletedAt = "de";
    full.parentId = "p";
    // Zero is a set value here, not an absent one. A row that tested the number for truth instead
    // of presence would wrongly give null.
    full.reminderEnabled = 0;
    full.reminderAnchor = "a";
    full.reminderOffsetMinutes = -15;
    full.manualOrder = 2.5;
    full.location = "l";
    full.revision = 7;
    json f = BridgeRows::taskRow(full);
    // Filling the optional fields changes values only; the page gets the same keys for a bare task
    // and a full one.
    EXPECT_EQ(keysOf(f), keysOf(row));
    EXPECT_EQ(f["status"], "completed");
    EXPECT_EQ(f["manual_order"], 2.5);
    EXPECT_EQ(f["reminder_enabled"], 0);
    EXPECT_EQ(f["reminder_offset_minutes"], -15);
    EXPECT_EQ(f["revision"], 7);
    EXPECT_EQ(f["due_at"], "du");
    EXPECT_EQ(f["location"], "l");
    EXPECT_EQ(f["source_ref"], "Local");
}

// Leaves the creator, deletion and external id fields alone, so the note row test can see what
// noteRow gives for them by default.
NoteRecord noteWithBody(const std::string& body) {
    NoteRecord note;
    note.id = "nte_1";
    note.workspaceId = "wsp";
    note.title = "T";
    note.bodyMarkdown = body;
    note.source = "local";
    note.createdAt = "c";
    note.updatedAt = "u";
    return note;
}

TEST(BridgeRows, NoteRowKeysAndDefaults) {
    NoteRecord note = noteWithBody("hello");
    json row = BridgeRows::noteRow(note, false);
    // The flag decides whether the whole body is in the row: 16 keys without it, and 17 with it,
    // body_markdown being the one added.
    EXPECT_EQ(row.size(), 16u);
    EXPECT_EQ(row["created_by_type"], "user");
    EXPECT_TRUE(row["created_via"].is_null());
    EXPECT_TRUE(row["deleted_at"].is_null());
    // Unlike created_via and deleted_at, an unset external id comes out as an empty string, not
    // null.
    EXPECT_EQ(row["external_id"], "");
    EXPECT_EQ(row["kind"], "markdown");
    // No path is set on the record; the value carries the note's id, nte_1.
    EXPECT_EQ(row["imported_path"], "pavrone://note/nte_1");
    EXPECT_EQ(row["task_mention_ids"], json::array());
    EXPECT_FALSE(row.contains("body_markdown"));

    note.createdByType = "agent";
    note.createdVia = "gateway";
    note.deletedAt = "d";
    json withBody = BridgeRows::noteRow(note, true);
    EXPECT_EQ(withBody.size(), 17u);
    EXPECT_EQ(withBody["body_markdown"], "hello");
    EXPECT_EQ(withBody["created_by_type"], "agent");
    EXPECT_EQ(withBody["created_via"], "gateway");
    EXPECT_EQ(withBody["deleted_at"], "d");
}

// Clusters of one, several and many bytes and code points.
std::string clusters(std::size_t count) {
    // One round of the four kinds is 4 characters but 9 code points and 25 bytes: the second is
    // three emoji held together by two joiners, the third a letter with a combining accent. 400
    // characters are therefore 900 code points and 2500 bytes, so a preview that counted either of
    // those would cut too early.
    const std::string kinds[] = {"a", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
                                 "e\xCC\x81", "\xE4\xB8\xAD"};
    std::string text;
    // The cycle starts at the same kind each time, so a shorter result is an exact prefix of a
    // longer one. The preview test relies on this when it expects clusters(400) from a longer
    // body.
    for (std::size_t i = 0; i < count; ++i) text += kinds[i % 4];
    return text;
}

TEST(BridgeRows, PreviewCountsUserPerceivedCharacters) {
    struct Case {
        std::size_t length;
        bool truncated;
    };
    // 399, 400 and 401 sit around the limit: a body of exactly 400 characters is whole, and one
    // more makes it truncated.
    for (const Case c : {Case{0, false}, Case{399, false}, Case{400, false}, Case{401, true}, Case{2000, true}}) {
        const std::string body = clusters(c.length);
        json row = BridgeRows::noteRow(noteWithBody(body), false);
        EXPECT_EQ(row["body_truncated"], c.truncated) << c.length;
        // A cut preview is exactly the first 400 characters, with no ellipsis or other mark added;
        // body_truncated alone tells the page about the cut.
        EXPECT_EQ(row["body_preview"], c.truncated ? clusters(400) : body) << c.length;
    }
    // 400 one-byte characters and then a combining accent: the accent joins
    // the last character, so nothing is cut.
    const std::string joined = std::string(400, 'a') + "\xCC\x81";
    // The body is 402 bytes and 401 code points but still 400 characters.
    EXPECT_EQ(BridgeRows::noteRow(noteWithBody(joined), false)["body_truncated"], false);
    EXPECT_EQ(BridgeRows::noteRow(noteWithBody(joined), false)["body_preview"], joined);

    // Plain ASCII bodies: CR LF is one character, a lone CR or LF one each,
    // and a combining accent anywhere after the cut cannot change the cut.
    const std::string lines = std::string(398, 'a') + "\r\nbc";
    // LF before CR is not a pair, so 398 + 1 + 1 reaches 400 and both b and c are cut. In the CR
    // LF body above the pair counts once, 398 + 1 + 1 for the b, and only c is cut.
    const std::string lone = std::string(398, 'a') + "\n\rbc";
    const std::string accented = std::string(401, 'a') + "e\xCC\x81";
    struct AsciiCase {
        std::string body;
        std::string preview;
        bool truncated;
    };
    // The limit can fall beside a line break: 399 letters and CR LF are 401 bytes but 400
    // characters, so nothing is cut, while 400 letters and a lone CR are 401 characters and lose
    // the CR.
    const std::vector<AsciiCase> asciiCases = {
        {lines, std::string(398, 'a') + "\r\nb", true},
        {std::string(399, 'a') + "\r\n", std::string(399, 'a') + "\r\n", false},
        {lone, std::string(398, 'a') + "\n\r", true},
        {accented, std::string(400, 'a'), true},
        {std::string(400, 'a') + "\r", std::string(400, 'a'), true},
        {std::string(401, 'a'), std::string(400, 'a'), true},
    };
    for (const auto& c : asciiCases) {
        json row = BridgeRows::noteRow(noteWithBody(c.body), false);
        EXPECT_EQ(row["body_preview"], c.preview) << c.body.size();
        EXPECT_EQ(row["body_truncated"], c.truncated) << c.body.size();
    }
}

// Ids are compared after decoding, so tsk_%C3%A9 and the same id in raw UTF-8 count as one
// mention, listed where it first appears.
TEST(BridgeRows, TaskMentionsDecodedOnceInFirstOrder) {
    struct Case {
        std::string body;
        std::vector<std::string> ids;
    };
    // An id starts after a task or event prefix, matched with its exact case, and runs to white
    // space or a closing bracket or parenthesis. An escape that is not hex, is cut short or does
    // not decode to valid UTF-8 leaves the id as written, as in a%zz, c%4 and b%FF. Some literals
    // are split after a hex escape because a following b, d or f would be read as more hex digits.
    const std::vector<Case> cases = {
        {"", {}},
        {"no links here, only task/ words", {}},
        {"See [call](pavrone://task/tsk_1) and corvelane/event/evt_2 and [x](pavrone://task/tsk_%C3%A9) then "
         "pavrone://task/tsk_\xC3\xA9 and pavrone://task/tsk_1",
         {"tsk_1", "evt_2", "tsk_\xC3\xA9"}},
        {"[a](pavrone://task/a%zz) corvelane/task/b%FF pavrone://task/c%4", {"a%zz", "b%FF", "c%4"}},
        {"[pavrone://task/in]brackets] pavrone://task/x\ty pavrone://note/n1 pavrone://task/", {"in", "x"}},
        {"corvelane/task/tsk%2Fslash", {"tsk/slash"}},
        // Any Unicode white space ends an id (no-break space, line separator,
        // next line, vertical tab, ideographic space); a zero-width space
        // does not.
        {"pavrone://task/a\xC2\xA0" "b pavrone://task/c\xE2\x80\xA8" "d pavrone://task/e\xC2\x85" "f",
         {"a", "c", "e"}},
        {"pavrone://task/g\x0Bh pavrone://task/i\xE3\x80\x80j pavrone://task/k\xE2\x80\x8Bl",
         {"g", "i", "k\xE2\x80\x8Bl"}},
        // Ill-formed bytes are U+FFFD in the id, as in every text the rows give.
        {"pavrone://task/a\xFF\xC0" "b)", {"a\xEF\xBF\xBD\xEF\xBF\xBD" "b"}},
        // An empty id is none; a prefix inside an id is part of it.
        {"pavrone://task/) pavrone://task/] corvelane/task/pavrone://task/x corvelane/event/e1",
         {"pavrone://task/x", "e1"}},
        {"Pavrone://task/no corvelane/tasks/no corvelane/task//slash pavrone:/task/no corvelane/eventx/no",
         {"/slash"}},
    };
    // Vector equality checks order and repeats as well as membership.
    for (const auto& c : cases) EXPECT_EQ(BridgeRows::taskMentionIds(c.body), c.ids) << c.body;
    // Checks that the row carries the same list as the direct call. The index picks the case with
    // repeated and encoded ids, so a case inserted before it would change what is tested.
    json row = BridgeRows::noteRow(noteWithBody(cases[2].body), false);
    EXPECT_EQ(row["task_mention_ids"], json(cases[2].ids));
}

TEST(BridgeRows, TagLinkCustomerMessageRows) {
    // The values are given by position and must follow the record's field order. The fifth,
    // "deleted", is set on purpose: the exact key set below has no place for it.
    TagRecord tag{"tag_1", "wsp", "work", std::nullopt, std::string("deleted"), 3};
    json t = BridgeRows::tagRow(tag);
    EXPECT_EQ(keysOf(t), (std::set<std::string>{"id", "workspace_id", "name", "color", "revision"}));
    EXPECT_TRUE(t["color"].is_null());
    tag.color = "#fff";
    EXPECT_EQ(BridgeRows::tagRow(tag)["color"], "#fff");

    // The record holds ten values and the row nine keys; the deletion time "d" is the one left
    // out.
    LinkRecord link{"lnk", "wsp", "task", "t", "note", "n", "related", "c", std::string("d"), 2};
    json l = BridgeRows::linkRow(link);
    EXPECT_EQ(l.size(), 9u);
    EXPECT_FALSE(l.contains("deleted_at"));
    EXPECT_EQ(l["relation_type"], "related");
    EXPECT_EQ(l["revision"], 2);

    CustomerRecord customer;
    customer.id = "cus";
    customer.displayName = "Ada";
    customer.source = "local";
    json c = BridgeRows::customerRow(customer);
    // Taken before the loop, since indexing a missing key there would add it and change the count.
    EXPECT_EQ(c.size(), 13u);
    for (const char* key : {"company", "phone", "email", "external_id", "source_ref", "created_at", "updated_at",
                            "deleted_at"}) {
        EXPECT_TRUE(c[key].is_null()) << key;
    }
    customer.company = "Co";
    customer.createdAt = "c";
    EXPECT_EQ(BridgeRows::customerRow(customer)["company"], "Co");
    EXPECT_EQ(BridgeRows::customerRow(customer)["created_at"], "c");

    MessageRecord message;
    message.id = "msg";
    message.conversationId = "conv";
    message.senderType = "me";
    json m = BridgeRows::messageRow(message);
    EXPECT_EQ(m.size(), 14u);
    for (const char* key : {"customer_id", "sender_id", "body_text", "body_json", "deleted_at"}) {
        EXPECT_TRUE(m[key].is_null()) << key;
    }
    message.bodyJSON = "{}";
    // The JSON body stays a string in the row; it is not parsed into an object.
    EXPECT_EQ(BridgeRows::messageRow(message)["body_json"], "{}");
}

TEST(BridgeRows, SmartListRowFiltersAndPinning) {
    SmartListRecord list;
    list.id = "sml";
    list.workspaceId = "wsp";
    list.name = "Soon";
    list.createdAt = "c";
    list.updatedAt = "u";
    list.order = 1.5;
    json bare = BridgeRows::smartListRow(list);
    EXPECT_EQ(bare.size(), 17u);
    // With no raw filters set, the text comes from effectiveFiltersJSON. Once filtersRaw is set,
    // further down, that text is passed on unchanged. Both keys carry the same string in either
    // case.
    EXPECT_EQ(bare["filters"], list.effectiveFiltersJSON());
    EXPECT_EQ(bare["filters_json"], bare["filters"]);
    EXPECT_EQ(bare["operator"], "and");
    EXPECT_TRUE(bare["pinned_at"].is_null());
    EXPECT_EQ(bare["manual_order"], 1.5);
    for (const char* key : {"parent_id", "icon_key", "note_filters", "color", "color_priority"}) {
        EXPECT_TRUE(bare[key].is_null()) << key;
    }
    list.pinned = true;
    // The enumerator ends in an underscore because "or" is an operator token in C++.
    list.op = SmartListOperator::or_;
    list.filtersRaw = "{\"raw\":true}";
    list.colorPriority = 2;
    json full = BridgeRows::smartListRow(list);
    // The record has only a pinned flag, so the time given is updatedAt, "u" here; an unpinned
    // list gives null.
    EXPECT_EQ(full["pinned_at"], "u");
    EXPECT_EQ(full["operator"], "or");
    EXPECT_EQ(full["filters"], "{\"raw\":true}");
    EXPECT_EQ(full["filters_json"], "{\"raw\":true}");
    EXPECT_EQ(full["color_priority"], 2);
}

TEST(BridgeRows, MemberRowsTakeTheListTimeWhenTheirOwnIsMissing) {
    const FixedClock clock{"2025-01-02T03:04:05Z"};
    SmartListRecord list;
    list.id = "sml";
    list.createdAt = "list-created";
    json own = BridgeRows::smartListMemberRow(list, SmartListMembership{"tsk", true, 3.0, std::string("m")});
    // The whole object is compared, so an extra key fails too. The row's id is the list id and the
    // task id joined by a colon, sml:tsk.
    EXPECT_EQ(own, (json{{"id", "sml:tsk"}, {"list_id", "sml"}, {"task_id", "tsk"}, {"excluded", true},
                          {"manual_order", 3.0}, {"created_at", "m"}, {"deleted_at", nullptr}}));
    json fallback = BridgeRows::smartListMemberRow(list, SmartListMembership{"tsk", false, std::nullopt, std::nullopt});
    EXPECT_EQ(fallback["created_at"], "list-created");
    EXPECT_TRUE(fallback["manual_order"].is_null());
    // This overload gets ids instead of a list record, so there is no list time to fall back on
    // and it takes a clock. The 20 characters match the form 2025-01-02T03:04:05Z.
    json fresh = BridgeRows::smartListMemberRow("sml", "tsk", false, std::nullopt, clock);
    EXPECT_EQ(fresh["created_at"].get<std::string>().size(), 20u);
    EXPECT_EQ(fresh["created_at"].get<std::string>().back(), 'Z');
}

class BridgeStoreRowsTest : public ReadsTest {
protected:
    const FixedClock clock{"2025-01-02T03:04:05Z"};
};

TEST_F(BridgeStoreRowsTest, EntityTagRowFoundOrFallback) {
    auto task = gateway->createTask("Call", workspace, "local");
    auto tag = gateway->createTag("work", workspace);
    gateway->attachTag(tag.id, "task", task.id, workspace);
    json found = BridgeRows::entityTagRow(*store, workspace,
                                          {{"tag_id", tag.id}, {"entity_type", "task"}, {"entity_id", task.id}}, clock);
    // The store makes this id, so the test can only ask that it is not empty; the fallback below
    // is told apart by its empty id.
    EXPECT_FALSE(found["id"].get<std::string>().empty());
    EXPECT_EQ(found["tag_id"], tag.id);
    EXPECT_EQ(found.size(), 7u);
    // The tag is attached to the task as "task", so asking for "note" with the same id finds
    // nothing. The row then keeps all seven keys, filled from the arguments, with an empty id and
    // revision 0.
    json fallback = BridgeRows::entityTagRow(*store, workspace,
                                             {{"tag_id", tag.id}, {"entity_type", "note"}, {"entity_id", task.id}}, clock);
    EXPECT_EQ(fallback["id"], "");
    EXPECT_EQ(fallback["revision"], 0);
    EXPECT_EQ(fallback["workspace_id"], workspace);
    EXPECT_EQ(fallback["entity_type"], "note");
    EXPECT_EQ(fallback.size(), 7u);
}

TEST_F(BridgeStoreRowsTest, SettingRowFromValueOrDefaults) {
    // With neither a given value nor a stored one there is no row at all, rather than a row with a
    // null value.
    EXPECT_EQ(BridgeRows::settingRow("theme", std::nullopt, defaults, clock), std::nullopt);
    // Settings are stored under "corvelane.setting." plus the key, and the value is JSON text,
    // hence the inner quotes.
    defaults.setString("corvelane.setting.theme", "\"dark\"");
    auto stored = BridgeRows::settingRow("theme", std::nullopt, defaults, clock);
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["value_json"], "\"dark\"");
    EXPECT_EQ((*stored)["key"], "theme");
    // A given value wins over the stored one: "dark" is still in the defaults, yet the row says 1.
    auto given = BridgeRows::settingRow("theme", std::string("1"), defaults, clock);
    ASSERT_TRUE(given);
    EXPECT_EQ((*given)["value_json"], "1");
    EXPECT_EQ(given->size(), 3u);
}

}  // namespace
}  // namespace corvelane::test
