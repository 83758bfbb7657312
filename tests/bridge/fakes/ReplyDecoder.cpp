/*
 * Strips the fixed call text from a reply script and parses what is left as JSON, giving the id,
 * the result and an optional error.
 */
#include "fakes/ReplyDecoder.h"

#include <string_view>

namespace corvelane::test {

std::optional<DecodedReply> decodeReply(const std::string& script) {
    constexpr std::string_view kOpening = "window.__corvelaneNativeResolve?.(";
    constexpr std::string_view kClosing = ");";
    // The length test comes first, so the subtractions on script.size() below cannot wrap around
    // for a short script.
    if (script.size() < kOpening.size() + kClosing.size() || script.compare(0, kOpening.size(), kOpening) != 0 ||
        script.compare(script.size() - kClosing.size(), kClosing.size(), kClosing) != 0) {
        return std::nullopt;
    }
    std::string inner = script.substr(kOpening.size(), script.size() - kOpening.size() - kClosing.size());
    // Brackets turn the three arguments into one JSON array, so commas inside strings or nested
    // values do not split them. With exceptions switched off, bad text comes back as a discarded
    // value.
    nlohmann::json parts = nlohmann::json::parse("[" + inner + "]", nullptr, false);
    if (parts.is_discarded() || parts.size() != 3 || !parts[0].is_string()) return std::nullopt;
    if (!parts[2].is_null() && !parts[2].is_string()) return std::nullopt;
    DecodedReply reply;
    reply.id = parts[0].get<std::string>();
    reply.result = parts[1];
    if (parts[2].is_string()) reply.error = parts[2].get<std::string>();
    return reply;
}

}  // namespace corvelane::test
