// The one JSON writer for every text that goes into a column, a file or onto
// the wire: compact, "\/" for every solidus, control characters as \u00xx,
// whole doubles below 2^53 without a fraction, other doubles in their shortest
// round-trip form. `nlohmann::json` objects come out with keys sorted by their
// UTF-8 bytes; `nlohmann::ordered_json` objects in the order they were built.
// A value nested deeper than kMaxJSONNesting (platform/BoundedJSON.h) is
// refused with JSONDecodingError::nestingTooDeep, as its readers refuse it,
// before the writer recurses beyond the bound; so is its sorted copy.
// The stored forms and the bridge's replies differ only in what they do with
// what JSON cannot carry as it stands (JSONWriteOptions); the bytes of every
// other value are the same.
// Pure functions, any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace corvelane {

struct JSONWriteOptions {
    // Ill-formed UTF-8 in a text or a key: written as it stands (the stored
    // forms, whose writers check their texts where it matters) or, when
    // true, as U+FFFD, one per maximal subpart (base/Utf8.h).
    bool repairText = false;
    // NaN and infinity: refused with std::invalid_argument or, when true,
    // written as null.
    bool nonFiniteAsNull = false;
};

std::string canonicalJSON(const nlohmann::json& value, JSONWriteOptions options = {});
std::string canonicalJSON(const nlohmann::ordered_json& value, JSONWriteOptions options = {});

// The same document with sorted objects, for payloads built in reply order.
nlohmann::json toSortedJSON(const nlohmann::ordered_json& value);

// A JSON string literal (quotes included) with the writer's escapes.
std::string jsonQuoted(std::string_view text);

// The writer's forms appended to `out`, for texts built without a JSON
// object: a quoted string, and a number (non-finite ones throw
// std::invalid_argument, as canonicalJSON does).
void appendJSONQuoted(std::string& out, std::string_view text);
void appendJSONNumber(std::string& out, double value);

// The same forms under `options`, and a whole value, for writers that put
// one long text together from many pieces (the bridge's list replies):
// each appends exactly what canonicalJSON writes for that piece. A refused
// value (too deep, not finite without the option) leaves part of it written.
void appendJSONQuoted(std::string& out, std::string_view text, JSONWriteOptions options);
void appendJSONNumber(std::string& out, double value, JSONWriteOptions options);
void appendJSONInteger(std::string& out, std::int64_t value);
void appendJSON(std::string& out, const nlohmann::json& value, JSONWriteOptions options);

}  // namespace corvelane
