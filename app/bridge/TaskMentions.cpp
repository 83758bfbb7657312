// Task mentions in note bodies: the deep links and path words through which
// a note points at tasks and events, as the note rows list them.
#include "app/bridge/BridgeRows.h"

#include "core/base/PercentDecoding.h"
#include "core/base/Text.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace corvelane::BridgeRows {

namespace {

// Compiled once; a pattern makes matchers on any thread. Null when it does
// not compile, and then no body mentions anything.
const icu::RegexPattern* mentionPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString(u"(?:pavrone://|corvelane/)(?:task|event)/([^)\\s\\]]+)"), 0, parseError, status));
        if (U_FAILURE(status)) compiled.reset();
        return compiled;
    }();
    return pattern.get();
}

}  // namespace

std::vector<std::string> taskMentionIds(std::string_view bodyMarkdown) {
    std::vector<std::string> ids;
    // Most bodies mention nothing; they need no matcher.
    if (bodyMarkdown.find("task/") == std::string_view::npos && bodyMarkdown.find("event/") == std::string_view::npos) {
        return ids;
    }
    const icu::RegexPattern* pattern = mentionPattern();
    if (!pattern) return ids;
    const icu::UnicodeString body = icu::UnicodeString::fromUTF8(
        icu::StringPiece(bodyMarkdown.data(), static_cast<int32_t>(bodyMarkdown.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(body, status));
    if (U_FAILURE(status)) return ids;
    while (matcher->find(status) && U_SUCCESS(status)) {
        std::string captured;
        matcher->group(1, status).toUTF8String(captured);
        if (U_FAILURE(status)) break;
        std::string id = percentDecoded(captured).value_or(captured);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
    }
    return ids;
}

}  // namespace corvelane::BridgeRows
