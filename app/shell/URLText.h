// The pieces of a URL text that the deep-link parsers look at, split without
// resolving anything: scheme, host (absent without "//", also when empty),
// path and the query's items. Query values are percent-decoded exactly once;
// "+" stays a "+" (it is no space outside form bodies), and a value whose
// escapes are broken or decode to bytes that are not UTF-8 is a missing value.
// Pure functions; any thread.
#pragma once

#include "core/base/PercentDecoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane::URLText {

struct QueryItem {
    std::string name;
    std::optional<std::string> value;
};

struct Parts {
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::string path;
    std::optional<std::string> query;  // raw, after "?" and before "#"
};

Parts split(std::string_view url);

// The raw query split at "&"; a name is decoded like a value (a broken one
// is kept raw).
std::vector<QueryItem> queryItems(std::string_view rawQuery);

// The one percent-decoding of the system (core/base/PercentDecoding.h).
using ::corvelane::percentDecoded;

std::string asciiLowercased(std::string_view text);

}  // namespace corvelane::URLText
