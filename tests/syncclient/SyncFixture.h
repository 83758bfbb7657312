// Helpers of the sync client and coordinator suites: a device is one store
// file owned by its own serial queue (as the bridge owns its connection),
// with a write gateway, a fixed clock and a coordinator that talks to the
// loopback fake account service through the real libcurl session.
#pragma once

#include "support/TestEngine.h"
#include "core/base/Clock.h"
#include "core/store/StoreConnection.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SyncPayloads.h"
#include "core/store/WriteGateway.h"
#include "core/syncclient/StoreExecutor.h"
#include "core/syncclient/SyncCoordinator.h"
#include "core/syncclient/SyncV1Client.h"
#include "platform/SerialQueue.h"
#include "platform/net/CurlURLSession.h"
#include "support/Deadline.h"
#include "support/FakeAccountService.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace corvelane::test {

inline constexpr const char* kSyncWorkspace = "ws_sync";
// Every run of a loopback test ends in a fraction of this.
inline constexpr std::chrono::milliseconds kRunDeadline{5000};
inline constexpr const char* kToken = "tok_device";

inline std::shared_ptr<platform::SyncURLSession> sharedCurlSession() {
    static auto session = std::make_shared<platform::CurlURLSession>();
    return session;
}

struct OutboxState {
    std::string status;
    std::string message;
    bool operator==(const OutboxState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const OutboxState& state) {
    return out << state.status << " / " << state.message;
}

class SyncDevice {
public:
    SyncDevice(const std::string& path, FakeAccountService& service, std::int64_t batchSize = 200,
               std::int64_t pages = 500, const std::string& now = "2026-03-01T09:00:00Z",
               SyncAnswerLimits limits = {})
        : clock(std::make_shared<FixedClock>(now)) {
        store = queue.sync([&] { return std::make_shared<SQLiteTaskStore>(path); });
        gateway = std::make_unique<WriteGateway>(store, clock, standardNoteWriteHooks(*test::testEngine()));
        coordinator = std::make_shared<SyncCoordinator>(
            std::make_shared<SyncV1Client>(service.baseURL(), kToken, sharedCurlSession(), limits), store,
            kSyncWorkspace, batchSize, pages, std::make_shared<SerialQueueStoreExecutor>(queue), clock);
    }

    template <typename Work>
    auto onStore(Work&& work) {
        return queue.sync(std::forward<Work>(work));
    }

    // One run, which must end within `limit`: the push and pull loops are
    // loops, and one that never ends fails its test here, not at the test
    // runner's time-out.
    SyncState sync(std::chrono::milliseconds limit = kRunDeadline) {
        withinDeadline(limit, "a sync run", [&] { coordinator->sync(); });
        return coordinator->state();
    }

    TaskRecord createTask(const std::string& title) {
        return onStore([&] { return gateway->createTask(title, kSyncWorkspace, "local"); });
    }
    // A local edit as the write gateway makes one: raised revision, the
    // clock's time and a pending "update" row with the row's payload.
    void editTask(const std::string& id, const std::function<void(TaskRecord&)>& change) {
        onStore([&] {
            store->transaction([&] {
                TaskRecord task = store->task(id, kSyncWorkspace);
                change(task);
                task.revision += 1;
                task.updatedAt = clock->nowISO8601();
                store->updateTask(task);
                store->enqueueOutbox(kSyncWorkspace, "task", id, "update", syncPayload(task), task.updatedAt);
            });
        });
    }
    NoteRecord createNote(const std::string& id, const std::string& title) {
        NoteRecord note;
        note.id = id;
        note.workspaceId = kSyncWorkspace;
        note.title = title;
        note.bodyMarkdown = "plain text";
        note.source = "local";
        note.createdAt = note.updatedAt = clock->nowISO8601();
        onStore([&] {
            store->transaction([&] {
                store->ensureWorkspace(kSyncWorkspace, note.updatedAt);
                store->insertNote(note);
                store->recordNoteWrite(note, "create");
            });
        });
        return note;
    }
    void editNote(const std::string& id, const std::function<void(NoteRecord&)>& change) {
        onStore([&] {
            store->transaction([&] {
                NoteRecord note = store->note(id, kSyncWorkspace, true);
                change(note);
                note.revision += 1;
                note.updatedAt = clock->nowISO8601();
                store->updateNote(note, true);
                store->recordNoteWrite(note, "update");
            });
        });
    }
    // An outbox row written as it is, for rows no writer would make.
    void insertOutboxRow(const std::string& id, const std::string& entityType, const std::string& entityId,
                         const std::string& payloadJson) {
        onStore([&] {
            store->ensureWorkspace(kSyncWorkspace, clock->nowISO8601());
            StoreConnection::of(*store).run(
                "insert into sync_outbox(id, workspace_id, entity_type, entity_id, operation, payload_json, status, "
                "created_at) values(?, ?, ?, ?, 'update', ?, 'pending', ?);",
                {id, kSyncWorkspace, entityType, entityId, payloadJson, clock->nowISO8601()});
        });
    }
    OutboxState outbox(const std::string& id) {
        return onStore([&] {
            auto statement = StoreConnection::of(*store).prepare(
                "select status, coalesce(error_message, '') from sync_outbox where id = ?;", {id});
            if (!statement.step()) return OutboxState{"missing", ""};
            return OutboxState{statement.text(0), statement.text(1)};
        });
    }
    // Column 0 of the first row as text.
    std::string text(const std::string& sql) {
        return onStore([&] {
            auto statement = StoreConnection::of(*store).prepare(sql);
            return statement.step() ? statement.text(0) : std::string("<no row>");
        });
    }
    std::int64_t count(const std::string& sql) {
        return onStore([&] { return StoreConnection::of(*store).int64(sql); });
    }
    std::optional<std::string> cursor() {
        return onStore([&] { return store->syncCursor(kSyncWorkspace); });
    }
    std::vector<SyncOutboxItem> pending() {
        return onStore([&] { return store->pendingOutboxItems(kSyncWorkspace); });
    }
    nlohmann::json row(const std::string& table, const std::string& id) {
        return onStore([&]() -> nlohmann::json {
            auto statement = StoreConnection::of(*store).prepare("select * from " + table + " where id = ?;", {id});
            if (!statement.step()) return nullptr;
            return statement.dictionary();
        });
    }

    SerialQueue queue{"sync-store"};
    std::shared_ptr<SQLiteTaskStore> store;
    std::shared_ptr<FixedClock> clock;
    std::unique_ptr<WriteGateway> gateway;
    std::shared_ptr<SyncCoordinator> coordinator;
};

// A remote task change as the service would send it.
inline nlohmann::json remoteTaskChange(const std::string& id, const std::string& title, std::int64_t sequence,
                                       const std::string& workspaceId = kSyncWorkspace) {
    return {{"entity_type", "task"},
            {"entity_id", id},
            {"operation", "upsert"},
            {"sequence", sequence},
            {"payload",
             {{"id", id},
              {"workspace_id", workspaceId},
              {"title", title},
              {"status", "open"},
              {"source", "local"},
              {"created_at", "2026-03-01T08:00:00Z"},
              {"updated_at", "2026-03-01T08:00:00Z"},
              {"revision", 1}}}};
}

}  // namespace corvelane::test
