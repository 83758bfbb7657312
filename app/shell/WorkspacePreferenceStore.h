// Where the model keeps the id of the active workspace between runs. The
// user-defaults store reads and writes "corvelane.activeWorkspaceId" in the
// standard user defaults (a stored text, the empty one included, is a
// workspace id; anything else is none); the in-memory store forgets at exit
// and is what a model on an override database uses, so such a model never
// changes the real channel's choice. Main context only.
#pragma once

#include "platform/UserDefaults.h"

#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class WorkspacePreferenceStore {
public:
    virtual ~WorkspacePreferenceStore() = default;
    virtual std::optional<std::string> load() = 0;
    // Throws what the backing store throws (UserDefaultsError).
    virtual void save(const std::string& workspaceId) = 0;
};

class UserDefaultsWorkspacePreferenceStore final : public WorkspacePreferenceStore {
public:
    static constexpr const char* kKey = "corvelane.activeWorkspaceId";

    explicit UserDefaultsWorkspacePreferenceStore(std::shared_ptr<UserDefaults> defaults)
        : defaults_(std::move(defaults)) {}

    std::optional<std::string> load() override {
        auto value = defaults_->value(kKey);
        if (!value || !value->is_string()) return std::nullopt;
        return value->get<std::string>();
    }
    void save(const std::string& workspaceId) override { defaults_->setString(kKey, workspaceId); }

private:
    std::shared_ptr<UserDefaults> defaults_;
};

class InMemoryWorkspacePreferenceStore final : public WorkspacePreferenceStore {
public:
    std::optional<std::string> load() override { return value; }
    void save(const std::string& workspaceId) override { value = workspaceId; }

    std::optional<std::string> value;
};

}  // namespace corvelane
