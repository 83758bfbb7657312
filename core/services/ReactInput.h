// Reading the loosely typed input maps that the web interface sends with its
// database channels: a key read as text counts as absent when it holds any
// other type. Pure functions, any thread.
#pragma once

#include "core/store/SQLiteValue.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace corvelane::react {

std::optional<std::string> text(const nlohmann::json& input, const std::string& key);
// The value under the key whatever its type, or null when the key is absent.
nlohmann::ordered_json valueOrNull(const nlohmann::json& input, const std::string& key);
// Text binds as text; any other value or absence binds NULL.
SQLiteValue textOrNull(const nlohmann::json& input, const std::string& key);

}  // namespace corvelane::react
