// What the menu-bar item exports that needs no bus (the fallback glyph, the
// labels' mnemonic escape), and what happens when there is no session bus.
#include "app/shell/menubar/MenuBarController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <stdexcept>

namespace corvelane {
namespace {

struct NoShell final : MenuBarShell {
    void activate(std::uint32_t) override {}
    void quit() override {}
    void checkForUpdates() override {}
};

TEST(MenuBarItemExport, DoublesEveryUnderscoreOfALabel) {
    const std::pair<std::string, std::string> cases[] = {
        {"Buy_milk", "Buy__milk"}, {"__init__", "____init____"}, {"无下划线", "无下划线"}, {"_", "__"}, {"", ""},
    };
    for (const auto& [title, label] : cases) EXPECT_EQ(StatusNotifierItem::dbusMenuLabel(title), label) << title;
}

TEST(MenuBarItemExport, DrawsTheCardGlyphAsNetworkOrderARGB) {
    const auto pixels = StatusNotifierItem::iconPixmap();
    ASSERT_EQ(pixels.size(), 18u * 18u * 4u);
    const auto alpha = [&](int x, int y) { return pixels[(y * 18 + x) * 4]; };
    const auto red = [&](int x, int y) { return pixels[(y * 18 + x) * 4 + 1]; };
    EXPECT_GT(alpha(3, 10), 200) << "the card's left edge";
    EXPECT_GT(alpha(14, 10), 200) << "the card's right edge";
    EXPECT_GT(alpha(9, 16), 200) << "the card's bottom edge (the glyph's origin is at the lower left)";
    EXPECT_GT(alpha(9, 6) + alpha(9, 7), 200) << "the rule near the top";
    EXPECT_EQ(alpha(9, 12), 0) << "inside the card";
    EXPECT_EQ(alpha(0, 0), 0) << "outside the card";
    EXPECT_EQ(red(3, 10), 0) << "drawn in black";
}

TEST(MenuBarItemExport, WithoutASessionBusThereIsNoItemAndOneLogLine) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvelane-test-bus", 1);
    ::unsetenv("DISPLAY");
    NoShell shell;
    std::ostringstream log;
    MenuBarController::Seams seams;
    seams.now = [] { return std::time_t{1767225600}; };
    auto controller = MenuBarController::start(shell, seams, log);
    EXPECT_EQ(controller, nullptr);
    const std::string text = log.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("session bus"), std::string::npos) << text;
}

// The menu's dates are the program's: without its clock there is no item,
// and nothing is tried on the bus.
TEST(MenuBarItemExport, IsNeverStartedWithoutTheProgramsClock) {
    NoShell shell;
    std::ostringstream log;
    EXPECT_THROW(MenuBarController::start(shell, {}, log), std::invalid_argument);
    EXPECT_TRUE(log.str().empty()) << log.str();
}

}  // namespace
}  // namespace corvelane
