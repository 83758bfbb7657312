// The real desktop program, started as a child process on the test's
// display: its fixture page talks to the bridge and records what it got back
// as tasks, which the test reads from the database.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <csignal>

namespace corvelane::test {
namespace {

TEST(DesktopProgram, FixturePageRoundTripsThroughTheBridge) {
    TempDir dir;
    ProgramRun run(dir);
    copyFixtureInterface(run.interfaceFolder);
    run.start();
    auto listed = run.waitForTask("listed:");
    ASSERT_TRUE(listed) << run.standardError();
    // The list reply, as the page read it, holds the task created first.
    EXPECT_EQ(*listed, R"(listed:["first"])");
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
