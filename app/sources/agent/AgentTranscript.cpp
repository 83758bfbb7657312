/*
 * Reads and writes a conversation as one JSON document, checking each entry's id and role beyond
 * their mere JSON type. A session decodes its entries in array order, and an exception from one of
 * them passes straight through, so no shortened conversation comes out. Ids are brought to upper
 * case on reading; writing emits the members as they stand.
 */
#include "app/sources/agent/AgentTranscript.h"

#include "app/sources/agent/AgentRecordFields.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/JSONText.h"

namespace corvelane {

// Whatever is not user is written as "assistant", so a further role would need its own branch here
// and in the reverse lookup below.
const char* toRawValue(AgentTranscriptEntry::Role role) {
    return role == AgentTranscriptEntry::Role::user ? "user" : "assistant";
}

std::optional<AgentTranscriptEntry::Role> agentTranscriptRoleFromRawValue(const std::string& raw) {
    if (raw == "user") return AgentTranscriptEntry::Role::user;
    if (raw == "assistant") return AgentTranscriptEntry::Role::assistant;
    return std::nullopt;
}

// Checks the shape only: 32 hexadecimal digits and 4 hyphens make 36 characters. The version and
// variant digits are not examined, and braces or a form without hyphens fail on length.
std::optional<std::string> canonicalUUIDText(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    std::string canonical = text;
    for (std::size_t i = 0; i < canonical.size(); ++i) {
        char& c = canonical[i];
        // The groups hold 8, 4, 4, 4 and 12 digits, which puts the hyphens at 8, 13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
        } else if (c >= 'a' && c <= 'f') {
            // Shifts the letter by its distance from 'a': 'c' is 2 past it and becomes 'C'.
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    return canonical;
}

AgentTranscriptEntry AgentTranscriptEntry::fromJSON(const nlohmann::json& node, const std::string& path) {
    agent::RecordFieldReader reader(node, path);
    AgentTranscriptEntry entry;
    auto id = canonicalUUIDText(reader.requiredText("id"));
    // Malformed UUID text is reported like a wrong type, for example at "entries[0].id".
    if (!id) throw JSONDecodingError::typeMismatch(reader.pathOf("id"));
    entry.id = *id;
    auto role = agentTranscriptRoleFromRawValue(reader.requiredText("role"));
    if (!role) throw JSONDecodingError::typeMismatch(reader.pathOf("role"));
    entry.role = *role;
    entry.message = reader.requiredText("message");
    // Any JSON number passes, whole or negative; no range or order between entries is checked.
    entry.createdAt = reader.requiredNumber("createdAt");
    return entry;
}

nlohmann::ordered_json AgentTranscriptEntry::toJSON() const {
    return {{"id", id}, {"role", toRawValue(role)}, {"message", message}, {"createdAt", createdAt}};
}

AgentTranscriptSession AgentTranscriptSession::fromJSON(const nlohmann::json& node, const std::string& path) {
    agent::RecordFieldReader reader(node, path);
    AgentTranscriptSession session;
    session.conversationId = reader.requiredText("conversationId");
    session.entries = reader.requiredList<AgentTranscriptEntry>("entries");
    return session;
}

nlohmann::ordered_json AgentTranscriptSession::toJSON() const {
    // Made an array up front so that a session without entries writes [] and not null, which
    // reading would refuse.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& entry : entries) list.push_back(entry.toJSON());
    return {{"conversationId", conversationId}, {"entries", std::move(list)}};
}

std::string encodeAgentTranscriptSession(const AgentTranscriptSession& session) {
    return canonicalJSON(session.toJSON());
}

AgentTranscriptSession decodeAgentTranscriptSession(const std::string& bytes) {
    return AgentTranscriptSession::fromJSON(parseJSONText(bytes), std::string());
}

}  // namespace corvelane
