// The GTK side of the print channels' dialog port on a real display: the
// alert's texts, the save panel's suggested name and answer, and the print
// panel opened for a document and cancelled, found among the toplevel
// windows and answered as a user would.
#include "app/shell/print/GtkPrintDialogs.h"
#include "platform/webkit/GtkRuntime.h"

#include "PrintFakes.h"
#include "support/TempDir.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poppler.h>

#include <chrono>
#include <thread>

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace corvelane {
namespace {

template <typename Find>
GtkWidget* findWindow(Find find) {
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        auto* window = GTK_WIDGET(g_list_model_get_item(windows, i));
        g_object_unref(window);
        if (find(window) && gtk_widget_get_visible(window)) return window;
    }
    return nullptr;
}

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
        ASSERT_TRUE(platform::startGtk()) << "needs a display (xvfb-run -a)";
    }
    GtkPrintDialogs dialogs{[] { return static_cast<GtkWindow*>(nullptr); }};
};

TEST_F(PrintChannelDialogs, AlertShowsTheTitleAndTheDescription) {
    dialogs.showAlert("打印失败", "PDF 生成失败，请重试");
    GtkWidget* alert = waitForWindow([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); });
    ASSERT_NE(alert, nullptr);
    gchar* text = nullptr;
    gchar* secondary = nullptr;
    g_object_get(alert, "text", &text, "secondary-text", &secondary, nullptr);
    EXPECT_STREQ(text, "打印失败");
    EXPECT_STREQ(secondary, "PDF 生成失败，请重试");
    g_free(text);
    g_free(secondary);
    gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_OK);
    EXPECT_TRUE(waitUntilGone([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); })) << "the button closes it";
}

TEST_F(PrintChannelDialogs, SavePanelSuggestsTheNameAndAnswersTheChosenPath) {
    std::optional<std::optional<std::filesystem::path>> answer;
    dialogs.chooseSaveLocation(SaveFileKind::pdf, "Q3_Plan_ review.pdf",
                               [&](std::optional<std::filesystem::path> chosen) { answer = chosen; });
    GtkWidget* panel = waitForWindow([](GtkWidget* w) { return GTK_IS_FILE_CHOOSER(w); });
    ASSERT_NE(panel, nullptr) << "no file chooser window (a portal would show its own)";
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(panel));
    EXPECT_STREQ(name, "Q3_Plan_ review.pdf");
    g_free(name);
    // Let the chooser settle before it is answered (the port only answers
    // the path; nothing is written here).
    for (int i = 0; i < 200; ++i) g_main_context_iteration(nullptr, FALSE);
    gtk_widget_activate_default(panel);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answer && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(answer->value().filename(), "Q3_Plan_ review.pdf");
    EXPECT_TRUE(answer->value().is_absolute());

    answer.reset();
    dialogs.chooseSaveLocation(SaveFileKind::markdown, "notes.md",
                               [&](std::optional<std::filesystem::path> chosen) { answer = chosen; });
    panel = waitForWindow([](GtkWidget* w) { return GTK_IS_FILE_CHOOSER(w); });
    ASSERT_NE(panel, nullptr);
    gtk_dialog_response(GTK_DIALOG(panel), GTK_RESPONSE_CANCEL);
    while (!answer && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(20))
        g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value()) << "a cancelled panel answers nothing";
}

// This suite runs without a session bus (WebKit's printing fails under one),
// where GTK's print backends cannot start: the run fails, and the failure
// reaches the user in the print alert.
TEST_F(PrintChannelDialogs, PrintPanelThatCannotRunShowsThePrintAlert) {
    const std::string pdf = test::pdfWithPages({{595.5, 842.25}, {842.25, 595.5}});
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(dialogs.runPrintOperation(document, "周报"));
    g_object_unref(document);  // the operation keeps its own reference
    ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "this case is about a desktop without a bus";
    GtkWidget* alert = waitForWindow([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); });
    ASSERT_NE(alert, nullptr);
    gchar* text = nullptr;
    gchar* secondary = nullptr;
    g_object_get(alert, "text", &text, "secondary-text", &secondary, nullptr);
    EXPECT_STREQ(text, "打印失败");
    EXPECT_NE(std::string(secondary ? secondary : ""), "") << "the failure's description";
    g_free(text);
    g_free(secondary);
    gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_OK);
    EXPECT_FALSE(findWindow([](GtkWidget* w) { return GTK_IS_PRINT_UNIX_DIALOG(w); }));
}

}  // namespace
}  // namespace corvelane

G_GNUC_END_IGNORE_DEPRECATIONS
