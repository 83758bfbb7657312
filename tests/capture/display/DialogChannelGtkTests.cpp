// The GTK dialogs on an X server (xvfb-run -a): the alert's texts and what a
// choice, a cancel, a closed window or the window's destruction answers, with
// the test playing the user from the main loop while the call has returned;
// and the open panel, which runs outside the process, asked for as the
// request says and answered back.
#include "DisplayWaits.h"
#include "app/shell/capture/gtk/GtkDialogs.h"
#include "platform/webkit/GtkRuntime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvelane::test {
namespace {

// The first visible toplevel of the given type, or null.
GtkWindow* findToplevel(GType type) {
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkWindow* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !found; ++i) {
        auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
        if (G_TYPE_CHECK_INSTANCE_TYPE(window, type) && gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
        g_object_unref(window);
    }
    return found;
}

// Waits for the dialog of `type` to be on screen.
GtkWindow* waitForToplevel(GType type) {
    GtkWindow* found = nullptr;
    runMainContextUntil([&] { return (found = findToplevel(type)) != nullptr; });
    return found;
}

std::vector<std::string> buttonLabels(GtkWindow* dialog) {
    std::vector<std::string> labels;
    for (int response : {GtkDialogs::kFirstButton, GtkDialogs::kSecondButton}) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
        labels.emplace_back(button ? gtk_button_get_label(GTK_BUTTON(button)) : "");
    }
    return labels;
}

class DialogChannelGtkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::startGtk()) << "needs an X server (xvfb-run -a)"; }
    dialogs::OutOfProcessDialogs outsideDialogs;
    GtkDialogs dialogs{[] { return static_cast<GtkWindow*>(nullptr); }, outsideDialogs};
};

// Not a response: the window destroyed unanswered, as the program's end does.
constexpr int kDestroyed = -1000;

struct AlertCase {
    const char* name;
    int response;
    bool expected;
};

class DialogChannelGtkAlert : public DialogChannelGtkTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(DialogChannelGtkAlert, ShowsTheTextsAndAnswersTheFirstButtonOnly) {
    std::optional<bool> answer;
    dialogs.runAlert({"Corvelane", "", "确定", "取消"}, [&](bool first) {
        EXPECT_FALSE(answer.has_value()) << "answered twice";
        answer = first;
    });
    EXPECT_FALSE(answer.has_value()) << "the call does not wait for the user";
    GtkWindow* dialog = waitForToplevel(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    char* text = nullptr;
    char* secondary = nullptr;
    g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
    EXPECT_STREQ(text, "Corvelane");
    EXPECT_STREQ(secondary, "");
    g_free(text);
    g_free(secondary);
    EXPECT_EQ(buttonLabels(dialog), (std::vector<std::string>{"确定", "取消"}));
    if (GetParam().response == kDestroyed) {
        gtk_window_destroy(dialog);
    } else {
        gtk_dialog_response(GTK_DIALOG(dialog), GetParam().response);
    }
    ASSERT_TRUE(runMainContextUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, GetParam().expected);
    EXPECT_TRUE(runMainContextUntil([] { return findToplevel(GTK_TYPE_MESSAGE_DIALOG) == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Responses, DialogChannelGtkAlert,
                         ::testing::Values(AlertCase{"first", GtkDialogs::kFirstButton, true},
                                           AlertCase{"second", GtkDialogs::kSecondButton, false},
                                           AlertCase{"closed", GTK_RESPONSE_DELETE_EVENT, false},
                                           AlertCase{"destroyed", kDestroyed, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Records what the dialogs outside the process were asked for; the test
// answers.
class RecordingOutsideDialogs final : public dialogs::OutsideDialogs {
public:
    void chooseFiles(GtkWindow* parent, dialogs::FileChooserRequest request, Chosen chosen) override {
        parents.push_back(parent);
        requests.push_back(std::move(request));
        answers.push_back(std::move(chosen));
    }
    void print(GtkWindow*, dialogs::PrintRequest, Printed) override { ADD_FAILURE() << "no print panel here"; }
    std::vector<GtkWindow*> parents;
    std::vector<dialogs::FileChooserRequest> requests;
    std::vector<Chosen> answers;
};

TEST(DialogChannelGtkOpenPanel, AsksOutsideTheProcessAndPassesTheAnswerOn) {
    using Action = dialogs::FileChooserRequest::Action;
    RecordingOutsideDialogs outside;
    auto* parent = reinterpret_cast<GtkWindow*>(0x1);  // only passed on, never touched
    GtkDialogs dialogs([parent] { return parent; }, outside);
    std::vector<std::optional<std::vector<std::string>>> answered;
    const auto record = [&](std::optional<std::vector<std::string>> paths) { answered.push_back(paths); };

    dialogs.runOpenPanel({false, true, std::string("Pick notes")}, record);
    dialogs.runOpenPanel({true, false, std::nullopt}, record);
    ASSERT_EQ(outside.requests.size(), 2u);
    EXPECT_EQ(outside.requests[0], (dialogs::FileChooserRequest{Action::openFiles, true, "Pick notes", "", {}}));
    EXPECT_EQ(outside.requests[1], (dialogs::FileChooserRequest{Action::openFolders, false, std::nullopt, "", {}}));
    EXPECT_EQ(outside.parents, (std::vector<GtkWindow*>{parent, parent}));
    EXPECT_TRUE(answered.empty()) << "nothing is answered before the chooser is";

    outside.answers[1](std::nullopt);
    outside.answers[0](std::vector<std::string>{"/b.txt", "/a.txt"});
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_FALSE(answered[0].has_value());
    EXPECT_EQ(answered[1], (std::vector<std::string>{"/b.txt", "/a.txt"}));
}

}  // namespace
}  // namespace corvelane::test
