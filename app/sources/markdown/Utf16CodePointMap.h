// Converts positions between the UTF-16 units that the markdown preview plan
// counts and the code points that GTK's text iterators count, for one text.
// Built once per text; only surrogate pairs make the two counts differ, so
// the map keeps just their places. A UTF-16 position inside a pair maps to
// the pair's start: a pair is never split. A lone surrogate counts as one
// unit and one code point. One thread at a time; replace() follows an edit
// of the text without looking at more than the units around it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvelane::markdown {

class Utf16CodePointMap {
public:
    Utf16CodePointMap() = default;
    explicit Utf16CodePointMap(std::u16string_view text);

    // UTF-16 position (0 ... units) to code point offset.
    std::int64_t codePointOffset(std::int64_t utf16Position) const;
    // Code point offset (0 ... code points) to UTF-16 position.
    std::int64_t utf16Position(std::int64_t codePointOffset) const;

    // Follows the edit of `oldLength` units at `location` that made `text`.
    void replace(std::int64_t location, std::int64_t oldLength, std::u16string_view text);

    std::int64_t utf16Length() const { return units_; }
    std::int64_t codePointLength() const { return units_ - static_cast<std::int64_t>(pairs_.size()); }

private:
    std::int64_t units_ = 0;
    // UTF-16 position of each pair's high surrogate, ascending.
    std::vector<std::int64_t> pairs_;
};

}  // namespace corvelane::markdown
