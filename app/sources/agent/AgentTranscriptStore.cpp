#include "app/sources/agent/AgentTranscriptStore.h"

#include "core/base/JSONDecodingError.h"

namespace corvelane {

std::optional<AgentTranscriptSession> UserDefaultsAgentTranscriptStore::load(const std::string& workspaceId) const {
    std::optional<std::string> bytes;
    try {
        bytes = defaults_.data(key(workspaceId));
    } catch (const std::exception&) {
        // A file that cannot be read is no transcript, like any other failure.
        return std::nullopt;
    }
    if (!bytes) return std::nullopt;
    try {
        return decodeAgentTranscriptSession(*bytes);
    } catch (const JSONDecodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<AgentTranscriptSession> InMemoryAgentTranscriptStore::load(const std::string& workspaceId) const {
    auto found = storage_->sessions.find(workspaceId);
    if (found == storage_->sessions.end()) return std::nullopt;
    return found->second;
}

}  // namespace corvelane
