// The event bus: scripts reach the right view exactly as written, the
// theme announcements drive the backdrop callback, and only events of views
// other than the main one are forwarded to it.
#include "app/shell/AppEventBus.h"
#include "bridge/fakes/FakeWebView.h"

#include <gtest/gtest.h>

namespace corvelane::test {
namespace {

using nlohmann::json;

// The members are initialised before the constructor body runs, so both views exist when they are
// handed to the bus. The fixture holds the views' owning pointers, and a test can make a view go
// away by resetting one.
class AppEventBusTest : public ::testing::Test {
protected:
    AppEventBusTest() {
        bus.setMainView(mainView);
        bus.setCapturePanelView(panelView);
        bus.onChromeThemeChange = [this] { ++flips; };
    }
    AppEventBus bus;
    std::shared_ptr<FakeWebView> mainView = std::make_shared<FakeWebView>();
    std::shared_ptr<FakeWebView> panelView = std::make_shared<FakeWebView>("corvelane://app/index.html?capture=1");
    int flips = 0;
};

// The quote inside the id must arrive escaped, or it would end the string early in the page's
// script. Each view records one script, so neither event reached the other view.
TEST_F(AppEventBusTest, EmitWritesTheCallIntoTheTargetViewOnly) {
    bus.emit("native_shortcut", json{{"id", "quick\"capture"}}, AppEventBus::Target::main);
    bus.emit("pavrone://quick-capture-opened", json::object(), AppEventBus::Target::capturePanel);
    ASSERT_EQ(mainView->scripts().size(), 1u);
    EXPECT_EQ(mainView->scripts()[0],
              R"(window.__corvelaneEmitAppEvent?.("native_shortcut", {"id":"quick\"capture"});)");
    ASSERT_EQ(panelView->scripts().size(), 1u);
    EXPECT_EQ(panelView->scripts()[0], R"(window.__corvelaneEmitAppEvent?.("pavrone://quick-capture-opened", {});)");
}

// Two separate reasons to drop: the first event has a live view but an array as payload, the
// second a proper object but no view. The bus must not keep the panel alive, so its accessor gives
// null after the reset.
TEST_F(AppEventBusTest, EventsForGoneViewsOrWithoutAnObjectAreDropped) {
    bus.emit("x", json::array({1}), AppEventBus::Target::main);
    panelView.reset();
    bus.emit("x", json::object(), AppEventBus::Target::capturePanel);
    EXPECT_TRUE(mainView->scripts().empty());
    EXPECT_EQ(bus.capturePanelView(), nullptr);
}

TEST_F(AppEventBusTest, UndoRequestsGoToTheMainView) {
    bus.emitUndoRequest(false);
    bus.emitUndoRequest(true);
    ASSERT_EQ(mainView->scripts().size(), 2u);
    EXPECT_EQ(mainView->scripts()[0], R"(window.__corvelaneEmitAppEvent?.("undo_request", {"redo": false});)");
    EXPECT_EQ(mainView->scripts()[1], R"(window.__corvelaneEmitAppEvent?.("undo_request", {"redo": true});)");
    EXPECT_TRUE(panelView->scripts().empty());
}

// The starting state counts as not dark, so a first "light" marks the theme as received without a
// flip. "dark" from the panel then flips once, and the same word from the main view changes
// nothing: either view may announce.
TEST_F(AppEventBusTest, ThemeAnnouncementsCallTheCallbackOnlyOnAFlip) {
    bus.handleWebEvent("theme_changed", json{{"theme", "light"}}, mainView);
    EXPECT_TRUE(bus.chromeThemeReceived());
    EXPECT_FALSE(bus.chromeThemeIsDark());
    EXPECT_EQ(flips, 0);
    bus.handleWebEvent("theme_changed", json{{"theme", "dark"}}, panelView);
    bus.handleWebEvent("theme_changed", json{{"theme", "dark"}}, mainView);
    EXPECT_TRUE(bus.chromeThemeIsDark());
    EXPECT_EQ(flips, 1);
    // Absorbed by the theme logic, never forwarded.
    EXPECT_TRUE(mainView->scripts().empty());
}

TEST_F(AppEventBusTest, ForwardsOtherViewsEventsButNeverEchoesTheMainPage) {
    bus.handleWebEvent("task_created", json{{"id", "t1"}}, panelView);
    bus.handleWebEvent("task_created", json{{"id", "t2"}}, mainView);
    // An event without a source view is not forwarded either, so t3 is missing from the scripts
    // below.
    bus.handleWebEvent("task_created", json{{"id", "t3"}}, nullptr);
    // A forwarded payload that is no object becomes {}, whereas emit drops such an event.
    bus.handleWebEvent("closed", json("not an object"), panelView);
    // A theme event with no text theme falls through to forwarding.
    bus.handleWebEvent("theme_changed", json{{"theme", 3}}, panelView);
    ASSERT_EQ(mainView->scripts().size(), 3u);
    EXPECT_EQ(mainView->scripts()[0], R"(window.__corvelaneEmitAppEvent?.("task_created", {"id":"t1"});)");
    EXPECT_EQ(mainView->scripts()[1], R"(window.__corvelaneEmitAppEvent?.("closed", {});)");
    EXPECT_EQ(mainView->scripts()[2], R"(window.__corvelaneEmitAppEvent?.("theme_changed", {"theme":3});)");
    // The theme event with a number was forwarded as an ordinary event and left the theme state
    // alone.
    EXPECT_FALSE(bus.chromeThemeReceived());
}

}  // namespace
}  // namespace corvelane::test
