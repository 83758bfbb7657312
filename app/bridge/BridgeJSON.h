// JSON text across the bridge, in both directions.
//
// Messages from the page are read leniently where a strict reader would lose
// a whole request over one bad character: ill-formed UTF-8 becomes U+FFFD,
// and so does an escaped UTF-16 surrogate without its partner ("\ud800"), so
// the message is still read and answered, and a number too large for a
// double ("1e999") is read as null, as the page's own writer writes
// Infinity. Containers nested deeper than kMaxJSONNesting (the program's
// one bound, platform/BoundedJSON.h) are read as null and the first of them
// is named, so that a message too deep can still be answered by its id.
//
// Replies are written by the system's one JSON writer, canonicalJSON
// (compact, "\/" for the solidus, keys in the object's order), with its
// repairs asked for: ill-formed UTF-8 in texts and keys becomes U+FFFD (as
// `repairUTF8` of base/Utf8.h replaces it) and a number JSON cannot hold
// (NaN, infinity) becomes null. A value nested deeper than kMaxJSONNesting is
// refused with JSONDecodingError::nestingTooDeep before the writer recurses
// beyond the bound.
//
// Pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

struct MessageDocument {
    // The document, every container beyond the bound read as null.
    nlohmann::json value;
    // The path of the first container beyond the bound, in the decoders'
    // "payload.a[2]" form; absent when the document is within it.
    std::optional<std::string> deepPath;

    bool operator==(const MessageDocument&) const = default;
};

// The read document, or absent when the text is not JSON (after repair).
std::optional<MessageDocument> parseMessageJSON(std::string_view text);

// The reply form of a value. Throws nestingTooDeep for a value beyond the
// bound, and otherwise only what the allocator throws.
std::string replyJSON(const nlohmann::json& value);

}  // namespace corvelane
