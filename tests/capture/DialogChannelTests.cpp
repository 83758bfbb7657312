// The dialog and update channels through a real bridge: what the dialogs are
// asked to show, what the page gets back, and the intake held while a
// dialog is open.
#include "CaptureBridgeFixture.h"

namespace corvelane::test {
namespace {

using nlohmann::json;

class DialogChannelTest : public CaptureBridgeTest {};

// One openPath exchange: the payload, what the user picks, the request the dialog should see and
// the reply the page should get. An absent `chosen` means the user cancelled, which differs from
// an empty list.
struct OpenPathCase {
    const char* name;
    json payload;
    std::optional<std::vector<std::string>> chosen;
    bool directories;
    bool multiple;
    const char* title;  // null: none
    json expectedReply;
};

class DialogChannelOpenPath : public CaptureBridgeTest, public ::testing::WithParamInterface<OpenPathCase> {};

TEST_P(DialogChannelOpenPath, AsksAndAnswers) {
    const OpenPathCase& c = GetParam();
    dialogs->openAnswer = c.chosen;
    EXPECT_EQ(call("openPath", c.payload).result, c.expectedReply);
    // A fatal check, because the comparison below indexes the first request and must not run on an
    // empty list.
    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    DialogPort::OpenRequest expected{c.directories, c.multiple, std::nullopt};
    if (c.title) expected.title = c.title;
    EXPECT_EQ(dialogs->openRequests[0], expected);
}

using Paths = std::vector<std::string>;
// The flags take true or the number 1, while the text "true" counts as false, and an empty title
// is passed on as none. A single choice replies with the first path, so "/x" and "/y" give "/x".
// An empty choice replies [] when multiple is set and null when it is not; cancelling replies null
// either way.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogChannelOpenPath,
    ::testing::Values(
        OpenPathCase{"folder", {{"directory", true}}, Paths{"/home/u/Notes"}, true, false, nullptr,
                     json("/home/u/Notes")},
        OpenPathCase{"folderCancelled", {{"directory", true}}, std::nullopt, true, false, nullptr, json(nullptr)},
        OpenPathCase{"multipleCancelled", {{"multiple", true}}, std::nullopt, false, true, nullptr,
                     json(nullptr)},
        OpenPathCase{"multipleTwo", {{"multiple", 1}, {"title", "Pick"}}, Paths{"/b.txt", "/a.txt"},
                     false, true, "Pick", json({"/b.txt", "/a.txt"})},
        OpenPathCase{"multipleNone", {{"multiple", true}}, Paths{}, false, true, nullptr, json::array()},
        OpenPathCase{"singleFirstOfMany", {{"directory", "true"}, {"title", ""}}, Paths{"/x", "/y"},
                     false, false, nullptr, json("/x")},
        OpenPathCase{"singleNone", json::object(), Paths{}, false, false, nullptr, json(nullptr)}),
    [](const auto& info) { return std::string(info.param.name); });

// One confirm exchange. `firstButton` is both the fake user's answer and the boolean the page
// should receive; `expectedRequest` lists title, message, confirming label and cancelling label.
struct ConfirmCase {
    const char* name;
    json payload;
    bool firstButton;
    DialogPort::AlertRequest expectedRequest;
};

class DialogChannelConfirm : public CaptureBridgeTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(DialogChannelConfirm, ShowsTheTextsAndRepliesTheButton) {
    const ConfirmCase& c = GetParam();
    dialogs->alertAnswer = c.firstButton;
    EXPECT_EQ(call("confirm", c.payload).result, json(c.firstButton));
    ASSERT_EQ(dialogs->alertRequests.size(), 1u);
    EXPECT_EQ(dialogs->alertRequests[0], c.expectedRequest);
}

// Missing, null and empty texts take the defaults: {"okLabel": "", "title": null} shows the same
// alert as an empty payload. The message alone defaults to an empty text, and the cancelling label
// stays the same in all four cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogChannelConfirm,
    ::testing::Values(ConfirmCase{"emptyOk", json::object(), true, {"Corvelane", "", "确定", "取消"}},
                      ConfirmCase{"emptyCancel", json::object(), false, {"Corvelane", "", "确定", "取消"}},
                      ConfirmCase{"emptyLabel", {{"okLabel", ""}, {"title", nullptr}}, true,
                                  {"Corvelane", "", "确定", "取消"}},
                      ConfirmCase{"texts", {{"title", "Delete?"}, {"message", "Gone for good"}, {"okLabel", "Delete"}},
                                  false, {"Delete?", "Gone for good", "Delete", "取消"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Messages the page sends while a dialog is open are answered after the
// dialog's reply, in the order they came.
TEST_F(DialogChannelTest, LaterMessagesWaitForTheDialog) {
    dialogs->alertAnswer = true;
    // Runs while the alert for m1 is open, so m2 and m3 reach the bridge from inside the handling
    // of m1. The bridge has to hold them, not answer them out of turn.
    dialogs->whileOpen = [this] {
        bridge->receive(json{{"id", "m2"}, {"channel", "notify"}, {"payload", json::object()}}.dump(), mainView);
        bridge->receive(json{{"id", "m3"}, {"channel", "window:isAlwaysOnTop"}}.dump(), mainView);
        EXPECT_TRUE(mainView->scripts().empty()) << "nothing answered while the dialog is open";
    };
    bridge->receive(json{{"id", "m1"}, {"channel", "confirm"}}.dump(), mainView);
    dialogs->whileOpen = nullptr;
    auto replies = takeReplies(*mainView);
    // Only m1 is answered so far: its reply goes out without a pump, whereas m2 and m3 wait for
    // the main queue.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, "m1");
    EXPECT_EQ(replies[0].result, json(true));

    // A message arriving before the held ones have run queues behind them.
    bridge->receive(json{{"id", "m4"}, {"channel", "notify"}}.dump(), mainView);
    // No dialog is open any more, yet m4 is not answered at once, since it would then overtake m2
    // and m3. One pump releases all three in the order of arrival.
    EXPECT_TRUE(mainView->scripts().empty());
    queue->pump();
    replies = takeReplies(*mainView);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].id, "m2");
    EXPECT_EQ(replies[1].id, "m3");
    EXPECT_EQ(replies[1].result, json(false));
    EXPECT_EQ(replies[2].id, "m4");

    // Afterwards the intake answers at once again.
    bridge->receive(json{{"id", "m5"}, {"channel", "notify"}}.dump(), mainView);
    EXPECT_EQ(takeReplies(*mainView).size(), 1u);
}

// A held message that opens a dialog of its own holds the rest again.
TEST_F(DialogChannelTest, NestedDialogsKeepTheOrder) {
    // Counts the dialogs opened. Only the first, for m1, sends more messages; the second, for m2,
    // just raises the count, as sending again would never let the sequence end.
    int opened = 0;
    dialogs->whileOpen = [&] {
        if (++opened == 1) {
            bridge->receive(json{{"id", "m2"}, {"channel", "openPath"}}.dump(), mainView);
            bridge->receive(json{{"id", "m3"}, {"channel", "notify"}}.dump(), mainView);
        }
    };
    bridge->receive(json{{"id", "m1"}, {"channel", "confirm"}}.dump(), mainView);
    std::vector<std::string> order;
    // The test fixes the order of the replies, not how many pumps they take, so it collects them
    // over at most four turns and stops once three have come.
    for (int turn = 0; turn < 4 && order.size() < 3; ++turn) {
        queue->pump();
        for (const auto& reply : takeReplies(*mainView)) order.push_back(reply.id);
        if (turn == 0 && order.empty()) ADD_FAILURE() << "the first reply is sent before any pump";
    }
    EXPECT_EQ(order, (std::vector<std::string>{"m1", "m2", "m3"}));
    // Both confirm and the held openPath opened a dialog, so m2 was really handled and not merely
    // answered.
    EXPECT_EQ(opened, 2);
}

// A dialog answers in a later turn of the main loop, as a real one does: the
// call has returned, nothing is answered until the user closes it, the
// reply goes at once, and the messages that waited follow.
TEST_F(DialogChannelTest, ADialogAnsweredLaterRepliesThenLetsTheOthersGo) {
    // The fake now keeps the completion callback in `pendingOpen` or `pendingAlert` instead of
    // calling it, which leaves the dialog open after `receive` has returned.
    dialogs->answerLater = true;
    bridge->receive(json{{"id", "m1"}, {"channel", "openPath"}, {"payload", {{"multiple", true}}}}.dump(), mainView);
    bridge->receive(json{{"id", "m2"}, {"channel", "notify"}}.dump(), mainView);
    // Pumping while the dialog is open must not release m2; only the answer to m1 may do that.
    queue->pump();
    EXPECT_TRUE(mainView->scripts().empty()) << "nothing answered while the panel is open";
    ASSERT_TRUE(dialogs->pendingOpen);
    // Calling the stored callback plays the user closing the dialog. The reply to m1 is there as
    // soon as it returns, before the next pump, and carries both paths because `multiple` was set.
    dialogs->pendingOpen(std::vector<std::string>{"/a.md", "/b.md"});
    auto replies = takeReplies(*mainView);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, "m1");
    EXPECT_EQ(replies[0].result, json({"/a.md", "/b.md"}));
    queue->pump();
    replies = takeReplies(*mainView);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, "m2");

    // A dialog dropped unanswered (its window gone) still gets its reply.
    bridge->receive(json{{"id", "m3"}, {"channel", "confirm"}}.dump(), mainView);
    ASSERT_TRUE(dialogs->pendingAlert);
    // Clearing the stored function destroys the callback without calling it. That alone must
    // produce the reply for m3, with an error set, or the page would wait forever and the intake
    // would stay held.
    dialogs->pendingAlert = nullptr;
    replies = takeReplies(*mainView);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, "m3");
    EXPECT_TRUE(replies[0].error.has_value());
    bridge->receive(json{{"id", "m4"}, {"channel", "notify"}}.dump(), mainView);
    queue->pump();
    EXPECT_EQ(takeReplies(*mainView).size(), 1u) << "the intake is free again";
}

// Uses the fixture's real update controller, made with a ".dev" identifier and nothing else: the
// version is empty, the channel is "dev" and no feed is configured. Both update commands still
// reply true, even for the text "yes", which is no boolean.
TEST_F(DialogChannelTest, NotifyAndUpdates) {
    EXPECT_EQ(call("notify", {{"title", "x"}}).result, json(true));
    json info = call("get_app_update_info").result;
    EXPECT_EQ(info, json({{"version", ""},
                          {"channel", "dev"},
                          {"platform", AppUpdateController::platformName()},
                          {"appName", "Corvelane"},
                          {"feedConfigured", false},
                          {"automaticallyChecks", false}}));
    EXPECT_EQ(call("check_app_update").result, json(true));
    EXPECT_EQ(call("set_app_update_settings", {{"automaticallyChecks", "yes"}}).result, json(true));
}

// An update controller that records what the channels asked of it.
class RecordingUpdates final : public AppUpdatePort {
public:
    nlohmann::ordered_json infoSnapshot() const override { return {{"snapshot", true}}; }
    void start() override {
        // Counts each attempt, including one that fails, so tests can tell "was not asked to
        // start" from "was asked and did not start".
        ++starts;
        started_ = startSucceeds;
    }
    bool started() const override { return started_; }
    bool hasUpdater() const override { return true; }
    void checkForUpdates() override { ++checks; }
    void setAutomaticallyChecks(bool value) override { automatic.push_back(value); }

    // What the next `start` leaves behind: true makes `started` report true, false makes it report
    // false.
    bool startSucceeds = true;
    bool started_ = false;
    int starts = 0;
    int checks = 0;
    std::vector<bool> automatic;
};

class DialogChannelUpdates : public CaptureBridgeTest {
protected:
    // Runs before SetUp, which hands `updates` to the handlers, so the channels talk to the
    // recorder. `recording` is already made at this point, since member initialisers run before
    // the constructor body.
    DialogChannelUpdates() { updates = recording; }
    std::shared_ptr<RecordingUpdates> recording = std::make_shared<RecordingUpdates>();
};

TEST_F(DialogChannelUpdates, StartFirstAndTouchTheUpdaterOnlyWhenStarted) {
    EXPECT_EQ(call("get_app_update_info").result, json({{"snapshot", true}}));
    EXPECT_EQ(recording->starts, 0) << "the snapshot does not start the controller";

    // With a failing start, each command tries once, giving two starts, and then leaves the
    // updater alone: no check runs and no setting is stored. The page is told true all the same.
    recording->startSucceeds = false;
    EXPECT_EQ(call("check_app_update").result, json(true));
    EXPECT_EQ(call("set_app_update_settings", {{"automaticallyChecks", true}}).result, json(true));
    EXPECT_EQ(recording->starts, 2);
    EXPECT_EQ(recording->checks, 0);
    EXPECT_TRUE(recording->automatic.empty());

    recording->startSucceeds = true;
    EXPECT_EQ(call("check_app_update").result, json(true));
    EXPECT_EQ(recording->checks, 1);
    // The text "true", the number 2, null and a missing key are all dropped before the controller
    // is started, so the count stays at the three starts made so far.
    for (const json& value : {json("true"), json(2), json(nullptr)}) {
        EXPECT_EQ(call("set_app_update_settings", {{"automaticallyChecks", value}}).result, json(true));
    }
    EXPECT_EQ(call("set_app_update_settings", json::object()).result, json(true));
    EXPECT_EQ(recording->starts, 3) << "a value that is not a boolean starts nothing";
    // The number 1 is read as true and false is a real value, not a missing one, so both reach the
    // controller in this order.
    call("set_app_update_settings", {{"automaticallyChecks", 1}});
    call("set_app_update_settings", {{"automaticallyChecks", false}});
    EXPECT_EQ(recording->automatic, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace corvelane::test
