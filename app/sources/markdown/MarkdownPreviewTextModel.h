// The behaviour of the native markdown editor, apart from any widget: it
// re-analyses the text with MarkdownPreviewPlan after each edit and caret
// move, restyles only the lines an edit touched (to the end of the text when
// a fence line is involved), hides the syntax characters of every construct
// off the selected lines, draws task boxes off those lines as glyphs, and
// ticks or unticks a box when its link is clicked.
//
// Invariants: `updating` is set only inside load and refresh and blocks
// both refresh and onChange; nothing is refreshed while an input method
// composes; a caret move with an unchanged text restyles nothing. spans()
// and taskCheckboxes() always equal the plan's whole-text results, but an
// edit the surface told of re-analyses, re-hides and re-projects only the
// lines it can reach (with the lines the caret left and entered), so a
// keystroke costs its lines, not the note.
// Main thread only, like its surface.
#pragma once

#include "app/sources/markdown/MarkdownPreviewAnalysis.h"
#include "app/sources/markdown/MarkdownPreviewSurface.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

class MarkdownPreviewTextModel {
public:
    // The link scheme of a drawn box, and the link of the box at `location`.
    static constexpr std::string_view checkboxScheme = "corvelane-checkbox";
    static std::string checkboxLink(std::int64_t location);
    // The heading size level: the "#" count at the very start of the span,
    // 1 when below 2 and 6 when above 6.
    static int headingLevel(std::u16string_view text, const MarkdownSpan& span);

    explicit MarkdownPreviewTextModel(MarkdownPreviewSurface& surface) : surface_(surface) {}
    MarkdownPreviewTextModel(const MarkdownPreviewTextModel&) = delete;
    MarkdownPreviewTextModel& operator=(const MarkdownPreviewTextModel&) = delete;

    // Told the whole text, and whether uncommitted input-method text is
    // present, after every user edit (never after load).
    std::function<void(const std::u16string& text, bool composing)> onChange;

    // Shows another note: not undoable, caret at the end. The lines from
    // `firstStretch` units above the caret to the end are styled at once;
    // what lies above them is left to styleMore(), so a long note shows
    // without first styling what is not shown.
    static constexpr std::int64_t firstStretch = 1 << 15;
    void load(std::u16string_view text);
    void refresh();
    // Styles, hides and draws boxes on the next `firstStretch` units (whole
    // lines) above the styled part that load left; true while some remains.
    // A host calls it when idle. Does nothing while an input method
    // composes or an edit awaits its refresh (it is tried again later).
    bool styleMore();
    bool stylingPending() const { return unstyledEnd_ > 0; }

    // The widget's notifications. textWillChange tells of each replacement
    // the moment it lands (the old text's range, the new text's length):
    // marks on the replaced characters go with them, inserted characters
    // carry none and the rest move, so the model shifts its hidden set to
    // what the widget holds and restyles where the edit really fell, which
    // a diff of the two texts cannot tell inside a repeated run.
    void textWillChange(TextRange replaced, std::int64_t insertedLength);
    void textDidChange();
    void selectionDidChange() { refresh(); }
    // True when the link was a box's and its toggle was applied.
    bool clickedOnLink(std::string_view link, std::int64_t position);

    const std::vector<MarkdownSpan>& spans() const { return analysis_.spans(); }
    const std::vector<MarkdownTaskCheckbox>& taskCheckboxes() const { return analysis_.taskCheckboxes(); }
    const MarkdownTaskGlyphs& taskGlyphs() const { return taskGlyphs_; }
    const MarkdownPositionSet& hidden() const { return hidden_; }

private:
    MarkdownPositionSet hiddenFor(TextRange markerLines, TextRange activeLine) const;
    // The hidden positions inside `stretch` (whole line-feed lines).
    MarkdownPositionSet hiddenIn(TextRange stretch, TextRange activeLine) const;
    std::vector<MarkdownStyleRun> styleRuns(std::u16string_view text, TextRange restyleRange) const;
    void updateTaskCheckboxProjection(TextRange activeLine, const std::vector<TextRange>& stretches);
    // Hides and shows what changed inside `stretches` (sorted, disjoint,
    // whole line-feed lines); positions elsewhere keep their state.
    void rehide(const std::vector<TextRange>& stretches, TextRange activeLine, MarkdownPositionSet& nowHidden,
                MarkdownPositionSet& nowShown);

    MarkdownPreviewSurface& surface_;
    MarkdownPreviewAnalysis analysis_;
    MarkdownTaskGlyphs taskGlyphs_;
    std::optional<std::u16string> cachedText_;
    MarkdownPositionSet hidden_;
    // Where edits landed since the last refresh, in the current text, and
    // the change in length they made.
    std::optional<TextRange> edited_;
    std::int64_t editedDelta_ = 0;
    // The lines holding the selection at the last refresh.
    TextRange activeLine_;
    // The text before this position is not styled yet (see styleMore).
    std::int64_t unstyledEnd_ = 0;
    // The first refresh after load styles only the caret's end of the text.
    bool loading_ = false;
    bool updating_ = false;
};

}  // namespace corvelane
