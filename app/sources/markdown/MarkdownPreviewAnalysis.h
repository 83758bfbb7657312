// The markdown preview plan's results for one text (spans, task boxes and
// fenced blocks), kept up to date across edits so that a keystroke in a long
// note costs the lines it touched rather than the whole note.
//
// Invariant: after analyse(text) or update(text, edit), spans(),
// taskCheckboxes() and fenceRanges() equal MarkdownPreviewPlan's whole-text
// spans, taskCheckboxes and fenceRanges of that text, exactly. update
// re-analyses the line-feed lines around the edit, the stretch whose fencing
// changed (to the end of the text when a fence opened above the rest), and,
// for boxes, lines out to the nearest line no box match can cross; the
// rest is kept and moved by the edit's length change.
//
// Not thread-safe; one owner (the editor's model, on the main thread).
#pragma once

#include "app/sources/markdown/MarkdownPreviewPlan.h"

#include <string_view>
#include <vector>

namespace corvelane {

class MarkdownPreviewAnalysis {
public:
    // Analyses the whole text.
    void analyse(std::u16string_view text);
    // `text` is the analysed text with `edit` applied; outside the edit the
    // two agree. Returns the stretch of `text` whose spans or boxes were
    // found again (every span or box that changed lies inside it).
    TextRange update(std::u16string_view text, const MarkdownTextEdit& edit);

    const std::vector<MarkdownSpan>& spans() const { return spans_; }
    const std::vector<MarkdownTaskCheckbox>& taskCheckboxes() const { return boxes_; }
    const std::vector<TextRange>& fenceRanges() const { return fences_; }
    std::int64_t textLength() const { return length_; }

private:
    std::vector<MarkdownSpan> spans_;
    std::vector<MarkdownTaskCheckbox> boxes_;
    std::vector<TextRange> fenceLines_;
    std::vector<TextRange> fences_;
    std::int64_t length_ = 0;
};

}  // namespace corvelane
