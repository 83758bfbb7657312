#include "core/syncclient/SyncPushItems.h"

#include "core/sync/JSONDecodingError.h"
#include "core/sync/JSONText.h"

#include <algorithm>

namespace corvelane {

std::optional<SyncV1PushItem> syncPushItem(const SyncOutboxItem& row) {
    if (row.entityId.empty()) return std::nullopt;
    if (std::find(syncPushEntityTypes.begin(), syncPushEntityTypes.end(), row.entityType) ==
        syncPushEntityTypes.end()) {
        return std::nullopt;
    }
    JSONValue::Object payload;
    try {
        const nlohmann::json parsed = parseJSONText(row.payloadJson);
        if (!parsed.is_object()) return std::nullopt;
        payload = JSONValue::decodeObject(parsed);
    } catch (const JSONDecodingError&) {
        return std::nullopt;
    }
    return SyncV1PushItem{row.id, row.workspaceId, row.entityType, row.entityId, row.operation, row.createdAt,
                          std::move(payload)};
}

}  // namespace corvelane
