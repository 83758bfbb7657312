// The desktop program as a whole, started as a child process on the test's
// display with the page in whole/: every channel the web interface may send
// has its handler in the program, the subscription fetch reaches a server,
// the calendar folder is imported and written back to, and the window's GTK
// theme follows the page's. The page records what it learnt as one task,
// which the test reads from the database.
#include "ProgramRun.h"
#include "../sources/CalendarFixtures.h"
#include "../sources/LoopbackHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Starts the program on the whole-program page with `config`, waits for the
// page's record of `scenario` and returns what it recorded.
json runScenario(ProgramRun& run, json config,
                 const std::map<std::string, std::optional<std::string>>& environment = {}) {
    copyFixtureInterface(run.interfaceFolder, CORVELANE_WHOLE_PROGRAM_FIXTURE);
    const std::string scenario = config["scenario"];
    std::ofstream(run.interfaceFolder / "config.json") << config.dump();
    run.start({}, environment);
    const auto recorded = run.waitForTask(scenario + ":", std::chrono::seconds(120));
    if (!recorded) {
        ADD_FAILURE() << "the page recorded nothing for " << scenario << "\n" << run.standardError();
        return nullptr;
    }
    return json::parse(recorded->substr(scenario.size() + 1));
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WholeProgram, EveryChannelThePageMaySendHasItsHandler) {
    TempDir dir;
    ProgramRun run(dir);
    const json outcome = runScenario(run, {{"scenario", "everyChannel"}});
    ASSERT_TRUE(outcome.is_object());
    // 101 database channels, fetch_url, 25 main-thread names, 12 window
    // commands, print_preview and app_event, less the 9 that end the window
    // or wait for a person.
    EXPECT_EQ(outcome["sent"], 132);
    EXPECT_EQ(outcome["unsupported"], json::array()) << run.standardError();
    EXPECT_EQ(outcome["unanswered"], json::array()) << run.standardError();
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

TEST(WholeProgram, FetchesASubscriptionAndImportsAndWritesBackTheCalendarFolder) {
    LoopbackHTTPServer server([](const std::string& path, const LoopbackHTTPServer::Send& send) {
        if (path == "/feed.ics") {
            send("HTTP/1.1 200 OK\r\nContent-Type: text/calendar\r\nContent-Length: 15\r\n\r\nBEGIN:VCALENDAR");
        } else {
            send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
    });
    TempDir dir;
    ProgramRun run(dir);
    // The calendar folder beside the database, where the program looks
    // without CORVELANE_CALENDAR_DIR.
    const auto calendars = run.database.parent_path() / "calendars";
    writeFile(calendars / "tasks.ics",
              calendarText("BEGIN:VTODO\nUID:r1\nSUMMARY:Buy stamps\nSTATUS:NEEDS-ACTION\nEND:VTODO\n"));
    writeFile(calendars / "work.ics",
              calendarText("BEGIN:VEVENT\nUID:e1\nSUMMARY:Planning\nDTSTART:20260302T090000Z\n"
                           "DTEND:20260302T100000Z\nEND:VEVENT\n"));
    const json outcome = runScenario(
        run, {{"scenario", "sources"}, {"url", server.url("/feed.ics")}, {"reminder", "r1"}, {"event", "e1"}},
        {{"CORVELANE_CALENDAR_DIR", std::nullopt}});
    ASSERT_TRUE(outcome.is_object());

    EXPECT_EQ(outcome["fetched"], (json{{"result", {{"status", 200}, {"body", "BEGIN:VCALENDAR"}}}, {"error", nullptr}}));
    EXPECT_EQ(outcome["refusedURL"]["error"], "invalid-url: 仅支持 http(s) 订阅地址");
    EXPECT_EQ(server.requests(), 1);

    const json& imported = outcome["imported"];
    ASSERT_EQ(imported["error"], nullptr) << imported.dump();
    EXPECT_EQ(imported["result"]["supported"], true);
    EXPECT_EQ(imported["result"]["reminders"]["fetched"], 1);
    EXPECT_EQ(imported["result"]["calendar"]["fetched"], 1);
    EXPECT_EQ(imported["result"]["calendar"]["visible_calendars"], 1);

    EXPECT_EQ(outcome["completed"],
              (json{{"result", {{"ok", true}, {"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "complete"}}},
                    {"error", nullptr}}));
    EXPECT_EQ(outcome["retitled"]["error"], nullptr) << outcome["retitled"].dump();
    // The changes are in the files...
    const std::string reminders = fileText(calendars / "tasks.ics");
    EXPECT_NE(reminders.find("STATUS:COMPLETED"), std::string::npos) << reminders;
    EXPECT_NE(fileText(calendars / "work.ics").find("SUMMARY:Renamed event"), std::string::npos);
    // ...and the next import brings the new title into the store.
    EXPECT_EQ(outcome["again"]["result"]["calendar"]["fetched"], 1) << outcome["again"].dump();
    const auto titles = run.taskTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Buy stamps"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Renamed event"), titles.end());
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "Planning"), titles.end());
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

// A dark page theme makes the window's GTK theme dark as well (its header
// bar's title and buttons are drawn for a dark bar), and a light one light.
TEST(WholeProgram, TheWindowsThemeFollowsThePage) {
    TempDir dir;
    ProgramRun run(dir);
    const json outcome = runScenario(run, {{"scenario", "theme"}});
    EXPECT_EQ(outcome, (json{{"before", false}, {"dark", true}, {"light", false}})) << run.standardError();
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

}  // namespace
}  // namespace corvelane::test
