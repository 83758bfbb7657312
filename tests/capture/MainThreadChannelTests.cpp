// The main-thread dispatch of the window, panel and hot-key commands through
// a real bridge, with fakes behind the ports.
#include "CaptureBridgeFixture.h"
#include "app/bridge/BridgeChannelNames.h"
#include "app/bridge/BridgeError.h"

#include <set>

namespace corvelane::test {
namespace {

using nlohmann::json;

class MainThreadChannelTest : public CaptureBridgeTest {};
using State = QuickCapturePanelController::PanelState;

// Compares the dispatcher's table with the bridge's own list in both directions. Of 37 distinct
// names 12 start with "window:" and must belong to the capture handlers; the other 25 must be on
// the bridge's list, and each name on that list must be in the table. Adding a channel to only one
// of the two fails here.
TEST(MainThreadChannelTable, HoldsTheMainThreadListAndTheTwelveWindowCommands) {
    std::set<std::string_view> listed;
    int windowNames = 0;
    for (const auto& entry : kMainThreadDispatcherChannels) {
        listed.insert(entry.name);
        // The prefix "window:" has seven characters; substr simply returns less for a shorter
        // name, so no length check is needed.
        if (entry.name.substr(0, 7) == "window:") {
            ++windowNames;
            EXPECT_EQ(entry.owner, MainThreadChannelOwner::capture) << entry.name;
        } else {
            EXPECT_TRUE(BridgeChannelNames::isMainThreadChannel(entry.name)) << entry.name;
        }
    }
    EXPECT_EQ(listed.size(), 37u);
    EXPECT_EQ(windowNames, 12);
    for (auto name : BridgeChannelNames::kMainThreadChannels) EXPECT_TRUE(listed.count(name)) << name;
}

// Every name reaches the handler of its owner: the capture handlers answer
// with their own results, the stand-ins with their name, the two calendar
// and reminders channels with code 2.
TEST_F(MainThreadChannelTest, EveryNameReachesItsHandler) {
    for (const auto& entry : kMainThreadDispatcherChannels) {
        std::string name(entry.name);
        if (entry.owner == MainThreadChannelOwner::asyncSources) {
            // The routing starts these as tasks before the dispatcher; one
            // that reaches it all the same fails with code 2.
            try {
                // Goes to the channels directly instead of through `call`, because the bridge
                // would route these names elsewhere before the dispatcher saw them.
                channels->handle(*bridge, name, json::object(), mainView);
                ADD_FAILURE() << name << " did not fail";
            } catch (const BridgeError& error) {
                EXPECT_EQ(error.code(), 2) << name;
                EXPECT_EQ(error.localizedDescription(), "Async channel must be handled by userContentController");
            }
            continue;
        }
        ChannelReply reply = call(name);
        if (entry.owner == MainThreadChannelOwner::capture) {
            // Capture commands are called with an empty payload here, so each must cope with
            // missing fields and reply without an error.
            EXPECT_FALSE(reply.error) << name << ": " << reply.error.value_or("");
            EXPECT_NE(reply.result, json("stand-in " + name));
        } else {
            EXPECT_EQ(reply.result, json("stand-in " + name));
        }
    }
}

TEST_F(MainThreadChannelTest, UnknownNamesFailWithCodeOne) {
    // An unknown command, an empty command and a known one in the wrong case: names are matched
    // exactly, so "window:Hide" is not "window:hide".
    for (const std::string name : {"window:frobnicate", "window:", "window:Hide"}) {
        ChannelReply reply = call(name);
        EXPECT_EQ(reply.result, json(nullptr));
        // The page receives the whole error as one text in which the message, with the name,
        // appears twice, so a change to either half shows up here.
        EXPECT_EQ(reply.error.value_or(""),
                  "Error Domain=CorvelaneReactBridge Code=1 \"Unsupported native channel: " + name +
                      "\" UserInfo={NSLocalizedDescription=Unsupported native channel: " + name + "}");
    }
}

// One value for the "on" field and whether it should count as true. A discarded JSON value stands
// for leaving the field out.
struct AlwaysOnTopCase {
    const char* name;
    json on;
    bool expected;
};

class MainThreadChannelAlwaysOnTop : public CaptureBridgeTest,
                                     public ::testing::WithParamInterface<AlwaysOnTopCase> {};

TEST_P(MainThreadChannelAlwaysOnTop, ReadsOnlyBooleansAndZeroOrOne) {
    const AlwaysOnTopCase& c = GetParam();
    json payload = json::object();
    // Null is a value that is sent, whereas the discarded marker leaves the payload empty; the two
    // cases stay distinct.
    if (!c.on.is_discarded()) payload["on"] = c.on;
    ChannelReply set = call("window:setAlwaysOnTop", payload);
    EXPECT_EQ(set.result, json(c.expected));
    // The main window is raised to level 3 when on and put back to 0 when off. The reply to the
    // command is the state it led to, not a mere acknowledgement.
    EXPECT_EQ(windows->levels[FakeWindowPort::kMain], c.expected ? 3 : 0);
    EXPECT_EQ(call("window:isAlwaysOnTop").result, json(c.expected));
    // From the panel's own page the pin changes, not a level.
    EXPECT_EQ(call("window:setAlwaysOnTop", payload, panelView).result, json(c.expected));
    EXPECT_EQ(panelWindow->pinned, c.expected);
    // No level was ever recorded for window 2, so the panel's page went through the panel
    // controller alone.
    EXPECT_EQ(windows->levels.count(FakeWindowPort::kPanel), 0u);
    EXPECT_EQ(call("window:isAlwaysOnTop", json::object(), panelView).result, json(c.expected));
}

// 1 and 1.0 count as true. The text "true", the number 2, null and a missing field all act like
// false and raise no error.
INSTANTIATE_TEST_SUITE_P(Values, MainThreadChannelAlwaysOnTop,
                         ::testing::Values(AlwaysOnTopCase{"true", true, true}, AlwaysOnTopCase{"one", 1, true},
                                           AlwaysOnTopCase{"oneDouble", 1.0, true},
                                           AlwaysOnTopCase{"textTrue", "true", false},
                                           AlwaysOnTopCase{"two", 2, false}, AlwaysOnTopCase{"false", false, false},
                                           AlwaysOnTopCase{"null", nullptr, false},
                                           AlwaysOnTopCase{"missing", json(json::value_t::discarded), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainThreadChannelTest, WindowCommandsActOnTheSourceWindowElseTheKeyWindow) {
    call("window:minimize", json::object(), panelView);
    call("window:close");
    // Never entered in `placement`, so the window port knows no window for it.
    auto stray = std::make_shared<FakeWebView>();  // a page in no window
    call("window:startDragging", json::object(), stray);
    // With no key window either, the close has no target and is dropped, and the question about
    // the level answers false. That is why the list below ends with the drag, which fell back to
    // key window 1.
    windows->key = std::nullopt;
    call("window:close", json::object(), stray);
    EXPECT_EQ(call("window:isAlwaysOnTop", json::object(), stray).result, json(false));
    EXPECT_EQ(windows->calls, (std::vector<std::string>{"minimize 2", "close 1", "beginDrag 1"}));
}

TEST_F(MainThreadChannelTest, HideFromThePanelHidesThePanel) {
    call("open_quick_capture_window");
    ASSERT_EQ(panel->state(), State::visible);
    call("window:hide", json::object(), panelView);
    // Hiding keeps the panel built: it goes back to `prepared`, ready to be opened again. The
    // empty list after it shows that the window port was not asked to hide window 2.
    EXPECT_EQ(panel->state(), State::prepared);
    EXPECT_TRUE(windows->calls.empty());
    // The same command from the main page takes the ordinary path and orders out window 1.
    call("window:hide");
    EXPECT_EQ(windows->calls, (std::vector<std::string>{"orderOut 1"}));
}

TEST_F(MainThreadChannelTest, PanelCommands) {
    EXPECT_EQ(call("close_quick_capture_window").result, json(nullptr));
    EXPECT_EQ(panelWindow->prepares, 0) << "closing first builds no window";
    call("prepare_quick_capture_window");
    // Preparing twice builds the window once, so the page may repeat the command freely.
    call("prepare_quick_capture_window");
    EXPECT_EQ(panelWindow->prepares, 1);
    EXPECT_EQ(panel->state(), State::prepared);
    call("open_quick_capture_window");
    call("open_quick_capture_window");
    // Each open sends its own event, even when the panel is already visible.
    EXPECT_EQ(panelWindow->openedEvents, 2);
    // For the panel, minimizing means hiding: one order-out and the state `prepared` again.
    call("minimize_quick_capture_window");
    EXPECT_EQ(panel->state(), State::prepared);
    EXPECT_EQ(panelWindow->orderOuts, 1);
}

TEST_F(MainThreadChannelTest, FocusActivatesWhateverTheSource) {
    // The application starts out inactive, so there is something to activate. Neither recorded
    // call names a window, although one command came from the panel and the other from the main
    // page.
    windows->active = false;
    call("window:focus", json::object(), panelView);
    call("window:show");
    EXPECT_EQ(windows->calls, (std::vector<std::string>{"activate", "activate"}));
}

TEST_F(MainThreadChannelTest, Shortcuts) {
    EXPECT_EQ(call("window:registerShortcut", {{"id", "quickCapture"}, {"accelerator", "CommandOrControl+Shift+K"}})
                  .result,
              json(true));
    EXPECT_EQ(call("window:registerShortcut", {{"id", "a"}, {"accelerator", "Alt+Enter"}}).result, json(true));
    // Alt+Return is the combination "a" already holds as Alt+Enter, so "b" gets false as an
    // ordinary result, not an error.
    EXPECT_EQ(call("window:registerShortcut", {{"id", "b"}, {"accelerator", "Alt+Return"}}).result, json(false));
    EXPECT_EQ(call("window:registerShortcut", {{"id", "c"}}).result, json(false)) << "missing accelerator";
    EXPECT_EQ(call("window:canRegisterShortcut", {{"accelerator", "Alt+Return"}}).result, json(false));
    EXPECT_EQ(call("window:canRegisterShortcut", {{"accelerator", "Ctrl+J"}, {"excludeId", ""}}).result, json(true));
    EXPECT_EQ(call("window:unregisterShortcut", {{"id", "a"}}).result, json(nullptr));
    // The same question answered false while "a" was registered; unregistering it freed the
    // combination.
    EXPECT_EQ(call("window:canRegisterShortcut", {{"accelerator", "Alt+Return"}}).result, json(true));
    // Only the quickCapture grab is left: "a" was released, "b" and "c" never got one, and the
    // questions about availability left none behind.
    EXPECT_EQ(keys->live.size(), 1u);
}

TEST_F(MainThreadChannelTest, AcceptedWithoutEffect) {
    for (const std::string name : {"refresh_menu_bar_tray", "window:stopDragging", "open_apple_privacy_settings"}) {
        // One payload serves all three commands, including those with no use for a "pane" field.
        ChannelReply reply = call(name, {{"pane", "calendars"}});
        EXPECT_EQ(reply.result, json(nullptr)) << name;
        EXPECT_FALSE(reply.error) << name;
    }
    EXPECT_TRUE(windows->calls.empty());
    // The panel is made on first request, so null here proves that none of the three commands
    // asked for it.
    EXPECT_EQ(panel, nullptr);
}

}  // namespace
}  // namespace corvelane::test
