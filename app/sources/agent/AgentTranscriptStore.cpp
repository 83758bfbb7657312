/*
 * Looks up a workspace's session and turns failures to read or decode it into an empty result. The
 * defaults-backed store decodes afresh on every load, while the in-memory one hands out what its
 * shared map holds.
 */
#include "app/sources/agent/AgentTranscriptStore.h"

#include "core/base/JSONDecodingError.h"

namespace corvelane {

std::optional<AgentTranscriptSession> UserDefaultsAgentTranscriptStore::load(const std::string& workspaceId) const {
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = defaults_.dataForKey(key(workspaceId));
    } catch (const std::exception&) {
        // A file that cannot be read is no transcript, like any other failure.
        return std::nullopt;
    }
    if (!bytes) return std::nullopt;
    try {
        // The bytes are copied into a string as they are, because the decoder takes text.
        return decodeAgentTranscriptSession(std::string(bytes->begin(), bytes->end()));
    } catch (const JSONDecodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<AgentTranscriptSession> InMemoryAgentTranscriptStore::load(const std::string& workspaceId) const {
    auto found = storage_->sessions.find(workspaceId);
    if (found == storage_->sessions.end()) return std::nullopt;
    // Returns a copy, so editing the result leaves the shared map unchanged.
    return found->second;
}

}  // namespace corvelane
