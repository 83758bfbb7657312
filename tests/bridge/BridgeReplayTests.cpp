// The bridge-replay program end to end: message lines in, reply scripts out,
// made from the environment as the program makes its bridge.
#include "BridgeFixture.h"
#include "../sources/CalendarFixtures.h"
#include "../sources/LoopbackHTTPServer.h"

#include <sys/stat.h>
#include <sys/wait.h>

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

// The replies of a run by message id; a line that is no reply fails the test.
std::map<std::string, DecodedReply> repliesById(const ReplayRun& run) {
    std::map<std::string, DecodedReply> byId;
    for (const auto& line : run.lines) {
        auto reply = decodeReply(line);
        EXPECT_TRUE(reply) << line;
        if (reply) byId[reply->id] = *reply;
    }
    return byId;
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
    std::map<std::string, DecodedReply> byId = repliesById(run);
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

// The program's channels beyond the database's, as a tool author drives
// them: the gateway settings and a token, a subscription fetch from a
// loopback server, and the calendar folder's import and write-back.
TEST(BridgeReplay, DrivesTheGatewayFetchAndCalendarChannels) {
    PrivateFolders folders;
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("replay.sqlite3"));
    const std::filesystem::path calendars = folders.dir().path() / "calendar files";
    ScopedEnvironment calendarFolder("CORVELANE_CALENDAR_DIR", calendars.string());
    writeFile(calendars / "tasks.ics", calendarText("BEGIN:VTODO\nUID:r1\nSUMMARY:Post the letter\nEND:VTODO\n"));
    LoopbackHTTPServer server([](const std::string&, const LoopbackHTTPServer::Send& send) {
        send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    });
    const std::string input =
        message("1", "save_local_gateway_settings", {{"input", {{"enabled", true}, {"cli_enabled", true}}}}) + "\n" +
        message("2", "create_local_gateway_credential", {{"transport", "cli"}, {"name", "my tool"}}) + "\n" +
        message("3", "list_local_gateway_credentials") + "\n" + message("4", "get_local_gateway_settings") + "\n" +
        message("5", "fetch_url", {{"url", server.url("/feed")}}) + "\n" +
        message("6", "sync_apple_sources", {{"sources", {"reminders"}}}) + "\n" +
        message("7", "writeback_apple_task",
                {{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "complete"}}) +
        "\n";
    ReplayRun run = replay(input, "--gateway-port 0", folders.dir());
    EXPECT_EQ(run.status, 0);
    auto byId = repliesById(run);
    ASSERT_EQ(byId.size(), 7u);
    for (const auto& [id, reply] : byId) {
        EXPECT_EQ(reply.error, std::nullopt) << id << ": " << reply.error.value_or("");
    }

    EXPECT_EQ(byId["1"].result["enabled"], true);
    const auto& token = byId["2"].result["token"];
    ASSERT_TRUE(token.is_string());
    EXPECT_FALSE(token.get<std::string>().empty());
    ASSERT_EQ(byId["3"].result.size(), 1u);
    EXPECT_EQ(byId["3"].result[0]["name"], "my tool");
    EXPECT_FALSE(byId["3"].result[0].contains("token")) << "only the create reply carries the token";
    // The server runs while the program does, on the port asked for.
    ASSERT_TRUE(byId["4"].result["base_url"].is_string()) << byId["4"].result.dump();
    EXPECT_EQ(byId["4"].result["base_url"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);

    EXPECT_EQ(byId["5"].result, (nlohmann::json{{"status", 200}, {"body", "hello"}}));
    EXPECT_EQ(byId["6"].result["reminders"]["fetched"], 1);
    EXPECT_FALSE(byId["6"].result.contains("calendar"));
    EXPECT_EQ(byId["7"].result["ok"], true);
    std::ifstream file(calendars / "tasks.ics");
    const std::string written((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(written.find("STATUS:COMPLETED"), std::string::npos) << written;

    // The settings and the credential stay in the database for the next run.
    ReplayRun again = replay(message("8", "list_local_gateway_credentials") + "\n", "--gateway-port 0", folders.dir());
    auto later = repliesById(again);
    ASSERT_EQ(later["8"].result.size(), 1u);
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
    std::map<std::string, DecodedReply> byId = repliesById(run);
    ASSERT_EQ(byId.size(), 3u);
    EXPECT_EQ(byId["1"].result, (nlohmann::json{{"files", 2}, {"bytes", 3}, {"target_dir", target}}));
    EXPECT_EQ(byId["2"].result, nlohmann::json::array({{{"path", target + "/notes/a.md"},
                                                        {"content", "hé"},
                                                        {"extension", "md"}}}));
    EXPECT_NE(byId["3"].error.value_or("").find("invalidField(\"target_dir\")"), std::string::npos)
        << byId["3"].error.value_or("<no error>");
    EXPECT_FALSE(std::filesystem::exists(folders.dir().path() / "b.md"));
}

// Through the whole bridge, both folder writes: the database export over a
// file the user made 0604 keeps that mode, and a new file gets 0666 less the
// umask.
TEST(MarkdownFileChannelsReplay, AFileWrittenOverKeepsItsMode) {
    PrivateFolders folders;
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("replay.sqlite3"));
    const std::filesystem::path target = folders.dir().file("export");
    std::filesystem::create_directories(target);
    std::ofstream(target / "kept.md") << "old";
    ::chmod((target / "kept.md").c_str(), 0604);
    const std::string input =
        message("1", "write_markdown_export_to_directory",
                {{"input", {{"target_dir", target.string()},
                            {"files", nlohmann::json::array({{{"path", "kept.md"}, {"content", "new"}},
                                                             {{"path", "fresh.md"}, {"content", "x"}}})}}}}) +
        "\n";
    const mode_t previous = ::umask(027);
    ReplayRun run = replay(input, "", folders.dir());
    ::umask(previous);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    auto reply = decodeReply(run.lines[0]);
    ASSERT_TRUE(reply) << run.lines[0];
    EXPECT_EQ(reply->result, (nlohmann::json{{"files", 2}, {"bytes", 4}, {"target_dir", target.string()}}));
    auto modeOf = [](const std::filesystem::path& file) {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
        return info.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(target / "kept.md"), 0604u);
    EXPECT_EQ(modeOf(target / "fresh.md"), 0640u);
    std::ifstream kept(target / "kept.md");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "new");
}

// The page's sync channels through the whole bridge: a refused push settled
// at the same instant keeps the higher revision, and a live tag merged into a
// deleted one of its name brings that one back.
TEST(SyncChannelsReplay, SettlementsKeepTheUsersLatestRows) {
    PrivateFolders folders;
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("replay.sqlite3"));
    auto repliesOf = [&](const std::string& input) {
        ReplayRun run = replay(input, "", folders.dir());
        EXPECT_EQ(run.status, 0);
        return repliesById(run);
    };
    auto cursors = repliesOf(message("0", "list_database_sync_cursors") + "\n");
    ASSERT_TRUE(cursors["0"].result.is_array());
    const std::string ws = cursors["0"].result.at(0).at("workspace_id");

    const std::string time = "2026-03-01T10:00:00Z";
    auto task = [&](const std::string& title, int revision) {
        return nlohmann::json{{"id", "tsk_replay"}, {"workspace_id", ws}, {"title", title}, {"status", "open"},
                              {"source", "local"},  {"created_at", time}, {"updated_at", time}, {"revision", revision}};
    };
    auto tag = [&](const std::string& id, int revision, const nlohmann::json& deletedAt) {
        return nlohmann::json{{"id", id},          {"workspace_id", ws},   {"name", "Home"},
                              {"color", nullptr},  {"created_at", time},   {"updated_at", time},
                              {"deleted_at", deletedAt}, {"revision", revision}};
    };
    auto change = [](const std::string& type, const nlohmann::json& payload) {
        return nlohmann::json{{"entity_type", type}, {"entity_id", payload["id"]}, {"operation", "upsert"},
                              {"payload", payload}};
    };
    auto settle = [&](const std::string& id, int serverRevision, int lastSequence) {
        return message(id, "resolve_stale_base_rejection",
                       {{"input",
                         {{"workspace_id", ws},
                          {"entity_type", "task"},
                          {"entity_id", "tsk_replay"},
                          {"server_copy", task("server copy", serverRevision)},
                          {"last_sequence", lastSequence}}}});
    };
    const std::string input =
        message("1", "apply_database_remote_sync_changes",
                {{"input",
                  {{"changes", {change("task", task("mine", 3)), change("tag", tag("tag_a", 2, time))}}}}}) +
        "\n" + settle("2", 2, 9) + "\n" + message("3", "list_database_sync_outbox") + "\n" + settle("4", 3, 10) +
        "\n" +
        message("5", "list_database_tasks") + "\n" +
        message("6", "apply_database_remote_sync_changes",
                {{"input", {{"changes", {change("tag", tag("tag_b", 1, nullptr))}}}}}) +
        "\n" + message("7", "list_database_tags") + "\n";
    auto byId = repliesOf(input);
    for (const char* id : {"1", "2", "3", "4", "5", "6", "7"}) {
        EXPECT_EQ(byId[id].error, std::nullopt) << id << ": " << byId[id].error.value_or("");
    }
    // Same instant, local revision 3 over the server's 2: queued again on
    // the server's sequence.
    ASSERT_TRUE(byId["3"].result.is_array());
    ASSERT_EQ(byId["3"].result.size(), 1u) << byId["3"].result.dump();
    const auto queued = nlohmann::json::parse(byId["3"].result[0]["payload_json"].get<std::string>());
    EXPECT_EQ(queued["title"], "mine");
    EXPECT_EQ(queued["revision"], 3);
    EXPECT_EQ(queued["base_server_seq"], 9);
    // Same instant, equal revisions: the server's copy.
    ASSERT_TRUE(byId["5"].result.is_array());
    ASSERT_EQ(byId["5"].result.size(), 1u);
    EXPECT_EQ(byId["5"].result[0]["title"], "server copy");
    // The live "Home" lost its name to the deleted one, which is back.
    ASSERT_TRUE(byId["7"].result.is_array());
    ASSERT_EQ(byId["7"].result.size(), 1u) << byId["7"].result.dump();
    EXPECT_EQ(byId["7"].result[0]["id"], "tag_a");
    EXPECT_EQ(byId["7"].result[0]["revision"], 3);
}

}  // namespace
}  // namespace corvelane::test
