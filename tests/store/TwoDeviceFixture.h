// Two stores on two files acting as two devices of one account, and the
// in-memory sync service between them. A device's sync runs as the
// coordinator runs it: push until nothing is pending (settling stale-base
// refusals through the store), then pull one page and apply it. Every
// request and answer goes through the wire records' JSON form.
// One test thread drives both devices.
#pragma once

#include "support/TestEngine.h"
#include "core/base/Clock.h"
#include "core/store/StoreConnection.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/WriteGateway.h"
#include "core/base/JSONText.h"
#include "core/sync/SyncV1Pull.h"
#include "core/sync/SyncV1Push.h"
#include "support/FakeSyncService.h"
#include "RemoteChangeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvelane::test {

inline constexpr const char* kAccountWorkspace = "ws_account";

struct Device {
    Device(const std::string& path, const std::string& now)
        : store(std::make_shared<SQLiteTaskStore>(path)), clock(std::make_shared<FixedClock>(now)),
          gateway(store, clock, standardNoteWriteHooks(*test::testEngine())) {}

    std::shared_ptr<SQLiteTaskStore> store;
    std::shared_ptr<FixedClock> clock;
    WriteGateway gateway;

    void sync(FakeSyncService& service) {
        const std::string ws = kAccountWorkspace;
        store->retryFailedOutbox(ws);
        for (int pass = 0;; ++pass) {
            ASSERT_LT(pass, 10) << "pushing never settles";
            auto pending = store->pendingOutboxItems(ws);
            if (pending.empty()) break;
            std::vector<SyncV1PushItem> items;
            for (const auto& row : pending) {
                items.push_back({row.id, row.workspaceId, row.entityType, row.entityId, row.operation, row.createdAt,
                                 *JSONValue::parse(row.payloadJson).objectValue()});
            }
            auto answer = decodeJSONText<SyncV1PushResponse>(
                service.push(encodeJSONText(SyncV1PushBatch::withItems("2026-03-01T12:00:00Z", items))));
            std::vector<std::string> accepted;
            for (const auto& entry : answer.accepted) accepted.push_back(entry.outboxId);
            for (const auto& entry : answer.rejected) {
                auto row =
                    std::find_if(pending.begin(), pending.end(), [&](auto& p) { return p.id == entry.outboxId; });
                ASSERT_NE(row, pending.end());
                ASSERT_EQ(entry.code, "stale_base");
                store->resolveStaleBaseRejection(ws, row->entityType, row->entityId, *entry.serverCopy,
                                                 entry.lastSequence);
                accepted.push_back(entry.outboxId);
            }
            store->markOutboxPushed(accepted, ws, {});
        }
        auto page = decodeJSONText<SyncV1PullResponse>(service.pull(store->syncCursor(ws)));
        for (const auto& change : page.changes) store->applyRemote(change, ws);
        store->setSyncCursor(*page.remoteCursor, ws);
    }

    nlohmann::json row(const std::string& table, const std::string& id) {
        return rowOf(StoreConnection::of(*store), table, id);
    }
};

}  // namespace corvelane::test
