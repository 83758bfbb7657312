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
// ReplyObjectWriter writes one reply object straight into a reply text, in
// the bytes replyJSON gives the nlohmann::json object of the same members,
// so that list replies are written from their records without a map of keys
// between. nlohmann::json objects sort their keys, so members are named in
// ascending byte order; a key not greater than the one before throws
// std::logic_error, so a wrong order never passes as the same bytes.
//
// Pure functions; any thread. A writer is used by one thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// The same text appended to `out`; a refused value leaves part of it there.
void appendReplyJSON(std::string& out, const nlohmann::json& value);

class ReplyObjectWriter {
public:
    // Opens the object at the end of `out`, which must outlive the writer.
    explicit ReplyObjectWriter(std::string& out);

    ReplyObjectWriter& add(const char* key, std::string_view text);
    ReplyObjectWriter& add(const char* key, const std::string& text) { return add(key, std::string_view(text)); }
    ReplyObjectWriter& add(const char* key, const char* text) { return add(key, std::string_view(text)); }
    ReplyObjectWriter& add(const char* key, bool value);
    ReplyObjectWriter& add(const char* key, std::int64_t value);
    ReplyObjectWriter& add(const char* key, double value);
    ReplyObjectWriter& add(const char* key, const std::vector<std::string>& texts);
    ReplyObjectWriter& add(const char* key, const nlohmann::json& value);
    ReplyObjectWriter& null(const char* key);
    template <typename T>
    ReplyObjectWriter& optional(const char* key, const std::optional<T>& value) {
        return value ? add(key, *value) : null(key);
    }
    // A member whose value `write(out)` appends itself, in reply form.
    template <typename Write>
    ReplyObjectWriter& written(const char* name, Write&& write) {
        key(name);
        write(out_);
        return *this;
    }
    // Closes the object.
    void finish();

private:
    void key(const char* key);

    std::string& out_;
    const char* lastKey_ = nullptr;
};

}  // namespace corvelane
