// MarkdownPreviewSurface over one GtkTextView and its buffer: the model's
// UTF-16 positions become the buffer's code point offsets through one
// Utf16CodePointMap per text (kept until the buffer next changes, so a
// surrogate pair is never split), its decisions become the tags of
// MarkdownPreviewTags. Boxes are remembered by marks, so the box tag can be
// taken off again wherever the text has moved them.
//
// The view reports input-method composition (GTK keeps preedit text out of
// the buffer) and every buffer change through forgetText(). Main thread only.
#pragma once

#include "app/sources/gtk/MarkdownPreviewTags.h"
#include "app/sources/markdown/Utf16CodePointMap.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <vector>

namespace corvelane {

class MarkdownPreviewGtkSurface final : public MarkdownPreviewSurface {
public:
    MarkdownPreviewGtkSurface(GtkTextView* view, const MarkdownPreviewTags& tags);
    ~MarkdownPreviewGtkSurface() override;
    MarkdownPreviewGtkSurface(const MarkdownPreviewGtkSurface&) = delete;
    MarkdownPreviewGtkSurface& operator=(const MarkdownPreviewGtkSurface&) = delete;

    std::u16string text() const override;
    TextRange selection() const override;
    bool composing() const override { return composing_; }
    void replaceAllIrreversibly(std::u16string_view text) override;
    void setSelection(TextRange selection) override;
    void restyle(TextRange range, const std::vector<MarkdownStyleRun>& runs) override;
    void changeHidden(const std::vector<MarkdownHiddenChange>& changes) override;
    void showTaskGlyphs(const MarkdownTaskGlyphs& glyphs) override;
    void replaceAsUser(TextRange range, std::u16string_view replacement) override;

    void setComposing(bool composing) { composing_ = composing; }
    // Called before the buffer changes in any way: the cached text and its
    // map describe the old text until then.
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
    std::vector<GtkTextMark*> boxMarks_;
    MarkdownTaskGlyphs drawn_;
};

}  // namespace corvelane
