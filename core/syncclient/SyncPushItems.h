// The conversion of one outbox row into the push item offered to the
// account service. The store queues rows of a few entity types the protocol
// does not carry (customers, messages): those are no push items and are left
// as they are. A row of a carried type is unusable when its entity id is
// empty or its payload is not a JSON object; unusable rows are never sent.
//
// Pure function; any thread.
#pragma once

#include "core/store/Records.h"
#include "core/sync/SyncV1Push.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvelane {

// The entity types a push may carry, in the protocol's order.
inline constexpr std::array<std::string_view, 7> syncPushEntityTypes{
    "task", "note", "tag", "entity_tag", "link", "smart_list", "smart_list_member"};

// Whether rows of `entityType` are offered to the service at all.
bool syncCarriesEntityType(std::string_view entityType);

// The push item of `row`, or absent when the row is unusable or of a type
// the protocol does not carry.
std::optional<SyncV1PushItem> syncPushItem(const SyncOutboxItem& row);

}  // namespace corvelane
