// Registrations per identifier over a backend that records its grabs.
#include "app/shell/capture/GlobalHotKeyCenter.h"
#include "app/shell/capture/HotKeyAccelerator.h"
#include "fakes/CaptureFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelane::test {
namespace {

// The centre owns its backend, while the record behind that backend is shared with the test, so
// grabs can be inspected and key presses simulated from outside. `pressed` collects the
// identifiers the centre reports, in order.
class HotKeyCenterTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeHotKeyBackend::Record> backend = std::make_shared<FakeHotKeyBackend::Record>();
    GlobalHotKeyCenter center{std::make_unique<FakeHotKeyBackend>(backend)};
    std::vector<std::string> pressed;

    void SetUp() override {
        center.onHotKeyDispatch = [this](const std::string& id) { pressed.push_back(id); };
    }
};

TEST_F(HotKeyCenterTest, SameTextTwiceKeepsOneGrab) {
    EXPECT_TRUE(center.registerHotKey("quickCapture", "CommandOrControl+Shift+K"));
    EXPECT_TRUE(center.registerHotKey("quickCapture", "CommandOrControl+Shift+K"));
    EXPECT_EQ(backend->live.size(), 1u);
    // The second call succeeds without going back to the backend: only number 1 was ever tried, so
    // the live grab is never dropped and taken again.
    EXPECT_EQ(backend->attemptedNumbers, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(backend->handlerInstalls, 1);
}

TEST_F(HotKeyCenterTest, NewTextReleasesTheOldCombinationFirst) {
    ASSERT_TRUE(center.registerHotKey("a", "Ctrl+K"));
    ASSERT_TRUE(center.registerHotKey("a", "Ctrl+J"));
    ASSERT_EQ(backend->live.size(), 1u);
    // Key code 38 is J, so the one grab left is the new combination and Ctrl+K, code 40, has been
    // released.
    EXPECT_EQ(backend->live.begin()->second.keyCode, 38u);
    // An invalid new text leaves the old one in place; a refused one leaves nothing.
    EXPECT_FALSE(center.registerHotKey("a", "Cmd+K"));
    EXPECT_EQ(backend->live.size(), 1u);
    // Makes the backend refuse Shift+K. The text parses, so the centre has already given up Ctrl+J
    // when the grab fails, and "a" ends with no registration. "Cmd+K" above fails in parsing,
    // before anything is released.
    backend->refused.insert({40, HotKeyModifier::shift});
    EXPECT_FALSE(center.registerHotKey("a", "Shift+K"));
    EXPECT_TRUE(backend->live.empty());
    EXPECT_EQ(center.registration("a"), nullptr);
}

TEST_F(HotKeyCenterTest, SpellingsOfOneCombinationClashBetweenIdentifiers) {
    ASSERT_TRUE(center.registerHotKey("a", "Alt+Enter"));
    // Enter and Return share one key code, so the clash shows only when parsed combinations are
    // compared, not texts. The registration still keeps the text it was given, "Alt+Enter".
    EXPECT_FALSE(center.registerHotKey("b", "Alt+Return"));
    ASSERT_NE(center.registration("a"), nullptr);
    EXPECT_EQ(center.registration("a")->accelerator, "Alt+Enter");
    EXPECT_EQ(backend->live.size(), 1u);
    // The clash is found before a number is used.
    EXPECT_EQ(center.nextNumber(), 2u);
}

TEST_F(HotKeyCenterTest, ARefusedGrabStillUsesItsNumber) {
    backend->refused.insert({40, HotKeyModifier::control});
    EXPECT_FALSE(center.registerHotKey("a", "Ctrl+K"));
    EXPECT_TRUE(center.registerHotKey("b", "Ctrl+J"));
    EXPECT_EQ(backend->attemptedNumbers, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(center.registration("b")->number, 2u);
    // Number 1 went to the refused grab for "a", so a press carrying it reaches nobody. Number 2
    // belongs to "b", the only identifier reported.
    backend->press(1);
    backend->press(2);
    EXPECT_EQ(pressed, (std::vector<std::string>{"b"}));
}

TEST_F(HotKeyCenterTest, UnregisterReleasesTheGrabAndItsNumber) {
    ASSERT_TRUE(center.registerHotKey("a", "Ctrl+K"));
    center.unregisterHotKey("a");
    // Unregistering an unknown identifier is harmless and needs no check by the caller.
    center.unregisterHotKey("never-registered");
    EXPECT_TRUE(backend->live.empty());
    backend->press(1);
    EXPECT_TRUE(pressed.empty());
    // Numbers are never reused.
    ASSERT_TRUE(center.registerHotKey("a", "Ctrl+K"));
    // "a" had number 1 before. The new number 2 keeps a late press of the released grab from being
    // taken for the new one.
    EXPECT_EQ(center.registration("a")->number, 2u);
    backend->press(2);
    EXPECT_EQ(pressed, (std::vector<std::string>{"a"}));
}

TEST_F(HotKeyCenterTest, CanRegisterProbesAndReleasesAtOnce) {
    EXPECT_TRUE(center.canRegister("Ctrl+K", std::nullopt));
    // A probe really asks the backend, but under its own fixed number, so the next ordinary number
    // is still 1 and no grab stays behind.
    EXPECT_EQ(backend->attemptedNumbers, (std::vector<std::uint32_t>{GlobalHotKeyCenter::kProbeNumber}));
    EXPECT_TRUE(backend->live.empty());
    EXPECT_EQ(center.nextNumber(), 1u);
    backend->refused.insert({40, HotKeyModifier::control});
    EXPECT_FALSE(center.canRegister("Ctrl+K", std::nullopt));
    // Fails for another reason than the line above: a key without a modifier is not a valid
    // accelerator.
    EXPECT_FALSE(center.canRegister("K", std::nullopt));
    backend->press(GlobalHotKeyCenter::kProbeNumber);
    EXPECT_TRUE(pressed.empty());
}

TEST_F(HotKeyCenterTest, ExcludingAnIdentifierSkipsOnlyItsOwnClashCheck) {
    ASSERT_TRUE(center.registerHotKey("a", "Ctrl+K"));
    ASSERT_TRUE(center.registerHotKey("b", "Ctrl+J"));
    // Excluding "a" does not excuse a clash with "b", which holds Ctrl+J.
    EXPECT_FALSE(center.canRegister("Ctrl+J", std::string("a")));
    // Drops the numbers of the two registrations, so that the list below shows only what the next
    // probe tried.
    backend->attemptedNumbers.clear();
    // A's own combination passes the clash check; the probe still asks the
    // system, which refuses what this process grabs already.
    EXPECT_FALSE(center.canRegister("Ctrl+K", std::string("a")));
    EXPECT_EQ(backend->attemptedNumbers, (std::vector<std::uint32_t>{GlobalHotKeyCenter::kProbeNumber}));
    EXPECT_EQ(backend->live.size(), 2u);
}

TEST_F(HotKeyCenterTest, APressAfterTheCentreIsGoneReachesNobody) {
    auto record = std::make_shared<FakeHotKeyBackend::Record>();
    int calls = 0;
    {
        GlobalHotKeyCenter shortLived{std::make_unique<FakeHotKeyBackend>(record)};
        shortLived.onHotKeyDispatch = [&](const std::string&) { ++calls; };
        ASSERT_TRUE(shortLived.registerHotKey("a", "Ctrl+K"));
        record->press(1);
    }
    // The record outlives the centre in the inner scope, so this press arrives after its
    // destruction. The count stays at the one press made while it lived.
    record->press(1);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace corvelane::test
