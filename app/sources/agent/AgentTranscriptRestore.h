// The agent conversation state the workspace model shows, and the rule by
// which the model fills it once at start-up from its transcript store: the
// stored conversation when there is one (with the last assistant message as
// the assistant's current message), else a fresh conversation.
// Pure apart from the random conversation ids; any thread.
#pragma once

#include "app/sources/agent/AgentTranscriptStore.h"

#include <string>
#include <vector>

namespace corvelane {

struct AgentConversationState {
    std::string conversationId;
    std::vector<AgentTranscriptEntry> transcript;
    std::string assistantMessage;
    bool operator==(const AgentConversationState&) const = default;
};

// A new random UUID in its 36-character upper-case form.
std::string newAgentConversationId();

// The state of a model just created: a fresh id, no messages.
AgentConversationState freshAgentConversation();

// Loads the workspace's transcript; with none, a fresh conversation with yet
// another new id.
AgentConversationState restoreAgentTranscript(const AgentTranscriptStore& store, const std::string& workspaceId);

}  // namespace corvelane
