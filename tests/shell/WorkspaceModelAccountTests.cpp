/*
 * Drives the workspace model through account adoption and sync against a fake account service. A
 * test seeds the database file through a connection of its own, supplies a session as text in the
 * defaults or through a session store, and then opens the model. Sync results reach the model
 * through the home's main queue, so a test must pump that queue until the run ends before checking
 * state. The checks then compare the model, the stored rows, the defaults and secrets, and the
 * requests the service received.
 */
#include "support/TestEngine.h"
#include "ModelOnFile.h"
#include "core/store/StoreConnection.h"

#include "app/shell/ErrorReport.h"
#include "core/services/CustomerMessageOperations.h"
#include "core/services/EntityLinks.h"
#include "core/snapshot/WidgetSnapshotCodec.h"
#include "support/FakeAccountService.h"

namespace corvelane {
namespace {

using test::ShellHome;
constexpr const char* kLocal = "wsp_macos_local";
constexpr const char* kAccountWorkspace = "wsp_account";

// The base URL comes from the running fake, so the service must exist before this text is built.
std::string sessionText(const test::FakeAccountService& service) {
    return nlohmann::json{{"token", "tok_1"}, {"workspaceId", kAccountWorkspace}, {"baseUrl", service.baseURL()},
                          {"email", "a@example.com"}}
        .dump();
}

// Must name the same file that openDefault opens, or the seeded rows would be invisible to the
// model.
std::string channelPath(const ShellHome& home) {
    return (home.dataHome() / "Corvelane Native" / "corvelane.sqlite3").string();
}

// Rows written beside the model before it starts, on the channel's file.
void arrangeLocalTasks(const ShellHome& home, int count) {
    // The model has not run yet, so its folder may not exist. The store needs it before it can
    // create the file.
    std::filesystem::create_directories(home.dataHome() / "Corvelane Native");
    auto store = std::make_shared<SQLiteTaskStore>(channelPath(home));
    WriteGateway gateway(store, std::make_shared<FixedClock>(test::kNowText), standardNoteWriteHooks(*test::testEngine()));
    // One transaction commits all the rows together, which matters when a test asks for a
    // thousand. The store and gateway are local, so this function's hold on them ends before the
    // model opens the file.
    store->transaction([&] {
        for (int i = 0; i < count; ++i) gateway.createTask("Task " + std::to_string(i), kLocal, "local");
    });
}

// Idle counts as finished too, so a caller must first see the syncing state, or the wait could end
// before the run starts.
bool finished(WorkspaceModel& model) { return model.syncState().kind() != SyncState::Kind::syncing; }

TEST(WorkspaceModelAccount, ASessionTextInTheDefaultsIsAdoptedStoredAndSynced) {
    ShellHome home;
    test::FakeAccountService service(kAccountWorkspace);
    arrangeLocalTasks(home, 3);
    home.defaults->setString(WorkspaceModel::kSessionTextKey, sessionText(service));
    auto model = WorkspaceModel::openDefault(home.environment());
    ASSERT_TRUE(model->ready());
    // Opening does not adopt the session text. That happens in syncInBackground below, which is
    // why no session is visible yet.
    EXPECT_EQ(model->accountSession(), std::nullopt);

    bool done = false;
    model->syncInBackground([&] { done = true; });
    // The callback arrives through the main queue, so without pumping `done` would stay false.
    ASSERT_TRUE(home.mainQueue->pumpUntil([&] { return done; }));

    EXPECT_EQ(model->syncState(), SyncState::succeeded());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->workspaceId(), kAccountWorkspace);
    ASSERT_TRUE(model->accountSession());
    EXPECT_EQ(model->accountSession()->workspaceId, kAccountWorkspace);
    // After adoption the session is held in the secret store under this service and account name,
    // and the defaults remember the active workspace.
    EXPECT_TRUE(home.secrets->item({"app.corvelane.account", "session"}));
    EXPECT_EQ(home.defaults->stringForKey("corvelane.activeWorkspaceId"), kAccountWorkspace);
    EXPECT_EQ(model->store()->listTasks(kAccountWorkspace, true).size(), 3u);
    // Adoption moves the tasks instead of copying them: all three are under the account and none
    // remain local.
    EXPECT_TRUE(model->store()->listTasks(kLocal, true).empty());
    EXPECT_EQ(service.withSync([](test::FakeSyncService& sync) { return sync.changeCount(); }), 3u);
    const auto pushes = service.requestsTo("/api/v1/sync/push");
    // Three changes fit in one push. The assertion also protects the index on the next line.
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(*pushes[0].header("Authorization"), "Bearer tok_1");
    // The snapshot must follow the switch of workspace, so it carries the account's id and the
    // moved tasks.
    model->flushWidgetSnapshot();
    const auto snapshot = WidgetSnapshotCodec::decode(test::fileText(home.snapshotFile()));
    EXPECT_EQ(snapshot.workspaceId, kAccountWorkspace);
    EXPECT_EQ(snapshot.tasks.size(), 3u);
}

TEST(WorkspaceModelAccount, AWorkspaceWithCustomersAndMessagesSyncsRunAfterRun) {
    ShellHome home;
    test::FakeAccountService service(kAccountWorkspace);
    arrangeLocalTasks(home, 1);
    {
        SQLiteTaskStore store(channelPath(home));
        // Written straight to the file while no model is open. The store goes out of scope at the
        // end of the block, before the model starts.
        const auto customer = createReactCustomer(store, {{"display_name", "Ada"}}, kLocal, SystemClock());
        createReactMessage(store, {{"sender_type", "customer"}, {"customer_id", customer["id"]}, {"body_text", "hi"}},
                           kLocal, SystemClock());
    }
    home.defaults->setString(WorkspaceModel::kSessionTextKey, sessionText(service));
    auto model = WorkspaceModel::openDefault(home.environment());
    ASSERT_TRUE(model->ready());

    // The second run starts with the customer and message entries still in the outbox, so it shows
    // that waiting entries do not block or fail a later sync.
    for (int run = 0; run < 2; ++run) {
        bool done = false;
        model->syncInBackground([&] { done = true; });
        ASSERT_TRUE(home.mainQueue->pumpUntil([&] { return done; }));
        EXPECT_EQ(model->syncState(), SyncState::succeeded()) << "run " << run;
        EXPECT_EQ(model->errorMessage(), std::nullopt) << "run " << run;
    }
    // One change after two runs: the single task was sent once, and the other two rows did not
    // reach the service.
    EXPECT_EQ(service.withSync([](test::FakeSyncService& sync) { return sync.changeCount(); }), 1u);
    // The customer's and the message's rows moved with the workspace and
    // wait, never sent and never marked failed.
    std::vector<std::string> waiting;
    for (const auto& item : model->store()->pendingOutboxItems(kAccountWorkspace)) waiting.push_back(item.entityType);
    EXPECT_EQ(waiting, (std::vector<std::string>{"customer", "message"}));
    EXPECT_EQ(StoreConnection::of(*model->store()).int64("select count(*) from sync_outbox where status = 'failed';"), 0);
}

// Both workspaces hold a customer with source 'crm' and external id 'c-1'. Adoption treats them as
// the same customer, so a link to 'cus_local' has to end at 'cus_account' or it would point at a
// customer outside the workspace.
TEST(WorkspaceModelAccount, AdoptionPointsLinksAtTheCustomerTheAccountAlreadyHolds) {
    ShellHome home;
    test::FakeAccountService service(kAccountWorkspace);
    arrangeLocalTasks(home, 1);
    std::string taskId;
    {
        SQLiteTaskStore store(channelPath(home));
        taskId = store.listTasks(kLocal, false).at(0).id;
        // Creates the account workspace ahead of adoption, so that it can already own a customer
        // row.
        store.ensureWorkspace(kAccountWorkspace, test::kNowText);
        StoreConnection::of(store).run(
            "insert into customers (id, workspace_id, display_name, source, external_id, created_at, updated_at) "
            "values ('cus_account', ?, 'Ada', 'crm', 'c-1', 'c', 'u'), ('cus_local', ?, 'Ada', 'crm', 'c-1', 'c', 'u');",
            {kAccountWorkspace, kLocal});
        // The link starts in the local workspace. It must change both its workspace and its target
        // during adoption.
        linkReactEntities(store, "task", taskId, "customer", "cus_local", "related-to", kLocal, SystemClock());
    }
    home.defaults->setString(WorkspaceModel::kSessionTextKey, sessionText(service));
    auto model = WorkspaceModel::openDefault(home.environment());
    ASSERT_TRUE(model->ready());
    bool done = false;
    model->syncInBackground([&] { done = true; });
    ASSERT_TRUE(home.mainQueue->pumpUntil([&] { return done; }));
    EXPECT_EQ(model->workspaceId(), kAccountWorkspace);

    auto& db = StoreConnection::of(*model->store());
    // The task keeps its id when it moves, so the link can still be found by the id read before
    // the sync.
    EXPECT_EQ(db.int64("select count(*) from links where workspace_id = ? and from_id = ? and to_id = 'cus_account';",
                       {kAccountWorkspace, taskId}),
              1);
    EXPECT_EQ(db.int64("select count(*) from links where to_id = 'cus_local';"), 0);
    EXPECT_EQ(db.int64("select count(*) from customers where id = 'cus_local' and workspace_id = ?;", {kLocal}), 1)
        << "the merged-away customer stays behind";
}

// Covers text that is not JSON, a JSON array, a missing token, an empty token, an empty workspace
// id and a token of the wrong type. Each one must leave the model local, with nothing stored in
// the secrets.
TEST(WorkspaceModelAccount, UnusableSessionTextsAreNoSession) {
    const char* texts[] = {
        "not json",
        R"(["token","workspaceId"])",
        R"({"workspaceId":"wsp_account"})",
        R"({"token":"","workspaceId":"wsp_account"})",
        R"({"token":"tok","workspaceId":""})",
        R"({"token":5,"workspaceId":"wsp_account"})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A new home for each text keeps defaults and secrets from one case out of the next.
        ShellHome home;
        home.defaults->setString(WorkspaceModel::kSessionTextKey, text);
        auto model = WorkspaceModel::openDefault(home.environment());
        ASSERT_TRUE(model->ready());
        // A background start without a session stays silent, while the user's own syncNow below
        // reports that sync is not configured.
        model->syncInBackground();
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        model->syncNow();
        EXPECT_EQ(model->errorMessage(), std::string(ErrorReport::kSyncNotConfigured));
        EXPECT_EQ(model->syncState(), SyncState::idle());
        EXPECT_EQ(home.secrets->itemCount(), 0u);
        EXPECT_EQ(model->workspaceId(), kLocal);
    }
}

// The two seeded tasks share source 'ics' and external id 'same' across the workspaces. Unlike
// matching customers, they are not merged: adoption stops and leaves both workspaces as they were.
TEST(WorkspaceModelAccount, AnAdoptionConflictMovesNothing) {
    ShellHome home;
    test::FakeAccountService service(kAccountWorkspace);
    arrangeLocalTasks(home, 1);
    {
        SQLiteTaskStore store(channelPath(home));
        StoreConnection::of(store).execute(
            "insert into workspaces (id, name, region, created_at, updated_at, revision) values "
            "('wsp_account', 'A', 'cn', 'c', 'u', 0);"
            "insert into tasks (id, workspace_id, title, source, external_id, created_at, updated_at, revision) values "
            "('tsk_x1', 'wsp_macos_local', 'x', 'ics', 'same', 'c', 'u', 0),"
            "('tsk_x2', 'wsp_account', 'x', 'ics', 'same', 'c', 'u', 0);");
    }
    home.defaults->setString(WorkspaceModel::kSessionTextKey, sessionText(service));
    auto model = WorkspaceModel::openDefault(home.environment());
    ASSERT_TRUE(model->ready());

    model->syncInBackground();
    // Checked without pumping, because adoption fails inside the call, before any sync is queued.
    EXPECT_EQ(model->errorMessage(),
              std::string(ErrorReport::kAdoptionFailedPrefix) + "workspaceAdoptionConflict(\"wsp_account\")");
    EXPECT_EQ(model->workspaceId(), kLocal);
    EXPECT_EQ(model->accountSession(), std::nullopt);
    EXPECT_FALSE(model->hasSyncCoordinator());
    // Two local tasks: the one from arrangeLocalTasks and 'tsk_x1'. A partial move would change
    // this count or the account's count of one.
    EXPECT_EQ(model->store()->listTasks(kLocal, true).size(), 2u);
    EXPECT_EQ(model->store()->listTasks(kAccountWorkspace, true).size(), 1u);

    model->syncNow();
    EXPECT_EQ(model->errorMessage(), std::string(ErrorReport::kSyncNotConfigured));
    // No queued work and no request: the failed adoption leaves nothing for syncNow to run. The
    // active workspace is not recorded either, so the defaults do not point at the account.
    EXPECT_EQ(home.mainQueue->pending(), 0u);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(home.defaults->stringForKey("corvelane.activeWorkspaceId"), std::nullopt);
}

// Follows one model through a refused push, a superseded start and a good run. The order matters,
// since the last task count includes the rows added in the earlier steps.
TEST(WorkspaceModelAccount, UserRunsReportFailuresAndACancelledRunPublishesNothing) {
    test::ModelOnFile fixture(AccountSession{});
    test::FakeAccountService service(kAccountWorkspace);
    AccountSession session;
    session.token = "tok_1";
    session.workspaceId = kAccountWorkspace;
    session.baseURL = service.baseURL();
    // Saved before the model opens, because opening reads the session and sets up the coordinator
    // from it.
    fixture.sessions->save(session);
    fixture.gateway.createTask("Local", kLocal, "local");
    auto model = fixture.open();
    ASSERT_TRUE(model->hasSyncCoordinator());
    ASSERT_EQ(model->tasks().size(), 1u);

    // A refused push: the coordinator's text, no reload.
    service.scriptNext("/api/v1/sync/push", test::FakeReply::json(500, R"({"error":"boom"})"));
    fixture.gateway.createTask("Beside", kAccountWorkspace, "local");
    // "Beside" was written past the model, so it can enter the list only through a reload. The
    // count staying at 1 after the failure shows that no reload took place.
    model->syncNow();
    ASSERT_TRUE(fixture.home.mainQueue->pumpUntil([&] { return model->syncState().kind() == SyncState::Kind::failed; }));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(*model->errorMessage(), model->syncState().message());
    EXPECT_EQ(model->tasks().size(), 1u);

    // Two starts before the first ran: only the second one runs and publishes.
    std::vector<std::string> states;
    model->syncState.observe([&](const SyncState& state) { states.push_back(state.describe()); });
    // The second start replaces the first while that one is still queued. If both ran, the
    // observer would collect two syncing and succeeded pairs instead of one.
    model->syncNow();
    model->syncNow();
    // Stops pumping as soon as the run has begun, so the task below is created in the middle of
    // the sync.
    ASSERT_TRUE(fixture.home.mainQueue->pumpUntil([&] { return model->syncState().kind() == SyncState::Kind::syncing; }));
    // The main context is free while the worker waits on the network.
    model->taskTitle.set("While syncing");
    model->createTask();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    ASSERT_TRUE(fixture.home.mainQueue->pumpUntil([&] { return finished(*model); }));
    EXPECT_EQ(model->syncState(), SyncState::succeeded());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // "Local", "Beside" and "While syncing": the successful run reloads the list and keeps the
    // task created during it.
    EXPECT_EQ(model->tasks().size(), 3u);
    EXPECT_EQ(states, (std::vector<std::string>{"syncing", "succeeded"}));
    EXPECT_EQ(fixture.home.mainQueue->pending(), 0u);
}

// Runs the whole path at a size that needs several push batches, starting from a session already
// in the secret store instead of text in the defaults.
TEST(WorkspaceModelEndToEnd, OpenDefaultOverAThousandTasksSyncsInTheBackgroundAndWritesTheSnapshot) {
    ShellHome home;
    test::FakeAccountService service(kAccountWorkspace);
    arrangeLocalTasks(home, 1000);
    AccountSession session;
    session.token = "tok_1";
    session.workspaceId = kAccountWorkspace;
    session.baseURL = service.baseURL();
    // Uses the service name under which the model looks up its session, so the coordinator exists
    // as soon as the model opens.
    KeychainAccountSessionStore("app.corvelane.account", home.secrets).save(session);

    auto model = WorkspaceModel::openDefault(home.environment());
    ASSERT_TRUE(model->ready());
    ASSERT_TRUE(model->hasSyncCoordinator());
    EXPECT_EQ(model->syncCoordinator()->pushBatchSize(), 200);
    EXPECT_EQ(model->syncCoordinator()->maxPullPages(), 500);
    EXPECT_EQ(model->tasks().size(), 1000u);

    bool done = false;
    model->syncInBackground([&] { done = true; });
    ASSERT_TRUE(home.mainQueue->pumpUntil([&] { return done; }));
    EXPECT_EQ(model->syncState(), SyncState::succeeded());
    // 1000 tasks in batches of 200 make 5 pushes.
    EXPECT_EQ(service.requestsTo("/api/v1/sync/push").size(), 5u);
    EXPECT_EQ(service.withSync([](test::FakeSyncService& sync) { return sync.changeCount(); }), 1000u);
    // Every pushed entry must leave the outbox, or the next run would send it again.
    EXPECT_EQ(model->store()->pendingOutboxItems(kAccountWorkspace).size(), 0u);

    model->flushWidgetSnapshot();
    const auto snapshot = WidgetSnapshotStore::read(FixedAppGroupContainer(home.groupFolder()));
    EXPECT_EQ(snapshot.workspaceId, kAccountWorkspace);
    ASSERT_EQ(snapshot.tasks.size(), 1000u);
    // Comparing the first ids checks that the snapshot keeps the model's order, which the size
    // alone would not show.
    EXPECT_EQ(snapshot.tasks.front().id, model->tasks().front().id);
    EXPECT_EQ(snapshot.generatedAt, test::kNowText);
}

}  // namespace
}  // namespace corvelane
