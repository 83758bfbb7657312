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
