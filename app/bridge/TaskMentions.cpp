// Task mentions in note bodies: the deep links and path words through which
// a note points at tasks and events, as the note rows list them.
#include "app/bridge/BridgeRows.h"

#include "core/base/PercentDecoding.h"
#include "core/base/Text.h"

#include "base/Utf8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace corvelane::BridgeRows {

namespace {

// A mention is one of the two prefixes, "task/" or "event/", and an id of
// at least one character up to a ")", a "]", white space (Unicode's
// White_Space) or the end. Matched by hand over the UTF-8 text, without a
// regular expression over a UTF-16 copy: the snapshot reads thousands of
// bodies. Ill-formed sequences stand for U+FFFD, in the id as everywhere.
constexpr std::string_view kPrefixes[] = {"pavrone://", "corvelane/"};
constexpr std::string_view kKinds[] = {"task/", "event/"};

// Where the id of a mention starting at `at` begins, or npos.
std::size_t idStart(std::string_view body, std::size_t at) {
    for (std::string_view prefix : kPrefixes) {
        if (body.compare(at, prefix.size(), prefix) != 0) continue;
        for (std::string_view kind : kKinds) {
            if (body.compare(at + prefix.size(), kind.size(), kind) == 0) return at + prefix.size() + kind.size();
        }
    }
    return std::string_view::npos;
}

// The id that starts at `at` (empty when none) and where it ends.
std::pair<std::string, std::size_t> idAt(std::string_view body, std::size_t at) {
    std::string id;
    while (at < body.size()) {
        const UTF8Scalar next = scalarAt(body, at);
        if (next.scalar == U')' || next.scalar == U']' || u_isUWhiteSpace(static_cast<UChar32>(next.scalar))) break;
        if (next.wellFormed) {
            id.append(body.substr(at, next.length));
        } else {
            id += kReplacementUTF8;
        }
        at += next.length;
    }
    return {std::move(id), at};
}

}  // namespace

std::vector<std::string> taskMentionIds(std::string_view bodyMarkdown) {
    std::vector<std::string> ids;
    // Most bodies mention nothing.
    if (bodyMarkdown.find("task/") == std::string_view::npos && bodyMarkdown.find("event/") == std::string_view::npos) {
        return ids;
    }
    // The next place of each prefix at or after `at`, searched again only
    // once `at` has passed it.
    std::size_t next[std::size(kPrefixes)];
    for (std::size_t k = 0; k < std::size(kPrefixes); ++k) next[k] = bodyMarkdown.find(kPrefixes[k]);
    std::size_t at = 0;
    while (true) {
        for (std::size_t k = 0; k < std::size(kPrefixes); ++k) {
            if (next[k] != std::string_view::npos && next[k] < at) next[k] = bodyMarkdown.find(kPrefixes[k], at);
        }
        const std::size_t candidate = std::min(next[0], next[1]);
        if (candidate == std::string_view::npos) break;
        const std::size_t start = idStart(bodyMarkdown, candidate);
        if (start == std::string_view::npos) {
            at = candidate + 1;
            continue;
        }
        auto [captured, end] = idAt(bodyMarkdown, start);
        if (captured.empty()) {
            at = candidate + 1;
            continue;
        }
        std::string id = percentDecoded(captured).value_or(captured);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
        at = end;
    }
    return ids;
}

}  // namespace corvelane::BridgeRows
