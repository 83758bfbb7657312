// The print channels in the real desktop program (a child process on the
// test's display, no session bus): a page's preview request through the
// bridge, and the self-test at launch, read back with pdftotext.
#include "ProgramRun.h"
#include "PrintJobSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace corvelane::test {
namespace {

// Runs pdftotext through the shell, with "-" sending the text to standard output, and collects it
// in blocks of up to 4096 bytes. A non-zero exit fails the test but still returns what was read;
// if popen itself fails, the result is empty.
std::string pdfText(const std::filesystem::path& pdf) {
    const std::string command = "pdftotext -enc UTF-8 '" + pdf.string() + "' -";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return text;
}

// Polls every 50 ms and tests the condition before the clock, so a condition that already holds
// returns without sleeping. The limit is looked at only between calls to done, which therefore
// must not block.
template <typename Done>
bool waitUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Call once per run and before start: without an overwrite option, copying onto files that already
// exist throws.
void usePrintFixture(const ProgramRun& run) {
    std::filesystem::create_directories(run.interfaceFolder);
    std::filesystem::copy(CORVELANE_PRINT_FIXTURE, run.interfaceFolder, std::filesystem::copy_options::recursive);
}

// The address names a socket path that does not exist, so connecting to a session bus fails. Tests
// that need more variables copy this map and add to the copy.
const std::map<std::string, std::optional<std::string>> kNoBus = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};

TEST(PrintChannelProgram, PreviewOfThreeItemsRepliesPagesOfTwiceTheSheetWidth) {
    TempDir dir;
    ProgramRun run(dir);
    usePrintFixture(run);
    run.start({}, kNoBus);
    const auto summary = run.waitForTask("preview", std::chrono::seconds(60));
    ASSERT_TRUE(summary) << run.standardError();
    // The sheet is 595.5 points wide and the image twice that: 2 × 595.5 = 1191.
    EXPECT_EQ(*summary, "preview:1:1191:595.5");
    // Stopping first means the log read below is the finished one, so a repeated message would be
    // counted.
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
    // Without a session bus there is no menu-bar item, said once; the
    // program ran on regardless.
    const std::string log = run.standardError();
    std::size_t lines = 0;
    for (std::size_t at = log.find("no menu-bar item"); at != std::string::npos; at = log.find("no menu-bar item", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

TEST(PrintSelfTestProgram, WritesThePortraitSampleAtLaunch) {
    TempDir dir;
    ProgramRun run(dir);
    usePrintFixture(run);
    auto environment = kNoBus;
    const auto target = dir.path() / "self-test.pdf";
    environment["CORVELANE_PRINT_DEBUG_PATH"] = target.string();
    run.start({}, environment);
    // The file's existence is the only signal awaited before reading, so the test relies on the
    // PDF being complete once its name appears.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(target); })) << run.standardError();
    const std::string text = readerText(pdfText(target));
    // The expected strings go through readerText as the PDF text did, so both sides are compared
    // in the same form.
    for (const char* expected : {"打印管线自检任务甲", "打印管线自检任务乙", "自检事件条目", "待办清单"})
        EXPECT_NE(text.find(readerText(expected)), std::string::npos) << expected << " missing from " << text;
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
    EXPECT_EQ(run.standardError().find("打印自检失败"), std::string::npos) << run.standardError();
}

TEST(PrintSelfTestProgram, AMissingFolderGivesTheLogLineAndTheProgramRunsOn) {
    TempDir dir;
    ProgramRun run(dir);
    usePrintFixture(run);
    auto environment = kNoBus;
    // Nothing here creates the "missing" folder, so writing the PDF into it has to fail.
    const auto target = dir.path() / "missing" / "self-test.pdf";
    environment["CORVELANE_PRINT_DEBUG_PATH"] = target.string();
    run.start({}, environment);
    ASSERT_TRUE(waitUntil([&] { return run.standardError().find("Corvelane 打印自检失败：") != std::string::npos; }))
        << run.standardError();
    // The failed write must not have created the folder on its way.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    // Still running: the page's preview is answered after the failure.
    EXPECT_TRUE(run.waitForTask("preview:", std::chrono::seconds(60))) << run.standardError();
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

}  // namespace
}  // namespace corvelane::test
