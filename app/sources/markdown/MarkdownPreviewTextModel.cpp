/*
 * Turns a surface's text and selection into styles, hidden syntax characters and task box glyphs,
 * and reports only what changed. An edit arrives in two steps: textWillChange moves the hidden
 * positions and notes where the text changed, then textDidChange runs refresh, which updates the
 * analysis and compares it with the decisions kept from last time. load starts over and handles
 * the caret's end of the text; styleMore then works upwards to the start. Position sets stay
 * sorted and free of duplicates, because the binary searches and set differences depend on it.
 */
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
    // The destructor clears the flag instead of restoring its earlier value, so scopes must not
    // nest: the inner one would end the outer one's protection. refresh and styleMore therefore
    // return first when the flag is already set.
    explicit UpdatingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~UpdatingScope() { flag_ = false; }

private:
    bool& flag_;
};

// The smallest range that covers both, including any gap between them: {2, 3} and {10, 1} give {2,
// 9}.
TextRange unionOf(TextRange a, TextRange b) {
    std::int64_t start = std::min(a.location, b.location);
    return {start, std::max(endOf(a), endOf(b)) - start};
}

// The runs of consecutive positions of a sorted set, each marked hidden or not.
void appendRuns(const MarkdownPositionSet& positions, bool hidden, std::int64_t limit,
                std::vector<MarkdownHiddenChange>& changes) {
    // Positions {4, 5, 6, 9} become the runs {4, 3} and {9, 1}. Clamping cuts off what lies past
    // `limit`: with a limit of 6 the first run shrinks to {4, 2}, and the second is empty and
    // dropped.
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

// Counting stops at the first other unit, so "## a #" gives 2. A span without a leading "#" counts
// 0 and is raised to 1.
int MarkdownPreviewTextModel::headingLevel(std::u16string_view text, const MarkdownSpan& span) {
    int level = 0;
    for (std::int64_t i = span.range.location; i < endOf(span.range) && text[i] == u'#'; ++i) ++level;
    return std::clamp(level, 1, 6);
}

// The inner scope must end before refresh is called, because refresh returns at once while
// `updating_` is set. If an input method is composing, refresh does nothing here; `loading_` is
// false again by the next one, which then decides on the whole text at once.
void MarkdownPreviewTextModel::load(std::u16string_view text) {
    {
        UpdatingScope scope(updating_);
        surface_.replaceAllIrreversibly(text);
        cachedText_.reset();
        // The surface dropped its hidden characters with the old text. Positions left here would
        // count as already hidden, and rehide would not report them.
        hidden_.clear();
        edited_.reset();
        editedDelta_ = 0;
        unstyledEnd_ = 0;
        surface_.setSelection({static_cast<std::int64_t>(text.size()), 0});
    }
    loading_ = true;
    refresh();
    loading_ = false;
}

bool MarkdownPreviewTextModel::styleMore() {
    if (unstyledEnd_ <= 0) return false;
    // Until refresh has handled a noted edit, the analysis still describes the earlier text, and
    // its positions need not fit the current one.
    if (updating_ || surface_.composing() || edited_ || !cachedText_) return true;
    UpdatingScope scope(updating_);
    const std::u16string& text = surface_.text();
    const std::int64_t end = std::min<std::int64_t>(unstyledEnd_, static_cast<std::int64_t>(text.size()));
    // Starting on a line start keeps spans whole. With `unstyledEnd_` at 100000, the stretch
    // starts at the beginning of the line around position 67232 and ends at 100000.
    const std::int64_t start = markdown::feedLineStart(text, std::max<std::int64_t>(0, end - firstStretch));
    const std::vector<TextRange> stretch{{start, end - start}};
    surface_.restyle(stretch[0], styleRuns(text, stretch[0]));
    MarkdownPositionSet nowHidden;
    MarkdownPositionSet nowShown;
    rehide(stretch, activeLine_, nowHidden, nowShown);
    updateTaskCheckboxProjection(activeLine_, stretch);
    std::vector<MarkdownHiddenChange> changes;
    appendRuns(nowShown, false, static_cast<std::int64_t>(text.size()), changes);
    appendRuns(nowHidden, true, static_cast<std::int64_t>(text.size()), changes);
    if (!changes.empty()) surface_.changeHidden(changes);
    unstyledEnd_ = start;
    return unstyledEnd_ > 0;
}

// Rebuilds `hidden_` in one forward pass, copying what lies between stretches and deciding afresh
// inside them. With `hidden_` {2, 10, 11, 30}, stretch {8, 10} and a fresh result of {10, 12},
// position 12 becomes hidden, 11 becomes shown and `hidden_` ends as {2, 10, 12, 30}. `rest` never
// moves back, so stretches out of order or overlapping would break the sorted result.
void MarkdownPreviewTextModel::rehide(const std::vector<TextRange>& stretches, TextRange activeLine,
                                      MarkdownPositionSet& nowHidden, MarkdownPositionSet& nowShown) {
    MarkdownPositionSet newHidden;
    newHidden.reserve(hidden_.size());
    auto rest = hidden_.cbegin();
    for (const auto& stretch : stretches) {
        auto first = std::lower_bound(rest, hidden_.cend(), stretch.location);
        auto last = std::lower_bound(first, hidden_.cend(), endOf(stretch));
        newHidden.insert(newHidden.end(), rest, first);
        MarkdownPositionSet fresh = hiddenIn(stretch, activeLine);
        std::set_difference(fresh.begin(), fresh.end(), first, last, std::back_inserter(nowHidden));
        std::set_difference(first, last, fresh.begin(), fresh.end(), std::back_inserter(nowShown));
        newHidden.insert(newHidden.end(), fresh.begin(), fresh.end());
        rest = last;
    }
    newHidden.insert(newHidden.end(), rest, hidden_.cend());
    hidden_ = std::move(newHidden);
}

void MarkdownPreviewTextModel::textWillChange(TextRange replaced, std::int64_t insertedLength) {
    if (updating_) return;
    const std::int64_t delta = insertedLength - replaced.length;
    editedDelta_ += delta;
    // What the edit replaced is restyled by the refresh that follows it.
    if (unstyledEnd_ > replaced.location) {
        // An edit wholly above the boundary moves it: with the boundary at 100, replacing {40, 5}
        // by 2 units gives 97. An edit across it, such as {90, 20}, pulls it back to 90.
        unstyledEnd_ = unstyledEnd_ >= endOf(replaced) ? unstyledEnd_ + delta : replaced.location;
    }
    // Positions before the replacement stay where they are.
    auto first = std::lower_bound(hidden_.begin(), hidden_.end(), replaced.location);
    auto last = std::lower_bound(first, hidden_.end(), endOf(replaced));
    // The shift comes before the erase, which invalidates `last`. Order is kept, since the moved
    // positions land at or after the end of the inserted text. With {3, 7, 12}, replacing {6, 3}
    // by 1 unit drops 7 and leaves {3, 10}.
    for (auto it = last; it != hidden_.end(); ++it) *it += delta;
    hidden_.erase(first, last);

    TextRange inserted{replaced.location, insertedLength};
    if (!edited_) {
        edited_ = inserted;
        return;
    }
    // The earlier edits' stretch moves like any text after the replacement.
    TextRange before = *edited_;
    // Each end of the earlier stretch is mapped on its own: kept before the replacement, shifted
    // after it, or moved to the edge of the new text when inside it. If {10, 4} was noted and 2
    // units are then inserted at 5, it becomes {12, 4}, and the union with {5, 2} is {5, 11}.
    std::int64_t start = before.location < replaced.location ? before.location
                         : before.location >= endOf(replaced) ? before.location + delta
                                                              : replaced.location;
    std::int64_t end = endOf(before) <= replaced.location ? endOf(before)
                       : endOf(before) >= endOf(replaced) ? endOf(before) + delta
                                                          : endOf(inserted);
    edited_ = unionOf({start, std::max<std::int64_t>(0, end - start)}, inserted);
}

// refresh runs before `onChange`, so the callback finds spans and boxes that match the text it is
// given. While an input method composes, refresh returns early but the callback is still told.
void MarkdownPreviewTextModel::textDidChange() {
    if (updating_) return;
    refresh();
    if (onChange) onChange(surface_.text(), surface_.composing());
}

// Decides for the whole text, for a refresh that cannot build on the last one; hiddenIn does the
// same for a single stretch.
MarkdownPositionSet MarkdownPreviewTextModel::hiddenFor(TextRange markerLines, TextRange activeLine) const {
    MarkdownPositionSet positions = MarkdownPreviewPlan::hiddenMarkers(spans(), markerLines);
    bool boxesAdded = false;
    for (const auto& box : taskCheckboxes()) {
        if (overlaps(box.tokenRange, activeLine)) continue;
        // The opening bracket stays: it is where the box glyph is drawn.
        for (std::int64_t position = box.tokenRange.location + 1; position < endOf(box.tokenRange); ++position) {
            positions.push_back(position);
            boxesAdded = true;
        }
    }
    // Box positions were appended after the markers, so the order must be restored, and a position
    // covered by both must count once.
    if (boxesAdded) {
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    }
    return positions;
}

namespace {

// The items of a list sorted by location whose location lies in `stretch`.
template <typename T, typename Location>
std::pair<typename std::vector<T>::const_iterator, typename std::vector<T>::const_iterator> locatedIn(
    const std::vector<T>& items, TextRange stretch, Location location) {
    // Items are chosen by where they start, in a half-open range: for {10, 5}, one starting at 10
    // is included and one at 15 is not. An item that starts earlier and reaches into the stretch
    // is not found, so callers pass stretches that begin on a line start.
    auto first = std::lower_bound(items.begin(), items.end(), stretch.location,
                                  [&](const T& item, std::int64_t at) { return location(item) < at; });
    auto last = std::lower_bound(first, items.end(), endOf(stretch),
                                 [&](const T& item, std::int64_t at) { return location(item) < at; });
    return {first, last};
}

std::int64_t spanLocation(const MarkdownSpan& span) { return span.range.location; }
std::int64_t boxLocation(const MarkdownTaskCheckbox& box) { return box.tokenRange.location; }

// Sorted, disjoint stretches of whole line-feed lines covering `stretches`.
std::vector<TextRange> wholeFeedLines(std::u16string_view text, std::vector<TextRange> stretches) {
    const auto length = static_cast<std::int64_t>(text.size());
    for (auto& stretch : stretches) {
        TextRange clamped = markdown::clampToText(stretch, length);
        std::int64_t start = markdown::feedLineStart(text, clamped.location);
        // An empty stretch, such as a caret on an empty line, is treated as one unit long, so the
        // line at its location is still covered.
        std::int64_t end = markdown::feedLineEnd(text, clamped.length > 0 ? endOf(clamped) : clamped.location + 1);
        stretch = {start, std::max(end, start) - start};
    }
    std::sort(stretches.begin(), stretches.end(),
              [](TextRange a, TextRange b) { return a.location < b.location; });
    std::vector<TextRange> merged;
    for (const auto& stretch : stretches) {
        // Stretches that merely touch are joined too: {0, 10} and {10, 5} become {0, 15}. This
        // gives rehide the disjoint stretches it needs.
        if (!merged.empty() && stretch.location <= endOf(merged.back())) {
            merged.back() = unionOf(merged.back(), stretch);
        } else {
            merged.push_back(stretch);
        }
    }
    return merged;
}

}  // namespace

MarkdownPositionSet MarkdownPreviewTextModel::hiddenIn(TextRange stretch, TextRange activeLine) const {
    MarkdownPositionSet positions;
    auto [firstSpan, lastSpan] = locatedIn(spans(), stretch, spanLocation);
    for (auto span = firstSpan; span != lastSpan; ++span) {
        // A construct that touches the active lines shows all of its markers, not just those on
        // these lines.
        if (overlaps(span->range, activeLine)) continue;
        for (const auto& marker : span->markers) {
            for (std::int64_t position = marker.location; position < endOf(marker); ++position) {
                positions.push_back(position);
            }
        }
    }
    auto [firstBox, lastBox] = locatedIn(taskCheckboxes(), stretch, boxLocation);
    for (auto box = firstBox; box != lastBox; ++box) {
        if (overlaps(box->tokenRange, activeLine)) continue;
        for (std::int64_t position = box->tokenRange.location + 1; position < endOf(box->tokenRange); ++position) {
            positions.push_back(position);
        }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

std::vector<MarkdownStyleRun> MarkdownPreviewTextModel::styleRuns(std::u16string_view text, TextRange restyleRange) const {
    std::vector<MarkdownStyleRun> runs;
    // Spans lie inside line-feed lines, so the ones that can overlap the
    // range start on its line-feed lines.
    const std::int64_t from = markdown::feedLineStart(text, restyleRange.location);
    auto [first, last] = locatedIn(spans(), {from, endOf(restyleRange) - from}, spanLocation);
    for (auto span = first; span != last; ++span) {
        // List spans get no style run, though hiddenIn still reads their markers. A run carries
        // the span's content in full, even where that reaches past the range.
        if (!overlaps(span->range, restyleRange) || span->style == MarkdownSpan::Style::list) continue;
        int level = span->style == MarkdownSpan::Style::heading ? headingLevel(text, *span) : 0;
        runs.push_back({span->content, span->style, level});
    }
    return runs;
}

void MarkdownPreviewTextModel::refresh() {
    // Returning here leaves `edited_` and `editedDelta_` as they are, so edits made during
    // composition add up until a refresh can handle them.
    if (updating_ || surface_.composing()) return;
    UpdatingScope scope(updating_);

    const std::u16string& text = surface_.text();
    const auto length = static_cast<std::int64_t>(text.size());

    TextRange restyleRange{0, length};
    bool changed = false;
    // Whether hidden_ and taskGlyphs_ still hold the last refresh's
    // decisions, moved with the text: then only `dirty` needs a new look.
    bool incremental = false;
    std::vector<TextRange> dirty;
    if (!cachedText_) {
        changed = true;
        analysis_.analyse(text);
        cachedText_ = text;
    } else {
        // The noted edits are believed only if they explain the new length: 100 cached units and a
        // delta of 3 must give 103. Otherwise the surface left something out, and textEdit gets no
        // hint.
        const bool told = edited_ && static_cast<std::int64_t>(cachedText_->size()) + editedDelta_ == length;
        std::optional<TextRange> differing;
        if (told) differing = markdown::clampToText(*edited_, length);
        const MarkdownTextEdit edit = MarkdownPreviewPlan::textEdit(*cachedText_, text, differing);
        changed = edit.oldLength != 0 || edit.newLength != 0;
        // A caret move without an edit counts as incremental. A text that changed unannounced does
        // not, because `hidden_` was never shifted for it.
        incremental = edited_ ? told : !changed;
        if (changed) {
            restyleRange = MarkdownPreviewPlan::changedLineRange(*cachedText_, text, edit);
            if (edited_) {
                TextRange edited = markdown::clampToText(*edited_, length);
                restyleRange = unionOf(restyleRange, markdown::lineRange(text, edited));
            }
            dirty.push_back(analysis_.update(text, edit));
            // The last refresh's decisions move as the analysis did.
            const std::int64_t delta = edit.newLength - edit.oldLength;
            const std::int64_t oldEnd = edit.location + edit.oldLength;
            // Start and end differ only when they fall inside the replaced text: the start goes to
            // its beginning, the end to the end of the new text. For active lines {20, 10} and 2
            // units at 25 replaced by 5, the result is {20, 13}.
            auto moved = [&](std::int64_t p, std::int64_t inside) {
                return p < edit.location ? p : p >= oldEnd ? p + delta : inside;
            };
            std::int64_t activeStart = moved(activeLine_.location, edit.location);
            activeLine_ = {activeStart, std::max<std::int64_t>(0, moved(endOf(activeLine_), edit.location + edit.newLength) - activeStart)};
            if (incremental && delta != 0) {
                MarkdownTaskGlyphs shifted;
                // Moved glyphs wait in a map of their own, so a new key cannot collide with one
                // not yet moved. What then remains from the edit onwards stood inside the replaced
                // text and is erased before the merge.
                for (auto it = taskGlyphs_.lower_bound(oldEnd); it != taskGlyphs_.end();) {
                    auto node = taskGlyphs_.extract(it++);
                    node.key() += delta;
                    shifted.insert(shifted.end(), std::move(node));
                }
                taskGlyphs_.erase(taskGlyphs_.lower_bound(edit.location), taskGlyphs_.end());
                taskGlyphs_.merge(shifted);
            }
            cachedText_->replace(edit.location, edit.oldLength, text, edit.location, edit.newLength);
        }
        // Needed even when the text came out the same: textWillChange has already dropped the
        // hidden positions of the replaced characters, and they must be decided again.
        if (edited_) dirty.push_back(markdown::lineRange(text, markdown::clampToText(*edited_, length)));
    }
    edited_.reset();
    editedDelta_ = 0;

    // The lines holding the selection, clamped to the text.
    const TextRange activeLine = markdown::lineRange(text, surface_.selection());
    MarkdownPositionSet nowHidden;
    MarkdownPositionSet nowShown;
    std::vector<TextRange> stretches;
    if (loading_) {
        // Only the caret's end of a long note is styled now; styleMore
        // styles the rest, upwards.
        const std::int64_t start =
            markdown::feedLineStart(text, std::max<std::int64_t>(0, activeLine.location - firstStretch));
        restyleRange = {start, length - start};
        stretches = {restyleRange};
        taskGlyphs_.clear();
        rehide(stretches, activeLine, nowHidden, nowShown);
        unstyledEnd_ = start;
    } else if (incremental) {
        // Both the lines the selection left and those it entered are looked at, so markers hide
        // again on the former and appear on the latter.
        dirty.push_back(activeLine_);
        dirty.push_back(activeLine);
        stretches = wholeFeedLines(text, std::move(dirty));
        rehide(stretches, activeLine, nowHidden, nowShown);
    } else {
        MarkdownPositionSet newHidden = hiddenFor(activeLine, activeLine);
        std::set_difference(newHidden.begin(), newHidden.end(), hidden_.begin(), hidden_.end(),
                            std::back_inserter(nowHidden));
        std::set_difference(hidden_.begin(), hidden_.end(), newHidden.begin(), newHidden.end(),
                            std::back_inserter(nowShown));
        hidden_ = std::move(newHidden);
        stretches = {{0, length}};
        taskGlyphs_.clear();
    }
    activeLine_ = activeLine;

    if (changed) surface_.restyle(restyleRange, styleRuns(text, restyleRange));
    updateTaskCheckboxProjection(activeLine, stretches);

    std::vector<MarkdownHiddenChange> changes;
    appendRuns(nowShown, false, length, changes);
    appendRuns(nowHidden, true, length, changes);
    if (!changes.empty()) surface_.changeHidden(changes);
}

void MarkdownPreviewTextModel::updateTaskCheckboxProjection(TextRange activeLine,
                                                            const std::vector<TextRange>& stretches) {
    for (const auto& stretch : stretches) {
        // Old glyphs in the stretch go first, so a box that vanished or now lies on an active line
        // leaves none behind. The boxes come in ascending order, so each belongs just before
        // `hint`.
        taskGlyphs_.erase(taskGlyphs_.lower_bound(stretch.location), taskGlyphs_.lower_bound(endOf(stretch)));
        auto [first, last] = locatedIn(taskCheckboxes(), stretch, boxLocation);
        auto hint = taskGlyphs_.lower_bound(endOf(stretch));
        for (auto box = first; box != last; ++box) {
            if (!overlaps(box->tokenRange, activeLine)) taskGlyphs_.emplace_hint(hint, box->tokenRange.location, box->checked);
        }
    }
    surface_.showTaskGlyphs(taskGlyphs_);
}

// Only the scheme of the link is checked; `position` decides which box is meant.
bool MarkdownPreviewTextModel::clickedOnLink(std::string_view link, std::int64_t position) {
    const std::string prefix = std::string(checkboxScheme) + ":";
    if (!link.starts_with(prefix)) return false;
    auto toggled = MarkdownPreviewPlan::togglingTaskCheckbox(surface_.text(), position);
    const auto& boxes = taskCheckboxes();
    if (!toggled || boxes.empty()) return false;
    auto box = std::find_if(boxes.begin(), boxes.end(), [&](const MarkdownTaskCheckbox& b) {
        return b.tokenRange.location <= position && position < endOf(b.tokenRange);
    });
    if (box == boxes.end()) return false;
    // Copied because the edit may come back through textDidChange and rebuild the list `box`
    // points into. Only the token is replaced, so undo covers just the box; taking it from the
    // same place in the toggled text relies on the toggle keeping positions.
    const TextRange token = box->tokenRange;
    surface_.replaceAsUser(token, std::u16string_view(*toggled).substr(token.location, token.length));
    return true;
}

}  // namespace corvelane
