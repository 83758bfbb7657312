// Where the synchronisation of one workspace stands: never run, running,
// last run succeeded, or last run failed with a message for the user (one
// of the coordinator's fixed Chinese texts).
//
// A plain value; any thread.
#pragma once

#include <string>

namespace corvelane {

class SyncState {
public:
    enum class Kind { idle, syncing, succeeded, failed };

    static SyncState idle() { return SyncState(Kind::idle, {}); }
    static SyncState syncing() { return SyncState(Kind::syncing, {}); }
    static SyncState succeeded() { return SyncState(Kind::succeeded, {}); }
    static SyncState failed(std::string message) { return SyncState(Kind::failed, std::move(message)); }

    Kind kind() const { return kind_; }
    // The user's text of `failed`; empty otherwise.
    const std::string& message() const { return message_; }
    // idle, syncing, succeeded or failed("...").
    std::string describe() const;

    bool operator==(const SyncState&) const = default;

private:
    SyncState(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
};

}  // namespace corvelane
