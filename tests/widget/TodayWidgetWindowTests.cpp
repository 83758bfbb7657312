// The Today window under a real display: the heading and one plain-text
// label per title in order, the placeholder only before the first read, a
// read again on each activation, and a list that is cut rather than grown.
#include "core/snapshot/WidgetSnapshotStore.h"
#include "support/TempDir.h"
#include "widget/gtk/CorvelaneTodayWidgetView.h"
#include "widget/TodayWidgetFakes.h"
#include "widget/gtk/TodayWindowController.h"

#include "widget/TodayWidgetPrinters.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace corvelane {
namespace {

using namespace std::chrono_literals;

// The heading comes first, so row n of a snapshot is at index n. A child that is not a label fails
// the test and is skipped, which keeps the cast valid. The pointers are borrowed: a later show()
// removes the rows they point to.
std::vector<GtkLabel*> labelsOf(const CorvelaneTodayWidgetView& view) {
    std::vector<GtkLabel*> labels;
    for (GtkWidget* child = gtk_widget_get_first_child(view.stack()); child; child = gtk_widget_get_next_sibling(child)) {
        EXPECT_TRUE(GTK_IS_LABEL(child));
        if (GTK_IS_LABEL(child)) labels.push_back(GTK_LABEL(child));
    }
    return labels;
}

// Copies the texts, so the result stays usable after the rows are replaced.
std::vector<std::string> textsOf(const CorvelaneTodayWidgetView& view) {
    std::vector<std::string> texts;
    for (GtkLabel* label : labelsOf(view)) texts.emplace_back(gtk_label_get_text(label));
    return texts;
}

// Runs the main loop until the condition holds; false if it never did
// within a generous bound of iterations (no clock involved).
bool pumpUntil(const std::function<bool()>& condition) {
    // Passing FALSE keeps an iteration from blocking when nothing is ready. The condition is asked
    // once more at the end, so a change made by the last iteration still counts.
    for (int i = 0; i < 10000 && !condition(); ++i) g_main_context_iteration(nullptr, FALSE);
    return condition();
}

// Runs what is ready now and does not wait for timers that are not yet due. The tests use it to
// give unwanted work its chance to happen before checking that it did not.
void drain() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

TEST(TodayWidgetWindow, ShowsTheHeadingThenEachTitleAsPlainText) {
    CorvelaneTodayWidgetView view;
    // Each title would change if it were taken for something other than plain text: markup, an
    // entity, a format string, an unclosed tag or a mnemonic underscore.
    TodaySnapshot snapshot{"w", "g",
                           {{"1", "<b>bold</b>", false},
                            {"2", "Tom & Jerry", true},
                            {"3", "%s %d", false},
                            {"4", "<span foreground=\"red\">x", false},
                            {"5", "_mnemonic", false}}};
    view.show({test::fixedDate(), snapshot});

    EXPECT_EQ(textsOf(view), (std::vector<std::string>{"今日任务", "<b>bold</b>", "Tom & Jerry", "%s %d",
                                                       "<span foreground=\"red\">x", "_mnemonic"}));
    std::vector<GtkLabel*> labels = labelsOf(view);
    // Must stop the test on failure, since fixed indexes into the list follow.
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_TRUE(gtk_widget_has_css_class(GTK_WIDGET(labels[0]), "heading"));
    for (std::size_t i = 1; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(gtk_widget_has_css_class(GTK_WIDGET(labels[i]), "heading"));
        EXPECT_FALSE(gtk_label_get_use_markup(labels[i]));
        EXPECT_FALSE(gtk_label_get_use_underline(labels[i]));
        EXPECT_TRUE(gtk_label_get_single_line_mode(labels[i]));
        EXPECT_EQ(gtk_label_get_ellipsize(labels[i]), PANGO_ELLIPSIZE_END);
        // What is drawn is the text itself: no markup was parsed away.
        EXPECT_STREQ(pango_layout_get_text(gtk_label_get_layout(labels[i])), gtk_label_get_text(labels[i]));
    }
    // A completed task looks like any other.
    EXPECT_EQ(gtk_widget_get_css_classes(GTK_WIDGET(labels[2]))[0], nullptr);
}

TEST(TodayWidgetWindow, ShowsThePlaceholderOrTheHeadingAloneAndReplacesRows) {
    CorvelaneTodayWidgetView view;
    // Starts with two rows so that the next call has something to remove. If rows were only
    // appended, "a" and "b" would still be listed before the placeholder.
    view.show({test::fixedDate(), TodaySnapshot{"w", "g", {{"1", "a", false}, {"2", "b", false}}}});
    view.show({test::fixedDate(), std::nullopt});
    EXPECT_EQ(textsOf(view), (std::vector<std::string>{"今日任务", "打开 Corvelane 查看"}));
    // An empty snapshot is not the same as none: it leaves the heading alone, without the
    // placeholder.
    view.show({test::fixedDate(), TodaySnapshot::empty()});
    EXPECT_EQ(textsOf(view), std::vector<std::string>{"今日任务"});
}

TEST(TodayWidgetWindow, CutsALongListInsteadOfGrowing) {
    CorvelaneTodayWidgetView view;
    TodaySnapshot snapshot{"w", "g", {}};
    for (int i = 0; i < 300; ++i) snapshot.tasks.push_back({std::to_string(i), "task " + std::to_string(i), false});
    view.show({test::fixedDate(), snapshot});
    EXPECT_EQ(labelsOf(view).size(), 301u);

    // The natural size is overwritten by the second call and not checked; only the two minimums
    // matter.
    int stackMinimum = 0, rootMinimum = 0, natural = 0;
    gtk_widget_measure(view.stack(), GTK_ORIENTATION_VERTICAL, -1, &stackMinimum, &natural, nullptr, nullptr);
    gtk_widget_measure(view.widget(), GTK_ORIENTATION_VERTICAL, -1, &rootMinimum, &natural, nullptr, nullptr);
    // The stack asks for its full height. The 300 gaps of 6 pixels between 301 labels already come
    // to 1800, so the bound holds whatever the font.
    EXPECT_GT(stackMinimum, 1000);
    // The scrolled window must not pass that height on, or the window could never be made smaller
    // than the list.
    EXPECT_LT(rootMinimum, 100);
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(view.widget());
    GtkPolicyType horizontal, vertical;
    gtk_scrolled_window_get_policy(scrolled, &horizontal, &vertical);
    // The external policy hides the bar while still letting the child be taller than the view.
    // With the never policy the view would take its height from the list.
    EXPECT_EQ(vertical, GTK_POLICY_EXTERNAL);

    // In a small window the list is cut to the window, with no scroll bar.
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 360);
    gtk_window_set_child(GTK_WINDOW(window), view.widget());
    gtk_window_present(GTK_WINDOW(window));
    // A widget has no size until the main loop has mapped the window and laid it out, so the
    // heights below mean nothing before this.
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(view.widget()) && gtk_widget_get_height(view.widget()) > 0; }));
    EXPECT_LT(gtk_widget_get_height(view.widget()), 400);
    EXPECT_FALSE(gtk_widget_get_child_visible(gtk_scrolled_window_get_vscrollbar(scrolled)));
    EXPECT_FALSE(gtk_widget_get_mapped(gtk_scrolled_window_get_vscrollbar(scrolled)));
    // GTK holds its own reference to a toplevel window, so it stays until it is destroyed
    // explicitly.
    gtk_window_destroy(GTK_WINDOW(window));
}

// The order of the members matters: the container is built from the folder's path, so the folder
// must be declared before it.
struct TodayWidgetWindowController : ::testing::Test {
    test::TempDir folder;
    // Each reading moves this clock on by one second, which lets the tests work out exact reload
    // dates and waits.
    std::shared_ptr<test::SteppingClock> clock = std::make_shared<test::SteppingClock>(test::fixedDate(), 1s);
    std::shared_ptr<FixedAppGroupContainer> container = std::make_shared<FixedAppGroupContainer>(folder.path());

    void write(const TodaySnapshot& snapshot) { WidgetSnapshotStore::write(snapshot, *container); }
};

TEST_F(TodayWidgetWindowController, ShowsThePlaceholderUntilTheFirstReadThenTheFile) {
    // The file exists before the window does, so the placeholder seen below can only mean that the
    // read has not happened yet, not that it found nothing.
    write({"w", "g", {{"1", "first", false}, {"2", "second", true}}});
    TodayWindowController controller(CorvelaneTodayProvider(clock, container), nullptr);
    controller.activate();

    ASSERT_NE(controller.window(), nullptr);
    EXPECT_STREQ(gtk_window_get_title(controller.window()), "Corvelane 今日");
    EXPECT_TRUE(gtk_window_get_resizable(controller.window()));
    int width = 0, height = 0;
    gtk_window_get_default_size(controller.window(), &width, &height);
    EXPECT_LE(width, 400);
    EXPECT_LE(height, 400);
    // activate() returns before the first read, which runs later from the main loop. That is why
    // the placeholder can be seen here without a race.
    EXPECT_FALSE(controller.hasRead());
    EXPECT_EQ(textsOf(controller.view()), (std::vector<std::string>{"今日任务", "打开 Corvelane 查看"}));

    ASSERT_TRUE(pumpUntil([&] { return controller.hasRead(); }));
    EXPECT_EQ(textsOf(controller.view()), (std::vector<std::string>{"今日任务", "first", "second"}));
}

TEST_F(TodayWidgetWindowController, ReadsAgainOnEachActivationAndSetsTheNextReload) {
    write({"w", "g", {{"1", "before", false}}});
    TodayWindowController controller(CorvelaneTodayProvider(clock, container), nullptr);
    controller.activate();
    ASSERT_TRUE(pumpUntil([&] { return controller.hasRead(); }));
    ASSERT_TRUE(controller.reloadAfter().has_value());
    // Copied, because the next activation sets a new date.
    const TodayDate firstReload = *controller.reloadAfter();
    // Let T be the clock reading taken after the file was read. The reload date is T + 900 s, the
    // scheduling then reads T + 1 s, and peek() now gives T + 2 s. Subtracting 2 s leads back to
    // T, and the wait is 900 - 1 = 899 s.
    EXPECT_EQ(test::secondsAfterStart(firstReload), test::secondsAfterStart(clock->peek() - 2s + 900s));
    // The clock moved one step between the reload date and the scheduling.
    EXPECT_EQ(controller.scheduledWait(), 899s);

    write({"w", "g", {{"2", "after", false}, {"3", "<i>more</i>", false}}});
    drain();
    // Nothing watches the file: the window changes only when asked.
    EXPECT_EQ(textsOf(controller.view()), (std::vector<std::string>{"今日任务", "before"}));

    controller.activate();  // what a second start of the program does
    // The main loop is not run in between: once the first read is done, an activation reads the
    // file and updates the rows before it returns.
    EXPECT_EQ(textsOf(controller.view()), (std::vector<std::string>{"今日任务", "after", "<i>more</i>"}));
    ASSERT_TRUE(controller.reloadAfter().has_value());
    EXPECT_GT(*controller.reloadAfter(), firstReload);

    // A failed read empties the list; it never brings the placeholder back.
    std::filesystem::remove(folder.path() / "today-snapshot.json");
    controller.activate();
    EXPECT_EQ(textsOf(controller.view()), std::vector<std::string>{"今日任务"});
}

TEST_F(TodayWidgetWindowController, ClosingTheWindowStopsTheSchedule) {
    // This test writes no file. hasRead() tells that a read took place, not that it found
    // anything, so it can still become true further down.
    TodayWindowController beforeRead(CorvelaneTodayProvider(clock, container), nullptr);
    beforeRead.activate();
    // Destroyed before the main loop has run, while the first read is still waiting.
    gtk_window_destroy(beforeRead.window());
    // The controller must drop its pointer when the window goes, or it would be left pointing at a
    // destroyed widget.
    EXPECT_EQ(beforeRead.window(), nullptr);
    drain();
    // The first read was cancelled with the window.
    EXPECT_FALSE(beforeRead.hasRead());

    TodayWindowController afterRead(CorvelaneTodayProvider(clock, container), nullptr);
    afterRead.activate();
    ASSERT_TRUE(pumpUntil([&] { return afterRead.hasRead(); }));
    // A wait has to be set at this point, otherwise finding none after the close would prove
    // nothing.
    ASSERT_TRUE(afterRead.scheduledWait().has_value());
    gtk_window_destroy(afterRead.window());
    EXPECT_EQ(afterRead.scheduledWait(), std::nullopt);
}

}  // namespace
}  // namespace corvelane
