// The native markdown editor on GTK 4: a GtkTextView in a GtkScrolledWindow
// that styles markdown as the user types, hides the syntax characters of
// every construct off the lines holding the selection, draws task boxes off
// those lines as ballot boxes over their (transparent) opening bracket, and
// ticks or unticks a box when it is clicked, as one undoable edit. The
// behaviour is MarkdownPreviewTextModel's; this class wires GTK to it.
//
// A host places scrollView() in a window, sets onChange, and calls load()
// whenever it shows another note. The object owns both widgets; it must be
// made after gtk_init and used, like every GTK object, on the main thread.
#pragma once

#include "app/sources/gtk/MarkdownPreviewGtkSurface.h"
#include "app/sources/gtk/MarkdownPreviewTags.h"
#include "app/sources/markdown/MarkdownPreviewTextModel.h"
#include "platform/glib/GObjectOwner.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

class MarkdownPreviewTextView {
public:
    static constexpr const char* accessibleLabel = "Corvelane 原生 Markdown 编辑器";
    static constexpr int width = 760;
    static constexpr int height = 600;

    MarkdownPreviewTextView();
    ~MarkdownPreviewTextView();
    MarkdownPreviewTextView(const MarkdownPreviewTextView&) = delete;
    MarkdownPreviewTextView& operator=(const MarkdownPreviewTextView&) = delete;

    GtkTextView* textView() const { return textView_; }
    GtkWidget* scrollView() const { return scrollView_.get(); }

    // The whole text (UTF-8) and whether input-method text is being composed,
    // after every user edit; never after load.
    std::function<void(const std::string& text, bool composing)> onChange;

    // Replaces the text as an action that cannot be undone, caret at the end.
    // Ill-formed UTF-8 shows as U+FFFD. The end of a long note is styled at
    // once, the rest from an idle source of the main loop, after drawing.
    void load(std::string_view markdown);
    // True until the idle source has styled all of the loaded text.
    bool stylingPending() const { return model_->stylingPending(); }
    void refresh() { model_->refresh(); }
    std::string text() const;

    const MarkdownPreviewTextModel& model() const { return *model_; }
    const MarkdownPreviewGtkSurface& surface() const { return *surface_; }

    // The UTF-16 position of the character under a point of the text view
    // (widget coordinates), if any: what a click hits.
    std::optional<std::int64_t> positionAt(double x, double y) const;
    // What a click on `position` does: a drawn box is toggled through the
    // box link path; true when it was.
    bool clickAt(std::int64_t position);

    // Whether the font has the ballot box glyphs; asked of Pango at first
    // use unless set here (a host or test with a font known to lack them).
    void setBoxGlyphsAvailable(bool available);

    // Draws the ballot boxes of the visible lines (the view's top layer).
    void drawBoxes(GtkSnapshot* snapshot);

private:
    bool boxGlyphAvailable(bool checked);
    void connectSignals();

    static void onInsertText(GtkTextBuffer*, GtkTextIter* location, char* text, int length, gpointer self);
    static void onDeleteRange(GtkTextBuffer*, GtkTextIter* start, GtkTextIter* end, gpointer self);
    static void onChanged(GtkTextBuffer*, gpointer self);
    static void onMarkSet(GtkTextBuffer*, GtkTextIter*, GtkTextMark* mark, gpointer self);
    static void onPreeditChanged(GtkTextView*, char* preedit, gpointer self);
    static gboolean onIdleStyling(gpointer self);
    static void onPressed(GtkGestureClick* gesture, int presses, double x, double y, gpointer self);
    static void onReleased(GtkGestureClick* gesture, int presses, double x, double y, gpointer self);

    platform::GObjectOwner<GtkWidget> scrollView_;
    GtkTextView* textView_ = nullptr;
    GtkTextBuffer* buffer_ = nullptr;
    GtkEventController* click_ = nullptr;   // owned by the text view
    std::unique_ptr<MarkdownPreviewTags> tags_;
    std::unique_ptr<MarkdownPreviewGtkSurface> surface_;
    std::unique_ptr<MarkdownPreviewTextModel> model_;
    std::optional<bool> tickedGlyph_;
    std::optional<bool> untickedGlyph_;
    std::optional<std::int64_t> pressedBox_;
    guint stylingSource_ = 0;
};

}  // namespace corvelane
