// What MarkdownPreviewTextModel needs of an editable text widget: the text,
// selection and input-method state in, and the model's decisions out (style
// runs, hidden characters, box glyphs, the user's own edits). The GTK text
// view implements it; tests use a recording fake. Everything counts UTF-16
// units; an implementation over code points converts (never splitting a
// surrogate pair). Main thread, like the widget behind it.
#pragma once

#include "app/sources/markdown/MarkdownPreviewPlan.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane {

// One styled stretch: a span's content with its style (heading level 1-6).
struct MarkdownStyleRun {
    TextRange range;
    MarkdownSpan::Style style = MarkdownSpan::Style::list;
    int headingLevel = 0;
    bool operator==(const MarkdownStyleRun&) const = default;
};

// A contiguous stretch whose characters become hidden or visible again.
struct MarkdownHiddenChange {
    TextRange range;
    bool hidden = false;
    bool operator==(const MarkdownHiddenChange&) const = default;
};

// Position of a box's opening bracket to its ticked state.
using MarkdownTaskGlyphs = std::map<std::int64_t, bool>;

class MarkdownPreviewSurface {
public:
    virtual ~MarkdownPreviewSurface() = default;

    // The whole text; valid until the text next changes.
    virtual const std::u16string& text() const = 0;
    virtual TextRange selection() const = 0;
    // True while an input method holds uncommitted text (kept out of text()).
    virtual bool composing() const = 0;

    // Replaces everything as one action that cannot be undone, and forgets
    // the undo history; styles, hidden characters and glyphs go with it.
    virtual void replaceAllIrreversibly(std::u16string_view text) = 0;
    virtual void setSelection(TextRange selection) = 0;
    // Takes the style runs off `range` only (hidden and box marks stay),
    // then applies `runs`, which may reach outside it.
    virtual void restyle(TextRange range, const std::vector<MarkdownStyleRun>& runs) = 0;
    virtual void changeHidden(const std::vector<MarkdownHiddenChange>& changes) = 0;
    // The boxes now drawn as ballot boxes in place of their opening bracket.
    virtual void showTaskGlyphs(const MarkdownTaskGlyphs& glyphs) = 0;
    // An edit through the path typing takes: one undoable user action.
    virtual void replaceAsUser(TextRange range, std::u16string_view replacement) = 0;
};

}  // namespace corvelane
