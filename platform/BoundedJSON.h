// The one nesting bound of the program, and the reader that holds JSON text
// from outside to it. Messages from the page, files the user imports, the
// user defaults and settings, gateway request bodies, account and sync
// answers and snapshot files may nest without end; the parser itself walks
// without recursion, but copying, comparing and writing a document recurse,
// so no document deeper than kMaxJSONNesting ever gets past its reader, and
// the writers refuse deeper values instead of recursing.
//
// The reader builds the document while it counts levels, so a deep text
// costs no more than the levels it is allowed: the first container beyond
// the bound is named by its path (the decoders' "a.b[2]" form: members after
// a point, none before the first, elements by index) and then either ends
// the read or, for readers that still want the rest of the document, is read
// as null.
//
// Pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// Levels of objects and arrays a document may hold: the outermost object or
// array is level 1.
inline constexpr std::size_t kMaxJSONNesting = 256;

enum class DeepContainers {
    // The read ends at the first container beyond the bound.
    endRead,
    // Every container beyond the bound is read as null; the rest is kept.
    readAsNull,
};

template <typename Json>
struct BoundedJSONRead {
    // The document; with endRead, discarded when anything was refused.
    Json value;
    // The path of the first container, in text order, beyond the bound.
    std::optional<std::string> deepPath;
    // The parser's message when the text is not JSON.
    std::optional<std::string> syntaxError;

    bool ok() const { return !deepPath && !syntaxError; }
};

// Reads one JSON document (the whole text; white space around it allowed).
BoundedJSONRead<nlohmann::json> readBoundedJSON(std::string_view text,
                                                DeepContainers deep = DeepContainers::endRead);
BoundedJSONRead<nlohmann::ordered_json> readBoundedOrderedJSON(std::string_view text,
                                                               DeepContainers deep = DeepContainers::endRead);

}  // namespace corvelane
