// SyncV1Change: one remote change of version 1 of the sync protocol, as
// pulled from the account service, handed over by the web interface, built
// from a server copy, or produced by the calendar and reminders import. The
// store's remote-change application takes it as its unit.
//
// JSON keys: entity_type, entity_id, operation, payload (an object) required;
// sequence (the service's sequence number of the change) optional, left out
// when absent. Plain value; any thread.
#pragma once

#include "core/base/JSONValue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace corvelane {

struct SyncV1Change {
    std::string entityType;
    std::string entityId;
    std::string operation;
    JSONValue::Object payload;
    std::optional<std::int64_t> sequence;

    // Throws JSONDecodingError naming the key at fault under `path`.
    static SyncV1Change fromJSON(const nlohmann::json& node, const std::string& path = {});
    nlohmann::json toJSON() const;
    bool operator==(const SyncV1Change&) const = default;
};

}  // namespace corvelane
