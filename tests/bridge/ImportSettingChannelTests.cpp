// The import, purge, reset and setting channels through the dispatcher: keys
// read from the payload itself, the bundle's "entities" unwrap, the file and
// JSON failures, and the settings in the user defaults with the session move.
#include "ReadsFixture.h"
#include "core/store/StoreConnection.h"
#include "app/bridge/FileChannelError.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Adds what the tests below share: files written into the fixture's temporary folder, a small task
// row, and a task count. The count reads the store by SQL instead of asking a channel, so a
// reply's own number is checked against what was really stored.
class ImportSettingChannelsTest : public ReadsTest {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of that statement and the
    // file is complete before its path is returned. Binary mode keeps the bytes as given, which
    // the case with invalid UTF-8 needs.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = folders.dir().file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The row names no workspace. The tests later find such rows under `workspace`, so the import
    // is what assigns it.
    static json task(const std::string& id) {
        return {{"id", id}, {"title", "Task " + id}, {"created_at", "c"}, {"updated_at", "u"}};
    }
    // Archived rows count too, since the query filters on the workspace alone.
    std::int64_t tasksIn(const std::string& workspaceId) {
        return StoreConnection::of(*store).int64("select count(*) from tasks where workspace_id=?;", {workspaceId});
    }
};

TEST_F(ImportSettingChannelsTest, ImportRowsAreReadFromThePayloadItself) {
    json rows = {{"tasks", json::array({task("tsk_a"), task("tsk_b")})}};
    // Rows wrapped in "input" are not seen: the call still succeeds, but replies 0 and stores
    // nothing. The same rows at the top level of the payload give 2.
    EXPECT_EQ(call("commit_import_rows_to_database", {{"input", {{"rows", rows}}}})["tasks"], 0);
    EXPECT_EQ(tasksIn(workspace), 0);
    EXPECT_EQ(call("commit_import_rows_to_database", {{"rows", rows}})["tasks"], 2);
    EXPECT_EQ(tasksIn(workspace), 2);
}

TEST_F(ImportSettingChannelsTest, BundleUnwrapsEntities) {
    // The expected counts follow where "tasks" is looked for. An "entities" object is unwrapped
    // (1), a document without it is used as it stands (2), a top-level array imports nothing yet
    // is no error (0), and an "entities" that is not an object is ignored in favour of the
    // document itself (1).
    struct Case {
        std::string document;
        std::int64_t tasks;
    } cases[] = {
        {json{{"entities", {{"tasks", json::array({task("tsk_1")})}}}}.dump(), 1},
        {json{{"tasks", json::array({task("tsk_2"), task("tsk_3")})}}.dump(), 2},
        {json::array({json{{"tasks", json::array({task("tsk_4")})}}}).dump(), 0},
        {json{{"entities", "x"}, {"tasks", json::array({task("tsk_5")})}}.dump(), 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = writeFile("bundle" + std::to_string(n++) + ".json", c.document);
        EXPECT_EQ(call("commit_migration_bundle_to_database", {{"path", path}})["tasks"], c.tasks) << c.document;
        // The read channel hands back the document as it was written, with the "entities" wrapper
        // or the outer array still in place; unwrapping belongs to the commit.
        EXPECT_EQ(call("read_migration_bundle_for_import", {{"path", path}}), json::parse(c.document));
    }
    // 1 + 2 + 0 + 1. The ids differ between the cases, so no import can overwrite a row of an
    // earlier one.
    EXPECT_EQ(tasksIn(workspace), 4);
}

TEST_F(ImportSettingChannelsTest, FileAndJSONFailures) {
    const std::string notJSON = writeFile("bad.json", "{\"a\":");
    // Well-formed JSON, but a bare number: the commit refuses it with the same domain and code as
    // broken text, while the top-level array in the test above is accepted.
    const std::string scalar = writeFile("scalar.json", "42");
    const std::string missing = folders.dir().file("missing.json");
    // `line` is the start of the error text. In the file domain the code is the errno: 2 is ENOENT
    // for the missing file, 21 is EISDIR for a folder given as a file. The space after the code
    // keeps 2 from matching 21.
    struct Case {
        std::string channel;
        json payload;
        std::string line;
    } cases[] = {
        {"read_migration_bundle_for_import", {{"path", notJSON}}, "Error Domain=CorvelaneJSON Code=1 "},
        {"commit_migration_bundle_to_database", {{"path", scalar}}, "Error Domain=CorvelaneJSON Code=1 "},
        {"read_text_file_for_import", {{"path", missing}}, "Error Domain=CorvelaneFile Code=2 "},
        {"read_text_file_for_import", {{"path", folders.dir().path().string()}}, "Error Domain=CorvelaneFile Code=21 "},
        {"read_text_file_for_import", {{"path", writeFile("latin.txt", "caf\xe9")}}, "Error Domain=CorvelaneJSON"},
    };
    for (const auto& c : cases) {
        // A call that returns is recorded as a failure and the loop goes on. An exception of
        // another type is not caught here and ends the test as failed.
        try {
            call(c.channel, c.payload);
            ADD_FAILURE() << c.channel << " " << c.payload;
        } catch (const FileChannelError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.line, 0), 0u) << error.what();
        }
    }
    // An empty path raises the store's error type, not FileChannelError, so it can't stand in the
    // table above.
    EXPECT_THROW(call("read_text_file_for_import", {{"path", ""}}), SQLiteTaskStoreError);
    EXPECT_EQ(tasksIn(workspace), 0);
}

TEST_F(ImportSettingChannelsTest, TextFileKeepsTheExtensionsCase) {
    // The extension is what follows the last dot, without the dot: "v1.2.txt" gives "txt", and
    // "trailing." gives an empty text just as "plain" does.
    struct Case {
        std::string name;
        std::string extension;
    } cases[] = {{"notes.MD", "MD"}, {"plain", ""}, {"v1.2.txt", "txt"}, {"trailing.", ""}};
    for (const auto& c : cases) {
        const std::string path = writeFile(c.name, "hé\n");
        EXPECT_EQ(call("read_text_file_for_import", {{"path", path}}),
                  (json{{"path", path}, {"content", "hé\n"}, {"extension", c.extension}}))
            << c.name;
    }
}

TEST_F(ImportSettingChannelsTest, PurgeAndResetReplies) {
    auto task = gateway->createTask("Gone", workspace, "local");
    // Archiving takes the revision that createTask returned, so the task has to be kept from the
    // line before.
    gateway->archiveTask(task.id, workspace, task.revision);
    EXPECT_TRUE(call("purge_database_archived_content").is_null());
    EXPECT_TRUE(call("purge_database_ics_projection").is_number_integer());
    // Made after the purge, so the reset has at least one row to remove whatever the purge left.
    gateway->createTask("Kept", workspace, "local");
    json reset = call("reset_local_database");
    EXPECT_GT(reset["removed_rows"].get<std::int64_t>(), 0);
    EXPECT_EQ(tasksIn(workspace), 0);
}

TEST_F(ImportSettingChannelsTest, SettingsRoundTrip) {
    // A key that was never saved reads as null and is no error.
    EXPECT_TRUE(call("get_database_app_setting", {{"key", "theme"}}).is_null());
    json saved = call("save_database_app_setting", {{"input", {{"key", "theme"}, {"value_json", "1"}}}});
    EXPECT_EQ(saved["key"], "theme");
    EXPECT_EQ(saved["value_json"], "1");
    EXPECT_EQ(call("get_database_app_setting", {{"key", "theme"}})["value_json"], "1");
    // A missing, a null and an empty value are all stored as the text "null", so a later read gets
    // valid JSON text.
    for (const json& absent : {json::object(), json{{"value_json", nullptr}}, json{{"value_json", ""}}}) {
        json input = absent;
        input["key"] = "empty";
        EXPECT_EQ(call("save_database_app_setting", {{"input", input}})["value_json"], "null") << absent;
    }
    // Looks past the channels: the value sits in the user defaults under the key with
    // "corvelane.setting." in front.
    EXPECT_EQ(defaults.stringForKey("corvelane.setting.empty"), std::optional<std::string>("null"));
    // "never" was not saved, so it gets no row at all instead of a row with null; the reply can be
    // shorter than the list of keys.
    json rows = call("get_database_app_settings", {{"keys", json::array({"never", "theme"})}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["key"], "theme");
    // A single text in place of the list gives an empty list, even though "theme" is a saved key.
    EXPECT_EQ(call("get_database_app_settings", {{"keys", "theme"}}), json::array());
}

TEST_F(ImportSettingChannelsTest, SavingTheSessionMovesLocalRows) {
    gateway->createTask("Mine", workspace, "local");
    ASSERT_EQ(tasksIn(workspace), 1);
    // The setting's value is itself JSON text, and its workspaceId names the workspace that takes
    // over the local rows.
    const std::string session = R"({"token":"t","workspaceId":"wsp_session"})";
    json row = call("save_database_app_setting", {{"input", {{"key", "account.session"}, {"value_json", session}}}});
    EXPECT_EQ(row["value_json"], session) << "the page reads the session back as it sent it";
    // The row is moved and not copied: the count drops from 1 to 0 here and is 1 under the
    // session's workspace.
    EXPECT_EQ(tasksIn(workspace), 0);
    EXPECT_EQ(tasksIn("wsp_session"), 1);
}

}  // namespace
}  // namespace corvelane::test
