// The desktop lifecycle over a fake model: the deep-link intake and its log
// lines, routes queued until a model is attached, the close guard, the texts
// by language, and one sync per activation.
#include "app/shell/DesktopLifecycle.h"

#include <gtest/gtest.h>

namespace corvelane::test {
namespace {

// Drives a real DesktopLifecycle against a fake model that records calls in one ordered list, so
// tests can compare whole sequences and not just single calls. The fixture's seams feed log lines
// and alerts into vectors and read the language from a field, while the clear-focus seam writes
// into the model's own list, which makes its place between snapshot and save visible. Routes reach
// the model only after attach, so most tests attach first; the others check what happens without a
// model.
class FakeLifecycleModel final : public LifecycleModel {
public:
    void showTasks() override { calls.push_back("showTasks"); }
    void presentTaskComposer() override { calls.push_back("presentTaskComposer"); }
    void captureTask(const std::string& title) override { calls.push_back("captureTask:" + title); }
    std::optional<std::pair<std::string, bool>> editorSnapshot() override {
        calls.push_back("editorSnapshot");
        return snapshot;
    }
    bool save() override {
        calls.push_back("save");
        return saves;
    }
    std::optional<std::string> errorMessage() const override { return error; }
    // Leaves no entry in calls, so a test that expects an empty call list can still find a message
    // here.
    void setErrorMessage(const std::string& message) override { error = message; }
    void syncInBackground() override { calls.push_back("sync"); }

    std::vector<std::string> calls;
    // The flag beside the text says whether the editor is composing; an empty optional stands for
    // no open editor state to protect.
    std::optional<std::pair<std::string, bool>> snapshot;
    bool saves = true;
    std::optional<std::string> error;
};

class DesktopLifecycleTest : public ::testing::Test {
protected:
    // The seams capture the fixture and read its members when called, so a test may change locale
    // between two calls and the second one sees the new value. The clearFocus seam dereferences
    // model, so it must not run after a test has reset that pointer.
    DesktopLifecycleTest() {
        DesktopLifecycle::Seams seams;
        seams.log = [this](const std::string& line) { lines.push_back(line); };
        seams.locale = [this] { return locale; };
        seams.clearFocus = [this] { model->calls.push_back("clearFocus"); };
        seams.showAlert = [this](const LeaveAlert& alert) { alerts.push_back(alert); };
        lifecycle = std::make_unique<DesktopLifecycle>(std::move(seams));
    }

    std::shared_ptr<FakeLifecycleModel> model = std::make_shared<FakeLifecycleModel>();
    std::unique_ptr<DesktopLifecycle> lifecycle;
    std::vector<std::string> lines;
    std::vector<LeaveAlert> alerts;
    std::optional<std::string> locale;
};

// The %20 has to arrive at the model decoded, as the title "Buy milk".
constexpr const char* kCapture = "corvelane://capture/voice?text=Buy%20milk";

TEST_F(DesktopLifecycleTest, ARepeatWithinThreeSecondsIsDroppedAndLoggedFromTheFirstArrival) {
    lifecycle->attach(model);
    struct Row {
        double at;
        bool accepted;
    };
    // The row at 3.0 shows that the window runs from the accepted arrival. Had the drop at 2.999
    // restarted it, 3.0 would come 0.001 s after the last arrival and be dropped too.
    for (const Row row : {Row{0.0, true}, Row{2.999, false}, Row{3.0, true}}) {
        lines.clear();
        const auto before = model->calls.size();
        lifecycle->recordIncomingURLs({kCapture}, "app-open-delegate", 1000.0 + row.at);
        ASSERT_EQ(lines.size(), 1u) << row.at;
        if (row.accepted) {
            // rfind with position 0 matches only at the start, so this is a prefix check.
            EXPECT_EQ(lines[0].rfind("[corvelane-deeplink] 入队 path=app-open-delegate url=", 0), 0u) << lines[0];
            // A capture route makes two calls: showTasks, then captureTask.
            EXPECT_EQ(model->calls.size(), before + 2) << row.at;
            EXPECT_EQ(model->calls.back(), "captureTask:Buy milk");
        } else {
            EXPECT_EQ(lines[0], std::string("[corvelane-deeplink] 丢弃重复到达 path=app-open-delegate url=") + kCapture +
                                    " 首次距今 2.999s");
            EXPECT_EQ(model->calls.size(), before) << row.at;
        }
    }
}

TEST_F(DesktopLifecycleTest, TheOpenPathLogsItsEntryWithTheURLsAndTheTime) {
    lifecycle->attach(model);
    lifecycle->openURLs({"corvelane://today", "corvelane://compose"}, 1767182400.25);
    // One entry line for the whole batch, then one line per URL.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[corvelane-deeplink] application(_:open:) 入口 urls=[\"corvelane://today\", "
                        "\"corvelane://compose\"] t=1767182400.25");
    EXPECT_EQ(model->calls, (std::vector<std::string>{"showTasks", "showTasks", "presentTaskComposer"}));
}

TEST_F(DesktopLifecycleTest, RoutesWaitForAModelAndAreAppliedOnceInArrivalOrder) {
    // The unknown route is queued like the others, giving a count of 3, but adds no call when
    // applied: today gives one showTasks and the capture gives showTasks plus captureTask, three
    // calls in all.
    lifecycle->recordIncomingURLs({"corvelane://today", "corvelane://nowhere", kCapture}, "app-open-delegate", 5.0);
    EXPECT_EQ(lifecycle->pendingRouteCount(), 3u);
    EXPECT_TRUE(model->calls.empty());
    lifecycle->attach(model);
    EXPECT_EQ(lifecycle->pendingRouteCount(), 0u);
    EXPECT_EQ(model->calls, (std::vector<std::string>{"showTasks", "showTasks", "captureTask:Buy milk"}));
    // Attaching again must find the queue empty; replaying it would raise the call count to 6.
    lifecycle->attach(model);
    EXPECT_EQ(model->calls.size(), 3u);
}

TEST_F(DesktopLifecycleTest, WithoutAModelClosingIsRefusedSilently) {
    EXPECT_FALSE(lifecycle->canLeave());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DesktopLifecycleTest, ACleanSaveLeavesWithoutAnAlertAndCommitsTheEditFirst) {
    lifecycle->attach(model);
    EXPECT_TRUE(lifecycle->canLeave());
    // Clearing the focus has to come before save, since that is what commits the edit in progress;
    // the other way round, save would miss the last typed text.
    EXPECT_EQ(model->calls, (std::vector<std::string>{"editorSnapshot", "clearFocus", "save"}));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DesktopLifecycleTest, AComposingEditorKeepsItsFocusAndAFailedSaveShowsTheAlert) {
    lifecycle->attach(model);
    // A composing snapshot removes clearFocus from the sequence, while save is still tried.
    model->snapshot = std::make_pair(std::string("draft"), true);
    model->saves = false;
    EXPECT_FALSE(lifecycle->canLeave());
    EXPECT_EQ(model->calls, (std::vector<std::string>{"editorSnapshot", "save"}));
    ASSERT_EQ(alerts.size(), 1u);
    // With no locale the Chinese texts are used, and with no error from the model the body falls
    // back to a fixed sentence. Once error is set to "disk full", that message takes the body's
    // place.
    EXPECT_EQ(alerts[0], (LeaveAlert{"笔记尚未保存", "草稿已保留，请先保存后再关闭。", "返回编辑"}));
    model->error = "disk full";
    locale = "en-US";
    EXPECT_FALSE(lifecycle->canLeave());
    EXPECT_EQ(alerts.back(), (LeaveAlert{"Unsaved note", "disk full", "Back to Editing"}));
}

TEST_F(DesktopLifecycleTest, NativeCompositionRefusesWithoutSavingAndKeepsTheMessage) {
    lifecycle->attach(model);
    locale = "en";
    EXPECT_FALSE(lifecycle->canLeave(true));
    // The refusal comes before the model is asked for anything, even its editor snapshot; just the
    // error message is set.
    EXPECT_TRUE(model->calls.empty());
    EXPECT_EQ(model->error, "Finish text input before closing or quitting.");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informativeText, "Finish text input before closing or quitting.");
}

TEST(DesktopLifecycleText, EnglishOnlyWhenTheSettingHoldsEn) {
    struct Row {
        std::optional<std::string> locale;
        const char* expected;
    };
    // The test is a case-sensitive search for "en" anywhere in the setting: "fr-Fren" matches
    // through its last two letters, "EN" does not, and an absent or empty setting gives Chinese.
    for (const auto& row : {Row{std::nullopt, "中"}, Row{"", "中"}, Row{"en", "en"}, Row{"en-US", "en"},
                            Row{"zh-Hans", "中"}, Row{"EN", "中"}, Row{"fr-Fren", "en"}}) {
        EXPECT_EQ(DesktopLifecycle::text(row.locale, "中", "en"), row.expected) << row.locale.value_or("(none)");
    }
}

TEST_F(DesktopLifecycleTest, EachActivationStartsOneSyncOnlyWithAModel) {
    // No model is attached yet, so this activation leaves no trace; the two syncs expected below
    // come from the later activation and the periodic call.
    lifecycle->activated();
    lifecycle->attach(model);
    lifecycle->activated();
    lifecycle->periodicSync();
    EXPECT_EQ(model->calls, (std::vector<std::string>{"sync", "sync"}));
    // Drops the fixture's reference. The activation after it carries no expectation beyond
    // returning normally.
    model.reset();
    lifecycle->activated();
}

}  // namespace
}  // namespace corvelane::test
