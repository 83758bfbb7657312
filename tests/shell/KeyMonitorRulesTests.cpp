// The key monitors' rules and the activation tracker's debouncing.
#include "app/shell/KeyMonitorRules.h"

#include <gtest/gtest.h>

namespace corvelane::test {
namespace {

// Checks four small pieces of keyboard and focus logic that need no window system: a pure function
// over one key press, and three objects that keep state between calls. For the stateful ones the
// order of calls is the test itself, as each result depends on what was passed before.
TEST(KeyMonitorRules, OnlyControlZWithoutAltOutsideThePanelAsksForUndo) {
    struct Row {
        const char* name;
        KeyPress press;
        // Empty means the press is no undo request; otherwise the bool repeats whether Shift was
        // held.
        std::optional<bool> expected;
    };
    // The flags of a press stand in the order Control, Alt, Shift, inside the capture panel.
    const Row rows[] = {
        {"ControlZ", {U'z', true, false, false, false}, false},
        {"ControlShiftZ", {U'z', true, false, true, false}, true},
        {"ControlAltZ", {U'z', true, true, false, false}, std::nullopt},
        {"PlainZ", {U'z', false, false, false, false}, std::nullopt},
        {"ControlY", {U'y', true, false, false, false}, std::nullopt},
        {"NoCharacter", {0, true, false, false, false}, std::nullopt},
        {"InCapturePanel", {U'z', true, false, false, true}, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(undoRequestFor(row.press), row.expected) << row.name;
}

TEST(KeyMonitorRules, OnlyChangesOfTheAltStateAreSentAndTheFirstAlways) {
    // A new memo has no known state, so even "not held" counts as a change. Starting from false
    // would swallow that first report.
    OptionKeyMemo memo;
    EXPECT_TRUE(memo.change(false));
    EXPECT_FALSE(memo.change(false));
    EXPECT_TRUE(memo.change(true));
    EXPECT_FALSE(memo.change(true));
    EXPECT_TRUE(memo.change(false));
}

TEST(KeyPressHistory, APressComingRoundAgainIsKnownUntilItFallsOut) {
    KeyPressHistory history;
    // A press is identified by time and key together, so neither a shared time nor a shared key
    // alone makes a repeat.
    EXPECT_TRUE(history.firstSight(100, 37));
    EXPECT_TRUE(history.firstSight(100, 52));  // same chord, another key
    EXPECT_FALSE(history.firstSight(100, 37));
    EXPECT_FALSE(history.firstSight(100, 52));
    EXPECT_TRUE(history.firstSight(101, 52));
    // Time 0 is never remembered: the same pair is new twice in a row.
    EXPECT_TRUE(history.firstSight(0, 52));
    EXPECT_TRUE(history.firstSight(0, 52));
    // Adds as many distinct presses as the history can hold, which pushes out the older ones, so
    // the press at 100 counts as new again.
    for (std::uint32_t time = 200; time < 200 + KeyPressHistory::kCapacity; ++time) history.firstSight(time, 1);
    EXPECT_TRUE(history.firstSight(100, 37));
}

TEST(ActivationTracker, ChangesWithinOneIdleSettleIntoOneActivation) {
    ActivationTracker tracker;
    // True asks the caller to schedule a settle; false means one is already pending. Settling
    // clears that, so the next change asks again.
    EXPECT_TRUE(tracker.activityChanged());
    EXPECT_FALSE(tracker.activityChanged());
    EXPECT_TRUE(tracker.settle(true));
    // Still active: another settle is no new activation.
    EXPECT_TRUE(tracker.activityChanged());
    // An activation is a step from inactive to active, judged at settle time. Losing focus has to
    // be settled with false before a later true counts.
    EXPECT_FALSE(tracker.settle(true));
    EXPECT_TRUE(tracker.activityChanged());
    EXPECT_FALSE(tracker.settle(false));
    EXPECT_TRUE(tracker.activityChanged());
    EXPECT_TRUE(tracker.settle(true));
}

TEST(ActivationTracker, FocusComingBackFromAKeyboardGrabNeverCounts) {
    ActivationTracker tracker;
    tracker.focusEvent(false);
    tracker.activityChanged();
    ASSERT_TRUE(tracker.settle(true));
    tracker.focusEvent(true);  // NotifyGrab: a hot key holds the keyboard
    tracker.activityChanged();
    // The loss caused by the grab must not be taken as leaving the application, or the return
    // below would look like a new activation.
    EXPECT_FALSE(tracker.settle(false));
    tracker.focusEvent(true);  // NotifyUngrab: it let go
    tracker.activityChanged();
    EXPECT_FALSE(tracker.settle(true));
    // The same loss and return without a grab, as the contrast: here the return does count.
    tracker.focusEvent(false);
    tracker.activityChanged();
    tracker.settle(false);
    tracker.focusEvent(false);
    tracker.activityChanged();
    EXPECT_TRUE(tracker.settle(true));
}

}  // namespace
}  // namespace corvelane::test
