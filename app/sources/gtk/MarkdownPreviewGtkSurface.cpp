/*
 * Lets the preview work in UTF-16 positions on a GtkTextBuffer, which counts code points. A cached
 * copy of the text with its position map does the conversion; it is built on first use, edited
 * along by textWillChange and dropped by forgetText. A sorted map remembers which positions carry
 * the box tag, moves with each edit, and is compared with the wanted glyphs when they are next
 * shown. Any buffer change that bypasses both text calls leaves positions wrong.
 */
#include "app/sources/gtk/MarkdownPreviewGtkSurface.h"

#include "app/sources/markdown/MarkdownTextLines.h"
#include "app/sources/markdown/Utf16Text.h"

namespace corvelane {

MarkdownPreviewGtkSurface::MarkdownPreviewGtkSurface(GtkTextView* view, const MarkdownPreviewTags& tags)
    : view_(view), buffer_(gtk_text_view_get_buffer(view)), tags_(tags) {}

const MarkdownPreviewGtkSurface::Cache& MarkdownPreviewGtkSurface::cache() const {
    if (!cache_) {
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer_, &start, &end);
        // Hidden characters are text too.
        char* utf8 = gtk_text_buffer_get_text(buffer_, &start, &end, TRUE);
        std::u16string text = markdown::utf16FromUtf8(utf8);
        g_free(utf8);
        // Built before the next line moves the text away.
        markdown::Utf16CodePointMap map(text);
        cache_.emplace(Cache{std::move(text), map});
    }
    return *cache_;
}

void MarkdownPreviewGtkSurface::forgetText() { cache_.reset(); }

// Must run before the buffer changes: if the cache is still empty it is read from the buffer here,
// and reading the new text would apply the edit twice.
void MarkdownPreviewGtkSurface::textWillChange(TextRange replaced, std::u16string_view inserted) {
    cache();
    Cache& copy = *cache_;
    TextRange range = markdown::clampToText(replaced, static_cast<std::int64_t>(copy.text.size()));
    copy.text.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length), inserted);
    // The map is given the text after the edit, so the replacement above has to come first.
    copy.map.replace(range.location, range.length, copy.text);
    // Deleted brackets take their tag with them; inserted text has none.
    const std::int64_t delta = static_cast<std::int64_t>(inserted.size()) - range.length;
    // With boxes at 4, 10 and 20, replacing 5 units at 8 by 2 gives a delta of -3: the box at 10
    // is erased, 20 moves to 17 and 4 stays. A plain insertion erases none and pushes a box at its
    // own position along.
    auto after = drawn_.erase(drawn_.lower_bound(range.location), drawn_.lower_bound(range.location + range.length));
    if (delta == 0) return;
    MarkdownTaskGlyphs moved;
    // Shifted entries gather in a second map, so a new key cannot meet one not yet moved. The
    // iterator steps on before its node is taken out, which would invalidate it.
    while (after != drawn_.end()) {
        auto node = drawn_.extract(after++);
        node.key() += delta;
        moved.insert(moved.end(), std::move(node));
    }
    drawn_.merge(moved);
}

const std::u16string& MarkdownPreviewGtkSurface::text() const { return cache().text; }

// A character outside the basic plane is one offset in GTK but two UTF-16 units: behind one letter
// and one emoji, offset 2 is position 3.
std::int64_t MarkdownPreviewGtkSurface::positionOf(const GtkTextIter& iter) const {
    return cache().map.utf16Position(gtk_text_iter_get_offset(&iter));
}

GtkTextIter MarkdownPreviewGtkSurface::iterAt(std::int64_t position) const {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(buffer_, &iter, static_cast<int>(cache().map.codePointOffset(position)));
    return iter;
}

TextRange MarkdownPreviewGtkSurface::selection() const {
    GtkTextIter start, end;
    gtk_text_buffer_get_selection_bounds(buffer_, &start, &end);
    // GTK gives the bounds in text order, so the length is never negative, even for a selection
    // made backwards.
    std::int64_t from = positionOf(start);
    return {from, positionOf(end) - from};
}

// The irreversible action keeps the new text out of undo and clears the earlier history. The tags
// go with the old text, so the drawn boxes are forgotten too, and the cache is dropped last, once
// the buffer holds its final text.
void MarkdownPreviewGtkSurface::replaceAllIrreversibly(std::u16string_view text) {
    drawn_.clear();
    std::string utf8 = markdown::utf8FromUtf16(text);
    gtk_text_buffer_begin_irreversible_action(buffer_);
    gtk_text_buffer_set_text(buffer_, utf8.data(), static_cast<int>(utf8.size()));
    gtk_text_buffer_end_irreversible_action(buffer_);
    forgetText();
}

void MarkdownPreviewGtkSurface::setSelection(TextRange selection) {
    GtkTextIter start = iterAt(selection.location);
    GtkTextIter end = iterAt(selection.location + selection.length);
    // The first iterator is the cursor, so it lands at the end of the selection.
    gtk_text_buffer_select_range(buffer_, &end, &start);
}

void MarkdownPreviewGtkSurface::restyle(TextRange range, const std::vector<MarkdownStyleRun>& runs) {
    GtkTextIter start = iterAt(range.location);
    GtkTextIter end = iterAt(range.location + range.length);
    // Old styles go first, so the runs alone decide the look of the range. Tag changes leave the
    // text alone, so iterators stay valid.
    for (GtkTextTag* tag : tags_.styleTags()) gtk_text_buffer_remove_tag(buffer_, tag, &start, &end);
    for (const auto& run : runs) {
        GtkTextTag* tag = tags_.styleTag(run);
        if (!tag || run.range.length <= 0) continue;
        GtkTextIter from = iterAt(run.range.location);
        GtkTextIter to = iterAt(run.range.location + run.range.length);
        gtk_text_buffer_apply_tag(buffer_, tag, &from, &to);
    }
}

void MarkdownPreviewGtkSurface::changeHidden(const std::vector<MarkdownHiddenChange>& changes) {
    for (const auto& change : changes) {
        GtkTextIter from = iterAt(change.range.location);
        GtkTextIter to = iterAt(change.range.location + change.range.length);
        if (change.hidden) {
            gtk_text_buffer_apply_tag(buffer_, tags_.hidden(), &from, &to);
        } else {
            gtk_text_buffer_remove_tag(buffer_, tags_.hidden(), &from, &to);
        }
    }
}

void MarkdownPreviewGtkSurface::showTaskGlyphs(const MarkdownTaskGlyphs& glyphs) {
    // Without a callback both glyphs count as drawable.
    auto drawable = [this](bool checked) { return !glyphAvailable || glyphAvailable(checked); };
    const bool ticked = drawable(true);
    const bool unticked = drawable(false);
    auto setTag = [this](std::int64_t position, bool on) {
        GtkTextIter at = iterAt(position);
        GtkTextIter next = at;
        gtk_text_iter_forward_char(&next);
        if (on) {
            gtk_text_buffer_apply_tag(buffer_, tags_.box(), &at, &next);
        } else {
            gtk_text_buffer_remove_tag(buffer_, tags_.box(), &at, &next);
        }
    };
    // One walk over both sorted maps: only boxes that come or go touch GTK.
    auto drawn = drawn_.begin();
    for (const auto& [position, checked] : glyphs) {
        // A glyph that cannot be drawn is passed over, so a box drawn there earlier is removed by
        // the walk and its characters show again.
        if (!(checked ? ticked : unticked)) continue;
        // With boxes drawn at 4 and 10 and glyphs wanted at 10 and 15, 4 loses its tag, 10 stays
        // and 15 is added.
        while (drawn != drawn_.end() && drawn->first < position) {
            setTag(drawn->first, false);
            drawn = drawn_.erase(drawn);
        }
        if (drawn != drawn_.end() && drawn->first == position) {
            // Ticking changes the stored state but not the tag; the redraw queued at the end makes
            // it visible.
            drawn->second = checked;
            ++drawn;
        } else {
            setTag(position, true);
            drawn_.emplace_hint(drawn, position, checked);
        }
    }
    // Boxes behind the last wanted glyph are left over and go here.
    while (drawn != drawn_.end()) {
        setTag(drawn->first, false);
        drawn = drawn_.erase(drawn);
    }
    gtk_widget_queue_draw(GTK_WIDGET(view_));
}

void MarkdownPreviewGtkSurface::replaceAsUser(TextRange range, std::u16string_view replacement) {
    std::string utf8 = markdown::utf8FromUtf16(replacement);
    inUserEdit_ = true;
    // Grouping the delete and the insert makes them one undo step. The interactive calls respect
    // the view's editable state, so a read-only view keeps its text.
    gtk_text_buffer_begin_user_action(buffer_);
    GtkTextIter start = iterAt(range.location);
    GtkTextIter end = iterAt(range.location + range.length);
    // The start's offset survives the delete; iterators do not.
    int offset = gtk_text_iter_get_offset(&start);
    gtk_text_buffer_delete_interactive(buffer_, &start, &end, gtk_text_view_get_editable(view_));
    gtk_text_buffer_get_iter_at_offset(buffer_, &start, offset);
    gtk_text_buffer_insert_interactive(buffer_, &start, utf8.data(), static_cast<int>(utf8.size()),
                                       gtk_text_view_get_editable(view_));
    gtk_text_buffer_end_user_action(buffer_);
    inUserEdit_ = false;
    // Called after the group is closed and the flag is down, so the callback sees the finished
    // edit and may start another.
    if (afterUserEdit) afterUserEdit();
}

}  // namespace corvelane
