// The readers through which every channel takes its arguments out of a
// payload (a JSON object as the page sent it). They never fail: whatever
// cannot be read becomes the reader's default (empty text, 0, absent, the
// empty filter record), and the channel decides whether that is an error.
//
// The text form of a value: a text is itself; an integral number is its
// digits without fraction (integral doubles below 2^53 too), any other
// number its shortest round-trip decimal; a boolean is "1" or "0"; a list or
// object is its compact JSON. Booleans read as 1 and 0 where a number is
// asked for. Numbers JSON cannot hold (NaN, infinity, also "1e999" once
// parsed) and numbers outside the 64-bit range read as absent (0 for
// `integer`), like a text that does not parse.
//
// Pure functions of the payload and the key; any thread.
#pragma once

#include "core/store/SmartListFilters.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace corvelane::BridgePayload {

// The payload's "input" member when that is an object, else the payload.
const nlohmann::json& inputPayload(const nlohmann::json& payload);

// Missing or null: "". Otherwise the text form.
std::string string(const nlohmann::json& payload, const std::string& key);
// Missing, null or an empty text form: absent. Spaces are kept.
std::optional<std::string> optionalString(const nlohmann::json& payload, const std::string& key);
// A number as it is; a text parsed whole (sign, decimal with fraction and
// exponent, or 0x hexadecimal); lists, objects and anything else absent.
std::optional<double> optionalDouble(const nlohmann::json& payload, const std::string& key);
// A number cut toward zero; a text of an optional sign and decimal digits;
// 0 for everything else.
std::int64_t integer(const nlohmann::json& payload, const std::string& key);
std::optional<std::int64_t> optionalInt(const nlohmann::json& payload, const std::string& key);

// A filters value: a text holding a filters document, or a list or object
// read as one; the empty record for anything else or a failed read.
SmartListFilters filters(const std::optional<nlohmann::json>& value);

// The text form of one value (null gives "").
std::string textForm(const nlohmann::json& value);

// A path the page names, as `string` reads it. The one reader that fails: a
// NUL in it would cut the path the system sees short of the path the page
// sent, so it is invalidField(key), before anything is read or written.
std::string path(const nlohmann::json& payload, const std::string& key);
// The same check for a path read some other way.
const std::string& requireNoNul(const std::string& path, const std::string& key);

}  // namespace corvelane::BridgePayload
