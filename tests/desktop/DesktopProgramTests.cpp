// The real desktop program, started as a child process on the test's
// display: its fixture page talks to the bridge and records what it got back
// (and every app event) as tasks, which the test reads from the database.
#include "ProgramRun.h"
#include "SessionBus.h"
#include "XKeys.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace corvelane::test {
namespace {

using namespace std::chrono_literals;

// A browser for the run: the desktop's handler of http and https links is a
// script that appends each link it is given to a file.
std::filesystem::path installRecordingBrowser(const ProgramRun& run, const TempDir& dir) {
    const auto log = dir.path() / "browser.txt";
    const auto script = dir.path() / "browser.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
    ::chmod(script.c_str(), 0755);
    const auto applications = run.home / "data" / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "recording-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recording browser\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::filesystem::create_directories(run.home / "config");
    std::ofstream(run.home / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=recording-browser.desktop\n"
           "x-scheme-handler/https=recording-browser.desktop\n";
    return log;
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string> waitForFile(const std::filesystem::path& file, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto text = fileText(file); !text.empty()) return text;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

std::filesystem::path defaultsFile(const ProgramRun& run) {
    return run.home / "config" / "app.corvelane.macos" / "user-defaults.json";
}

// The window frame the program keeps in its user defaults; "" when none.
std::string savedWindowFrame(const ProgramRun& run) {
    auto defaults = nlohmann::json::parse(fileText(defaultsFile(run)), nullptr, false);
    if (!defaults.is_object()) return "";
    return defaults.value("NSWindow Frame CorvelaneWorkspace", "");
}

std::size_t countOf(const std::vector<std::string>& titles, const std::string& title) {
    return static_cast<std::size_t>(std::count(titles.begin(), titles.end(), title));
}

TEST(DesktopProgram, TheFixturePageTalksToTheBridgeOnItsOwnOrigin) {
    TempDir dir;
    ProgramRun run(dir);
    copyFixtureInterface(run.interfaceFolder);
    const auto browserLog = installRecordingBrowser(run, dir);
    run.start();
    ASSERT_TRUE(run.waitForTask("ready")) << run.standardError();
    const auto titles = run.taskTitles();

    // The list reply, as the page read it, holds the task created first.
    EXPECT_EQ(countOf(titles, R"(listed:["first"])"), 1u);
    auto unknown = run.waitForTask("unknown:");
    ASSERT_TRUE(unknown);
    const auto reply = nlohmann::json::parse(unknown->substr(std::string("unknown:").size()));
    EXPECT_TRUE(reply.at("result").is_null()) << *unknown;
    ASSERT_TRUE(reply.at("error").is_string()) << *unknown;
    EXPECT_FALSE(reply.at("error").get<std::string>().empty());
    EXPECT_EQ(countOf(titles, "href:corvelane://app/index.html"), 1u);
    // This build's channel (the release identifier).
    EXPECT_EQ(countOf(titles, "channel:stable"), 1u);
    // The http navigation was refused in the view, which kept the page...
    EXPECT_EQ(countOf(titles, "still-here:corvelane://app/index.html"), 1u);
    // ...and handed to the browser.
    EXPECT_EQ(waitForFile(browserLog, 10s), std::optional<std::string>("http://127.0.0.1:58213/elsewhere\n"))
        << run.standardError();
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
    // A first launch opens at 1180 x 760 and keeps that size.
    EXPECT_EQ(savedWindowFrame(run), "0 0 1180 760");
}

TEST(DesktopProgram, UndoKeysReachThePageAndStillReachTheWindow) {
    TempDir dir;
    ProgramRun run(dir);
    copyFixtureInterface(run.interfaceFolder);
    installRecordingBrowser(run, dir);
    XKeys keys;
    ASSERT_TRUE(keys.available()) << "no XTest on the display";
    run.start();
    ASSERT_TRUE(run.waitForTask("ready")) << run.standardError();
    keys.movePointer(200, 200);
    keys.chord({"Control_L", "z"});
    ASSERT_TRUE(run.waitForTask(R"(event:undo_request:{"redo":false})", 10s)) << run.standardError();
    keys.chord({"Control_L", "Shift_L", "z"});
    ASSERT_TRUE(run.waitForTask(R"(event:undo_request:{"redo":true})", 10s));
    // Ctrl+Alt+Z and a plain z ask for nothing; Alt's state changes are told.
    keys.chord({"Control_L", "Alt_L", "z"});
    keys.chord({"z"});
    ASSERT_TRUE(run.waitForTask(R"(event:option_modifier_changed:{"held":true})", 10s));
    keys.chord({"Shift_L", "Control_L", "z"});
    std::size_t undoRequests = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (undoRequests < 3 && std::chrono::steady_clock::now() < deadline) {
        undoRequests = 0;
        for (const auto& title : run.taskTitles()) undoRequests += title.rfind("event:undo_request:", 0) == 0;
        std::this_thread::sleep_for(50ms);
    }
    const auto titles = run.taskTitles();
    EXPECT_EQ(countOf(titles, R"(event:undo_request:{"redo":false})"), 1u);
    EXPECT_EQ(countOf(titles, R"(event:undo_request:{"redo":true})"), 2u) << run.standardError();
    EXPECT_EQ(countOf(titles, R"(event:option_modifier_changed:{"held":false})"), 2u);
    EXPECT_EQ(countOf(titles, R"(event:option_modifier_changed:{"held":true})"), 1u);
    // Every press still reached the page.
    struct Seen {
        const char* title;
        std::size_t count;
    };
    for (const auto& seen : {Seen{"keydown:ctrl+z", 1}, Seen{"keydown:ctrl+shift+z", 2}, Seen{"keydown:ctrl+alt+z", 1},
                             Seen{"keydown:z", 1}}) {
        EXPECT_EQ(countOf(titles, seen.title), seen.count) << seen.title;
    }
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

TEST(DesktopProgram, ControlQQuitsThroughTheGuardWhenNothingIsUnsaved) {
    TempDir dir;
    ProgramRun run(dir);
    copyFixtureInterface(run.interfaceFolder);
    installRecordingBrowser(run, dir);
    // A size kept from an earlier run is used and kept again.
    std::filesystem::create_directories(defaultsFile(run).parent_path());
    std::ofstream(defaultsFile(run)) << R"({"NSWindow Frame CorvelaneWorkspace": "0 0 800 600"})";
    XKeys keys;
    ASSERT_TRUE(keys.available()) << "no XTest on the display";
    run.start({"--check-for-updates"});
    ASSERT_TRUE(run.waitForTask("ready")) << run.standardError();
    keys.movePointer(200, 200);
    keys.chord({"Control_L", "q"});
    EXPECT_EQ(run.wait(20s), std::optional<int>(0)) << run.standardError();
    // What the page wrote before the quit is in the store.
    EXPECT_EQ(countOf(run.taskTitles(), "ready"), 1u);
    EXPECT_EQ(savedWindowFrame(run), "0 0 800 600");
}

// The program running on a private session bus of its own, its page ready,
// so that a second launch hands its links over.
class DesktopProgramOnABus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
        copyFixtureInterface(run.interfaceFolder);
        installRecordingBrowser(run, dir);
        run.start({}, session);
        ASSERT_TRUE(run.waitForTask("ready")) << run.standardError();
    }

    SessionBus bus;
    TempDir dir;
    ProgramRun run{dir};
    const std::map<std::string, std::optional<std::string>> session{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
};

TEST_F(DesktopProgramOnABus, ACaptureLinkLaunchedTwiceWithinASecondMakesOneTask) {
    const std::string link = "corvelane://capture/voice?text=Buy%20milk";
    const auto first = std::chrono::steady_clock::now();
    EXPECT_EQ(run.launchAgain({link}, session), std::optional<int>(0));
    EXPECT_EQ(run.launchAgain({link}, session), std::optional<int>(0));
    // The hand-over is quick; a slow machine would make the two arrivals
    // more than the filter's window apart and the test meaningless.
    ASSERT_LT(std::chrono::steady_clock::now() - first, 3s);
    ASSERT_TRUE(run.waitForTask("Buy milk", 10s)) << run.standardError();
    EXPECT_EQ(countOf(run.taskTitles(), "Buy milk"), 1u);
    const std::string log = run.standardError();
    EXPECT_NE(log.find("[corvelane-deeplink] 入队 path=app-open-delegate url=" + link + " t="), std::string::npos)
        << log;
    EXPECT_NE(log.find("[corvelane-deeplink] 丢弃重复到达 path=app-open-delegate url=" + link + " 首次距今 "),
              std::string::npos)
        << log;
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
    EXPECT_EQ(countOf(run.taskTitles(), "Buy milk"), 1u);
}

// What a newcomer tries first, with no display at all.
TEST(DesktopProgram, HelpAndVersionNeedNoDisplay) {
    TempDir dir;
    ProgramRun run(dir);
    const std::map<std::string, std::optional<std::string>> headless = {{"DISPLAY", std::nullopt},
                                                                         {"WAYLAND_DISPLAY", std::nullopt}};
    for (const char* help : {"--help", "-h"}) {
        std::string out;
        EXPECT_EQ(run.runToEnd({help}, headless, out), std::optional<int>(0)) << run.standardError();
        EXPECT_EQ(out.rfind("Usage: corvelane [OPTION] [URL...]\n", 0), 0u) << out;
        for (const char* option : {"--create-task TEXT", "--open-today", "--open-compose", "--check-for-updates",
                                   "--version", "--help"}) {
            EXPECT_NE(out.find(std::string("\n  ") + option), std::string::npos) << option << " missing:\n" << out;
        }
    }
    std::string version;
    EXPECT_EQ(run.runToEnd({"--version"}, headless, version), std::optional<int>(0));
    EXPECT_EQ(version, "corvelane " CORVELANE_PROJECT_VERSION "\n");
    // After --create-task the next word is the title, whatever it reads.
    std::string none;
    EXPECT_EQ(run.runToEnd({"--create-task", "--help"}, headless, none), std::optional<int>(0)) << run.standardError();
    EXPECT_EQ(none, "");
    EXPECT_EQ(run.taskTitles(), std::vector<std::string>{"--help"});
    EXPECT_EQ(run.standardError(), "");
}

// A NUL in a capture link's text refuses the link: no task whose title a C
// string would cut short (the menu, the widget); the next link still works.
TEST_F(DesktopProgramOnABus, ACaptureLinkWithANulInItsTextMakesNoTask) {
    EXPECT_EQ(run.launchAgain({"corvelane://capture/voice?text=x%00y"}, session), std::optional<int>(0));
    EXPECT_EQ(run.launchAgain({"corvelane://capture/voice?text=after"}, session), std::optional<int>(0));
    ASSERT_TRUE(run.waitForTask("after", 10s)) << run.standardError();
    for (const auto& title : run.taskTitles()) EXPECT_NE(title.rfind("x", 0), 0u) << title;
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

TEST(DesktopProgram, WithoutADisplayItSaysSoInOneLineAndFails) {
    TempDir dir;
    ProgramRun run(dir);
    copyFixtureInterface(run.interfaceFolder);
    run.start({}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(run.wait(std::chrono::seconds(20)), std::optional<int>(1));
    const std::string error = run.standardError();
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    EXPECT_TRUE(run.taskTitles().empty());
}

}  // namespace
}  // namespace corvelane::test
