// A second start of corvelane-today hands itself to the running one and
// exits, as the widget host's "read again" request does. Needs a display and
// a session bus: xvfb-run -a dbus-run-session -- ctest -L session.
#include "support/TempDir.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvelane {
namespace {

bool nameHasOwner(GDBusConnection* bus, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

bool stillRunning(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, WNOHANG) == 0;
}

// The exit status once the child has ended, polling at most `polls` times
// 25 ms apart; none if it is still running.
std::optional<int> exitStatusWithin(pid_t child, int polls) {
    for (int i = 0; i < polls; ++i) {
        int status = 0;
        pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (ended < 0 && errno != EINTR) return std::nullopt;
        ::usleep(25'000);
    }
    return std::nullopt;
}

TEST(TodayWidgetSecondStart, HandsItselfToTheRunningWindowAndExits) {
    const char* display = std::getenv("DISPLAY");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (display == nullptr || bus == nullptr) GTEST_SKIP() << "needs DISPLAY and a session bus";

    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(connection, nullptr);
    ASSERT_FALSE(nameHasOwner(connection, "app.corvelane.today")) << "another corvelane-today runs on this bus";

    test::TempDir home;
    std::vector<std::string> environment = {"HOME=" + home.path().string(), "XDG_DATA_HOME=" + home.file("data"),
                                            "XDG_CACHE_HOME=" + home.file("cache"), std::string("DISPLAY=") + display,
                                            std::string("DBUS_SESSION_BUS_ADDRESS=") + bus, "GTK_A11Y=none",
                                            "PATH=/usr/bin:/bin"};
    if (const char* authority = std::getenv("XAUTHORITY")) environment.push_back(std::string("XAUTHORITY=") + authority);
    // In a sanitizer build GTK's own start-up allocations would turn the exit
    // status into a leak report; this test is about the hand-over, and the
    // window suite checks our allocations.
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");

    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(CORVELANE_TODAY_PROGRAM), nullptr};
    pid_t first = 0;
    ASSERT_EQ(::posix_spawn(&first, CORVELANE_TODAY_PROGRAM, nullptr, nullptr, argv, envp.data()), 0);

    // Wait (a bounded number of polls, not a time check) for the first start
    // to own its name on the bus.
    bool registered = false;
    for (int i = 0; i < 400 && !registered && stillRunning(first); ++i) {
        registered = nameHasOwner(connection, "app.corvelane.today");
        if (!registered) ::usleep(25'000);
    }
    ASSERT_TRUE(registered) << "the first start never took its name";

    // A second start that opened a window of its own would never end: give
    // it a bounded number of polls, then stop it and fail.
    pid_t second = 0;
    ASSERT_EQ(::posix_spawn(&second, CORVELANE_TODAY_PROGRAM, nullptr, nullptr, argv, envp.data()), 0);
    std::optional<int> secondStatus = exitStatusWithin(second, 400);
    if (!secondStatus) {
        ::kill(second, SIGTERM);
        exitStatusWithin(second, 400);
    }
    EXPECT_EQ(secondStatus, 0);
    EXPECT_TRUE(stillRunning(first));
    EXPECT_TRUE(nameHasOwner(connection, "app.corvelane.today"));

    ::kill(first, SIGTERM);
    exitStatusWithin(first, 400);
    g_object_unref(connection);
}

}  // namespace
}  // namespace corvelane
