/*
 * Builds the conversation state either from what the store returns or from scratch with a new
 * random id. The two cases never mix: a stored session keeps its own id.
 */
#include "app/sources/agent/AgentTranscriptRestore.h"

#include "core/base/Identifiers.h"

namespace corvelane {

std::string newAgentConversationId() { return uuidUppercase(); }

AgentConversationState freshAgentConversation() { return {newAgentConversationId(), {}, {}}; }

AgentConversationState restoreAgentTranscript(const AgentTranscriptStore& store, const std::string& workspaceId) {
    auto session = store.load(workspaceId);
    if (!session) return freshAgentConversation();
    // The entries are moved out, so session must not be read for them after this line.
    AgentConversationState state{session->conversationId, std::move(session->entries), {}};
    // Searches from the newest entry back; for assistant "A", assistant "B", user "C" it picks
    // "B". With no assistant entry the message stays empty.
    for (auto entry = state.transcript.rbegin(); entry != state.transcript.rend(); ++entry) {
        if (entry->role == AgentTranscriptEntry::Role::assistant) {
            state.assistantMessage = entry->message;
            break;
        }
    }
    return state;
}

}  // namespace corvelane
