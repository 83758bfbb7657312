/*
 * Checks an outbox row's type, entity id and payload before building its push item; an absent
 * result covers uncarried types and unusable rows alike, so telling them apart takes a separate
 * syncCarriesEntityType call.
 */
#include "core/syncclient/SyncPushItems.h"

#include "core/base/JSONDecodingError.h"
#include "core/base/JSONText.h"

#include <algorithm>

namespace corvelane {

bool syncCarriesEntityType(std::string_view entityType) {
    return std::find(syncPushEntityTypes.begin(), syncPushEntityTypes.end(), entityType) != syncPushEntityTypes.end();
}

std::optional<SyncV1PushItem> syncPushItem(const SyncOutboxItem& row) {
    if (row.entityId.empty() || !syncCarriesEntityType(row.entityType)) return std::nullopt;
    JSONValue::Object payload;
    try {
        const nlohmann::json parsed = parseJSONText(row.payloadJson);
        // Texts such as `[1]` or `null` are valid JSON and parse without an error, so they are
        // turned away here.
        if (!parsed.is_object()) return std::nullopt;
        payload = JSONValue::decodeObject(parsed);
    } catch (const JSONDecodingError&) {
        return std::nullopt;
    }
    return SyncV1PushItem{row.id, row.workspaceId, row.entityType, row.entityId, row.operation, row.createdAt,
                          std::move(payload)};
}

}  // namespace corvelane
