// JSON text in and out of the sync wire records and JSONValue. Decoding
// parses the whole text first (a text that is not JSON throws
// JSONDecodingError::dataCorrupted, one nested deeper than kMaxJSONNesting
// nestingTooDeep with the path of the first container beyond it, before any
// deeper level is built) and then decodes the record; encoding
// goes through the system's one JSON writer (compact, sorted keys).
//
// Pure functions; any thread.
#pragma once

#include "core/base/CanonicalJSON.h"
#include "core/base/JSONDecodingError.h"

// The templates below need the whole type.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace corvelane {

nlohmann::json parseJSONText(std::string_view text);

// Record is any type with `static Record fromJSON(const nlohmann::json&, const std::string& path)`.
template <typename Record>
Record decodeJSONText(std::string_view text) {
    return Record::fromJSON(parseJSONText(text), std::string());
}

// Record is any type with `nlohmann::json toJSON() const`. A number that JSON
// cannot hold (NaN, infinity) throws std::invalid_argument.
template <typename Record>
std::string encodeJSONText(const Record& record) {
    return canonicalJSON(record.toJSON());
}

}  // namespace corvelane
