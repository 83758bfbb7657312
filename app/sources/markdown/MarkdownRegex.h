// ICU regular expressions over UTF-16 text for the markdown preview plan:
// the text is matched in place (no copy), every match reported with its
// group ranges in UTF-16 units. A pattern that does not compile is null,
// and its step yields nothing. Patterns are immutable once compiled and may
// be shared between threads; each scan makes its own matcher.
#pragma once

#include "core/engine/markdown/MarkdownEditing.h"

#include <unicode/regex.h>

#include <functional>
#include <memory>
#include <string_view>

namespace corvelane::markdown {

std::unique_ptr<icu::RegexPattern> compilePattern(std::u16string_view pattern);

// One match during a scan; group(n) is {-1, 0} for a group that took no part.
class RegexMatch {
public:
    explicit RegexMatch(icu::RegexMatcher& matcher) : matcher_(matcher) {}
    TextRange group(int number) const;
    TextRange whole() const { return group(0); }

private:
    icu::RegexMatcher& matcher_;
};

// Calls `onMatch` for each match over the whole text, left to right, matches
// never overlapping. A text too long for ICU (2^31 units) gives no matches.
void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text,
                  const std::function<void(const RegexMatch&)>& onMatch);

}  // namespace corvelane::markdown
