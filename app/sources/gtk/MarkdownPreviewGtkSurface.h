// MarkdownPreviewSurface over one GtkTextView and its buffer: the model's
// UTF-16 positions become the buffer's code point offsets through a
// Utf16CodePointMap of the text (so a surrogate pair is never split), its
// decisions become the tags of MarkdownPreviewTags.
//
// The surface keeps a UTF-16 copy of the buffer's text and its map, and
// follows each buffer edit in them (textWillChange), so that neither is
// built again from the whole buffer on a keystroke. The box tag moves with
// the characters it is on, so the boxed positions move with the same edits.
//
// The view reports input-method composition (GTK keeps preedit text out of
// the buffer) and every buffer edit before it lands. Main thread only.
#pragma once

#include "app/sources/gtk/MarkdownPreviewTags.h"
#include "app/sources/markdown/Utf16CodePointMap.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

class MarkdownPreviewGtkSurface final : public MarkdownPreviewSurface {
public:
    MarkdownPreviewGtkSurface(GtkTextView* view, const MarkdownPreviewTags& tags);
    MarkdownPreviewGtkSurface(const MarkdownPreviewGtkSurface&) = delete;
    MarkdownPreviewGtkSurface& operator=(const MarkdownPreviewGtkSurface&) = delete;

    const std::u16string& text() const override;
    TextRange selection() const override;
    bool composing() const override { return composing_; }
    void replaceAllIrreversibly(std::u16string_view text) override;
    void setSelection(TextRange selection) override;
    void restyle(TextRange range, const std::vector<MarkdownStyleRun>& runs) override;
    void changeHidden(const std::vector<MarkdownHiddenChange>& changes) override;
    void showTaskGlyphs(const MarkdownTaskGlyphs& glyphs) override;
    void replaceAsUser(TextRange range, std::u16string_view replacement) override;

    void setComposing(bool composing) { composing_ = composing; }
    // Called before each edit of the buffer lands (the replaced range of the
    // old text, the inserted text): the copy follows it.
    void textWillChange(TextRange replaced, std::u16string_view inserted);
    // Drops the copy; the next use reads the whole buffer again.
    void forgetText();
    // The UTF-16 position of an iterator, and back.
    std::int64_t positionOf(const GtkTextIter& iter) const;
    GtkTextIter iterAt(std::int64_t position) const;
    // True while replaceAsUser runs its delete and insert.
    bool inUserEdit() const { return inUserEdit_; }
    // Run after replaceAsUser's one user action ends (the view refreshes).
    std::function<void()> afterUserEdit;
    // Whether the font has the ballot box glyph for a ticked / unticked box;
    // where it has not, the bracket shows.
    std::function<bool(bool checked)> glyphAvailable;

    // The boxes drawn over their brackets now.
    const MarkdownTaskGlyphs& drawnGlyphs() const { return drawn_; }

private:
    struct Cache {
        std::u16string text;
        markdown::Utf16CodePointMap map;
    };
    const Cache& cache() const;

    GtkTextView* view_;
    GtkTextBuffer* buffer_;
    const MarkdownPreviewTags& tags_;
    mutable std::optional<Cache> cache_;
    bool composing_ = false;
    bool inUserEdit_ = false;
    // Where the box tag is, in the text the copy holds.
    MarkdownTaskGlyphs drawn_;
};

}  // namespace corvelane
