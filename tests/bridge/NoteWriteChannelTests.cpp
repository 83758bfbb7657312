// Note writes through the dispatcher with the real core engine behind them:
// the gateway flags each channel passes (seen in the tasks a checklist body
// yields), the update's fresh revision, the task note's link and the
// refusals.
#include "ReadsFixture.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Sends note writes through call() to a private store and checks both the reply and what the store
// then holds. The table test gives each channel the same one-item checklist, so the count of live
// tasks afterwards shows whether that channel extracted tasks from the body. The other tests first
// write records through the gateway, bypassing the channels, so that a known revision or task
// exists for the channel to act on.
class NoteWriteChannelTest : public ReadsTest {
protected:
    std::size_t liveTasks() { return store->listTasks(workspace, false).size(); }
};

struct FlagCase {
    const char* name;
    const char* channel;
    json input;
    std::size_t tasks;  // extracted from the checklist body
};
void PrintTo(const FlagCase& row, std::ostream* out) { *out << row.name; }

class NoteFlagTable : public NoteWriteChannelTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(NoteFlagTable, ExtractsOnlyWhereTheChannelAsks) {
    const auto& row = GetParam();
    json input = row.input;
    input["title"] = "N";
    input["body_markdown"] = "- [ ] Buy milk\n";
    json reply = call(row.channel, {{"input", input}});
    // Some channels answer with the note row itself, others wrap it under "note" beside
    // "affected"; noteRow refers to the row in either shape.
    const json& noteRow = reply.contains("note") ? reply["note"] : reply;
    EXPECT_EQ(noteRow["body_markdown"], "- [ ] Buy milk\n");
    EXPECT_EQ(liveTasks(), row.tasks);
    if (reply.contains("affected")) {
        EXPECT_EQ(reply["affected"][0]["entity_type"], "note");
        EXPECT_EQ(reply["affected"][0]["id"], noteRow["id"]);
        EXPECT_EQ(reply["workspace_id"], workspace);
    }
}

// Drafts that are null, absent or an array of texts leave extraction on, so the body yields one
// task. An array holding an object turns it off, and the empty draft object makes no task either,
// hence 0.
INSTANTIATE_TEST_SUITE_P(
    Channels, NoteFlagTable,
    ::testing::Values(FlagCase{"Create", "create_database_note", json::object(), 0},
                      FlagCase{"GraphSave", "save_database_note_graph", json::object(), 1},
                      FlagCase{"GraphDraftsNull", "save_database_note_graph", {{"taskDrafts", nullptr}}, 1},
                      FlagCase{"GraphDraftObjects", "save_database_note_graph",
                               {{"taskDrafts", json::array({json::object()})}}, 0},
                      FlagCase{"GraphDraftTexts", "save_database_note_graph", {{"taskDrafts", json::array({"x"})}},
                               1},
                      FlagCase{"Patch", "save_database_note_graph_patch", json::object(), 1},
                      FlagCase{"TaskNote", "save_database_task_note", {{"task_id", ""}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoteWriteChannelTest, UpdateReadsTheRevisionJustBefore) {
    NoteRecord note = gateway->createNote("N", "one", workspace, false, false);
    note = gateway->updateNote(note.id, workspace, "N", "two", note.revision, false, false, {}, {"local"});
    // The payload carries no revision, though the note has already been written twice, so the
    // channel has to look up the current one itself.
    json reply = call("update_database_note", {{"input", {{"id", note.id}, {"title", "M"}}}});
    EXPECT_EQ(reply["title"], "M");
    // The input names no body, and the stored "two" becomes empty text: this channel replaces the
    // body instead of keeping it.
    EXPECT_EQ(reply["body_markdown"], "");
    EXPECT_EQ(store->note(note.id, workspace, false).revision, note.revision + 1);
    // A try block is used because the error's value is compared; without ADD_FAILURE a call that
    // returned normally would pass unnoticed.
    try {
        call("update_database_note", {{"input", {{"id", "nte_none"}, {"title", "M"}}}});
        ADD_FAILURE() << "no note";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::invalidField("id"));
    }
}

TEST_F(NoteWriteChannelTest, TaskNoteLinksAndPurgeNeedsArchive) {
    const TaskRecord task = gateway->createTask("T", workspace, "local");
    json row = call("save_database_task_note", {{"input", {{"title", "N"}, {"task_id", task.id}}}});
    const std::string noteId = row["id"];
    bool linked = false;
    // The link must run from the task to the note, so fromId is the task even though the lookup is
    // by note.
    for (const auto& link : store->linksTouching(noteId, workspace)) {
        linked = linked || (link.fromId == task.id && link.relationType == "related");
    }
    EXPECT_TRUE(linked);
    // The same purge is refused here and accepted after the archive call, so the order of these
    // three calls is what is being tested.
    EXPECT_THROW(call("purge_database_note", {{"input", {{"id", noteId}}}}), SQLiteTaskStoreError);
    call("archive_database_note", {{"input", {{"id", noteId}}}});
    EXPECT_NO_THROW(call("purge_database_note", {{"input", {{"id", noteId}}}}));
}

}  // namespace
}  // namespace corvelane::test
