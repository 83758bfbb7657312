/*
 * Runs a GTK text view as a markdown editor by passing events between the widgets, a surface and a
 * model. Buffer signals announce an edit to the model and then the surface before it lands, and to
 * the model again afterwards. The surface holds the record of drawn boxes, and a small GtkTextView
 * subclass calls back through its owner pointer to paint them above the text. A press on a box is
 * claimed before the text view acts on it and becomes a toggle on release. Styling left over after
 * a load runs from an idle source, which the destructor removes.
 */
#include "app/sources/gtk/MarkdownPreviewTextView.h"

#include "app/sources/markdown/Utf16Text.h"

#include <cstring>

// The text view class whose top layer draws the box glyphs.
G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(CorvelaneMarkdownTextView, corvelane_markdown_text_view, CORVELANE, MARKDOWN_TEXT_VIEW,
                     GtkTextView)
G_END_DECLS

struct _CorvelaneMarkdownTextView {
    // Has to be the first field, since GObject and the casts here treat a pointer to this struct
    // as a pointer to its parent.
    GtkTextView parent_instance;
    // Null until the C++ object is fully built and again once it is being destroyed; drawing
    // checks it each time.
    corvelane::MarkdownPreviewTextView* owner;
};

G_DEFINE_FINAL_TYPE(CorvelaneMarkdownTextView, corvelane_markdown_text_view, GTK_TYPE_TEXT_VIEW)

static void corvelane_markdown_text_view_snapshot_layer(GtkTextView* view, GtkTextViewLayer layer,
                                                        GtkSnapshot* snapshot) {
    auto* parent = GTK_TEXT_VIEW_CLASS(corvelane_markdown_text_view_parent_class);
    if (parent->snapshot_layer) parent->snapshot_layer(view, layer, snapshot);
    auto* self = reinterpret_cast<CorvelaneMarkdownTextView*>(view);
    // The parent has painted this layer by now, so the boxes land on top. This layer is drawn in
    // buffer coordinates, the same ones drawBoxes gets for its places.
    if (layer == GTK_TEXT_VIEW_LAYER_ABOVE_TEXT && self->owner) self->owner->drawBoxes(snapshot);
}

static void corvelane_markdown_text_view_class_init(CorvelaneMarkdownTextViewClass* klass) {
    GTK_TEXT_VIEW_CLASS(klass)->snapshot_layer = corvelane_markdown_text_view_snapshot_layer;
}

static void corvelane_markdown_text_view_init(CorvelaneMarkdownTextView* self) { self->owner = nullptr; }

namespace corvelane {

namespace {

// These two code points must stay the same characters as the literals that are measured and drawn
// below, or the font would be asked about other glyphs.
constexpr gunichar ballotBox = 0x2610;
constexpr gunichar ballotBoxWithCheck = 0x2611;
// Matches the 16pt of the style sheet, so a drawn box has the size of the text around it.
constexpr int fontPoints = 16;

// The context owns its description, so this works on a copy, which the caller must free.
PangoFontDescription* baseFont(GtkWidget* widget) {
    PangoFontDescription* font = pango_font_description_copy(pango_context_get_font_description(
        gtk_widget_get_pango_context(widget)));
    pango_font_description_set_size(font, fontPoints * PANGO_SCALE);
    return font;
}

int textWidth(GtkWidget* widget, const char* text) {
    platform::GObjectOwner<PangoLayout> layout(gtk_widget_create_pango_layout(widget, text));
    PangoFontDescription* font = baseFont(widget);
    pango_layout_set_font_description(layout.get(), font);
    int width = 0;
    pango_layout_get_pixel_size(layout.get(), &width, nullptr);
    pango_font_description_free(font);
    return width;
}

}  // namespace

// The order matters: the surface is built on the tags, the model on the surface, and the signals
// are connected last, so no handler can run while the model is still null.
MarkdownPreviewTextView::MarkdownPreviewTextView() {
    GtkWidget* view = GTK_WIDGET(g_object_new(corvelane_markdown_text_view_get_type(), nullptr));
    textView_ = GTK_TEXT_VIEW(view);
    buffer_ = gtk_text_view_get_buffer(textView_);
    gtk_text_buffer_set_enable_undo(buffer_, TRUE);

    // New widgets carry a floating reference, which is why this one goes through sink. The text
    // view's own is taken by the scroller when it becomes its child, so scrollView_ keeps both
    // alive.
    scrollView_ = platform::GObjectOwner<GtkWidget>::sink(gtk_scrolled_window_new());
    GtkWidget* scroller = scrollView_.get();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), view);
    // There is no sideways scrolling, so long lines have to wrap to the width of the view.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_widget_set_size_request(scroller, width, height);
    gtk_widget_set_hexpand(scroller, TRUE);
    gtk_widget_set_vexpand(scroller, TRUE);

    gtk_text_view_set_wrap_mode(textView_, GTK_WRAP_WORD);
    gtk_text_view_set_left_margin(textView_, 24);
    gtk_text_view_set_right_margin(textView_, 24);
    gtk_text_view_set_top_margin(textView_, 20);
    gtk_text_view_set_bottom_margin(textView_, 20);
    gtk_accessible_update_property(GTK_ACCESSIBLE(view), GTK_ACCESSIBLE_PROPERTY_LABEL, accessibleLabel, -1);

    // The desktop's font family at 16 points.
    platform::GObjectOwner<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), "textview.corvelane-markdown-preview { font-size: 16pt; }", -1);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_add_provider(gtk_widget_get_style_context(view), GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_add_css_class(view, "corvelane-markdown-preview");

    tags_ = std::make_unique<MarkdownPreviewTags>(buffer_, view);
    // If the box measures 17 pixels and the bracket 6, the bracket is widened by 11, and the text
    // after it starts where the box ends.
    tags_->setBoxExtraWidth(textWidth(view, "\u2610") - textWidth(view, "["));
    surface_ = std::make_unique<MarkdownPreviewGtkSurface>(textView_, *tags_);
    model_ = std::make_unique<MarkdownPreviewTextModel>(*surface_);
    surface_->glyphAvailable = [this](bool checked) { return boxGlyphAvailable(checked); };
    // This is the report that onChanged holds back while the surface deletes and inserts.
    surface_->afterUserEdit = [this] { model_->textDidChange(); };
    // The host sets its callback after construction, so it is looked up at each change and may be
    // empty.
    model_->onChange = [this](const std::u16string& text, bool composing) {
        if (onChange) onChange(markdown::utf8FromUtf16(text), composing);
    };
    // From here on a redraw can reach drawBoxes, which needs the surface.
    reinterpret_cast<CorvelaneMarkdownTextView*>(view)->owner = this;
    connectSignals();
}

MarkdownPreviewTextView::~MarkdownPreviewTextView() {
    // The idle source holds a bare pointer to this object. The id is nonzero only while the source
    // is installed, so a finished one is not removed twice.
    if (stylingSource_) g_source_remove(stylingSource_);
    reinterpret_cast<CorvelaneMarkdownTextView*>(textView_)->owner = nullptr;
    g_signal_handlers_disconnect_by_data(buffer_, this);
    g_signal_handlers_disconnect_by_data(textView_, this);
    // A host may keep the widgets after this object: nothing may call back.
    gtk_widget_remove_controller(GTK_WIDGET(textView_), click_);
    // Taken down in the reverse of the order they were built in, the widgets last.
    model_.reset();
    surface_.reset();
    scrollView_.reset();
}

void MarkdownPreviewTextView::connectSignals() {
    // Before the default handlers: the iterators still describe the old text.
    g_signal_connect(buffer_, "insert-text", G_CALLBACK(onInsertText), this);
    // Here too the handler runs ahead of the deletion, while both iterators still stand in the old
    // text.
    g_signal_connect(buffer_, "delete-range", G_CALLBACK(onDeleteRange), this);
    g_signal_connect(buffer_, "changed", G_CALLBACK(onChanged), this);
    g_signal_connect(buffer_, "mark-set", G_CALLBACK(onMarkSet), this);
    g_signal_connect(textView_, "preedit-changed", G_CALLBACK(onPreeditChanged), this);

    // In the capture phase, so a press on a box is claimed before the text
    // view moves the caret there (which would show the box as text).
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_PRIMARY);
    click_ = GTK_EVENT_CONTROLLER(click);
    gtk_event_controller_set_propagation_phase(click_, GTK_PHASE_CAPTURE);
    g_signal_connect(click, "pressed", G_CALLBACK(onPressed), this);
    g_signal_connect(click, "released", G_CALLBACK(onReleased), this);
    // The widget takes over the gesture's reference; click_ is kept only so the destructor can
    // remove it.
    gtk_widget_add_controller(GTK_WIDGET(textView_), click_);
}

void MarkdownPreviewTextView::onInsertText(GtkTextBuffer*, GtkTextIter* location, char* text, int length,
                                           gpointer data) {
    auto* self = static_cast<MarkdownPreviewTextView*>(data);
    // Worked out first, because the surface's copy, which positions are counted in, moves on to
    // the new text below.
    std::int64_t position = self->surface_->positionOf(*location);
    // GTK counts bytes here while the model counts UTF-16 units: an emoji of 4 bytes is an
    // insertion of length 2.
    std::size_t bytes = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    const std::u16string inserted = markdown::utf16FromUtf8(std::string_view(text, bytes));
    // The model hears of the edit while the surface's copy still holds the old text; only then
    // does the copy follow.
    self->model_->textWillChange({position, 0}, static_cast<std::int64_t>(inserted.size()));
    self->surface_->textWillChange({position, 0}, inserted);
}

void MarkdownPreviewTextView::onDeleteRange(GtkTextBuffer*, GtkTextIter* start, GtkTextIter* end, gpointer data) {
    auto* self = static_cast<MarkdownPreviewTextView*>(data);
    std::int64_t from = self->surface_->positionOf(*start);
    std::int64_t to = self->surface_->positionOf(*end);
    // The range is put in order, start then length: iterators at 9 and 4 give a range at 4 of
    // length 5.
    const TextRange deleted{std::min(from, to), std::max(from, to) - std::min(from, to)};
    self->model_->textWillChange(deleted, 0);
    self->surface_->textWillChange(deleted, u"");
}

void MarkdownPreviewTextView::onChanged(GtkTextBuffer*, gpointer data) {
    auto* self = static_cast<MarkdownPreviewTextView*>(data);
    // A box toggle is one change, told once its insert has landed too.
    if (self->surface_->inUserEdit()) return;
    self->model_->textDidChange();
}

void MarkdownPreviewTextView::onMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer data) {
    auto* self = static_cast<MarkdownPreviewTextView*>(data);
    if (self->surface_->inUserEdit()) return;
    // GTK emits this signal for every mark in the buffer, and only the caret and the other end of
    // the selection make up the selection. If both move, the model is told twice.
    if (mark == gtk_text_buffer_get_insert(buffer) || mark == gtk_text_buffer_get_selection_bound(buffer)) {
        self->model_->selectionDidChange();
    }
}

void MarkdownPreviewTextView::onPreeditChanged(GtkTextView*, char* preedit, gpointer data) {
    auto* self = static_cast<MarkdownPreviewTextView*>(data);
    const bool wasComposing = self->surface_->composing();
    // An empty preedit string means the composition is over. The flag is set before the refresh
    // below, because the model reads it back through the surface.
    self->surface_->setComposing(preedit != nullptr && preedit[0] != '\0');
    // A composition given up inserts nothing, so no change would catch up
    // with what was skipped while it lasted.
    if (wasComposing && !self->surface_->composing()) self->model_->refresh();
}

void MarkdownPreviewTextView::onPressed(GtkGestureClick* gesture, int, double x, double y, gpointer data) {
    auto* self = static_cast<MarkdownPreviewTextView*>(data);
    // Forgets an earlier press first, so a press elsewhere cannot be paired with an old box.
    self->pressedBox_.reset();
    auto position = self->positionAt(x, y);
    // Boxes are keyed by the position of their opening bracket, so only a hit on that character
    // counts. Other presses stay unclaimed and place the caret as usual.
    if (!position || !self->model_->taskGlyphs().contains(*position)) return;
    self->pressedBox_ = position;
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

void MarkdownPreviewTextView::onReleased(GtkGestureClick*, int, double x, double y, gpointer data) {
    auto* self = static_cast<MarkdownPreviewTextView*>(data);
    auto pressed = self->pressedBox_;
    self->pressedBox_.reset();
    // The release must hit the same box, so dragging away before letting go cancels the click.
    if (pressed && self->positionAt(x, y) == pressed) self->clickAt(*pressed);
}

std::optional<std::int64_t> MarkdownPreviewTextView::positionAt(double x, double y) const {
    int bufferX = 0;
    int bufferY = 0;
    gtk_text_view_window_to_buffer_coords(textView_, GTK_TEXT_WINDOW_WIDGET, static_cast<int>(x), static_cast<int>(y),
                                          &bufferX, &bufferY);
    GtkTextIter iter;
    // Fails where no character lies under the point, such as to the right of a short line.
    if (!gtk_text_view_get_iter_at_location(textView_, &iter, bufferX, bufferY)) return std::nullopt;
    // GTK 4.8 answers with the start of a hidden run before the character
    // hit; the character is the first one after the run.
    while (gtk_text_iter_has_tag(&iter, tags_->hidden()) && !gtk_text_iter_ends_line(&iter)) {
        // With hidden characters at 4 and 5 and a hit on 6, the iterator starts at 4, moves twice
        // and ends on 6. The line end stops it, so a hit never slips to the next line.
        gtk_text_iter_forward_char(&iter);
    }
    return surface_->positionOf(iter);
}

bool MarkdownPreviewTextView::clickAt(std::int64_t position) {
    // Looked up again here, since the text may have changed between press and release and hosts
    // may pass any position.
    if (!model_->taskGlyphs().contains(position)) return false;
    return model_->clickedOnLink(MarkdownPreviewTextModel::checkboxLink(position), position);
}

void MarkdownPreviewTextView::load(std::string_view markdown) {
    model_->load(markdown::utf16FromUtf8(markdown));
    // Below input and drawing, so the note shows and takes keys first, but
    // above the text view's own layout of the lines off screen (redraw + 5),
    // which would otherwise lay them out once unstyled and once styled.
    if (model_->stylingPending() && !stylingSource_) {
        // A second load during styling finds the id set and shares the running source, so there is
        // never more than one.
        stylingSource_ = g_idle_add_full(GDK_PRIORITY_REDRAW + 4, onIdleStyling, this, nullptr);
    }
}

gboolean MarkdownPreviewTextView::onIdleStyling(gpointer data) {
    auto* self = static_cast<MarkdownPreviewTextView*>(data);
    if (self->model_->styleMore()) return G_SOURCE_CONTINUE;
    // Cleared before the source ends, so that the next load can install a new one and the
    // destructor does not remove a dead id.
    self->stylingSource_ = 0;
    return G_SOURCE_REMOVE;
}

std::string MarkdownPreviewTextView::text() const { return markdown::utf8FromUtf16(surface_->text()); }

void MarkdownPreviewTextView::setBoxGlyphsAvailable(bool available) {
    // Filling both answers means Pango is not asked afterwards.
    tickedGlyph_ = available;
    untickedGlyph_ = available;
    // The surface decides per box whether its bracket turns transparent.
    surface_->showTaskGlyphs(model_->taskGlyphs());
}

bool MarkdownPreviewTextView::boxGlyphAvailable(bool checked) {
    // An empty optional means not asked yet, which is different from a known no.
    std::optional<bool>& known = checked ? tickedGlyph_ : untickedGlyph_;
    if (!known) {
        PangoContext* context = gtk_widget_get_pango_context(GTK_WIDGET(textView_));
        PangoFontDescription* description = baseFont(GTK_WIDGET(textView_));
        platform::GObjectOwner<PangoFont> font(pango_context_load_font(context, description));
        // A font that cannot be loaded counts as lacking the glyph, and then the bracket stays
        // visible.
        known = font && pango_font_has_char(font.get(), checked ? ballotBoxWithCheck : ballotBox);
        font.reset();
        pango_font_description_free(description);
    }
    return *known;
}

void MarkdownPreviewTextView::drawBoxes(GtkSnapshot* snapshot) {
    const MarkdownTaskGlyphs& drawn = surface_->drawnGlyphs();
    // This runs at each redraw of the layer, so a note without boxes leaves before any layout
    // work.
    if (drawn.empty()) return;
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(textView_, &visible);
    GtkTextIter top;
    GtkTextIter bottom;
    gtk_text_view_get_line_at_y(textView_, &top, visible.y, nullptr);
    gtk_text_view_get_line_at_y(textView_, &bottom, visible.y + visible.height, nullptr);
    // Moves past the last visible line so that its boxes are included. If that line starts at 160
    // and has a box at 162, stopping at 160 would leave the box out.
    gtk_text_iter_forward_line(&bottom);
    const std::int64_t first = surface_->positionOf(top);
    const std::int64_t last = surface_->positionOf(bottom);

    // The boxes take the text view's own colour and so follow the theme; the bracket's tag colour
    // is transparent and of no use here.
    GdkRGBA color;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_get_color(gtk_widget_get_style_context(GTK_WIDGET(textView_)), &color);
    G_GNUC_END_IGNORE_DEPRECATIONS
    PangoFontDescription* font = baseFont(GTK_WIDGET(textView_));
    // The boxes are sorted by position, so the search skips those above the view and the loop
    // stops at the first one below it.
    for (auto box = drawn.lower_bound(first); box != drawn.end() && box->first <= last; ++box) {
        GtkTextIter at = surface_->iterAt(box->first);
        // The caret's place before the bracket: GTK 4.8's character
        // locations miscount hidden characters, its caret places do not.
        GdkRectangle place;
        gtk_text_view_get_cursor_locations(textView_, &at, &place, nullptr);
        platform::GObjectOwner<PangoLayout> layout(
            gtk_widget_create_pango_layout(GTK_WIDGET(textView_), box->second ? "\u2611" : "\u2610"));
        pango_layout_set_font_description(layout.get(), font);
        // Undoes the move after each box; otherwise the offsets would add up from one box to the
        // next.
        gtk_snapshot_save(snapshot);
        graphene_point_t origin = GRAPHENE_POINT_INIT(static_cast<float>(place.x), static_cast<float>(place.y));
        gtk_snapshot_translate(snapshot, &origin);
        gtk_snapshot_append_layout(snapshot, layout.get(), &color);
        gtk_snapshot_restore(snapshot);
    }
    pango_font_description_free(font);
}

}  // namespace corvelane
