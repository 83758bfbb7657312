// Reads a reply script back into its three parts, so tests compare what the
// page would receive rather than script text:
//   window.__corvelaneNativeResolve?.(<id>,<result>,<error>);
// Absent when the script is not of that form or its parts are not JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace corvelane::test {

struct DecodedReply {
    std::string id;
    nlohmann::json result;
    std::optional<std::string> error;  // absent when the error part is null
};

std::optional<DecodedReply> decodeReply(const std::string& script);

}  // namespace corvelane::test
