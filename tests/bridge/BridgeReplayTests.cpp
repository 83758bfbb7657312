// The bridge-replay program end to end: message lines in, reply scripts out,
// made from the environment as the program makes its bridge.
#include "BridgeFixture.h"

#include <algorithm>
#include <map>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace corvelane::test {
namespace {

ReplayRun replay(const std::string& input, const std::string& arguments, const TempDir& dir) {
    return runBridgeReplay(input, arguments, dir);
}

TEST(BridgeReplay, AnswersEachWellFormedLineOnce) {
    PrivateFolders folders;
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("replay.sqlite3"));
    std::string input = message("1", "list_database_tasks") + "\n" + "not json\n" + R"({"id":2,"channel":"x"})" +
                        "\n" + message("3", "notify") + "\n" + message("4", "app_event", {{"event", "e"}}) + "\n";
    ReplayRun run = replay(input, "", folders.dir());
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    // The database reply may come before or after the inline ones.
    std::map<std::string, DecodedReply> byId;
    for (const auto& line : run.lines) {
        auto reply = decodeReply(line);
        ASSERT_TRUE(reply) << line;
        byId[reply->id] = *reply;
    }
    ASSERT_EQ(byId.size(), 3u);
    EXPECT_NE(byId["3"].error.value_or("").find("Unsupported native channel: notify"), std::string::npos);
    EXPECT_TRUE(byId["4"].result.is_null());
    EXPECT_EQ(byId["4"].error, std::nullopt);
    // The program's bridge has the standard database channels: an empty file lists no task.
    EXPECT_EQ(byId["1"].error, std::nullopt);
    EXPECT_EQ(byId["1"].result, nlohmann::json::array());
    // The inline replies keep the order of their messages.
    auto position = [&](const std::string& id) {
        return std::find_if(run.lines.begin(), run.lines.end(),
                            [&](const std::string& line) { return decodeReply(line)->id == id; }) -
               run.lines.begin();
    };
    EXPECT_LT(position("3"), position("4"));
}

TEST(BridgeReplay, ForeignOriginGetsNothing) {
    PrivateFolders folders;
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("replay.sqlite3"));
    ReplayRun run = replay(message("1", "notify") + "\n", "--origin https://example.com/", folders.dir());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.lines.empty());
}

TEST(BridgeReplay, ExitsWithOneWhenTheDatabaseCannotBeOpened) {
    PrivateFolders folders;
    std::ofstream(folders.dir().file("file")) << "x";
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("file") + "/replay.sqlite3");
    ReplayRun run = replay(message("1", "notify") + "\n", "", folders.dir());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.lines.empty());
}

// The markdown file channels through the whole bridge: the write and the read
// are served in message order on the database queue, and a refused request
// answers its error text.
TEST(MarkdownFileChannelsReplay, WrittenFilesAreReadBackInMessageOrder) {
    PrivateFolders folders;
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("replay.sqlite3"));
    const std::string target = folders.dir().file("export");
    nlohmann::json files = nlohmann::json::array({{{"path", "/notes/a.md"}, {"content", "hé"}},
                                                  {{"path", "../b.md"}, {"content", "out"}}});
    std::string input = message("1", "write_markdown_export_to_directory",
                                {{"input", {{"target_dir", target}, {"files", files}}}}) +
                        "\n" + message("2", "read_markdown_directory_for_import", {{"path", target}}) + "\n" +
                        message("3", "write_markdown_export_to_directory", {{"target_dir", ""}}) + "\n";
    ReplayRun run = replay(input, "", folders.dir());
    EXPECT_EQ(run.status, 0);
    std::map<std::string, DecodedReply> byId;
    for (const auto& line : run.lines) {
        auto reply = decodeReply(line);
        ASSERT_TRUE(reply) << line;
        byId[reply->id] = *reply;
    }
    ASSERT_EQ(byId.size(), 3u);
    EXPECT_EQ(byId["1"].result, (nlohmann::json{{"files", 2}, {"bytes", 3}, {"target_dir", target}}));
    EXPECT_EQ(byId["2"].result, nlohmann::json::array({{{"path", target + "/notes/a.md"},
                                                        {"content", "hé"},
                                                        {"extension", "md"}}}));
    EXPECT_NE(byId["3"].error.value_or("").find("invalidField(\"target_dir\")"), std::string::npos)
        << byId["3"].error.value_or("<no error>");
    EXPECT_FALSE(std::filesystem::exists(folders.dir().path() / "b.md"));
}

}  // namespace
}  // namespace corvelane::test
