// The dialog process's pieces on an X server (xvfb-run -a, no session bus):
// the request and answer documents both ways; GTK's chooser as the process
// builds it for a request (action, title, multiple, name, filters) and the
// answer it gives for a choice and a cancel; and the process itself, run
// from this program (its main starts as the dialog process when asked): a
// print whose panel cannot run answers failed, a cancel ends it.
#include "platform/dialogs/DialogProcess.h"
#include "platform/dialogs/DialogProcessMain.h"
#include "platform/dialogs/DialogRequest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace corvelane::dialogs {
namespace {

using Action = FileChooserRequest::Action;
using nlohmann::json;

bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(DialogDocuments, RequestsAndAnswersReadBackAsWritten) {
    const std::vector<DialogProcessRequest> requests = {
        {"x11:4a0003", FileChooserRequest{Action::openFiles, true, "Pick", "", {{"Markdown", {"*.md"}, {"text/markdown"}}}}},
        {"", FileChooserRequest{Action::openFolders, false, std::nullopt, "", {}}},
        {"wayland:abc", FileChooserRequest{Action::save, false, std::nullopt, "notes.md", {}}},
        {"", PrintRequest{"周报", ""}},
    };
    for (const auto& request : requests) {
        EXPECT_EQ(readRequestDocument(json::parse(requestDocument(request).dump())), request);
    }
    EXPECT_FALSE(readRequestDocument(json::parse(R"({"chooser":{"action":"delete"}})")));
    EXPECT_FALSE(readRequestDocument(json::array()));

    EXPECT_EQ(readChosenPaths(chosenPathsDocument(std::vector<std::string>{"/a", "/b"})),
              (std::vector<std::string>{"/a", "/b"}));
    EXPECT_FALSE(readChosenPaths(chosenPathsDocument(std::nullopt)));
    for (const auto& outcome : {PrintOutcome{PrintOutcome::Ending::printed, ""},
                                PrintOutcome{PrintOutcome::Ending::cancelled, ""},
                                PrintOutcome{PrintOutcome::Ending::failed, "No printer"}}) {
        EXPECT_EQ(readPrintOutcome(printOutcomeDocument(outcome)), outcome);
    }
    EXPECT_FALSE(readPrintOutcome(json::parse(R"({"printed":"yes"})")));
}

class DialogWindows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gtk_init_check()) << "needs an X server (xvfb-run -a)"; }
};

TEST_F(DialogWindows, TheChooserIsBuiltAsAskedAndAnswersTheChoiceOrNothing) {
    test::TempDir dir;
    const std::string first = (dir.path() / "b.md").string();
    std::ofstream(first) << "b";

    std::optional<json> answer;
    GtkWindow* window = makeChooserWindow({Action::openFiles, true, "Pick notes", "", {{"Markdown", {"*.md"}, {}}}},
                                          "", [&](const json& document) { answer = document; });
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(window);
    EXPECT_STREQ(gtk_window_get_title(window), "Pick notes");
    EXPECT_TRUE(gtk_window_get_modal(window));
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
    GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "Markdown");
    gtk_window_present(window);
    GFile* file = g_file_new_for_path(first.c_str());
    gtk_file_chooser_set_file(chooser, file, nullptr);
    g_object_unref(file);
    // The folder loads in the background; the choice holds once it has.
    ASSERT_TRUE(runUntil([&] {
        GListModel* files = gtk_file_chooser_get_files(chooser);
        const bool ready = g_list_model_get_n_items(files) > 0;
        g_object_unref(files);
        return ready;
    }));
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(answer);
    EXPECT_EQ(readChosenPaths(*answer), (std::vector<std::string>{first}));
    gtk_window_destroy(window);

    struct Case {
        FileChooserRequest request;
        GtkFileChooserAction action;
        const char* name;  // the save panel's, else null
    };
    for (const Case& c : {Case{{Action::openFolders, false, std::nullopt, "", {}}, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr},
                          Case{{Action::save, false, std::nullopt, "Q3_Plan_ review.pdf", {}}, GTK_FILE_CHOOSER_ACTION_SAVE,
                               "Q3_Plan_ review.pdf"}}) {
        answer.reset();
        window = makeChooserWindow(c.request, "", [&](const json& document) { answer = document; });
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(window)), c.action);
        EXPECT_FALSE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(window)));
        if (c.name) {
            char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(window));
            EXPECT_STREQ(name, c.name);
            g_free(name);
        }
        gtk_window_present(window);
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, chosenPathsDocument(std::nullopt)) << "a closed chooser answers a cancel";
        gtk_window_destroy(window);
    }
}

// Without a session bus GTK's print panel cannot run; the process says so,
// and the program shows it in its alert.
TEST_F(DialogWindows, APrintWhosePanelCannotRunAnswersFailed) {
    ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "this case is about a desktop without a bus";
    std::optional<std::optional<json>> answer;
    DialogProcess::start({"", PrintRequest{"周报", "%PDF-1.4 not really"}},
                         [&](std::optional<json> document) { answer = document; });
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    auto outcome = readPrintOutcome(**answer);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->ending, PrintOutcome::Ending::failed);
    EXPECT_FALSE(outcome->failure.empty());
}

TEST_F(DialogWindows, ACancelAnswersAtOnceAndEndsTheProcess) {
    std::optional<std::optional<json>> answer;
    auto process = DialogProcess::start({"", FileChooserRequest{}}, [&](std::optional<json> document) { answer = document; });
    ASSERT_TRUE(runUntil([&] { return process->pid() > 0; }));
    const int pid = process->pid();
    // Let it show its chooser before the cancel.
    runUntil([] { return false; }, std::chrono::seconds(1));
    process->cancel();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
    EXPECT_TRUE(runUntil([&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto close = text.rfind(')');
        return close == std::string::npos || text.substr(close + 2, 1) == "Z";
    })) << "the process ends once its input closes";
}

}  // namespace
}  // namespace corvelane::dialogs

G_GNUC_END_IGNORE_DEPRECATIONS

// This program is its own dialog process, as the desktop program is.
int main(int argc, char** argv) {
    if (auto status = corvelane::dialogs::runDialogProcessIfAsked(std::vector<std::string>(argv, argv + argc))) {
        return *status;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
