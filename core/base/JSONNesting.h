// The nesting bound of JSON in the core: the program's one bound,
// kMaxJSONNesting (platform/BoundedJSON.h). Documents from the account
// service, the interface and files may nest without end; every recursive
// reader of them (decoding, copying, writing) stays within this many levels
// of objects and arrays, and a deeper document is refused with
// JSONDecodingError::nestingTooDeep naming the path of the first container
// beyond the bound. The writers (canonicalJSON, the bridge's reply writer)
// refuse a deeper value with the same error.
//
// Pure functions; any thread.
#pragma once

#include "platform/BoundedJSON.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace corvelane {

// The path (below `basePath`, in the decoders' "a.b[2]" form) of the first
// container, in document order, that lies deeper than `limit` levels, the
// node itself being level 1; absent when there is none. Walks without
// recursion and builds the path text only for the container it reports.
std::optional<std::string> pathDeeperThan(const nlohmann::json& node, std::size_t limit,
                                          const std::string& basePath = {});
std::optional<std::string> pathDeeperThan(const nlohmann::ordered_json& node, std::size_t limit,
                                          const std::string& basePath = {});

// Throws nestingTooDeep when `node` nests deeper than kMaxJSONNesting levels.
void requireBoundedNesting(const nlohmann::json& node, const std::string& basePath = {});
void requireBoundedNesting(const nlohmann::ordered_json& node, const std::string& basePath = {});

// For a recursive writer that has found itself deeper than the bound inside
// `root`: throws nestingTooDeep naming the first container beyond it.
[[noreturn]] void refuseDeepValue(const nlohmann::json& root);
[[noreturn]] void refuseDeepValue(const nlohmann::ordered_json& root);

}  // namespace corvelane
