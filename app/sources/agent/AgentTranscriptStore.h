// Where each workspace's agent transcript is kept: one conversation per
// workspace id. `load` never fails: a missing, unreadable or ill-formed
// transcript reads as nothing, and the stored value is left as it is.
//
// UserDefaultsAgentTranscriptStore reads the data value under keyPrefix +
// workspace id (no separator added; the application's prefix
// "corvelane.agent.transcript." ends in its own full stop) and decodes the
// UTF-8 JSON document of AgentTranscriptSession. The user defaults may be
// read from any thread.
//
// InMemoryAgentTranscriptStore keeps sessions in a map that every copy of the
// store shares and that goes with the last copy. Its map has no lock: main
// thread only, like the workspace model that owns it.
#pragma once

#include "app/sources/agent/AgentTranscript.h"
#include "platform/UserDefaults.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class AgentTranscriptStore {
public:
    virtual ~AgentTranscriptStore() = default;
    virtual std::optional<AgentTranscriptSession> load(const std::string& workspaceId) const = 0;
};

inline constexpr const char* agentTranscriptKeyPrefix = "corvelane.agent.transcript.";

class UserDefaultsAgentTranscriptStore final : public AgentTranscriptStore {
public:
    UserDefaultsAgentTranscriptStore(UserDefaults defaults, std::string keyPrefix)
        : defaults_(std::move(defaults)), keyPrefix_(std::move(keyPrefix)) {}

    const UserDefaults& defaults() const { return defaults_; }
    const std::string& keyPrefix() const { return keyPrefix_; }
    std::string key(const std::string& workspaceId) const { return keyPrefix_ + workspaceId; }

    std::optional<AgentTranscriptSession> load(const std::string& workspaceId) const override;

private:
    UserDefaults defaults_;
    std::string keyPrefix_;
};

class InMemoryAgentTranscriptStore final : public AgentTranscriptStore {
public:
    struct Storage {
        std::map<std::string, AgentTranscriptSession> sessions;
    };

    InMemoryAgentTranscriptStore() : storage_(std::make_shared<Storage>()) {}
    explicit InMemoryAgentTranscriptStore(std::map<std::string, AgentTranscriptSession> sessions)
        : storage_(std::make_shared<Storage>(Storage{std::move(sessions)})) {}

    // The shared map; a change through one copy shows through every other.
    Storage& storage() const { return *storage_; }

    std::optional<AgentTranscriptSession> load(const std::string& workspaceId) const override;

private:
    std::shared_ptr<Storage> storage_;
};

}  // namespace corvelane
