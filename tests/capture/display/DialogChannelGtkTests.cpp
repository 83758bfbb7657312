// The GTK dialogs on an X server (xvfb-run -a, no session bus, so the file
// chooser is GTK's own dialog): what they show, and what a choice, a cancel
// or a closed window answers. The test plays the user from inside the
// dialog's nested main loop.
#include "DisplayWaits.h"
#include "app/shell/capture/gtk/GtkDialogs.h"
#include "platform/webkit/GtkRuntime.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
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

// Runs `act` on the dialog once it is on screen, from the nested loop, until
// it answers true.
void whenShown(GType type, std::function<bool(GtkWindow*)> act) {
    auto* pending = new std::pair<GType, std::function<bool(GtkWindow*)>>(type, std::move(act));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
            auto* p = static_cast<std::pair<GType, std::function<bool(GtkWindow*)>>*>(data);
            GtkWindow* window = findToplevel(p->first);
            if (!window) return G_SOURCE_CONTINUE;
            return p->second(window) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        pending, [](gpointer data) { delete static_cast<std::pair<GType, std::function<bool(GtkWindow*)>>*>(data); });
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
    GtkDialogs dialogs{[] { return static_cast<GtkWindow*>(nullptr); }};
};

struct AlertCase {
    const char* name;
    int response;
    bool expected;
};

class DialogChannelGtkAlert : public DialogChannelGtkTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(DialogChannelGtkAlert, ShowsTheTextsAndAnswersTheFirstButtonOnly) {
    std::string text, secondary;
    std::vector<std::string> labels;
    whenShown(GTK_TYPE_MESSAGE_DIALOG, [&](GtkWindow* dialog) {
        char* t = nullptr;
        char* s = nullptr;
        g_object_get(dialog, "text", &t, "secondary-text", &s, nullptr);
        text = t ? t : "";
        secondary = s ? s : "";
        g_free(t);
        g_free(s);
        labels = buttonLabels(dialog);
        gtk_dialog_response(GTK_DIALOG(dialog), GetParam().response);
        return true;
    });
    const bool answer = dialogs.runAlert({"Corvelane", "", "确定", "取消"});
    EXPECT_EQ(answer, GetParam().expected);
    EXPECT_EQ(text, "Corvelane");
    EXPECT_EQ(secondary, "");
    EXPECT_EQ(labels, (std::vector<std::string>{"确定", "取消"}));
}

INSTANTIATE_TEST_SUITE_P(Responses, DialogChannelGtkAlert,
                         ::testing::Values(AlertCase{"first", GtkDialogs::kFirstButton, true},
                                           AlertCase{"second", GtkDialogs::kSecondButton, false},
                                           AlertCase{"closed", GTK_RESPONSE_DELETE_EVENT, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogChannelGtkTest, OpenPanelChoosesFilesInOrderOrNothingOnCancel) {
    TempDir dir;
    const std::string first = (dir.path() / "b.txt").string();
    const std::string second = (dir.path() / "a.txt").string();
    std::ofstream(first) << "b";
    std::ofstream(second) << "a";

    std::string title;
    bool asked = false;
    whenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWindow* dialog) {
        if (!asked) {
            asked = true;
            title = gtk_window_get_title(dialog) ? gtk_window_get_title(dialog) : "";
            EXPECT_TRUE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)));
            EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_OPEN);
            GFile* file = g_file_new_for_path(first.c_str());
            gtk_file_chooser_set_file(GTK_FILE_CHOOSER(dialog), file, nullptr);
            g_object_unref(file);
        }
        // The folder loads in the background; the choice holds once it has.
        GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        const bool ready = g_list_model_get_n_items(files) > 0;
        g_object_unref(files);
        if (!ready) return false;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        return true;
    });
    auto chosen = dialogs.runOpenPanel({false, true, std::string("Pick notes")});
    EXPECT_EQ(title, "Pick notes");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (std::vector<std::string>{first}));

    whenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWindow* dialog) {
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return true;
    });
    EXPECT_FALSE(dialogs.runOpenPanel({true, false, std::nullopt}).has_value());
}

}  // namespace
}  // namespace corvelane::test
