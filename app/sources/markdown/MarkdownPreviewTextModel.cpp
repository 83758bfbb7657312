#include "app/sources/markdown/MarkdownPreviewTextModel.h"

#include "app/sources/markdown/MarkdownTextLines.h"

#include <algorithm>
#include <charconv>

namespace corvelane {

using markdown::endOf;
using markdown::overlaps;

namespace {

// Sets a flag for one scope, so every exit clears it.
class UpdatingScope {
public:
    explicit UpdatingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~UpdatingScope() { flag_ = false; }

private:
    bool& flag_;
};

TextRange unionOf(TextRange a, TextRange b) {
    std::int64_t start = std::min(a.location, b.location);
    return {start, std::max(endOf(a), endOf(b)) - start};
}

// The runs of consecutive positions of a sorted set, each marked hidden or not.
void appendRuns(const MarkdownPositionSet& positions, bool hidden, std::int64_t limit,
                std::vector<MarkdownHiddenChange>& changes) {
    std::size_t i = 0;
    while (i < positions.size()) {
        std::size_t j = i + 1;
        while (j < positions.size() && positions[j] == positions[j - 1] + 1) ++j;
        std::int64_t start = std::clamp<std::int64_t>(positions[i], 0, limit);
        std::int64_t end = std::clamp<std::int64_t>(positions[j - 1] + 1, 0, limit);
        if (end > start) changes.push_back({{start, end - start}, hidden});
        i = j;
    }
}

}  // namespace

std::string MarkdownPreviewTextModel::checkboxLink(std::int64_t location) {
    return std::string(checkboxScheme) + "://" + std::to_string(location);
}

int MarkdownPreviewTextModel::headingLevel(std::u16string_view text, const MarkdownSpan& span) {
    int level = 0;
    for (std::int64_t i = span.range.location; i < endOf(span.range) && text[i] == u'#'; ++i) ++level;
    return std::clamp(level, 1, 6);
}

void MarkdownPreviewTextModel::load(std::u16string_view text) {
    {
        UpdatingScope scope(updating_);
        surface_.replaceAllIrreversibly(text);
        cachedText_.reset();
        hidden_.clear();
        edited_.reset();
        surface_.setSelection({static_cast<std::int64_t>(text.size()), 0});
    }
    refresh();
}

void MarkdownPreviewTextModel::textWillChange(TextRange replaced, std::int64_t insertedLength) {
    if (updating_) return;
    const std::int64_t delta = insertedLength - replaced.length;
    MarkdownPositionSet moved;
    moved.reserve(hidden_.size());
    for (std::int64_t position : hidden_) {
        if (position < replaced.location) {
            moved.push_back(position);
        } else if (position >= endOf(replaced)) {
            moved.push_back(position + delta);
        }
    }
    hidden_ = std::move(moved);

    TextRange inserted{replaced.location, insertedLength};
    if (!edited_) {
        edited_ = inserted;
        return;
    }
    // The earlier edits' stretch moves like any text after the replacement.
    TextRange before = *edited_;
    std::int64_t start = before.location < replaced.location ? before.location
                         : before.location >= endOf(replaced) ? before.location + delta
                                                              : replaced.location;
    std::int64_t end = endOf(before) <= replaced.location ? endOf(before)
                       : endOf(before) >= endOf(replaced) ? endOf(before) + delta
                                                          : endOf(inserted);
    edited_ = unionOf({start, std::max<std::int64_t>(0, end - start)}, inserted);
}

void MarkdownPreviewTextModel::textDidChange() {
    if (updating_) return;
    refresh();
    if (onChange) onChange(surface_.text(), surface_.composing());
}

MarkdownPositionSet MarkdownPreviewTextModel::hiddenFor(TextRange markerLines, TextRange activeLine) const {
    MarkdownPositionSet positions = MarkdownPreviewPlan::hiddenMarkers(spans_, markerLines);
    bool boxesAdded = false;
    for (const auto& box : taskCheckboxes_) {
        if (overlaps(box.tokenRange, activeLine)) continue;
        // The opening bracket stays: it is where the box glyph is drawn.
        for (std::int64_t position = box.tokenRange.location + 1; position < endOf(box.tokenRange); ++position) {
            positions.push_back(position);
            boxesAdded = true;
        }
    }
    if (boxesAdded) {
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    }
    return positions;
}

std::vector<MarkdownStyleRun> MarkdownPreviewTextModel::styleRuns(std::u16string_view text, TextRange restyleRange) const {
    std::vector<MarkdownStyleRun> runs;
    for (const auto& span : spans_) {
        if (!overlaps(span.range, restyleRange) || span.style == MarkdownSpan::Style::list) continue;
        int level = span.style == MarkdownSpan::Style::heading ? headingLevel(text, span) : 0;
        runs.push_back({span.content, span.style, level});
    }
    return runs;
}

void MarkdownPreviewTextModel::refresh() {
    if (updating_ || surface_.composing()) return;
    UpdatingScope scope(updating_);

    std::u16string text = surface_.text();
    const bool changed = !cachedText_ || *cachedText_ != text;
    const auto length = static_cast<std::int64_t>(text.size());

    TextRange restyleRange{0, length};
    if (changed && cachedText_) {
        restyleRange = MarkdownPreviewPlan::changedLineRange(*cachedText_, text);
        if (edited_) {
            TextRange edited = markdown::clampToText(*edited_, length);
            restyleRange = unionOf(restyleRange, markdown::lineRange(text, edited));
        }
    }
    edited_.reset();
    if (changed) {
        spans_ = MarkdownPreviewPlan::spans(text);
        taskCheckboxes_ = MarkdownPreviewPlan::taskCheckboxes(text);
    }

    // The lines holding the selection, clamped to the text.
    const TextRange activeLine = markdown::lineRange(text, surface_.selection());
    MarkdownPositionSet newHidden = hiddenFor(activeLine, activeLine);

    MarkdownPositionSet nowHidden;
    MarkdownPositionSet nowShown;
    std::set_difference(newHidden.begin(), newHidden.end(), hidden_.begin(), hidden_.end(), std::back_inserter(nowHidden));
    std::set_difference(hidden_.begin(), hidden_.end(), newHidden.begin(), newHidden.end(), std::back_inserter(nowShown));
    hidden_ = std::move(newHidden);

    if (changed) {
        surface_.restyle(restyleRange, styleRuns(text, restyleRange));
        cachedText_ = std::move(text);
    }
    updateTaskCheckboxProjection(activeLine);

    std::vector<MarkdownHiddenChange> changes;
    appendRuns(nowShown, false, length, changes);
    appendRuns(nowHidden, true, length, changes);
    if (!changes.empty()) surface_.changeHidden(changes);
}

void MarkdownPreviewTextModel::updateTaskCheckboxProjection(TextRange activeLine) {
    MarkdownTaskGlyphs glyphs;
    for (const auto& box : taskCheckboxes_) {
        if (!overlaps(box.tokenRange, activeLine)) glyphs[box.tokenRange.location] = box.checked;
    }
    taskGlyphs_ = std::move(glyphs);
    surface_.showTaskGlyphs(taskGlyphs_);
}

bool MarkdownPreviewTextModel::clickedOnLink(std::string_view link, std::int64_t position) {
    const std::string prefix = std::string(checkboxScheme) + ":";
    if (!link.starts_with(prefix)) return false;
    const std::u16string text = surface_.text();
    auto toggled = MarkdownPreviewPlan::togglingTaskCheckbox(text, position);
    if (!toggled || taskCheckboxes_.empty()) return false;
    auto box = std::find_if(taskCheckboxes_.begin(), taskCheckboxes_.end(), [&](const MarkdownTaskCheckbox& b) {
        return b.tokenRange.location <= position && position < endOf(b.tokenRange);
    });
    if (box == taskCheckboxes_.end()) return false;
    const TextRange token = box->tokenRange;
    surface_.replaceAsUser(token, std::u16string_view(*toggled).substr(token.location, token.length));
    return true;
}

}  // namespace corvelane
