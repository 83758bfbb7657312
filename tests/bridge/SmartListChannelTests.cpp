// Smart-list writes through the dispatcher on a real store: how create reads
// the operator, pinning, order and filters; which fields an update patch
// changes; the archive's re-read; the four membership names; note members
// and exclusions; and a note's atom references with their set item.
#include "ReadsFixture.h"
#include "core/store/StoreConnection.h"
#include "app/bridge/BridgeRows.h"
#include "core/services/SmartListNoteMembers.h"
#include "core/services/SmartListWrites.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Drives the smart-list channels against a private store and compares each reply with what the
// store holds afterwards. Create and update are checked by tables that rebuild the row from the
// stored record, so a reply that differs from the saved data fails. Membership tables and the note
// tests first create a list plus a task or note, then read the stored members back. Refusals are
// caught as values, so a test can compare the exact error and go on to check that nothing was
// written.
class SmartListChannelTest : public ReadsTest {
protected:
    json create(const json& input) { return call("create_database_smart_list", {{"input", input}}); }
    // Counts straight from the table, so archived lists would be included too.
    std::int64_t lists() { return StoreConnection::of(*store).int64("select count(*) from smart_lists;"); }
    // Returns nullopt when the call succeeds, so comparing the result with an error also fails if
    // nothing was thrown. Exceptions of other types pass through and fail the test.
    std::optional<SQLiteTaskStoreError> refusal(const std::string& channel, const json& input) {
        try {
            call(channel, {{"input", input}});
        } catch (const SQLiteTaskStoreError& error) {
            return error;
        }
        return std::nullopt;
    }
};

struct CreateCase {
    const char* name;
    json input;     // beside "name"
    json expected;  // row keys and values
};
void PrintTo(const CreateCase& row, std::ostream* out) { *out << row.name; }

class SmartListCreateTable : public SmartListChannelTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(SmartListCreateTable, ReadsTheInputAsTheChannelSays) {
    const auto& row = GetParam();
    json input = row.input;
    input["name"] = "L";
    const json reply = create(input);
    // The store starts empty, so index 0 is the list just created; at() throws if none was saved.
    const SmartListRecord stored = store->listSmartLists(workspace, true).at(0);
    EXPECT_EQ(BridgeRows::smartListRow(stored), reply);
    // Checks only the keys a row names. They must be keys the reply really has, because operator[]
    // on a const json does not insert a missing one.
    for (const auto& [key, value] : row.expected.items()) EXPECT_EQ(reply[key], value) << key;
}

// Reading is strict for some fields and lenient for others. "OR" and empty text both fall back to
// "and", and only a JSON true pins, not "true" or 1. Numbers may arrive as text, so "2.5" is
// stored as 2.5 and "3" as 3. A filters object is written as compact JSON, while filters text is
// kept exactly, including its space after the colon.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SmartListCreateTable,
    ::testing::Values(
        CreateCase{"Defaults", json::object(),
                   {{"operator", "and"}, {"pinned", false}, {"manual_order", 0.0}, {"color", nullptr},
                    {"parent_id", nullptr}, {"color_priority", nullptr}, {"archived", false}}},
        CreateCase{"OperatorOr", {{"operator", "or"}}, {{"operator", "or"}}},
        CreateCase{"OperatorCapitalsIsAnd", {{"operator", "OR"}}, {{"operator", "and"}}},
        CreateCase{"OperatorEmptyIsAnd", {{"operator", ""}}, {{"operator", "and"}}},
        CreateCase{"PinnedBoolean", {{"pinned", true}}, {{"pinned", true}}},
        CreateCase{"PinnedTextIsUnpinned", {{"pinned", "true"}}, {{"pinned", false}}},
        CreateCase{"PinnedNumberIsUnpinned", {{"pinned", 1}}, {{"pinned", false}}},
        CreateCase{"OrderAndFields",
                   {{"manual_order", "2.5"}, {"parent_id", "sml_p"}, {"icon_key", "star"}, {"note_filters", "{}"},
                    {"color", "red"}, {"color_priority", "3"}},
                   {{"manual_order", 2.5}, {"parent_id", "sml_p"}, {"icon_key", "star"}, {"note_filters", "{}"},
                    {"color", "red"}, {"color_priority", 3}}},
        CreateCase{"FiltersObject", {{"filters", {{"status", "open"}}}}, {{"filters_json", R"({"status":"open"})"}}},
        CreateCase{"FiltersText", {{"filters", R"({"status": "completed"})"}},
                   {{"filters_json", R"({"status": "completed"})"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmartListChannelTest, CreateFiltersAbsentOrNullStoreTheEmptyDocumentAndBadTextWritesNothing) {
    const json absent = create({{"name", "A"}});
    const json null = create({{"name", "B"}, {"filters", nullptr}});
    EXPECT_EQ(null["filters_json"], absent["filters_json"]);
    EXPECT_EQ(absent["filters_json"], "{}");
    // Create refuses filters that are unparsable text or a number, instead of falling back to the
    // empty document as it does for null.
    EXPECT_EQ(refusal("create_database_smart_list", {{"name", "C"}, {"filters", "not json"}}),
              SQLiteTaskStoreError::invalidField("filters_json"));
    EXPECT_EQ(refusal("create_database_smart_list", {{"name", "C"}, {"filters", 5}}),
              SQLiteTaskStoreError::invalidField("filters_json"));
    EXPECT_EQ(refusal("create_database_smart_list", {{"name", " "}}), SQLiteTaskStoreError::invalidField("name"));
    // Only lists A and B exist, which shows that the three refused calls left no row behind.
    EXPECT_EQ(lists(), 2);
}

// startPinned lets a row begin on the opposite side of the pin change it tests. An empty changes
// object means that the patch must leave the list as it was.
struct UpdateCase {
    const char* name;
    bool startPinned;
    json input;    // beside "id"
    json changes;  // the row keys that change, with their new values
};
void PrintTo(const UpdateCase& row, std::ostream* out) { *out << row.name; }

class SmartListUpdateTable : public SmartListChannelTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(SmartListUpdateTable, ChangesOnlyWhatThePatchNames) {
    const auto& row = GetParam();
    // Every field that a patch can touch starts with a value other than its default, so one
    // wrongly cleared or reset shows up in the comparison. The operator is "or" for that reason,
    // since "and" is what create falls back to.
    const json before = create({{"name", "L"},
                                {"operator", "or"},
                                {"pinned", row.startPinned},
                                {"filters", {{"status", "open"}}},
                                {"manual_order", 4},
                                {"parent_id", "sml_p"},
                                {"icon_key", "star"},
                                {"note_filters", "{}"},
                                {"color", "red"},
                                {"color_priority", 2}});
    json input = row.input;
    input["id"] = before["id"];
    const json after = call("update_database_smart_list", {{"input", input}});
    EXPECT_EQ(BridgeRows::smartListRow(store->listSmartLists(workspace, true).at(0)), after);

    // The expected row is the old one with the named changes laid over it, so a change to any
    // other key fails the final comparison.
    json expected = before;
    for (const auto& [key, value] : row.changes.items()) expected[key] = value;
    // These two hold times that the test cannot predict, so they are dropped from both sides.
    for (const char* stamped : {"updated_at", "pinned_at"}) {
        expected.erase(stamped);
    }
    json seen = after;
    // Must run before pinned_at is erased: it ties the two keys together, a pinned list having a
    // time and an unpinned one null.
    EXPECT_EQ(seen["pinned_at"].is_null(), !seen["pinned"].get<bool>());
    seen.erase("updated_at");
    seen.erase("pinned_at");
    EXPECT_EQ(seen, expected);
}

// For colour, parent and priority, null or empty text clears the field, while an absent key keeps
// it. Values that cannot be used are ignored: the order "soon" leaves 4, and the operator "AND"
// leaves "or", where create would have fallen back to "and". Pinning follows pinned_at alone, and
// a "pinned" key has no effect. A filters change shows under both "filters" and "filters_json".
INSTANTIATE_TEST_SUITE_P(
    Patches, SmartListUpdateTable,
    ::testing::Values(
        UpdateCase{"IdAlone", true, json::object(), json::object()},
        UpdateCase{"ColourNullClearsOnlyColour", true, {{"color", nullptr}}, {{"color", nullptr}}},
        UpdateCase{"ColourEmptyClears", true, {{"color", ""}}, {{"color", nullptr}}},
        UpdateCase{"ColourText", true, {{"color", "blue"}}, {{"color", "blue"}}},
        UpdateCase{"ParentEmptyClears", true, {{"parent_id", ""}}, {{"parent_id", nullptr}}},
        UpdateCase{"IconAndNoteFilters", true, {{"icon_key", "flag"}, {"note_filters", nullptr}},
                   {{"icon_key", "flag"}, {"note_filters", nullptr}}},
        UpdateCase{"PriorityNullClears", true, {{"color_priority", nullptr}}, {{"color_priority", nullptr}}},
        UpdateCase{"PriorityText", true, {{"color_priority", "5"}}, {{"color_priority", 5}}},
        UpdateCase{"OrderText", true, {{"manual_order", "1.5"}}, {{"manual_order", 1.5}}},
        UpdateCase{"OrderUnreadableKeeps", true, {{"manual_order", "soon"}}, json::object()},
        UpdateCase{"PinnedAtEmptyUnpins", true, {{"pinned_at", ""}}, {{"pinned", false}}},
        UpdateCase{"PinnedAtNullUnpins", true, {{"pinned_at", nullptr}}, {{"pinned", false}}},
        UpdateCase{"PinnedAtTimePins", false, {{"pinned_at", "2026-03-01T08:05:09Z"}}, {{"pinned", true}}},
        UpdateCase{"PinnedKeyIsNotRead", false, {{"pinned", true}}, json::object()},
        UpdateCase{"OperatorEmptyKeeps", true, {{"operator", ""}}, json::object()},
        UpdateCase{"OperatorCapitalsKeeps", true, {{"operator", "AND"}}, json::object()},
        UpdateCase{"OperatorAnd", true, {{"operator", "and"}}, {{"operator", "and"}}},
        UpdateCase{"NameEmptyKeeps", true, {{"name", ""}}, json::object()},
        UpdateCase{"Name", true, {{"name", "M"}}, {{"name", "M"}}},
        UpdateCase{"FiltersNullClears", true, {{"filters", nullptr}}, {{"filters", "{}"}, {"filters_json", "{}"}}},
        UpdateCase{"FiltersObject", true, {{"filters", {{"text", "x"}}}},
                   {{"filters", R"({"text":"x"})"}, {"filters_json", R"({"text":"x"})"}}},
        UpdateCase{"FiltersText", true, {{"filters", R"({"status": "completed"})"}},
                   {{"filters", R"({"status": "completed"})"}, {"filters_json", R"({"status": "completed"})"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmartListChannelTest, UpdateAndArchiveRefusals) {
    const json list = create({{"name", "L"}, {"filters", {{"status", "open"}}}});
    EXPECT_EQ(refusal("update_database_smart_list", {{"id", list["id"]}, {"filters", "not json"}}),
              SQLiteTaskStoreError::invalidField("filters_json"));
    // The refused update must leave the earlier filters in place.
    EXPECT_EQ(store->listSmartLists(workspace, true).at(0).effectiveFiltersJSON(), list["filters_json"]);
    // Checks only that some store error is raised, not which one.
    EXPECT_TRUE(refusal("update_database_smart_list", {{"id", "sml_none"}, {"name", "M"}}).has_value());
    // Archiving an unknown id writes nothing, so the re-read finds nothing.
    EXPECT_EQ(refusal("archive_database_smart_list", {{"id", "sml_none"}}), SQLiteTaskStoreError::invalidField("id"));

    const json archived = call("archive_database_smart_list", {{"input", {{"id", list["id"]}}}});
    EXPECT_EQ(archived["id"], list["id"]);
    EXPECT_EQ(archived["archived"], true);
    // Passing false leaves archived lists out, so the only list disappears from this result.
    EXPECT_TRUE(store->listSmartLists(workspace, false).empty());
}

// The last two fields are the values expected both in the reply and in the stored membership.
struct MemberCase {
    const char* channel;
    json input;  // beside "list_id" and "task_id"
    bool excluded;
    std::optional<double> order;
};
// The rows have no name of their own and one channel appears twice, so the input is printed as
// well to tell them apart.
void PrintTo(const MemberCase& row, std::ostream* out) { *out << row.channel << " " << row.input.dump(); }

class SmartListMemberTable : public SmartListChannelTest, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(SmartListMemberTable, RecordsAndRepliesTheValuesPassed) {
    const auto& row = GetParam();
    const std::string list = create({{"name", "L"}})["id"];
    const std::string task = gateway->createTask("T", workspace, "local").id;
    json input = row.input;
    input["list_id"] = list;
    input["task_id"] = task;
    const json reply = call(row.channel, {{"input", input}});
    EXPECT_EQ(reply["list_id"], list);
    EXPECT_EQ(reply["task_id"], task);
    EXPECT_EQ(reply["excluded"], row.excluded);
    // A membership without an order must reply an explicit null.
    EXPECT_EQ(reply["manual_order"], row.order ? json(*row.order) : json(nullptr));

    const auto stored = smartListMemberships(*store, list, workspace);
    // Asserted, not just expected, because the lines below index the first element.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].taskId, task);
    EXPECT_EQ(stored[0].excluded, row.excluded);
    EXPECT_EQ(stored[0].manualOrder, row.order);
}

// Removing a task does not delete its membership but records it as excluded, and removing an
// exclusion records it as not excluded. Only the member add uses manual_order, reading the text
// "1.5" as 1.5; the other three ignore the 3 they are sent and store no order.
INSTANTIATE_TEST_SUITE_P(
    Channels, SmartListMemberTable,
    ::testing::Values(MemberCase{"add_database_smart_list_member", {{"manual_order", "1.5"}}, false, 1.5},
                      MemberCase{"add_database_smart_list_member", json::object(), false, std::nullopt},
                      MemberCase{"remove_database_smart_list_member", {{"manual_order", 3}}, true, std::nullopt},
                      MemberCase{"add_database_smart_list_exclusion", {{"manual_order", 3}}, true, std::nullopt},
                      MemberCase{"remove_database_smart_list_exclusion", {{"manual_order", 3}}, false,
                                 std::nullopt}));

TEST_F(SmartListChannelTest, NoteMembersAndExclusions) {
    const std::string list = create({{"name", "L"}})["id"];
    const std::string note = gateway->createNote("N", "", workspace, false, false).id;
    // One payload serves all four channels; its order is text, and comes back from the member
    // listing as 2.0.
    const json pair = {{"list_id", list}, {"note_id", note}, {"manual_order", "2"}};

    call("add_database_smart_list_note_member", {{"input", pair}});
    auto members = listReactSmartListNoteMembers(*store, workspace);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["note_id"], note);
    EXPECT_EQ(members[0]["manual_order"], 2.0);
    // Here removal empties the listing of members; the exclusion listing is checked separately
    // below.
    call("remove_database_smart_list_note_member", {{"input", pair}});
    EXPECT_TRUE(listReactSmartListNoteMembers(*store, workspace).empty());

    call("add_database_smart_list_note_exclusion", {{"input", pair}});
    EXPECT_EQ(listReactSmartListNoteExclusions(*store, workspace).size(), 1u);
    // An excluded note must not also be listed as a member.
    EXPECT_TRUE(listReactSmartListNoteMembers(*store, workspace).empty());
    call("remove_database_smart_list_note_exclusion", {{"input", pair}});
    EXPECT_TRUE(listReactSmartListNoteExclusions(*store, workspace).empty());

    // The other id in each call is valid, so the error has to name the one that matches nothing.
    EXPECT_EQ(refusal("add_database_smart_list_note_member", {{"list_id", "sml_none"}, {"note_id", note}}),
              SQLiteTaskStoreError::invalidField("list_id"));
    EXPECT_EQ(refusal("add_database_smart_list_note_exclusion", {{"list_id", list}, {"note_id", "nte_none"}}),
              SQLiteTaskStoreError::invalidField("note_id"));
}

TEST_F(SmartListChannelTest, AtomRefsReplyTheWholeSetAndTheNotesOwn) {
    const std::string list = create({{"name", "L"}})["id"];
    const std::string note = gateway->createNote("N", "", workspace, false, false).id;
    const std::string neighbour = gateway->createNote("O", "", workspace, false, false).id;
    // No task with this id is created in the test; the reference is accepted all the same.
    const json ref = {{"list_id", list}, {"owner_type", "task"}, {"owner_id", "tsk_1"}};
    // Gives another note a reference first. Each later reply then holds one more reference than
    // the note's own, and a replace that wiped other notes' references would be noticed.
    call("replace_note_smart_list_atom_refs", {{"input", {{"note_id", neighbour}, {"refs", json::array({ref})}}}});

    struct Case {
        const char* name;
        json input;  // beside "note_id"
        std::size_t own;
    };
    // The order matters: "Given" stores a reference, so "Missing" then proves that an absent list
    // clears it. The same reference sent twice is stored once. One member that is not an object
    // voids the whole list, so the valid reference beside it is not stored either.
    const std::vector<Case> cases = {
        {"Given", {{"refs", json::array({ref, ref})}}, 1},
        {"Missing", json::object(), 0},
        {"NotAllObjects", {{"refs", json::array({ref, "x"})}}, 0},
        {"NotAList", {{"refs", ref}}, 0},
    };
    for (const auto& row : cases) {
        json input = row.input;
        input["note_id"] = note;
        const json reply = call("replace_note_smart_list_atom_refs", {{"input", input}});
        EXPECT_EQ(reply["refs"].size(), row.own + 1) << row.name;  // the neighbour's stays
        ASSERT_EQ(reply["affected"].size(), 1u);
        const json& item = reply["affected"][0];
        EXPECT_EQ(item["entity_type"], "smart_list_atom_ref_set");
        EXPECT_EQ(item["id"], note);
        // The affected item stands for a set, so its single "row" is null and the note's
        // references are in "rows".
        EXPECT_EQ(item["row"], nullptr);
        ASSERT_EQ(item["rows"].size(), row.own) << row.name;
        for (const auto& own : item["rows"]) EXPECT_EQ(own["source_note_id"], note);
        // Reads the store again, so the reply's count is backed by what was saved.
        EXPECT_EQ(reactSmartListAtomRefs(*store, note, workspace).size(), row.own) << row.name;
    }
}

}  // namespace
}  // namespace corvelane::test
