// The list and read channels through the database dispatcher, on a real
// store file: exact names, the input object and the top level read alike,
// archived-only lists, explicit memberships, and that no read writes.
#include "ReadsFixture.h"
#include "core/store/StoreConnection.h"
#include "StatementTrace.h"
#include "app/bridge/BridgeError.h"
#include "core/services/SmartListWrites.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Calls read channels by name through the dispatcher and checks the rows, their field counts and
// the errors that come back. SetUp writes one small linked set of records, and the tests count on
// exactly that set before adding or archiving more. totalChanges() and StatementTrace look at the
// store's own connection, to show that reads leave it unchanged or never reach it. failureOf()
// turns an expected exception into a value, so a test can compare the whole error and not just its
// type.
class DatabaseReadChannelTest : public ReadsTest {
protected:
    // The order matters: the note's body needs the task's id, and the link and memberships need
    // both ends to exist. The result is one tag, one link, one list, task as a member with order
    // 1.0, and other as an exclusion.
    void SetUp() override {
        task = gateway->createTask("Call the bank", workspace, "local");
        other = gateway->createTask("Write the memo", workspace, "local");
        note = gateway->createNote("Plan", "Budget #work see pavrone://task/" + task.id, workspace, false, false);
        gateway->linkTaskNote(task.id, note.id, workspace);
        list = createSmartList(*gateway, "Soon", {}, std::nullopt, SmartListOperator::and_, false, std::nullopt, 0,
                               std::nullopt, std::nullopt, std::nullopt, std::nullopt, workspace);
        setSmartListMembership(*gateway, list.id, task.id, false, 1.0, workspace);
        setSmartListMembership(*gateway, list.id, other.id, true, std::nullopt, workspace);
    }

    // SQLite counts the rows inserted, updated or deleted on a connection since it was opened.
    // Equal values before and after a group of calls mean that none of them changed a row through
    // this connection.
    std::int64_t totalChanges() { return sqlite3_total_changes64(StoreConnection::of(*store).handle()); }

    TaskRecord task, other;
    NoteRecord note;
    SmartListRecord list;
};

// An exception of another type is not caught and fails the test by itself. When nothing is thrown
// there is no error to return, so the failure is recorded and a logic_error ends the test.
template <typename Error>
Error failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Error& error) {
        return error;
    }
    ADD_FAILURE() << "no failure of the expected type";
    throw std::logic_error("no failure");
}

TEST_F(DatabaseReadChannelTest, KeysReadFromTheInputObjectOrTheTopLevel) {
    struct Case {
        std::string channel;
        json keys;
    };
    // A case needs keys that lead to data from SetUp; a channel that answers empty would make the
    // comparison of the two payload forms meaningless.
    const std::vector<Case> cases = {
        {"load_note_body", {{"note_id", note.id}}},
        {"search_notes", {{"query", "Budget"}}},
        {"list_database_note_links", {{"note_id", note.id}}},
        {"list_database_note_entity_tags", {{"note_id", note.id}}},
        {"list_database_smart_list_members", {{"list_id", list.id}}},
        {"list_database_smart_lists_for_task", {{"task_id", task.id}}},
        {"list_database_task_history", {{"task_id", task.id}}},
        {"list_database_backlinks", {{"target_type", "note"}, {"target_id", note.id}}},
    };
    const auto before = totalChanges();
    for (const auto& c : cases) {
        json top = call(c.channel, c.keys);
        json wrapped = call(c.channel, {{"input", c.keys}});
        EXPECT_EQ(top, wrapped) << c.channel;
        // Each case has data, so equal results cannot both be empty by accident.
        EXPECT_FALSE(top.empty()) << c.channel;
        // A non-object "input" is just another key of the payload.
        json keysWithTextInput = c.keys;
        // With text under "input" the reader must stay at the top level and still find the real
        // keys there.
        keysWithTextInput["input"] = "ignored";
        EXPECT_EQ(call(c.channel, keysWithTextInput), top) << c.channel;
    }
    EXPECT_EQ(totalChanges(), before);
}

TEST_F(DatabaseReadChannelTest, NamesMatchExactly) {
    // Covers wrong case, the empty name, a blank before or after, a name one letter short, and a
    // write channel with a trailing blank. None may be trimmed or folded into a channel that
    // exists.
    for (const std::string name : {"LIST_DATABASE_TASKS", "", " list_database_tasks", "list_database_tasks ",
                                   "list_database_task", "update_database_tasks "}) {
        auto error = failureOf<BridgeError>([&] { call(name); });
        EXPECT_EQ(error, BridgeError::unsupportedChannel(name)) << name;
        EXPECT_EQ(error.code(), 1);
    }
    EXPECT_EQ(call("get_schema_migrations"), json::array());
    EXPECT_EQ(call("list_database_tasks").size(), 2u);
}

TEST_F(DatabaseReadChannelTest, LoadNoteBody) {
    StatementTrace trace(StoreConnection::of(*store).handle());
    // A missing id, an empty one at the top level and an empty one inside the input object all
    // count as no id and give the same error.
    for (const json& payload : {json::object(), json{{"note_id", ""}}, json{{"input", {{"note_id", ""}}}}}) {
        auto error = failureOf<SQLiteTaskStoreError>([&] { call("load_note_body", payload); });
        EXPECT_EQ(error, SQLiteTaskStoreError::invalidField("note_id"));
    }
    EXPECT_EQ(trace.statements(), 0) << "the store is not asked without a note id";
    json body = call("load_note_body", {{"note_id", note.id}});
    EXPECT_EQ(body, (json{{"id", note.id}, {"body_markdown", note.bodyMarkdown}, {"body_json", nullptr}}));
    auto missing = failureOf<SQLiteTaskStoreError>([&] { call("load_note_body", {{"note_id", "nte_none"}}); });
    EXPECT_EQ(missing, SQLiteTaskStoreError::noteNotFound("nte_none"));
    // The revision is read afresh from the store for the archive call. Afterwards the body must
    // still load, since archiving hides a note from the lists but not from a read by id.
    gateway->archiveNote(note.id, workspace, store->note(note.id, workspace, false).revision);
    EXPECT_EQ(call("load_note_body", {{"note_id", note.id}})["body_markdown"], note.bodyMarkdown);
}

TEST_F(DatabaseReadChannelTest, SearchLimitDefaultsTo200AndPassesOthers) {
    gateway->createNote("B", "Budget two", workspace, false, false);
    gateway->createNote("C", "Budget three", workspace, false, false);
    // Three matches: the Plan note from SetUp and the two added here. The query is in lower case
    // and the bodies are not, so the match ignores case.
    EXPECT_EQ(call("search_notes", {{"query", "budget"}}).size(), 3u);
    // A limit given as text is read as a number, so "2" cuts three matches to two. Text that is no
    // number, as in the next call, falls back to the default and returns all three.
    EXPECT_EQ(call("search_notes", {{"query", "budget"}, {"limit", "2"}}).size(), 2u);
    EXPECT_EQ(call("search_notes", {{"query", "budget"}, {"limit", "many"}}).size(), 3u);
    // 0 reaches the store, which clamps it to one.
    EXPECT_EQ(call("search_notes", {{"query", "budget"}, {"limit", 0}}).size(), 1u);
    // Without a query the answer is an empty list, not every note.
    EXPECT_EQ(call("search_notes", {{"limit", 5}}), json::array());
}

TEST_F(DatabaseReadChannelTest, ArchivedListsHoldOnlyArchivedRecords) {
    EXPECT_EQ(call("list_database_archived_tasks"), json::array());
    EXPECT_EQ(call("list_database_archived_notes"), json::array());
    // Both archive calls take the current revision from the store, because the records kept by
    // SetUp may be older than the writes that followed them.
    gateway->archiveTask(other.id, workspace, store->task(other.id, workspace).revision);
    gateway->archiveNote(note.id, workspace, store->note(note.id, workspace, false).revision);
    json tasks = call("list_database_archived_tasks");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]["id"], other.id);
    EXPECT_FALSE(tasks[0]["deleted_at"].is_null());
    json notes = call("list_database_archived_notes");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["id"], note.id);
    EXPECT_FALSE(notes[0].contains("body_markdown"));
    // An archived record leaves the live list as it enters the archived one: no notes remain, and
    // one of the two tasks.
    EXPECT_EQ(call("list_database_notes"), json::array());
    EXPECT_EQ(call("list_database_tasks").size(), 1u);
}

TEST_F(DatabaseReadChannelTest, SmartListsForATaskAreItsExplicitMemberships) {
    // Makes the task a member of a second list and then archives that list, so the same membership
    // can be looked for in channels that do and do not leave archived lists out.
    auto archived = createSmartList(*gateway, "Old", {}, std::nullopt, SmartListOperator::and_, false, std::nullopt,
                                    1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, workspace);
    setSmartListMembership(*gateway, archived.id, task.id, false, std::nullopt, workspace);
    archiveSmartList(*gateway, archived.id, workspace);
    json forTask = call("list_database_smart_lists_for_task", {{"task_id", task.id}});
    ASSERT_EQ(forTask.size(), 1u);
    EXPECT_EQ(forTask[0]["id"], list.id);
    EXPECT_EQ(forTask[0].size(), 17u);
    // Excluded from the only live list: nothing.
    EXPECT_EQ(call("list_database_smart_lists_for_task", {{"task_id", other.id}}), json::array());

    // Members of archived lists are still member rows.
    json all = call("list_database_all_smart_list_members");
    // The two rows are task's membership in each list. The exclusion of other is not among them;
    // it comes from the exclusions channel instead.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]["list_id"], archived.id);
    json exclusions = call("list_database_all_smart_list_exclusions");
    ASSERT_EQ(exclusions.size(), 1u);
    // An exclusion has no id of its own kind: the row's id is the list id, a colon and the task
    // id.
    EXPECT_EQ(exclusions[0]["id"], list.id + ":" + other.id);
    // Asked for a single list, the channel returns the exclusion as well, so this 2 is task and
    // other, unlike the 2 rows across both lists above.
    EXPECT_EQ(call("list_database_smart_list_members", {{"list_id", list.id}}).size(), 2u);
    EXPECT_EQ(call("list_database_smart_list_members", {{"list_id", ""}}), json::array());
}

TEST_F(DatabaseReadChannelTest, ListsMapEveryRecordToItsRow) {
    json tasks = call("list_database_tasks");
    ASSERT_EQ(tasks.size(), 2u);
    // The field counts here and for links pin the shape of a row; a column added to the mapping
    // must be added to these numbers.
    EXPECT_EQ(tasks[0].size(), 23u);
    json notes = call("list_database_notes");
    ASSERT_EQ(notes.size(), 1u);
    // The mention is not stored by SetUp as such; it comes from the task reference written inside
    // the note's body.
    EXPECT_EQ(notes[0]["task_mention_ids"], json::array({task.id}));
    json tags = call("list_database_tags");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]["name"], "work");
    EXPECT_EQ(call("list_database_entity_tags").size(), 1u);
    json links = call("list_database_links");
    // The one link is the explicit one between task and note. The mention in the body adds no
    // second row here.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].size(), 9u);
    EXPECT_EQ(call("list_database_smart_lists").size(), 1u);
    EXPECT_EQ(call("list_database_customers"), json::array());
    EXPECT_EQ(call("list_database_messages"), json::array());
    // These lists have no particular data behind them, so the test checks just that each answers
    // with an array and not null or an error.
    for (const char* channel : {"list_database_task_quadrants", "list_database_all_smart_list_note_members",
                                "list_database_all_smart_list_note_exclusions", "list_database_all_smart_list_atom_refs",
                                "list_database_note_atom_refs", "list_database_sync_runs"}) {
        EXPECT_TRUE(call(channel).is_array()) << channel;
    }
    EXPECT_TRUE(call("list_database_source_identity_map").is_array());
}

}  // namespace
}  // namespace corvelane::test
