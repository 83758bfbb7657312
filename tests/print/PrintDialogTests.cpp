// The GTK side of the print channels' dialog port on a real display: the
// alert's texts; the save panels and the print panel asked for outside the
// process, as their requests say, and their answers used: the chosen path,
// and a failed print shown in the print alert.
#include "app/shell/print/gtk/GtkPrintDialogs.h"
#include "platform/webkit/GtkRuntime.h"

#include "PrintFakes.h"
#include "support/TempDir.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poppler.h>

#include <chrono>
#include <filesystem>
#include <thread>

// GTK has deprecated its dialog classes, which the tests look for and answer; without this the
// build would warn at each use.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace corvelane {
namespace {

// Returns the first visible top-level window that `find` accepts, or null. A window that is hidden
// but not yet destroyed counts as gone.
template <typename Find>
GtkWidget* findWindow(Find find) {
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        auto* window = GTK_WIDGET(g_list_model_get_item(windows, i));
        // g_list_model_get_item hands over a reference. It can be dropped at once because GTK's
        // list holds its own, but the pointer returned is borrowed and good only until the window
        // is destroyed.
        g_object_unref(window);
        if (find(window) && gtk_widget_get_visible(window)) return window;
    }
    return nullptr;
}

// Runs the main context by hand, since no main loop does it here, and gives null after 20 seconds.
// It sleeps only when nothing was ready, so pending events are handled without delay.
template <typename Find>
GtkWidget* waitForWindow(Find find) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (GtkWidget* window = findWindow(find)) return window;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

// Runs the main context until no window `find` accepts is shown; false after 20 s.
template <typename Find>
bool waitUntilGone(Find find) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Looked up afresh in each round: an iteration may destroy the window, so a pointer kept from
    // before could not be used.
    while (findWindow(find)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct PrintChannelDialogs : ::testing::Test {
    void SetUp() override {
        // Nobody looks at these windows: spare the software GL renderer the
        // work of drawing them.
        ::setenv("GSK_RENDERER", "cairo", 1);
        // Comes after the variable is set, because GTK reads it when it chooses a renderer.
        ASSERT_TRUE(platform::startGtk()) << "needs a display (xvfb-run -a)";
    }
    // Has to stand above `dialogs`, whose initialiser uses it: members are built in the order of
    // their declaration.
    dialogs::OutOfProcessDialogs outsideDialogs;
    // The function gives no parent window, so the dialogs are shown on their own.
    GtkPrintDialogs dialogs{[] { return static_cast<GtkWindow*>(nullptr); }, outsideDialogs};
};

TEST_F(PrintChannelDialogs, AlertShowsTheTitleAndTheDescription) {
    dialogs.showAlert("打印失败", "PDF 生成失败，请重试");
    GtkWidget* alert = waitForWindow([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); });
    ASSERT_NE(alert, nullptr);
    gchar* text = nullptr;
    gchar* secondary = nullptr;
    // g_object_get returns copies of the texts, which are freed below.
    g_object_get(alert, "text", &text, "secondary-text", &secondary, nullptr);
    EXPECT_STREQ(text, "打印失败");
    EXPECT_STREQ(secondary, "PDF 生成失败，请重试");
    g_free(text);
    g_free(secondary);
    // Answers as a press of the OK button would.
    gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_OK);
    EXPECT_TRUE(waitUntilGone([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); })) << "the button closes it";
}

// Records what the dialogs outside the process were asked for; the test
// answers.
class RecordingOutsideDialogs final : public dialogs::OutsideDialogs {
public:
    // Keeps the callback instead of calling it, so the panel stays open as far as the caller can
    // tell. Requests and answers share their index: calling chosenAnswers[1] answers requests[1].
    void chooseFiles(GtkWindow*, dialogs::FileChooserRequest request, Chosen chosen) override {
        requests.push_back(std::move(request));
        chosenAnswers.push_back(std::move(chosen));
    }
    void print(GtkWindow*, dialogs::PrintRequest request, Printed printed) override {
        printRequests.push_back(std::move(request));
        printAnswers.push_back(std::move(printed));
    }
    std::vector<dialogs::FileChooserRequest> requests;
    std::vector<Chosen> chosenAnswers;
    std::vector<dialogs::PrintRequest> printRequests;
    std::vector<Printed> printAnswers;
};

struct PrintChannelPanels : PrintChannelDialogs {
    RecordingOutsideDialogs outside;
    GtkPrintDialogs panels{[] { return static_cast<GtkWindow*>(nullptr); }, outside};
};

TEST_F(PrintChannelPanels, SavePanelsAskForTheirKindAndNameAndAnswerThePath) {
    using Action = dialogs::FileChooserRequest::Action;
    std::vector<std::optional<std::filesystem::path>> answers;
    const auto record = [&](std::optional<std::filesystem::path> chosen) { answers.push_back(chosen); };
    panels.chooseSaveLocation(SaveFileKind::pdf, "Q3_Plan_ review.pdf", record);
    panels.chooseSaveLocation(SaveFileKind::markdown, "notes.md", record);
    ASSERT_EQ(outside.requests.size(), 2u);
    EXPECT_EQ(outside.requests[0], (dialogs::FileChooserRequest{Action::save, false, std::nullopt, "Q3_Plan_ review.pdf",
                                                                {{"PDF", {"*.pdf"}, {"application/pdf"}}}}));
    EXPECT_EQ(outside.requests[1], (dialogs::FileChooserRequest{Action::save, false, std::nullopt, "notes.md",
                                                                {{"Markdown", {"*.md"}, {"text/markdown"}}}}));
    // Asking returns at once; no answer may come before the panel outside has given one.
    EXPECT_TRUE(answers.empty());
    // The outside panel answers with a list of paths, of which a save panel passes on one. No list
    // at all means that it was cancelled.
    outside.chosenAnswers[0](std::vector<std::string>{"/home/u/Q3_Plan_ review.pdf"});
    outside.chosenAnswers[1](std::nullopt);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], std::optional<std::filesystem::path>("/home/u/Q3_Plan_ review.pdf"));
    EXPECT_FALSE(answers[1].has_value()) << "a cancelled panel answers nothing";
}

// The print panel and the printing run outside the process with the PDF's
// bytes; only a failure comes back, in the print alert.
TEST_F(PrintChannelPanels, PrintsOutsideAndAlertsOnlyAFailure) {
    using Ending = dialogs::PrintOutcome::Ending;
    const std::string pdf = test::pdfWithPages({{595.5, 842.25}, {842.25, 595.5}});
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    ASSERT_NE(document, nullptr);
    // True says only that printing was asked for; none of the three has an outcome yet.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(panels.runPrintOperation(document, pdf, "周报"));
    // The document is released before any answer arrives. The requests carry the PDF's bytes
    // themselves, so nothing later depends on it.
    g_object_unref(document);
    ASSERT_EQ(outside.printRequests.size(), 3u);
    EXPECT_EQ(outside.printRequests[0], (dialogs::PrintRequest{"周报", pdf}));

    outside.printAnswers[0](dialogs::PrintOutcome{Ending::printed, ""});
    outside.printAnswers[1](dialogs::PrintOutcome{Ending::cancelled, ""});
    // There is no window to wait for here. A hundred rounds that do not block give a wrongly
    // raised alert the chance to appear before the check.
    for (int i = 0; i < 100; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(findWindow([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); }), nullptr);

    // The outcome's message becomes the alert's description, under the same title as other print
    // failures.
    outside.printAnswers[2](dialogs::PrintOutcome{Ending::failed, "No printer"});
    GtkWidget* alert = waitForWindow([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); });
    ASSERT_NE(alert, nullptr);
    gchar* text = nullptr;
    gchar* secondary = nullptr;
    g_object_get(alert, "text", &text, "secondary-text", &secondary, nullptr);
    EXPECT_STREQ(text, "打印失败");
    EXPECT_STREQ(secondary, "No printer");
    g_free(text);
    g_free(secondary);
    gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_OK);
    EXPECT_TRUE(waitUntilGone([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); }));
}

}  // namespace
}  // namespace corvelane

G_GNUC_END_IGNORE_DEPRECATIONS
