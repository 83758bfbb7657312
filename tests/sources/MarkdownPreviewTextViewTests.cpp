// The GTK markdown preview text view on a real display: its widgets, that
// its hidden and box tags cover exactly what the model decided (surrogate
// pairs included), styles by tag, the box click and its undo, and the
// fallback for fonts without ballot boxes, and a long note styled above the
// caret from the main loop. Run under xvfb-run -a.
#include "app/sources/gtk/MarkdownPreviewTextView.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvelane {
namespace {

// Set by main() before the tests run. While it is false each widget test is skipped in SetUp(),
// before any widget is made.
bool displayOpened = false;

// Puts a real editor into a shown window and reads its tags back from the GtkTextBuffer, so that
// the tests compare what GTK holds with what the model decided. Positions are UTF-16 units
// throughout and are converted by the view's surface.
class MarkdownPreviewTextViewWidget : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves `view` and `window` null. TearDown() still runs after a skip, which
        // is why it checks the window.
        if (!displayOpened) GTEST_SKIP() << "no display: run under xvfb-run -a";
        view = std::make_unique<MarkdownPreviewTextView>();
        // Set before anything is loaded or typed, so that a report sent by a load would be caught
        // as well.
        view->onChange = [this](const std::string& text, bool composing) { changes.push_back({text, composing}); };
        window = gtk_window_new();
        gtk_window_set_child(GTK_WINDOW(window), view->scrollView());
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }
    // The window goes first and lets go of the scroll view, then the editor. The last settle()
    // runs what the two left pending, so that it does not spill into the next test.
    void TearDown() override {
        if (window) gtk_window_destroy(GTK_WINDOW(window));
        view.reset();
        settle();
    }

    // Lets GTK lay out and draw what is pending.
    static void settle() {
        // Draining the queue once is not enough, as drawing and timeouts come due later. Fifty
        // rounds with a millisecond's sleep give them at least 50 ms. The iteration does not
        // block, so an idle loop still ends.
        for (int round = 0; round < 50; ++round) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            g_usleep(1000);
        }
    }

    GtkTextBuffer* buffer() const { return gtk_text_view_get_buffer(view->textView()); }
    GtkTextTag* tag(const char* name) const {
        return gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer()), name);
    }

    // The UTF-16 positions of the characters carrying a tag.
    MarkdownPositionSet tagged(const char* name) const {
        MarkdownPositionSet positions;
        GtkTextTag* wanted = tag(name);
        GtkTextIter iter;
        gtk_text_buffer_get_start_iter(buffer(), &iter);
        while (!gtk_text_iter_is_end(&iter)) {
            if (gtk_text_iter_has_tag(&iter, wanted)) {
                std::int64_t position = view->surface().positionOf(iter);
                positions.push_back(position);
                // GTK steps by code points, the model counts UTF-16 units: a tagged emoji at 0 has
                // to give both 0 and 1 or the two sets would differ.
                if (gtk_text_iter_get_char(&iter) > 0xFFFF) positions.push_back(position + 1);
            }
            gtk_text_iter_forward_char(&iter);
        }
        return positions;
    }

    void placeCursor(std::int64_t position) {
        GtkTextIter at = view->surface().iterAt(position);
        gtk_text_buffer_place_cursor(buffer(), &at);
    }

    // One user action, as for a typed key, so the buffer can undo the text as one step and the
    // change takes the path of a user's edit.
    void typeAtCursor(const char* text) {
        gtk_text_buffer_begin_user_action(buffer());
        gtk_text_buffer_insert_interactive_at_cursor(buffer(), text, -1, TRUE);
        gtk_text_buffer_end_user_action(buffer());
    }

    bool hasTagAt(const char* name, std::int64_t position) const {
        GtkTextIter at = view->surface().iterAt(position);
        return gtk_text_iter_has_tag(&at, tag(name));
    }

    std::unique_ptr<MarkdownPreviewTextView> view;
    GtkWidget* window = nullptr;
    std::vector<std::pair<std::string, bool>> changes;
};

// UTF-16: "😀 **粗体** x\n" 0..11, "- [x] 任务 🙂\n" 12..23, "## H 😀 *i*" 24..34.
const char* const note = "😀 **粗体** x\n- [x] 任务 🙂\n## H 😀 *i*";

TEST_F(MarkdownPreviewTextViewWidget, IsATextViewInAScrollViewOfTheEditorsShape) {
    ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(view->scrollView()));
    EXPECT_EQ(gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(view->scrollView())), GTK_WIDGET(view->textView()));
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(view->scrollView(), &width, &height);
    EXPECT_EQ(width, 760);
    EXPECT_EQ(height, 600);
    GtkPolicyType horizontal, vertical;
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(view->scrollView()), &horizontal, &vertical);
    // Without sideways scrolling, long lines have to wrap, hence the word wrap checked below.
    EXPECT_EQ(horizontal, GTK_POLICY_NEVER);
    EXPECT_EQ(vertical, GTK_POLICY_ALWAYS);
    EXPECT_EQ(gtk_text_view_get_left_margin(view->textView()), 24);
    EXPECT_EQ(gtk_text_view_get_right_margin(view->textView()), 24);
    EXPECT_EQ(gtk_text_view_get_top_margin(view->textView()), 20);
    EXPECT_EQ(gtk_text_view_get_bottom_margin(view->textView()), 20);
    EXPECT_EQ(gtk_text_view_get_wrap_mode(view->textView()), GTK_WRAP_WORD);
    EXPECT_TRUE(gtk_text_buffer_get_enable_undo(buffer()));
    EXPECT_STREQ(MarkdownPreviewTextView::accessibleLabel, "Corvelane 原生 Markdown 编辑器");
}

TEST_F(MarkdownPreviewTextViewWidget, LoadIsNotUndoableAndPutsTheCaretAtTheEnd) {
    // Gives the load an undo step to drop. The report of this typing is cleared, so whatever is in
    // `changes` later came from the load.
    typeAtCursor("typed first");
    ASSERT_TRUE(gtk_text_buffer_get_can_undo(buffer()));
    changes.clear();
    view->load(note);
    settle();
    EXPECT_EQ(view->text(), note);
    EXPECT_FALSE(gtk_text_buffer_get_can_undo(buffer()));
    EXPECT_TRUE(changes.empty());
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer(), &caret, gtk_text_buffer_get_insert(buffer()));
    EXPECT_TRUE(gtk_text_iter_is_end(&caret));
    // In UTF-16 units. The buffer itself counts 32 characters, as each of the three emojis is one
    // character there and two units here.
    EXPECT_EQ(view->surface().selection(), (TextRange{35, 0}));
}

TEST_F(MarkdownPreviewTextViewWidget, TheInvisibleTagCoversTheModelsSetExactly) {
    view->load(note);
    // The asterisks around the first line's bold text, then the list marker and the inside of the
    // box. The caret is at the end, so the heading's markers show.
    EXPECT_EQ(view->model().hidden(), (MarkdownPositionSet{3, 4, 7, 8, 12, 13, 15, 16}));
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());

    placeCursor(5);
    // With the caret in the first line its asterisks show, and the heading line hides "## " at 24
    // to 26 and the asterisks at 32 and 34.
    EXPECT_EQ(view->model().hidden(), (MarkdownPositionSet{12, 13, 15, 16, 24, 25, 26, 32, 34}));
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());

    // Inserts one character but two units, so a conversion that counted characters would put the
    // marks below off by one.
    typeAtCursor("🙂");
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());
    placeCursor(20);
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());
    // Typing into the box's line and then leaving it.
    typeAtCursor("**");
    placeCursor(0);
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());
    // The box was at 14 and moved by the two units of the emoji typed above it. The asterisks went
    // in behind it and do not move it.
    EXPECT_EQ(tagged(MarkdownPreviewTags::boxTagName), (MarkdownPositionSet{16}));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().first, view->text());
    EXPECT_FALSE(changes.back().second);
}

TEST_F(MarkdownPreviewTextViewWidget, StylesAreTagsAndATypedFenceUnstylesWhatFollows) {
    view->load("  ## low\n### three\n**b** `c`\n- [ ] t\nend");
    // The indented heading has no number sign at the start of its line, so it takes the level 1
    // tag in spite of its two signs.
    EXPECT_TRUE(hasTagAt("corvelane-heading-1", 5));
    EXPECT_TRUE(hasTagAt("corvelane-heading-3", 13));
    EXPECT_TRUE(hasTagAt("corvelane-bold", 21));
    EXPECT_TRUE(hasTagAt("corvelane-code", 26));
    EXPECT_FALSE(hasTagAt("corvelane-bold", 24));

    placeCursor(9);
    // Four units typed at the start of the second line, so what followed moves down by four: the
    // heading's text from 13 to 17, the bold "b" from 21 to 25.
    typeAtCursor("```\n");
    EXPECT_FALSE(hasTagAt("corvelane-heading-3", 17));
    EXPECT_FALSE(hasTagAt("corvelane-bold", 25));
    EXPECT_FALSE(hasTagAt(MarkdownPreviewTags::hiddenTagName, 23)) << "syntax below a fence shows";
    EXPECT_TRUE(hasTagAt("corvelane-heading-1", 5));
    // Boxes are drawn even below an open fence: the bracket at 31 moved to 35 and kept its tag.
    EXPECT_EQ(tagged(MarkdownPreviewTags::boxTagName), (MarkdownPositionSet{35}));
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());
}

TEST_F(MarkdownPreviewTextViewWidget, ABoxClickTogglesAsOneUndoableEdit) {
    view->load(note);
    // The click position below is read from the laid-out text, so the layout has to be done first.
    settle();
    ASSERT_TRUE(view->model().taskGlyphs().contains(14));

    // Where the drawn box is, a click hits its bracket.
    GtkTextIter bracket = view->surface().iterAt(14);
    GdkRectangle place;
    // The rectangle is in buffer coordinates, while positionAt() takes those of the widget. Two
    // pixels in and half way down lands inside the drawn box and not on its edge.
    gtk_text_view_get_cursor_locations(view->textView(), &bracket, &place, nullptr);
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(view->textView(), GTK_TEXT_WINDOW_WIDGET, place.x + 2,
                                          place.y + place.height / 2, &x, &y);
    EXPECT_EQ(view->positionAt(x, y), std::optional<std::int64_t>(14));

    // A click on an asterisk is not taken and must change nothing.
    EXPECT_FALSE(view->clickAt(3));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(view->clickAt(14));
    const std::string unticked = "😀 **粗体** x\n- [ ] 任务 🙂\n## H 😀 *i*";
    EXPECT_EQ(view->text(), unticked);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(unticked, false));
    // The toggle keeps the text's length, so the box is still found under 14.
    EXPECT_EQ(view->model().taskGlyphs().at(14), false);
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());

    // The load left nothing to undo, so the toggle is the only step: one undo has to restore the
    // note and leave the stack empty.
    ASSERT_TRUE(gtk_text_buffer_get_can_undo(buffer()));
    gtk_text_buffer_undo(buffer());
    EXPECT_EQ(view->text(), note);
    EXPECT_FALSE(gtk_text_buffer_get_can_undo(buffer())) << "the toggle was one action";
    EXPECT_EQ(view->model().taskGlyphs().at(14), true);
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());
    EXPECT_EQ(tagged(MarkdownPreviewTags::boxTagName), (MarkdownPositionSet{14}));
}

TEST_F(MarkdownPreviewTextViewWidget, WithoutBallotBoxGlyphsTheBracketShows) {
    view->load(note);
    EXPECT_EQ(tagged(MarkdownPreviewTags::boxTagName), (MarkdownPositionSet{14}));
    view->setBoxGlyphsAvailable(false);
    // Only the drawing changes: the mark and the closing bracket at 15 and 16 stay hidden, and the
    // opening bracket at 14 shows as plain text.
    EXPECT_TRUE(tagged(MarkdownPreviewTags::boxTagName).empty());
    EXPECT_TRUE(view->surface().drawnGlyphs().empty());
    EXPECT_TRUE(hasTagAt(MarkdownPreviewTags::hiddenTagName, 15));
    EXPECT_TRUE(hasTagAt(MarkdownPreviewTags::hiddenTagName, 16));
    EXPECT_FALSE(hasTagAt(MarkdownPreviewTags::hiddenTagName, 14));
    // The box still toggles by its link.
    EXPECT_TRUE(view->clickAt(14));
    // The click above has unticked the box by now; its tag comes back at the same place all the
    // same.
    view->setBoxGlyphsAvailable(true);
    EXPECT_EQ(tagged(MarkdownPreviewTags::boxTagName), (MarkdownPositionSet{14}));
}

TEST_F(MarkdownPreviewTextViewWidget, NothingRefreshesWhileAnInputMethodComposes) {
    view->load("**b**\nx");
    ASSERT_EQ(view->model().hidden(), (MarkdownPositionSet{0, 1, 3, 4}));
    // Emitted by hand in place of a real input method: a preedit that is not empty starts
    // composing, the empty one further down ends it.
    g_signal_emit_by_name(view->textView(), "preedit-changed", "ni");
    placeCursor(2);
    // Typed at 2, it pushes the closing asterisks from 3 and 4 to 4 and 5. The caret is on their
    // line, so a refresh would have shown all four.
    typeAtCursor("你");
    // The marks move with the text, but the caret's line is not recomputed.
    EXPECT_EQ(view->model().hidden(), (MarkdownPositionSet{0, 1, 4, 5}));
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(std::string("**你b**\nx"), true));

    // The end of the preedit brings the refresh by itself, with no further edit: the bold line is
    // the caret's and shows its asterisks, and "x" has none.
    g_signal_emit_by_name(view->textView(), "preedit-changed", "");
    EXPECT_TRUE(view->model().hidden().empty()) << "the caret is on the bold line";
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());
}

TEST_F(MarkdownPreviewTextViewWidget, ALongNoteIsStyledAboveTheCaretFromTheMainLoop) {
    // Its size is counted in bytes. Each round adds 24 bytes but 22 units, so the text still comes
    // to well over two first stretches of units.
    std::string longNote;
    while (longNote.size() < 3 * MarkdownPreviewTextModel::firstStretch) longNote += "## h 😀\n- [x] **b** t\n";
    longNote += "end";
    view->load(longNote);
    EXPECT_TRUE(view->stylingPending());
    // Nothing may settle between the load and this check, or the upper lines could already be
    // styled.
    EXPECT_FALSE(hasTagAt("corvelane-heading-2", 3)) << "the top is not styled before the main loop runs";
    // "... **b** t\nend": the last bold word, at the caret's end, is styled at once.
    EXPECT_TRUE(hasTagAt("corvelane-bold", static_cast<std::int64_t>(view->surface().text().size()) - 9));
    // Bounded, so styling that never finishes fails the assertion below and does not hang the run.
    for (int round = 0; round < 200 && view->stylingPending(); ++round) settle();
    ASSERT_FALSE(view->stylingPending());
    EXPECT_TRUE(hasTagAt("corvelane-heading-2", 3));
    EXPECT_TRUE(hasTagAt(MarkdownPreviewTags::hiddenTagName, 0));
    EXPECT_EQ(tagged(MarkdownPreviewTags::hiddenTagName), view->model().hidden());
    // tagged() goes through the buffer from the start, so the comparison also needs the glyphs'
    // positions in ascending order.
    MarkdownPositionSet boxes;
    for (const auto& [position, checked] : view->model().taskGlyphs()) boxes.push_back(position);
    // The caret is on the last line, "end", which has no box, so every box in the note must be
    // drawn.
    EXPECT_EQ(boxes.size(), view->model().taskCheckboxes().size());
    EXPECT_EQ(tagged(MarkdownPreviewTags::boxTagName), boxes);
}

TEST_F(MarkdownPreviewTextViewWidget, WidgetsAHostKeepsOutliveTheEditorSafely) {
    view->load(note);
    GtkWidget* kept = view->scrollView();
    // An own reference keeps the scroll view, and with it the text view and its buffer, alive
    // whatever the editor releases. The buffer is fetched before the reset, as buffer() goes
    // through `view`.
    g_object_ref(kept);
    GtkTextBuffer* keptBuffer = buffer();
    // TearDown() resets the pointer again, which does nothing on an empty one.
    view.reset();
    // Edits and drawing after the editor went reach none of its callbacks.
    gtk_text_buffer_insert_at_cursor(keptBuffer, "- [ ] more", -1);
    gtk_text_buffer_undo(keptBuffer);
    // Asks for a redraw without the editor, so drawing code that still reached for it would run in
    // the settle() below.
    gtk_widget_queue_draw(kept);
    settle();
    EXPECT_TRUE(changes.empty());
    // The window drops its hold on the scroll view first, then the test gives up its own
    // reference.
    gtk_window_set_child(GTK_WINDOW(window), nullptr);
    g_object_unref(kept);
}

}  // namespace
}  // namespace corvelane

// GoogleTest takes its own flags out of the arguments first. The accessibility setting has to be
// in place before GTK starts, and a value the caller has set is kept.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Without a session bus this only prints warnings; keep the output clean.
    ::setenv("GTK_A11Y", "none", 0);
    g_set_prgname("corvelane");
    g_set_application_name("Corvelane");
    // Returns false when no display can be opened, where gtk_init() would end the process, so the
    // tests can be skipped.
    corvelane::displayOpened = gtk_init_check();
    return RUN_ALL_TESTS();
}
