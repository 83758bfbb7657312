// What the sync client reads is capped. An answer that never ends, or that
// announces more than the cap, ends its request as soon as the cap is
// passed, and the run with the text for it; the memory held meanwhile stays
// near the cap. A pull page over the cap is asked for again with half as many
// changes, so a page of large notes still arrives; one change over the cap
// ends the run with a text naming the cap and keeps the cursor before it.
#include "SyncFixture.h"

#include "core/base/JSONText.h"
#include "core/syncclient/SyncMessages.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

using namespace corvelane;
using namespace corvelane::test;

namespace {

const std::string kPush = "/api/v1/sync/push";
const std::string kPull = "/api/v1/sync/pull";
constexpr std::int64_t kMiB = 1024 * 1024;

// The limits the device asked its pulls for, in order.
std::vector<std::string> askedLimits(const FakeAccountService& service) {
    std::vector<std::string> limits;
    for (const auto& request : service.requestsTo(kPull)) limits.push_back(request.queryItem("limit").value_or("-"));
    return limits;
}

// A note the service holds as if another device had pushed it.
void seedRemoteNote(FakeAccountService& service, const std::string& id, std::size_t bodyBytes) {
    JSONValue::Object payload = JSONValue::decodeObject({{"id", id},
                                                         {"workspace_id", kSyncWorkspace},
                                                         {"title", id},
                                                         {"body_markdown", std::string(bodyBytes, 'n')},
                                                         {"source", "local"},
                                                         {"created_at", "2026-03-01T08:00:00Z"},
                                                         {"updated_at", "2026-03-01T08:00:00Z"},
                                                         {"revision", 1}});
    SyncV1PushItem item{"out_" + id, kSyncWorkspace, "note", id, "create", "2026-03-01T08:00:00Z", payload};
    service.withSync([&](FakeSyncService& sync) {
        return sync.push(encodeJSONText(SyncV1PushBatch::withItems("2026-03-01T08:00:00Z", {item})));
    });
}

TEST(SyncAnswerLimits, AnAnswerWithoutEndEndsTheRunNearItsCap) {
    struct Case {
        const char* what;
        std::string path;
        FakeReply reply;
        std::string message;
        std::int64_t capBytes;
        // The limits of the pulls asked for; empty for a failed push.
        std::vector<std::string> limits;
    };
    const std::string pagePrefix =
        R"({"protocol_version":1,"server_time":"t","changes":[{"entity_type":"note","entity_id":"nte_big",)"
        R"("operation":"upsert","payload":{"body_markdown":")";
    const Case cases[] = {
        {"a push answer without end", kPush, FakeReply::endless(200, R"({"protocol_version":1,"accepted":[")"),
         syncmessages::networkFailure, 16 * kMiB, {}},
        {"a push answer announcing 4 GiB", kPush,
         FakeReply::endless(200, "{", std::uint64_t{4} * 1024 * 1024 * 1024), syncmessages::networkFailure, 16 * kMiB,
         {}},
        {"a 429 without end still pauses", kPush, FakeReply::endless(429, "slow down "), syncmessages::rateLimited,
         16 * kMiB, {}},
        {"a pull page without end", kPull, FakeReply::endless(200, pagePrefix),
         syncmessages::changeTooLarge(256 * kMiB), 256 * kMiB,
         {"500", "250", "125", "62", "31", "15", "7", "3", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FakeAccountService service(kSyncWorkspace);
        SyncDevice device(dir.file("endless.sqlite"), service);
        device.onStore([&] { device.store->setSyncCursor("0", kSyncWorkspace); });
        TaskRecord task = device.createTask("waits");
        if (c.path == kPull) {
            ASSERT_EQ(device.sync(), SyncState::succeeded());
            device.createTask("waits too");
        }
        const FakeReply reply = c.reply;
        service.addRoute(c.path == kPush ? "POST" : "GET", c.path, true,
                         [reply](const RecordedRequest&) { return reply; });
        const std::string cursorBefore = *device.cursor();
        service.clearRequests();

        PeakMemory memory;
        ASSERT_TRUE(memory.measuring()) << "the peak of resident memory cannot be reset here";
        EXPECT_EQ(device.sync(std::chrono::seconds(30)), SyncState::failed(c.message));
        EXPECT_LT(memory.growthBytes(), c.capBytes + 64 * kMiB) << "peak growth " << memory.growthBytes();

        EXPECT_EQ(askedLimits(service), c.limits);
        EXPECT_EQ(device.cursor(), cursorBefore);
        EXPECT_TRUE(device.row("notes", "nte_big").is_null());
        EXPECT_EQ(device.pending().size(), c.path == kPush ? 1u : 0u) << "a row the answer did not settle waits";
        EXPECT_EQ(task.title, "waits");
    }
}

TEST(SyncAnswerLimits, APageOverTheCapIsAskedForAgainInSmallerPieces) {
    struct Case {
        const char* what;
        std::vector<std::size_t> noteBytes;
        SyncState expected;
        std::vector<std::string> limits;
        std::string cursorAfter;
    };
    // Under the 64 KiB cap: three notes of 15 KiB fit in a page, seven do not.
    const Case cases[] = {
        {"ten notes of 15 KiB arrive three at a time", std::vector<std::size_t>(10, 15 * 1024),
         SyncState::succeeded(), {"500", "250", "125", "62", "31", "15", "7", "3", "3", "3", "3", "3"}, "10"},
        {"one change over the cap stops the run after the ones before it", {1024, 100 * 1024, 1024},
         SyncState::failed(syncmessages::changeTooLarge(64 * 1024)),
         {"500", "250", "125", "62", "31", "15", "7", "3", "1", "1"}, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FakeAccountService service(kSyncWorkspace);
        SyncAnswerLimits limits;
        limits.pullPage = 64 * 1024;
        SyncDevice device(dir.file("pieces.sqlite"), service, 200, 500, "2026-03-01T09:00:00Z", limits);
        for (std::size_t i = 0; i < c.noteBytes.size(); ++i) {
            seedRemoteNote(service, "nte_" + std::to_string(i), c.noteBytes[i]);
        }
        EXPECT_EQ(device.sync(), c.expected);
        EXPECT_EQ(askedLimits(service), c.limits);
        EXPECT_EQ(device.cursor(), c.cursorAfter);
        const auto stored = device.count("select count(*) from notes;");
        EXPECT_EQ(stored, std::stoll(c.cursorAfter)) << "every change before the cursor, none after it";
    }
    EXPECT_EQ(syncmessages::changeTooLarge(256 * kMiB), "同步失败：一条远端变更超过 256 MiB 的单页上限，无法下载。");
}

}  // namespace
