/*
 * Wraps ICU's compile, match and group calls so that failures come out as a null pattern, a {-1,
 * 0} group or an ended scan, never as an error code.
 */
#include "app/sources/markdown/MarkdownRegex.h"

#include <limits>

namespace corvelane::markdown {

std::unique_ptr<icu::RegexPattern> compilePattern(std::u16string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    icu::UnicodeString source(pattern.data(), static_cast<int32_t>(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_FAILURE(status)) return nullptr;
    return compiled;
}

// ICU reports a start of -1 for a group that took no part, which is told apart here from an empty
// match such as {5, 0}.
TextRange RegexMatch::group(int number) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t start = matcher_.start(number, status);
    int32_t end = matcher_.end(number, status);
    if (U_FAILURE(status) || start < 0) return {-1, 0};
    return {start, end - start};
}

void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text,
                  const std::function<void(const RegexMatch&)>& onMatch) {
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return;
    // A read-only alias: the matcher reads the caller's units in place.
    const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status)) return;
    // This one object is passed to every call and reads the matcher's current state, so callers
    // must take the ranges they need before returning.
    RegexMatch match(*matcher);
    while (matcher->find(status) && U_SUCCESS(status)) onMatch(match);
}

}  // namespace corvelane::markdown
