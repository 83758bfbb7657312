// One stored conversation with the agent assistant: its conversation id and
// its messages in conversation order, the newest last, with the JSON document
// form under which a workspace's transcript is kept in the user defaults.
// That form is the contract for any writer: every key is required, other
// keys are ignored, and one bad entry makes the whole document unreadable.
// Plain values; any thread.
#pragma once

#include "core/base/JSONDecodingError.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace corvelane {

struct AgentTranscriptEntry {
    enum class Role { user, assistant };

    // The hyphenated 36-character form, upper-case whatever the stored
    // letters' case, so that two texts of one UUID compare equal.
    std::string id;
    Role role = Role::user;
    std::string message;
    // Seconds, with fraction, since 2001-01-01T00:00:00Z.
    double createdAt = 0;

    bool operator==(const AgentTranscriptEntry&) const = default;

    // Throws JSONDecodingError naming the first key at fault.
    static AgentTranscriptEntry fromJSON(const nlohmann::json& node, const std::string& path);
    nlohmann::ordered_json toJSON() const;
};

const char* toRawValue(AgentTranscriptEntry::Role role);
std::optional<AgentTranscriptEntry::Role> agentTranscriptRoleFromRawValue(const std::string& raw);

// The canonical upper-case form of a hyphenated UUID text (either letter
// case), or nothing when the text is not one.
std::optional<std::string> canonicalUUIDText(const std::string& text);

struct AgentTranscriptSession {
    std::string conversationId;
    std::vector<AgentTranscriptEntry> entries;

    bool operator==(const AgentTranscriptSession&) const = default;

    static AgentTranscriptSession fromJSON(const nlohmann::json& node, const std::string& path);
    nlohmann::ordered_json toJSON() const;
};

// The stored document: UTF-8 JSON text of one session.
std::string encodeAgentTranscriptSession(const AgentTranscriptSession& session);
// Throws JSONDecodingError (dataCorrupted for text that is not JSON).
AgentTranscriptSession decodeAgentTranscriptSession(const std::string& bytes);

}  // namespace corvelane
