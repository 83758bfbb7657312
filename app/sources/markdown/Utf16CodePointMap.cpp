#include "app/sources/markdown/Utf16CodePointMap.h"

#include <algorithm>

namespace corvelane::markdown {

namespace {
bool isHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
}  // namespace

Utf16CodePointMap::Utf16CodePointMap(std::u16string_view text) : units_(static_cast<std::int64_t>(text.size())) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (isHigh(text[i]) && isLow(text[i + 1])) {
            pairs_.push_back(static_cast<std::int64_t>(i));
            ++i;
        }
    }
}

void Utf16CodePointMap::replace(std::int64_t location, std::int64_t oldLength, std::u16string_view text) {
    const auto size = static_cast<std::int64_t>(text.size());
    const std::int64_t newLength = size - (units_ - oldLength);
    const std::int64_t delta = newLength - oldLength;
    // A pair is a high surrogate right before a low one wherever it stands,
    // so only pairs that touch the edit (or end right at its start) change.
    const std::int64_t from = std::max<std::int64_t>(0, location - 1);
    auto first = std::lower_bound(pairs_.begin(), pairs_.end(), from);
    auto last = std::lower_bound(first, pairs_.end(), location + oldLength);
    for (auto it = last; it != pairs_.end(); ++it) *it += delta;
    std::vector<std::int64_t> found;
    const std::int64_t to = std::min(size - 1, location + newLength);
    for (std::int64_t i = from; i < to; ++i) {
        if (isHigh(text[i]) && isLow(text[i + 1])) found.push_back(i);
    }
    auto at = pairs_.erase(first, last);
    pairs_.insert(at, found.begin(), found.end());
    units_ = size;
}

std::int64_t Utf16CodePointMap::codePointOffset(std::int64_t utf16Position) const {
    std::int64_t position = std::clamp<std::int64_t>(utf16Position, 0, units_);
    // Pairs starting before the position; one that starts right before it
    // holds the position in its middle.
    auto before = std::lower_bound(pairs_.begin(), pairs_.end(), position);
    if (before != pairs_.begin() && *(before - 1) == position - 1) {
        --position;
        --before;
    }
    return position - (before - pairs_.begin());
}

std::int64_t Utf16CodePointMap::utf16Position(std::int64_t codePointOffset) const {
    std::int64_t offset = std::clamp<std::int64_t>(codePointOffset, 0, codePointLength());
    // The k-th pair starts at code point pairs_[k] - k; pairs before the
    // offset each add one unit.
    std::int64_t low = 0;
    auto high = static_cast<std::int64_t>(pairs_.size());
    while (low < high) {
        std::int64_t middle = (low + high) / 2;
        if (pairs_[middle] - middle < offset) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return offset + low;
}

}  // namespace corvelane::markdown
