// JSON text across the bridge, in both directions.
//
// Messages from the page are read leniently where a strict reader would lose
// a whole request over one bad character: ill-formed UTF-8 becomes U+FFFD,
// and so does an escaped UTF-16 surrogate without its partner ("\ud800"), so
// the message is still read and answered. Documents nested deeper than
// kMaxMessageDepth are not read (the writers that echo them recurse).
//
// Replies come out exactly as the system's one JSON writer writes them
// (compact, "\/" for the solidus, keys in the object's order), repaired in
// the same pass: ill-formed UTF-8 in texts and keys becomes U+FFFD (as
// `repairUTF8` of core/base/Text.h replaces it) and a number JSON cannot hold (NaN, infinity)
// becomes null. Replies can be large lists, so this writer copies plain runs
// of text whole instead of byte by byte.
//
// Pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

inline constexpr std::size_t kMaxMessageDepth = 512;

// The parsed document, or absent when the text is not JSON (after repair) or
// nests too deep.
std::optional<nlohmann::json> parseMessageJSON(std::string_view text);

// The reply form of a value. Throws only what the allocator throws.
std::string replyJSON(const nlohmann::json& value);

}  // namespace corvelane
