// The pull side of version 1 of the sync protocol: one page of remote changes
// for a workspace, with the cursor to ask for the next page.
//
// Encodes to and decodes from one JSON object: protocol_version, server_time
// and changes required; workspace_id and remote_cursor optional (left out
// when absent, absent when missing or null). Unknown keys are ignored.
//
// Plain value; any thread.
#pragma once

#include "core/sync/SyncV1Change.h"
#include "core/sync/SyncV1Protocol.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

struct SyncV1PullResponse {
    std::int64_t protocolVersion = kSyncProtocolVersion;  // protocol_version
    std::string serverTime;                               // server_time
    std::optional<std::string> workspaceId;               // workspace_id
    std::optional<std::string> remoteCursor;              // remote_cursor
    std::vector<SyncV1Change> changes;

    static SyncV1PullResponse fromJSON(const nlohmann::json& node, const std::string& path = {});
    nlohmann::json toJSON() const;
    bool operator==(const SyncV1PullResponse&) const = default;
};

}  // namespace corvelane
