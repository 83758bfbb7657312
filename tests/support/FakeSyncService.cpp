/*
 * Push takes a batch row by row, either refusing a row against the newest entry of its entity or
 * appending it to the log, and pull cuts slices out of that log. An accepted row moves the log,
 * the newest copies and the sequence counter together; a refused one changes none of them.
 */
#include "FakeSyncService.h"

#include "core/sync/JSONText.h"
#include "core/sync/SyncV1Pull.h"
#include "core/sync/SyncV1Push.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvelane::test {

std::string FakeSyncService::push(const std::string& body) {
    auto batch = decodeJSONText<SyncV1PushBatch>(body);
    EXPECT_EQ(batch.itemCount, static_cast<std::int64_t>(batch.items.size()));
    SyncV1PushResponse response;
    response.serverTime = "2026-03-01T12:00:00Z";
    for (const auto& item : batch.items) {
        const std::string key = item.entityType + ":" + item.entityId;
        // A change that names no base (a row this device never pulled) is
        // taken as it is; one based on an older sequence is refused.
        auto base = item.payload.find("base_server_seq");
        auto latest = latest_.find(key);
        // With the latest sequence at 3, a base of 2 is refused and a base of 3 passes. A base
        // that isn't an integer counts as 0.
        if (base != item.payload.end() && latest != latest_.end() &&
            latest->second.sequence > base->second.intValue().value_or(0)) {
            response.rejected.push_back(
                {item.outboxId, "stale_base", "base is behind", latest->second.copy, latest->second.sequence});
            ++refusals;
            continue;
        }
        JSONValue::Object copy = item.payload;
        copy.erase("base_server_seq");
        // Counter and log grow together, so the change with sequence n sits at index n - 1, and
        // cursor "2" continues with sequence 3.
        const std::int64_t sequence = ++sequence_;
        log_.push_back(
            {item.entityType, item.entityId, item.operation == "delete" ? "delete" : "upsert", copy, sequence});
        latest_[key] = {sequence, copy};
        response.accepted.push_back({item.outboxId, std::nullopt, std::nullopt});
    }
    return encodeJSONText(response);
}

std::string FakeSyncService::pull(const std::optional<std::string>& cursor, std::optional<std::size_t> limit) {
    // A cursor beyond the log is cut back to its end and gives an empty page. With five changes,
    // cursor "3" and limit 1 give the fourth change and the next cursor "4".
    const std::size_t from = std::min<std::size_t>(cursor ? std::stoul(*cursor) : 0, log_.size());
    const std::size_t to = limit ? std::min(log_.size(), from + *limit) : log_.size();
    SyncV1PullResponse page;
    page.serverTime = "2026-03-01T12:00:00Z";
    page.workspaceId = workspaceId_;
    page.changes.assign(log_.begin() + static_cast<std::ptrdiff_t>(from), log_.begin() + static_cast<std::ptrdiff_t>(to));
    page.remoteCursor = std::to_string(to);
    return encodeJSONText(page);
}

}  // namespace corvelane::test
