// The sync coordinator over a real store file, owned by its serial queue,
// against the loopback fake account service: the run's edge cases, the push
// loop's end, bad answers, the 429 pause and a sync() during a run.
#include "SyncFixture.h"
#include "core/store/StoreConnection.h"

#include "core/base/JSONText.h"
#include "core/syncclient/SyncMessages.h"

#include <gtest/gtest.h>

#include <thread>

using namespace corvelane;
using namespace corvelane::test;

namespace {

// Runs whole syncs and judges each from three sides: the state the coordinator ends in, the
// requests the fake recorded, and the outbox rows and cursor left in the store. A run puts failed
// rows back, pushes pending rows batch by batch until none can be sent, and then pulls pages from
// the saved cursor. An unusable push answer ends the run before the pull. Tests script the service
// before calling sync(), since the run reads its answers as it goes.
const std::string kPush = "/api/v1/sync/push";
const std::string kPull = "/api/v1/sync/pull";

// A task the service holds as if another device had pushed it.
void seedRemoteTask(FakeAccountService& service, const std::string& id, const std::string& title) {
    // Only the payload is taken from this change; the push item built around it supplies the ids
    // and the operation. The push goes straight to the fake's sync object, not over HTTP.
    const auto change = remoteTaskChange(id, title, 0);
    SyncV1PushItem item{"out_remote_" + id, kSyncWorkspace, "task", id, "create", "2026-03-01T08:00:00Z",
                        JSONValue::decodeObject(change["payload"])};
    service.withSync([&](FakeSyncService& sync) {
        return sync.push(encodeJSONText(SyncV1PushBatch::withItems("2026-03-01T08:00:00Z", {item})));
    });
}

// Reads the item count of each batch from the recorded bodies, in order of arrival. One comparison
// with {200, 200, 50} thus checks the number of pushes, their sizes and their order.
std::vector<std::int64_t> pushedItemCounts(const FakeAccountService& service) {
    std::vector<std::int64_t> counts;
    for (const auto& request : service.requestsTo(kPush)) {
        counts.push_back(decodeJSONText<SyncV1PushBatch>(request.body).itemCount);
    }
    return counts;
}

// The service member is for tests with a single device. Tests that loop over cases create a fresh
// service for each and take just the directory from here, with a separate store file per case.
class SyncCoordinatorTest : public ::testing::Test {
protected:
    TempDir dir;
    FakeAccountService service{kSyncWorkspace};
};

TEST_F(SyncCoordinatorTest, EdgeCasesOfOneRun) {
    // setUp fills the store and scripts the service before the run, and check inspects both after
    // it. Both get the device and the service as arguments because every case has its own pair.
    struct Case {
        const char* what;
        std::int64_t batchSize;
        std::int64_t pages;
        std::function<void(SyncDevice&, FakeAccountService&)> setUp;
        SyncState expected;
        std::function<void(SyncDevice&, FakeAccountService&)> check;
    };
    const Case cases[] = {
        {"limits below 1 are raised to 1", 0, -5,
         [](SyncDevice& d, FakeAccountService&) {
             d.createTask("one");
             d.createTask("two");
         },
         SyncState::succeeded(),
         [](SyncDevice& d, FakeAccountService& s) {
             // Values of 0 and -5 are raised, not refused. With a batch size of 1 the two tasks
             // need two pushes, and with a cap of one page the pull stops after its first request.
             EXPECT_EQ(d.coordinator->pushBatchSize(), 1);
             EXPECT_EQ(d.coordinator->maxPullPages(), 1);
             EXPECT_EQ(pushedItemCounts(s), (std::vector<std::int64_t>{1, 1}));
             EXPECT_EQ(s.requestsTo(kPull).size(), 1u) << "a second page would follow without the cap";
         }},
        {"450 rows go as 200, 200 and 50", 200, 500,
         [](SyncDevice& d, FakeAccountService&) {
             d.onStore([&] {
                 // One transaction spares the store 450 separate commits.
                 d.store->transaction([&] {
                     for (int i = 0; i < 450; ++i) d.gateway->createTask("task " + std::to_string(i), kSyncWorkspace, "local");
                 });
             });
         },
         SyncState::succeeded(),
         [](SyncDevice& d, FakeAccountService& s) {
             EXPECT_EQ(pushedItemCounts(s), (std::vector<std::int64_t>{200, 200, 50}));
             EXPECT_EQ(d.count("select count(*) from sync_outbox where status = 'pushed';"), 450);
             // This 500 is the number of changes asked for per page. The 500 in the case's own
             // settings is the cap on pages, a different limit.
             for (const auto& request : s.requestsTo(kPull)) EXPECT_EQ(request.queryItem("limit"), "500");
         }},
        {"unusable rows are failed and never sent", 200, 500,
         [](SyncDevice& d, FakeAccountService&) {
             d.createTask("good");
             // Three ways to be unusable: a payload that is an array and not an object, an empty
             // entity id, and text that is not JSON. None of them may hold back the good task,
             // which still goes out in a push of one item.
             d.insertOutboxRow("out_array", "task", "tsk_array", "[1,2]");
             d.insertOutboxRow("out_noid", "task", "", "{}");
             d.insertOutboxRow("out_text", "note", "nte_1", "not json");
         },
         SyncState::failed(syncmessages::unusableOutbox),
         [](SyncDevice& d, FakeAccountService& s) {
             for (const char* id : {"out_array", "out_noid", "out_text"}) {
                 EXPECT_EQ(d.outbox(id), (OutboxState{"failed", "Invalid local sync payload."})) << id;
             }
             EXPECT_EQ(pushedItemCounts(s), (std::vector<std::int64_t>{1}));
         }},
        // With a batch of 1 they come first in every pass the loop makes.
        {"rows of types the protocol does not carry stay as they are", 1, 500,
         [](SyncDevice& d, FakeAccountService&) {
             // A loop that took the first pending row each time would pick out_customer for ever
             // and never reach the good task. The "[1]" payload would fail a row of a carried
             // type, but here the type is what counts and the row gets no mark.
             d.insertOutboxRow("out_customer", "customer", "cus_1", "{}");
             d.insertOutboxRow("out_message", "message", "msg_1", "[1]");
             d.createTask("good");
         },
         SyncState::succeeded(),
         [](SyncDevice& d, FakeAccountService& s) {
             for (const char* id : {"out_customer", "out_message"}) {
                 EXPECT_EQ(d.outbox(id), (OutboxState{"pending", ""})) << id;
                 // attempted_at must still be null, so the row was not even tried; coalesce turns
                 // the null into text that can be compared.
                 EXPECT_EQ(d.text("select coalesce(attempted_at, 'never') from sync_outbox where id = '" +
                                  std::string(id) + "';"),
                           "never")
                     << id;
             }
             EXPECT_EQ(pushedItemCounts(s), (std::vector<std::int64_t>{1}));
             EXPECT_EQ(d.sync(), SyncState::succeeded()) << "and the next run too";
             // The request list was not cleared between the two runs, so a single entry means that
             // the second run pushed nothing.
             EXPECT_EQ(pushedItemCounts(s), (std::vector<std::int64_t>{1}));
             EXPECT_EQ(d.outbox("out_message"), (OutboxState{"pending", ""}));
         }},
        {"a refusal stores its code and message", 200, 500,
         [](SyncDevice& d, FakeAccountService& s) {
             TaskRecord task = d.createTask("refused");
             SyncScript script;
             // The script names the entity by its id, which exists only once the task has been
             // created.
             script.refusedEntityIds[task.id] = {"forbidden", "not yours"};
             s.setSyncScript(script);
         },
         SyncState::succeeded(),
         [](SyncDevice& d, FakeAccountService&) {
             ASSERT_EQ(d.count("select count(*) from sync_outbox;"), 1);
             // Code and message are joined by a colon and a space. The run still counts as
             // succeeded, because the service answered and refused just this row.
             EXPECT_EQ(d.text("select error_message from sync_outbox;"), "forbidden: not yours");
         }},
        {"a foreign workspace's page applies nothing", 200, 500,
         [](SyncDevice&, FakeAccountService& s) {
             seedRemoteTask(s, "tsk_remote", "from elsewhere");
             SyncScript script;
             // The page claims a workspace other than the one asked for. The page is dropped as a
             // whole, the matching task in it included.
             script.pageWorkspaceId = "ws_other";
             s.setSyncScript(script);
         },
         SyncState::failed("同步工作区不匹配，已停止写入。"),
         [](SyncDevice& d, FakeAccountService&) {
             EXPECT_TRUE(d.row("tasks", "tsk_remote").is_null());
             // No cursor was saved before the run and none may be saved by it, or a later run
             // would start past the page that was dropped.
             EXPECT_EQ(d.cursor(), std::nullopt);
         }},
        {"a page without cursor applies and keeps the old cursor", 200, 500,
         [](SyncDevice& d, FakeAccountService& s) {
             // Starting from a known "0" makes it visible that the run kept the old cursor; with
             // none set, a cleared cursor would look the same.
             d.onStore([&] { d.store->setSyncCursor("0", kSyncWorkspace); });
             seedRemoteTask(s, "tsk_remote", "no cursor");
             SyncScript script;
             script.cursor = SyncScript::Cursor::none;
             s.setSyncScript(script);
         },
         SyncState::succeeded(),
         [](SyncDevice& d, FakeAccountService& s) {
             EXPECT_EQ(d.row("tasks", "tsk_remote")["title"], "no cursor");
             EXPECT_EQ(d.cursor(), "0");
             // With no cursor in the answer there is nothing to ask the next page with, so the
             // pull ends and the run still succeeds.
             EXPECT_EQ(s.requestsTo(kPull).size(), 1u);
         }},
        {"a page repeating the starting cursor saves it and ends the pull", 200, 500,
         [](SyncDevice& d, FakeAccountService& s) {
             d.onStore([&] { d.store->setSyncCursor("0", kSyncWorkspace); });
             seedRemoteTask(s, "tsk_remote", "repeated");
             SyncScript script;
             script.cursor = SyncScript::Cursor::repeatRequested;
             s.setSyncScript(script);
         },
         SyncState::succeeded(),
         [](SyncDevice& d, FakeAccountService& s) {
             EXPECT_EQ(d.row("tasks", "tsk_remote")["title"], "repeated");
             EXPECT_EQ(d.cursor(), "0");
             // A cursor equal to the one just sent cannot lead any further. Going on would fetch
             // the same page again until the cap of 500 pages was reached.
             ASSERT_EQ(s.requestsTo(kPull).size(), 1u);
             EXPECT_EQ(s.requestsTo(kPull)[0].queryItem("cursor"), "0");
         }},
        {"three refused changes are counted before unusable rows", 200, 500,
         [](SyncDevice& d, FakeAccountService& s) {
             // This run has two things to report, one unusable outbox row and three refused
             // changes, but the state has room for one text. The expected text shows that the
             // refused changes come first.
             d.insertOutboxRow("out_array", "task", "tsk_array", "[]");
             seedRemoteTask(s, "tsk_fine", "applied");
             SyncScript script;
             // Each change is refused for its own reason: a foreign workspace, a number where
             // created_at needs text, and an unknown operation. All three follow the seeded task
             // in the same pull, and that task is still applied.
             auto foreign = remoteTaskChange("tsk_foreign", "x", 5, "ws_other");
             auto badField = remoteTaskChange("tsk_bad", "x", 6);
             badField["payload"]["created_at"] = 12;
             auto badOperation = remoteTaskChange("tsk_op", "x", 7);
             badOperation["operation"] = "frobnicate";
             script.extraChanges = {foreign, badField, badOperation};
             s.setSyncScript(script);
         },
         SyncState::failed("已同步，但跳过了 3 条无法识别的远端变更。"),
         [](SyncDevice& d, FakeAccountService&) {
             EXPECT_EQ(d.row("tasks", "tsk_fine")["title"], "applied");
             EXPECT_TRUE(d.row("tasks", "tsk_foreign").is_null());
             EXPECT_EQ(d.cursor(), "1") << "refusals of content do not hold the cursor";
         }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAccountService fresh(kSyncWorkspace);
        // The limits go in as written in the table, so raising them is left to the coordinator.
        // The index gives each case its own file, which keeps outbox rows and cursors from
        // carrying over.
        SyncDevice device(dir.file("case" + std::to_string(index++) + ".sqlite"), fresh, c.batchSize, c.pages);
        c.setUp(device, fresh);
        // The counts in the checks must cover the run alone, without anything that setUp may have
        // sent.
        fresh.clearRequests();
        EXPECT_EQ(device.sync(), c.expected);
        c.check(device, fresh);
    }
}

// Two refusals with the same code part ways on whether a server copy comes along. With one, the
// conflict can be settled and the row is finished; without one there is nothing to settle it with,
// and the refusal is stored like any other.
TEST_F(SyncCoordinatorTest, StaleBaseRefusalsAreResolvedOnceAndOtherwiseStored) {
    SyncDevice device(dir.file("stale.sqlite"), service);
    TaskRecord kept = device.createTask("local title");
    TaskRecord bare = device.createTask("no copy");
    // Pending rows come in order of creation, so index 0 belongs to "local title" and index 1 to
    // "no copy". The scripted answer needs their outbox ids, which exist only now.
    const auto pending = device.pending();
    ASSERT_EQ(pending.size(), 2u);
    // The server's copy is newer than the local row, so the store takes it.
    nlohmann::json copy = remoteTaskChange(kept.id, "server title", 0)["payload"];
    copy["updated_at"] = "2026-03-02T00:00:00Z";
    copy["revision"] = 4;
    const nlohmann::json answer = {
        {"protocol_version", 1},
        {"server_time", "2026-03-02T00:00:00Z"},
        {"accepted", nlohmann::json::array()},
        {"rejected",
         {{{"outbox_id", pending[0].id}, {"code", "stale_base"}, {"message", "behind"}, {"server_copy", copy},
           {"last_sequence", 9}},
          {{"outbox_id", pending[1].id}, {"code", "stale_base"}, {"message", "behind"}}}}};
    service.scriptNext(kPush, FakeReply::json(200, answer.dump()));
    EXPECT_EQ(device.sync(), SyncState::succeeded());
    EXPECT_EQ(device.outbox(pending[0].id).status, "pushed");
    EXPECT_EQ(device.row("tasks", kept.id)["title"], "server title");
    EXPECT_EQ(device.outbox(pending[1].id), (OutboxState{"failed", "stale_base: behind"}));
    EXPECT_EQ(bare.title, "no copy");
}

TEST_F(SyncCoordinatorTest, AnAnswerSettlesOnlyTheRowsItsRequestCarried) {
    // A batch of one: the answer to the first push also names the second
    // row, which that push did not carry. It must be sent and taken in a
    // pass of its own, not marked from an answer about something else.
    struct Case {
        const char* what;
        // A plain function pointer, which only lambdas without captures convert to; the two ids
        // therefore come in as arguments.
        nlohmann::json (*answerFor)(const std::string& sent, const std::string& other);
    };
    // The other row is named in each of the three ways an answer can settle a row: accepted,
    // refused, and stale with a server copy. Taking any of them at its word would mark or rewrite
    // a row that has not been sent.
    const Case cases[] = {
        {"taken unsent",
         [](const std::string& sent, const std::string& other) {
             return nlohmann::json{{"accepted", {{{"outbox_id", sent}}, {{"outbox_id", other}}}},
                                   {"rejected", nlohmann::json::array()}};
         }},
        {"refused unsent",
         [](const std::string& sent, const std::string& other) {
             return nlohmann::json{
                 {"accepted", {{{"outbox_id", sent}}}},
                 {"rejected", {{{"outbox_id", other}, {"code", "forbidden"}, {"message", "not yours"}}}}};
         }},
        {"stale unsent",
         [](const std::string& sent, const std::string& other) {
             return nlohmann::json{{"accepted", {{{"outbox_id", sent}}}},
                                   {"rejected",
                                    {{{"outbox_id", other},
                                      {"code", "stale_base"},
                                      {"message", "behind"},
                                      {"server_copy", {{"title", "x"}}},
                                      {"last_sequence", 3}}}}};
         }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAccountService fresh(kSyncWorkspace);
        SyncDevice device(dir.file("foreign-ids" + std::to_string(index++) + ".sqlite"), fresh, 1);
        device.createTask("first");
        TaskRecord second = device.createTask("second");
        const auto pending = device.pending();
        ASSERT_EQ(pending.size(), 2u);
        nlohmann::json answer = c.answerFor(pending[0].id, pending[1].id);
        // The fields every answer needs are added here, so the answers differ only in what they
        // say about the rows.
        answer["protocol_version"] = 1;
        answer["server_time"] = "2026-03-01T12:00:00Z";
        // Scripted for one push only. The second push reaches the fake's ordinary handling, which
        // really takes the row.
        fresh.scriptNext(kPush, FakeReply::json(200, answer.dump()));
        EXPECT_EQ(device.sync(), SyncState::succeeded());
        const auto pushes = fresh.requestsTo(kPush);
        ASSERT_EQ(pushes.size(), 2u) << "the second row was sent in a pass of its own";
        EXPECT_EQ(decodeJSONText<SyncV1PushBatch>(pushes[1].body).items.at(0).outboxId, pending[1].id);
        EXPECT_EQ(device.outbox(pending[1].id), (OutboxState{"pushed", ""}));
        // The scripted reply stood in for the fake's own handling of the first push, so the fake
        // stored only the second task: one change, not two.
        EXPECT_EQ(fresh.withSync([](FakeSyncService& sync) { return sync.changeCount(); }), 1u);
        EXPECT_EQ(device.row("tasks", second.id)["title"], "second");
    }
}

TEST_F(SyncCoordinatorTest, PushLoopEndsWhenTheServiceNeverAnswersARow) {
    SyncDevice device(dir.file("unanswered.sqlite"), service);
    TaskRecord silent = device.createTask("never answered");
    TaskRecord fine = device.createTask("answered");
    SyncScript script;
    // The fake leaves this row out of both the accepted and the rejected list. If it stayed
    // pending, each pass would pick it up again and the loop would not end.
    script.unansweredEntityIds = {silent.id};
    service.setSyncScript(script);
    EXPECT_EQ(device.sync(), SyncState::failed("同步失败，请检查网络后重试。"));
    // One push of two items, and no second try in the same run: the silent row is failed with a
    // text of its own, while the answered one is recorded as pushed.
    EXPECT_EQ(pushedItemCounts(service), (std::vector<std::int64_t>{2}));
    const auto rows = device.onStore([&] {
        return StoreConnection::of(*device.store).int64(
            "select count(*) from sync_outbox where status = 'failed' and error_message = "
            "'Not answered by the sync service.';");
    });
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(device.count("select count(*) from sync_outbox where status = 'pushed';"), 1);

    // The next run offers the row again and, answered, it goes through.
    service.setSyncScript({});
    // No local edit happens between the runs, so the count can rise from 1 to 2 only because the
    // failed row was put back and sent.
    EXPECT_EQ(device.sync(), SyncState::succeeded());
    EXPECT_EQ(device.count("select count(*) from sync_outbox where status = 'pushed';"), 2);
    EXPECT_EQ(fine.title, "answered");
}

TEST_F(SyncCoordinatorTest, PushLoopEndsWhenTheRequeuedRowIsRefusedAsStaleAgain) {
    SyncDevice device(dir.file("stale-again.sqlite"), service);
    TaskRecord task = device.createTask("argued about");
    SyncScript script;
    script.alwaysStaleEntityIds = {task.id};
    service.setSyncScript(script);
    EXPECT_EQ(device.sync(), SyncState::succeeded());
    // The first refusal is resolved by settling the old row and queueing a new one, which makes
    // the second push. That one is refused as stale too and is stored as failed instead of being
    // resolved again. This leaves one pushed row, one failed row and none pending; a resolution
    // per refusal would go on without end.
    EXPECT_EQ(pushedItemCounts(service), (std::vector<std::int64_t>{1, 1})) << "one resolution, one more push";
    EXPECT_EQ(device.count("select count(*) from sync_outbox where status = 'pushed';"), 1);
    EXPECT_EQ(device.count("select count(*) from sync_outbox where status = 'failed' and "
                           "error_message = 'stale_base: base is behind';"),
              1);
    EXPECT_TRUE(device.pending().empty());
    EXPECT_EQ(device.row("tasks", task.id)["title"], "argued about") << "the local row is not overwritten";
}

TEST_F(SyncCoordinatorTest, BadAnswersEndTheRunWithTheirTextAndLoseNothing) {
    struct Case {
        const char* what;
        std::string path;
        FakeReply reply;
        std::string message;
        // libcurl sends a request again once when a kept-alive connection
        // closes before any answer, so a drop there has to happen twice.
        int times = 1;
    };
    const std::string network = "同步失败，请检查网络后重试。";
    // The texts fall into three kinds. An error status names its code, a foreign protocol version
    // asks for an update, and the rest, from an empty body to a closed connection, reads as a
    // network failure.
    const Case cases[] = {
        {"push 500", kPush, FakeReply::json(500, "{}"), "同步服务返回错误（HTTP 500）。"},
        {"push 204", kPush, FakeReply::json(204, ""), network},
        {"push not JSON", kPush, FakeReply::json(200, "nope"), network},
        {"push missing key", kPush, FakeReply::json(200, R"({"protocol_version":1,"accepted":[],"rejected":[]})"),
         network},
        {"push version 2", kPush,
         FakeReply::json(200, R"({"protocol_version":2,"accepted":[],"rejected":[],"server_time":"t"})"),
         "同步协议版本不兼容，请更新应用。"},
        {"push dropped", kPush, FakeReply::dropped(), network},
        {"pull 503", kPull, FakeReply::text(503, "busy"), "同步服务返回错误（HTTP 503）。"},
        {"pull version 2", kPull, FakeReply::json(200, R"({"protocol_version":2,"server_time":"t","changes":[]})"),
         "同步协议版本不兼容，请更新应用。"},
        {"pull dropped", kPull, FakeReply::dropped(), network, 2},
        {"pull 401", kPull, FakeReply::json(401, "{}"), "同步服务返回错误（HTTP 401）。"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAccountService fresh(kSyncWorkspace);
        seedRemoteTask(fresh, "tsk_remote", "remote");
        SyncDevice device(dir.file("bad" + std::to_string(index++) + ".sqlite"), fresh);
        device.onStore([&] { device.store->setSyncCursor("0", kSyncWorkspace); });
        TaskRecord local = device.createTask("local");
        // The push opens the connection and the pull reuses it. That is why a dropped push needs
        // one scripted reply while a dropped pull needs two.
        for (int i = 0; i < c.times; ++i) fresh.scriptNext(c.path, c.reply);
        EXPECT_EQ(device.sync(), SyncState::failed(c.message));
        EXPECT_EQ(device.cursor(), "0");
        EXPECT_TRUE(device.row("tasks", "tsk_remote").is_null());
        // A push without a usable answer leaves its row pending. When the pull fails, the push
        // before it has already been settled, and the failure must not undo that.
        EXPECT_EQ(device.text("select status from sync_outbox;"), c.path == kPush ? "pending" : "pushed");
        // The next run, answered normally, finishes the work.
        EXPECT_EQ(device.sync(), SyncState::succeeded());
        EXPECT_EQ(device.row("tasks", "tsk_remote")["title"], "remote");
        EXPECT_TRUE(device.pending().empty());
        EXPECT_EQ(local.title, "local");
    }
}

TEST_F(SyncCoordinatorTest, AServiceSpeakingVersion2StopsTheRunBeforeAnythingIsRecorded) {
    SyncDevice device(dir.file("v2.sqlite"), service);
    TaskRecord task = device.createTask("waits for v1");
    SyncScript script;
    script.protocolVersion = 2;
    service.setSyncScript(script);
    EXPECT_EQ(device.sync(), SyncState::failed("同步协议版本不兼容，请更新应用。"));
    EXPECT_EQ(device.pending().size(), 1u) << "the service took the row, but its answer was not ours to read";
    service.setSyncScript({});
    // The row goes out a second time to a service that already has it. Sending a row again after a
    // lost or unreadable answer must end in success, or it could never be settled.
    EXPECT_EQ(device.sync(), SyncState::succeeded());
    EXPECT_TRUE(device.pending().empty());
    EXPECT_EQ(device.row("tasks", task.id)["title"], "waits for v1");
}

TEST_F(SyncCoordinatorTest, A429PausesEveryRunForTwoMinutes) {
    SyncDevice device(dir.file("throttle.sqlite"), service);
    device.createTask("waits");
    service.scriptNext(kPush, FakeReply::text(429, "slow down"));
    EXPECT_EQ(device.sync(), SyncState::failed("同步请求过于频繁，已暂停 2 分钟，稍后会自动恢复并续传。"));
    // The ASSERT guards the rest of the test, which makes sense only if the pause was really set.
    ASSERT_TRUE(device.coordinator->throttledUntil().has_value());

    // Inside the pause: no request, and failed rows are not put back.
    device.createTask("failed earlier");
    // The newest row comes last, so this is the task created one line above and not the one the
    // 429 left pending.
    const std::string failedId = device.pending().back().id;
    // Failed by hand, so that the test can see whether a run puts the row back: it must not during
    // the pause, and must after it.
    device.onStore([&] { device.store->failOutbox({failedId}, kSyncWorkspace, "earlier"); });
    service.clearRequests();
    // The pause began at 09:00:00 and lasts two minutes. 09:01:59 is its last second, and at
    // exactly 09:02:00 runs are allowed again, so the end itself lies outside the pause.
    device.clock->set("2026-03-01T09:01:59Z");
    // The text differs from the first one: that run announced the pause, this one only reports
    // that it is still on.
    EXPECT_EQ(device.sync(), SyncState::failed("服务端限流中，已暂停推送拉取，稍后会自动恢复。"));
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(device.outbox(failedId), (OutboxState{"failed", "earlier"}));

    device.clock->set("2026-03-01T09:02:00Z");
    EXPECT_EQ(device.sync(), SyncState::succeeded());
    // The run that gets past the pause also clears it, so no old time is left behind.
    EXPECT_FALSE(device.coordinator->throttledUntil().has_value());
    EXPECT_EQ(device.outbox(failedId).status, "pushed");
    EXPECT_FALSE(service.requests().empty());
}

TEST_F(SyncCoordinatorTest, SyncDuringARunReturnsAtOnceAndLeavesTheRunAlone) {
    SyncDevice device(dir.file("busy.sqlite"), service);
    device.createTask("slow push");
    // The delayed reply is the real answer: the route's, sent late.
    service.addRoute("POST", "/api/v1/sync/push", true, [&](const RecordedRequest& request) {
        // This route replaces the fake's own push handling, so it builds the answer from the
        // request and accepts each item by its outbox id. The delay of 800 ms keeps the run
        // waiting on the network while the checks below are made.
        auto batch = decodeJSONText<SyncV1PushBatch>(request.body);
        SyncV1PushResponse answer;
        answer.serverTime = "2026-03-01T12:00:00Z";
        for (const auto& item : batch.items) answer.accepted.push_back({item.outboxId, std::nullopt, std::nullopt});
        FakeReply reply = FakeReply::json(200, encodeJSONText(answer));
        reply.delay = std::chrono::milliseconds(800);
        return reply;
    });
    // sync() returns only when its run is over, so the run gets a thread of its own and the test
    // watches from this one.
    std::thread first([&] { device.coordinator->sync(); });
    while (service.requestsTo(kPush).empty()) std::this_thread::yield();
    // Once the push has been recorded, the run is known to be past its start and waiting for the
    // delayed answer.
    EXPECT_EQ(device.coordinator->state(), SyncState::syncing());
    // The store's queue stays free while the run waits on the network.
    EXPECT_EQ(device.count("select count(*) from sync_outbox where status = 'pending';"), 1);
    // This call must neither wait nor queue a second run. The state is still syncing right after
    // it, and the single push counted at the end shows that nothing was made up for later.
    device.coordinator->sync();
    EXPECT_EQ(device.coordinator->state(), SyncState::syncing());
    // The final state is settled only after the join, and the thread must be joined before it goes
    // out of scope, or the program terminates.
    first.join();
    EXPECT_EQ(device.coordinator->state(), SyncState::succeeded());
    EXPECT_EQ(service.requestsTo(kPush).size(), 1u);
    EXPECT_EQ(device.count("select count(*) from sync_outbox where status = 'pushed';"), 1);
}

TEST(SyncCoordinatorState, TextForms) {
    EXPECT_EQ(SyncState::idle().describe(), "idle");
    EXPECT_EQ(SyncState::failed("a\"b").describe(), "failed(\"a\\\"b\")");
    // Failed states are equal only if their texts are, so each comparison with failed(...) in
    // these tests checks the message as well as the outcome.
    EXPECT_NE(SyncState::failed("a"), SyncState::failed("b"));
    EXPECT_EQ(syncmessages::skippedChanges(12), "已同步，但跳过了 12 条无法识别的远端变更。");
}

}  // namespace
