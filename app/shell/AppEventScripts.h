// The scripts the event bus evaluates in a page to hand it a native event:
// a call of the page's window.__corvelaneEmitAppEvent, written with optional
// chaining so a page that defines no such function ignores the event. The
// name goes through the JSON string writer, so quotes and line breaks in it
// can never end the string early. Pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// Absent when the payload is not an object or cannot be written as UTF-8
// JSON (the event is then dropped).
std::optional<std::string> appEventScript(std::string_view name, const nlohmann::json& payload);

// Built without a JSON writer: its text is fixed but for the flag.
std::string undoRequestScript(bool redo);

}  // namespace corvelane
