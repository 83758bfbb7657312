// corvelane-today end to end, run as its own process with a private
// XDG_DATA_HOME and no display: the print modes, and the window mode's
// refusal without a display.
#include "core/snapshot/WidgetSnapshotCodec.h"
#include "support/TempDir.h"
#include "widget/ProgramRun.h"

#include "widget/TodayWidgetPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace corvelane {
namespace {

namespace fs = std::filesystem;

// The folder below XDG_DATA_HOME in which the program looks for its snapshot. The tests write to
// the same name, so the two have to agree.
const char* const group = "QM7ZK2XW5P.group.com.corvelane.shared";

// GoogleTest builds a new fixture for each test, so every test starts with its own home. `data` is
// only a path at first: no folder exists there until a test or the program makes one.
struct TodayWidgetProgram : ::testing::Test {
    test::TempDir home;
    // Built from `home`, so it must stay declared after it.
    fs::path data = home.path() / "data";

    // This is the child's whole environment, as runProgram adds nothing from the test's own.
    std::vector<std::string> environment() const {
        // No DISPLAY and no WAYLAND_DISPLAY: the print modes must not need one.
        return {"HOME=" + home.path().string(), "XDG_DATA_HOME=" + data.string(), "PATH=/usr/bin:/bin",
                "LANG=C.UTF-8"};
    }
    test::ProgramRun run(const std::vector<std::string>& arguments) const {
        return test::runProgram(CORVELANE_TODAY_PROGRAM, arguments, environment());
    }
    void writeSnapshotBytes(const std::string& bytes) const {
        fs::create_directories(data / group);
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the program is started.
        std::ofstream(data / group / "today-snapshot.json", std::ios::binary) << bytes;
    }
};

TEST_F(TodayWidgetProgram, PrintWritesTheTitlesOfTheSnapshot) {
    writeSnapshotBytes(WidgetSnapshotCodec::encode(
        {"wsp_a", "2026-03-01T08:00:00Z",
         {{"1", "买牛奶", false}, {"2", "<b>done</b> & %s", true}, {"3", "two\nlines", false}}}));
    test::ProgramRun printed = run({"--print"});
    EXPECT_EQ(printed.status, 0) << printed.err;
    // Completed tasks are listed as well, markup and "%s" come out untouched, and the line break
    // in "two\nlines" becomes a space so that each task keeps to one line.
    EXPECT_EQ(printed.out, "今日任务\n买牛奶\n<b>done</b> & %s\ntwo lines\n");
    EXPECT_EQ(printed.err, "");

    // The next start reads the file afresh.
    writeSnapshotBytes(WidgetSnapshotCodec::encode({"wsp_a", "2026-03-01T08:05:00Z", {{"4", "later", false}}}));
    EXPECT_EQ(run({"--print"}).out, "今日任务\nlater\n");
}

// Nothing is written beforehand, so the folder checked below can only come from the program
// itself.
TEST_F(TodayWidgetProgram, PrintMakesThePrivateGroupFolderAndShowsTheHeadingAlone) {
    test::ProgramRun printed = run({"--print"});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, "今日任务\n");
    struct stat info {};
    ASSERT_EQ(::stat((data / group).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and leaves the permissions: full access for the owner and
    // none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TodayWidgetProgram, PrintShowsTheHeadingAloneForEveryUnusableFile) {
    struct Case {
        const char* name;
        // The lambdas capture nothing and get the running fixture as their argument, which gives
        // them its paths.
        std::function<void(const TodayWidgetProgram&)> make;
    };
    const std::vector<Case> cases = {
        {"zero bytes", [](const TodayWidgetProgram& t) { t.writeSnapshotBytes(""); }},
        {"a task without isCompleted",
         [](const TodayWidgetProgram& t) {
             t.writeSnapshotBytes(R"({"generatedAt":"g","tasks":[{"id":"1","title":"a"}],"workspaceId":"w"})");
         }},
        {"invalid UTF-8", [](const TodayWidgetProgram& t) { t.writeSnapshotBytes("{\"\xFF\":1}"); }},
        {"a folder in the file's place",
         [](const TodayWidgetProgram& t) { fs::create_directories(t.data / group / "today-snapshot.json"); }},
        {"a group folder that cannot be made",
         [](const TodayWidgetProgram& t) { std::ofstream(t.data) << "a file where the data folder should be"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a clean start, since the one before may have left a folder in the file's
        // place. On the first round there is nothing to remove, which is not an error.
        fs::remove_all(data);
        c.make(*this);
        test::ProgramRun printed = run({"--print"});
        EXPECT_EQ(printed.status, 0) << printed.err;
        EXPECT_EQ(printed.out, "今日任务\n");
    }
}

// The file on disk is valid and holds a task, so a program that read it would print "not shown"
// and fail the comparison.
TEST_F(TodayWidgetProgram, PlaceholderWritesThePlaceholderEntryWithoutReading) {
    writeSnapshotBytes(WidgetSnapshotCodec::encode({"w", "g", {{"1", "not shown", false}}}));
    test::ProgramRun printed = run({"--placeholder"});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, "今日任务\n打开 Corvelane 查看\n");
}

TEST_F(TodayWidgetProgram, WindowModeWithoutADisplaySaysSoOnOneLine) {
    test::ProgramRun window = run({});
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(window.out, "");
    ASSERT_FALSE(window.err.empty());
    // Exactly one line break: a second line of diagnostics would fail here, and so would a message
    // without its line end.
    EXPECT_EQ(std::count(window.err.begin(), window.err.end(), '\n'), 1) << window.err;
    EXPECT_NE(window.err.find("display"), std::string::npos) << window.err;
}

// The known argument comes first, yet nothing is printed: one unknown argument refuses the whole
// call. Status 2 differs from the 1 given for a missing display.
TEST_F(TodayWidgetProgram, RefusesArgumentsItDoesNotKnow) {
    test::ProgramRun refused = run({"--print", "--watch"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("--watch"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace corvelane

namespace corvelane {
namespace {

TEST(TodayWidgetDesktopEntry, NamesTheProgramWithItsDisplayNameAndDescription) {
    std::ifstream in(CORVELANE_TODAY_DESKTOP_FILE);
    ASSERT_TRUE(in) << CORVELANE_TODAY_DESKTOP_FILE;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "[Desktop Entry]");
    for (const char* expected : {"Type=Application", "Name=Corvelane 今日", "Comment=只读查看今日任务",
                                 "Exec=corvelane-today", "StartupWMClass=app.corvelane.today"}) {
        // Whole lines are compared, so trailing blanks or a longer value do not match, and a count
        // of 1 also rules out a repeated key line with the same value.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << expected;
    }
}

}  // namespace
}  // namespace corvelane
