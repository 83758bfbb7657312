// Tool payloads and the three readers through which every part of the
// gateway reads them. A payload is a JSON object from the caller; answers
// are JSON objects whose keys keep the order they were built in.
//
// The readers never turn a number, boolean, list or object into text: such a
// value reads as absent with `text` and `optional` and as empty text with
// `string`. Trimming is by the Unicode white-space and line-break set. A
// payload that is not an object has no keys. Pure functions, any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

using GatewayPayload = nlohmann::json;
using GatewayDocument = nlohmann::ordered_json;

namespace PayloadReader {

// The value under `key`, or nullptr when the payload has no such key.
const nlohmann::json* value(const GatewayPayload& payload, std::string_view key);
bool contains(const GatewayPayload& payload, std::string_view key);

// The trimmed text (possibly empty) when the value is text; absent otherwise.
std::optional<std::string> text(const GatewayPayload& payload, std::string_view key);
// The trimmed text; empty when the value is absent or not text.
std::string string(const GatewayPayload& payload, std::string_view key);
// The trimmed text when it is not empty; absent otherwise.
std::optional<std::string> optional(const GatewayPayload& payload, std::string_view key);

// A whole number (an integer, or a number without fraction that fits in 64
// bits); absent for text, fractions, booleans and every other value.
std::optional<std::int64_t> integer(const GatewayPayload& payload, std::string_view key);
// True only for the JSON boolean true.
bool isTrue(const GatewayPayload& payload, std::string_view key);

}  // namespace PayloadReader

// The text in lower case by the root locale's full case mapping (the same
// for every user), as queries and titles are compared.
std::string lowercasedText(std::string_view text);

}  // namespace corvelane
