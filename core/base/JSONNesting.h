// The nesting bound of decoded JSON. Documents from the account service, the
// interface and files may nest without end; every recursive reader of them
// (decoding, copying, writing) stays within this many levels of objects and
// arrays, and a deeper document is refused with
// JSONDecodingError::nestingTooDeep naming the path of the first container
// beyond the bound.
//
// Pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace corvelane {

// Levels of containers a document may hold: the outermost object or array
// is level 1.
inline constexpr std::size_t kMaxJSONNesting = 256;

// The path (below `basePath`, in the decoders' "a.b[2]" form) of the first
// container, in document order, that lies deeper than `limit` levels, the
// node itself being level 1; absent when there is none. Walks without
// recursion and builds the path text only for the container it reports.
std::optional<std::string> pathDeeperThan(const nlohmann::json& node, std::size_t limit,
                                          const std::string& basePath = {});

// Throws nestingTooDeep when `node` nests deeper than kMaxJSONNesting levels.
void requireBoundedNesting(const nlohmann::json& node, const std::string& basePath = {});

}  // namespace corvelane
