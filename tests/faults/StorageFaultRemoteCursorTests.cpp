// A full disk while the page applies a page of remote changes: a change the
// storage could not take stops the cursor where it was, so the next pull
// sees the change again; a change refused for its content beside it does
// not change that, and a cursor write the disk refuses fails the call with
// the cursor untouched. With room again the same changes apply and the
// cursor moves.
#include "FaultFixture.h"

#include "core/services/InterfaceOutbox.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <optional>

namespace corvelane::test {
namespace {

using nlohmann::json;

json remoteTask(const std::string& id, std::int64_t sequence) {
    return {{"entity_type", "task"},
            {"entity_id", id},
            {"operation", "upsert"},
            {"sequence", sequence},
            {"payload",
             {{"id", id},
              {"workspace_id", kFaultWorkspace},
              {"title", "remote " + id},
              {"status", "open"},
              {"source", "local"},
              {"created_at", "2026-03-01T08:00:00Z"},
              {"updated_at", "2026-03-01T08:00:00Z"},
              {"revision", 1}}}};
}

const json kMalformed = {{"entity_type", "task"}, {"entity_id", "x"}, {"operation", "rename"}, {"payload", json::object()}};

class StorageFaultRemoteCursorTest : public StoreFaultTest {};

TEST_F(StorageFaultRemoteCursorTest, aChangeTheDiskRefusedHoldsTheCursor) {
    struct Case {
        const char* name;
        json changes;
        std::int64_t failedOnFullDisk;
        std::int64_t appliedLater;
    };
    const Case cases[] = {
        {"one sound change", json::array({remoteTask("tsk_a", 1)}), 1, 1},
        {"a malformed change beside it", json::array({kMalformed, remoteTask("tsk_b", 2)}), 2, 1},
    };
    auto store = open();
    store->setSyncCursor("c0", kFaultWorkspace);
    int page = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string held = store->syncCursor(kFaultWorkspace).value_or("<none>");
        const std::string next = "c" + std::to_string(++page);
        const json input = {{"changes", c.changes}, {"remote_cursor", next}};
        const long refusedBefore = FaultVfs::refusedWrites();
        json reply;
        {
            DiskFull full(folder());
            reply = applyReactRemoteChanges(*store, input, kFaultWorkspace);
        }
        EXPECT_GT(FaultVfs::refusedWrites(), refusedBefore) << "the fault was never reached";
        EXPECT_EQ(reply["applied"], 0);
        EXPECT_EQ(reply["failed"], c.failedOnFullDisk);
        EXPECT_EQ(reply["cursor_updated"], false);
        EXPECT_EQ(reply["last_error"], "sqlite(\"database or disk is full\")");
        EXPECT_EQ(store->syncCursor(kFaultWorkspace), std::optional<std::string>(held));
        EXPECT_EQ(store->transactionDepth(), 0);

        json again = applyReactRemoteChanges(*store, input, kFaultWorkspace);
        EXPECT_EQ(again["applied"], c.appliedLater);
        EXPECT_EQ(again["cursor_updated"], true);
        EXPECT_EQ(store->syncCursor(kFaultWorkspace), std::optional<std::string>(next));
    }
    EXPECT_EQ(taskTitles(*store), (std::set<std::string>{"remote tsk_a", "remote tsk_b"}));
    EXPECT_EQ(integrity(*store), "ok");
}

TEST_F(StorageFaultRemoteCursorTest, aCursorWriteTheDiskRefusedFailsTheCall) {
    auto store = open();
    store->setSyncCursor("c0", kFaultWorkspace);
    const json input = {{"changes", json::array({kMalformed})}, {"remote_cursor", "c1"}};
    {
        DiskFull full(folder());
        try {
            applyReactRemoteChanges(*store, input, kFaultWorkspace);
            ADD_FAILURE() << "the cursor was written on a full disk";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error.describe(), "sqlite(\"database or disk is full\")");
        }
    }
    EXPECT_EQ(store->syncCursor(kFaultWorkspace), std::optional<std::string>("c0"));
    EXPECT_EQ(applyReactRemoteChanges(*store, input, kFaultWorkspace)["cursor_updated"], true);
    EXPECT_EQ(store->syncCursor(kFaultWorkspace), std::optional<std::string>("c1"));
}

}  // namespace
}  // namespace corvelane::test
