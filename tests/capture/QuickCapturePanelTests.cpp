// The panel's states over a window backend that records what it was asked,
// and the hot-key trigger that toggles it.
#include "app/shell/capture/QuickCapturePanelController.h"
#include "app/shell/capture/QuickCaptureTrigger.h"
#include "fakes/CaptureFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvelane::test {
namespace {

using State = QuickCapturePanelController::PanelState;

// Checks which calls move the panel between idle, prepared and visible, and which of them reach
// the window. Test and fake backend share one record: the test sets conditions or plays the user
// on it, then reads the counts of what the controller asked for. State and counts are checked side
// by side because the state can change without a window call. The trigger fixture adds a hot-key
// center over a fake backend, and holds postponed work in a list until the test runs it.
class QuickCapturePanelTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePanelBackend::Record> window = std::make_shared<FakePanelBackend::Record>();
    QuickCapturePanelController panel{std::make_unique<FakePanelBackend>(window)};
};

TEST_F(QuickCapturePanelTest, TwoShowsBuildOnceAndSendTwoOpenedEvents) {
    EXPECT_EQ(panel.state(), State::idle);
    panel.show();
    panel.show();
    EXPECT_EQ(panel.state(), State::visible);
    // The second show skips the build but presents and sends the opened event again, so this count
    // stays at 1 while the other two reach 2.
    EXPECT_EQ(window->prepares, 1);
    EXPECT_EQ(window->presents, 2);
    EXPECT_EQ(window->openedEvents, 2);
}

TEST_F(QuickCapturePanelTest, HideAndMinimizeOnlyActWhenVisible) {
    panel.hide();
    panel.minimize();
    EXPECT_EQ(panel.state(), State::idle);
    EXPECT_EQ(window->orderOuts, 0);
    panel.show();
    panel.minimize();
    EXPECT_EQ(panel.state(), State::prepared);
    panel.hide();
    // One order-out for two calls: minimize already took the panel from visible to prepared, so
    // the hide after it does nothing.
    EXPECT_EQ(window->orderOuts, 1);
    // Shown again: no second build.
    panel.show();
    EXPECT_EQ(window->prepares, 1);
    EXPECT_TRUE(window->onScreen);
}

TEST_F(QuickCapturePanelTest, PrepareOnlyFromIdle) {
    panel.prepare();
    panel.prepare();
    EXPECT_EQ(panel.state(), State::prepared);
    EXPECT_EQ(window->prepares, 1);
    EXPECT_EQ(window->presents, 0);
    EXPECT_EQ(window->openedEvents, 0);
}

struct ResignCase {
    const char* name;
    bool pinned;
    bool showFirst;
    State expected;
    int orderOuts;
};

class QuickCapturePanelResignTable : public QuickCapturePanelTest, public ::testing::WithParamInterface<ResignCase> {};

TEST_P(QuickCapturePanelResignTable, FollowsThePinAndTheState) {
    const ResignCase& c = GetParam();
    window->pinned = c.pinned;
    if (c.showFirst) panel.show();
    window->resignKey();
    EXPECT_EQ(panel.state(), c.expected);
    EXPECT_EQ(window->orderOuts, c.orderOuts);
}

// A resign hides only a visible, unpinned panel: the first row goes to prepared with one
// order-out, the pinned row stays visible with none, and the idle row stays idle although it is
// unpinned. The name ends up in the test's name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, QuickCapturePanelResignTable,
                         ::testing::Values(ResignCase{"unpinned", false, true, State::prepared, 1},
                                           ResignCase{"pinned", true, true, State::visible, 0},
                                           ResignCase{"idle", false, false, State::idle, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuickCapturePanelTest, ABuildWithoutBridgeShowsNothingButStillCountsAsShown) {
    window->bridgeGone = true;
    panel.show();
    EXPECT_EQ(window->presents, 0);
    EXPECT_EQ(panel.state(), State::visible);
    panel.hide();
    // The state follows the calls, not the screen: hide still goes from visible to prepared, but
    // nothing was presented, so nothing is ordered out.
    EXPECT_EQ(window->orderOuts, 0);
    EXPECT_EQ(panel.state(), State::prepared);
}

TEST(QuickCapturePanelLifetime, AResignAfterTheControllerIsGoneDoesNothing) {
    auto window = std::make_shared<FakePanelBackend::Record>();
    {
        QuickCapturePanelController panel{std::make_unique<FakePanelBackend>(window)};
        panel.show();
    }
    // The test's own reference keeps the record alive past the controller. The panel was left
    // visible because a resign from idle does nothing anyway and would prove nothing here.
    window->resignKey();
    EXPECT_EQ(window->orderOuts, 0);
}

class QuickCaptureTriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        HotKeyTriggerSeams seams;
        seams.panel = [this]() -> QuickCapturePanelController& { return panel; };
        seams.windows = windows;
        seams.later = [this](std::function<void()> work) { laterWork.push_back(std::move(work)); };
        seams.emitToMainPage = [this](const std::string& event, const nlohmann::json& payload) {
            events.push_back(event + " " + payload.dump());
        };
        installHotKeyTrigger(center, bridge, seams);
    }
    void runLater() {
        // Taking the list out first keeps the loop valid when a step queues more work; that work
        // lands in the emptied member and waits for the next call.
        auto work = std::move(laterWork);
        laterWork.clear();
        for (auto& step : work) step();
    }

    std::shared_ptr<FakePanelBackend::Record> window = std::make_shared<FakePanelBackend::Record>();
    QuickCapturePanelController panel{std::make_unique<FakePanelBackend>(window)};
    std::shared_ptr<FakeWindowPort> windows = std::make_shared<FakeWindowPort>();
    std::shared_ptr<FakeHotKeyBackend::Record> keys = std::make_shared<FakeHotKeyBackend::Record>();
    GlobalHotKeyCenter center{std::make_unique<FakeHotKeyBackend>(keys)};
    // Only the lifetime of this token matters, not its value: resetting it plays the bridge going
    // away, which works only while the trigger holds no owning reference.
    std::shared_ptr<int> bridge = std::make_shared<int>(0);
    std::vector<std::function<void()>> laterWork;
    std::vector<std::string> events;
};

TEST_F(QuickCaptureTriggerTest, TwoPressesShowThenHide) {
    ASSERT_TRUE(center.registerHotKey("quickCapture", "CommandOrControl+Shift+K"));
    keys->press(1);
    EXPECT_EQ(panel.state(), State::visible);
    EXPECT_EQ(window->openedEvents, 1);
    keys->press(1);
    EXPECT_EQ(panel.state(), State::prepared);
    EXPECT_FALSE(window->onScreen);
    EXPECT_TRUE(events.empty());
}

TEST_F(QuickCaptureTriggerTest, APressAfterTheBridgeIsGoneDoesNothing) {
    ASSERT_TRUE(center.registerHotKey("quickCapture", "Ctrl+K"));
    bridge.reset();
    keys->press(1);
    EXPECT_EQ(panel.state(), State::idle);
    EXPECT_EQ(window->prepares, 0);
}

TEST_F(QuickCaptureTriggerTest, OtherKeysReachThePageOnlyFromTheBackground) {
    ASSERT_TRUE(center.registerHotKey("newTask", "Ctrl+N"));
    windows->active = true;
    keys->press(1);
    // Running the postponed work before the check also catches an event that was merely delayed.
    runLater();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(windows->calls.empty());

    windows->active = false;
    bridge.reset();  // this branch needs no bridge
    keys->press(1);
    EXPECT_EQ(windows->calls, (std::vector<std::string>{"activate"}));
    EXPECT_TRUE(events.empty()) << "the event waits for a later main-queue step";
    runLater();
    EXPECT_EQ(events, (std::vector<std::string>{"native_shortcut {\"id\":\"newTask\"}"}));
}

}  // namespace
}  // namespace corvelane::test
