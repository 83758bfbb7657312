// Making a bridge: the store it opens, the workspace it settles on, the
// preparation of older data, the gateway server kept in step with the
// settings, the hot-key hook, and the two ways other users reach its store.
#include "BridgeFixture.h"
#include "StoreSeeding.h"

#include "app/bridge/LegacyPreparation.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "fakes/TestBridgeRoot.h"
#include "support/FixedSeconds.h"

#include <atomic>
#include <fstream>
#include <future>

#include <ostream>

namespace corvelane::test {
namespace {

using nlohmann::json;

class FakeServer final : public LocalGatewayServer {
public:
    explicit FakeServer(std::vector<std::string>& log) : log_(log) {}
    void start() override { log_.push_back("start"); }
    void stop() override { log_.push_back("stop"); }

private:
    // Held by reference, so the log must outlive the server. It does: the bridge that owns the
    // server is a local of the test body and the log belongs to the fixture.
    std::vector<std::string>& log_;
};

// `unreadable` makes the settings hook throw instead of answering, which the bridge has to treat
// differently from a crash.
enum class Settings { disabled, enabled, unreadable };

class BridgeConstructionTest : public ::testing::Test {
protected:
    // Both hooks capture `this`, so services built here must not be called after the fixture is
    // gone. Tests may still change the returned copy before they hand it to the bridge.
    BridgeServices servicesWithGateway() {
        BridgeServices services;
        services.mainQueue = queue;
        test::lendTestRoot(services);
        // The hook reads from the store, so it is expected on the database queue. The entry is
        // logged before the throw, which lets a failed read still show up as "settings".
        services.localGateway.settingsEnabled = [this](BridgeStoreContext&) {
            EXPECT_TRUE(test::testDatabaseQueue()->isCurrent());
            log.push_back("settings");
            if (settings == Settings::unreadable) throw SQLiteTaskStoreError::sqlite("SQLite error.");
            return settings == Settings::enabled;
        };
        // Logging the workspace id proves that the bridge already knows its workspace when it asks
        // for a server.
        services.localGateway.makeServer = [this](ReactNativeBridge& bridge) {
            log.push_back("make " + bridge.workspaceId());
            return std::make_unique<FakeServer>(log);
        };
        return services;
    }
    // Each call opens a new store on the file. The maintenance test relies on the default name
    // when it checks the path.
    std::shared_ptr<SQLiteTaskStore> store(const std::string& name = "bridge.sqlite3") {
        return std::make_shared<SQLiteTaskStore>(folders.dir().file(name));
    }
    // Runs before the fixture's members are destroyed, so database work still queued, and the
    // main-thread work it posts, finishes while the queue, the log and the folders exist.
    void TearDown() override { drain(*queue); }

    // Declared first and so destroyed last: the folder and the environment variables stay in place
    // until the other members are gone.
    PrivateFolders folders;
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    // Atomic because the test thread sets it while the hook reads it on the database queue.
    std::atomic<Settings> settings = Settings::disabled;
    std::vector<std::string> log;
};

// One row: the settings seen by each sync in turn, the complete log expected at the end, and
// whether a server is left.
struct ServerCase {
    const char* name;
    std::optional<std::string> distribution;
    std::vector<Settings> settingsPerSync;  // the first applies while the bridge is made
    std::vector<std::string> log;
    bool running;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const ServerCase& row, std::ostream* out) { *out << row.name; }

class GatewayServerTable : public BridgeConstructionTest, public ::testing::WithParamInterface<ServerCase> {};

// The log is compared without a drain, so `create` and `syncLocalGatewayServer` must both have
// finished reading the settings and changing the server when they return.
TEST_P(GatewayServerTable, FollowsSettingsAndDistribution) {
    const ServerCase& row = GetParam();
    auto services = servicesWithGateway();
    services.bundle.distribution = row.distribution;
    // Must be set before `create`, which does the first sync itself.
    settings = row.settingsPerSync.front();
    auto bridge = ReactNativeBridge::create(store(), "wsp_gw", services);
    // Starts at 1 because `create` has used entry 0. A row with a single entry never calls the
    // sync method directly.
    for (std::size_t i = 1; i < row.settingsPerSync.size(); ++i) {
        settings = row.settingsPerSync[i];
        bridge->syncLocalGatewayServer();
    }
    EXPECT_EQ(log, row.log);
    EXPECT_EQ(bridge->hasLocalGatewayServer(), row.running);
}

// An empty log for "appstore" means that the settings are not even read there, and the comparison
// is exact, so "AppStore" is treated like a direct build. A second sync with the settings still
// enabled logs only "settings", since the running server is kept. Enabled, disabled, enabled gives
// start, stop and then a newly made server, not a restart of the old one. Settings that can't be
// read stop a running server just as disabled ones do.
INSTANTIATE_TEST_SUITE_P(
    Syncs, GatewayServerTable,
    ::testing::Values(
        ServerCase{"AppStoreNeverMakesOne", "appstore", {Settings::enabled, Settings::enabled}, {}, false},
        ServerCase{"OtherLetterCaseIsNoAppStore",
                   "AppStore",
                   {Settings::enabled},
                   {"settings", "make wsp_gw", "start"},
                   true},
        ServerCase{"EnabledTwiceStartsOne",
                   std::nullopt,
                   {Settings::enabled, Settings::enabled},
                   {"settings", "make wsp_gw", "start", "settings"},
                   true},
        ServerCase{"DisabledStopsIt",
                   std::nullopt,
                   {Settings::enabled, Settings::disabled, Settings::enabled},
                   {"settings", "make wsp_gw", "start", "settings", "stop", "settings", "make wsp_gw", "start"},
                   true},
        ServerCase{"UnreadableSettingsStopIt",
                   "direct",
                   {Settings::enabled, Settings::unreadable},
                   {"settings", "make wsp_gw", "start", "settings", "stop"},
                   false},
        ServerCase{"DisabledFromTheStart", std::nullopt, {Settings::disabled}, {"settings"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What only the program's root can give is never made up below it.
TEST_F(BridgeConstructionTest, EachRootObjectIsRequired) {
    // Each entry takes away one object after the full root has been lent, so a refusal can come
    // only from that one.
    const std::vector<std::pair<const char*, std::function<void(BridgeServices&)>>> missing = {
        {"main queue", [](BridgeServices& services) { services.mainQueue.reset(); }},
        {"database queue", [](BridgeServices& services) { services.databaseQueue.reset(); }},
        {"engine", [](BridgeServices& services) { services.engine.reset(); }},
        {"clock", [](BridgeServices& services) { services.clock.reset(); }},
    };
    // The services are built anew in each round; otherwise the second round would lack two objects
    // and prove nothing about its own.
    for (const auto& [name, drop] : missing) {
        BridgeServices services;
        services.mainQueue = queue;
        test::lendTestRoot(services);
        drop(services);
        EXPECT_THROW(ReactNativeBridge::create(store(), "wsp", services), std::invalid_argument) << name;
    }
}

TEST_F(BridgeConstructionTest, WritesAreStampedWithTheRootsClock) {
    BridgeServices services;
    services.mainQueue = queue;
    test::lendTestRoot(services);
    // Replaces the lent clock, so it has to come after `lendTestRoot`. A date in the future can't
    // be mistaken for the real time.
    services.clock = std::make_shared<FixedClock>("2031-07-04T05:06:07Z");
    auto bridge = ReactNativeBridge::create(store(), "wsp", services);
    // The task is made through the gateway in the bridge's own context, which shows that the clock
    // in the services reaches the code that stamps records.
    const TaskRecord task = bridge->runOnStore(
        [](BridgeStoreContext& context) { return context.gateway.createTask("Stamped", "wsp", "local"); });
    EXPECT_EQ(task.createdAt, "2031-07-04T05:06:07Z");
    EXPECT_EQ(task.updatedAt, "2031-07-04T05:06:07Z");
}

// Neither gateway hook is set here. Both the sync inside `create` and the explicit one must cope
// with that and leave no server.
TEST_F(BridgeConstructionTest, WithoutGatewayHooksNoServerRuns) {
    BridgeServices services;
    services.mainQueue = queue;
    test::lendTestRoot(services);
    auto bridge = ReactNativeBridge::create(store(), "wsp", services);
    bridge->syncLocalGatewayServer();
    EXPECT_FALSE(bridge->hasLocalGatewayServer());
}

// The log is read straight after the reset, so the stop has to happen during the release and not
// in work queued for later.
TEST_F(BridgeConstructionTest, ReleasingTheBridgeStopsItsServer) {
    auto services = servicesWithGateway();
    settings = Settings::enabled;
    auto bridge = ReactNativeBridge::create(store(), "wsp", services);
    bridge.reset();
    EXPECT_EQ(log.back(), "stop");
}

// The settings are disabled, so the first sync logs only "settings", and the hook must follow it.
// Locking the weak pointer inside or after the hook works only if a shared pointer already owns
// the bridge, so the hook can't be called from the constructor.
TEST_F(BridgeConstructionTest, HotKeyHookComesLastAndHoldsTheBridgeWeakly) {
    auto services = servicesWithGateway();
    std::weak_ptr<ReactNativeBridge> hooked;
    services.installHotKeyTrigger = [&](const std::weak_ptr<ReactNativeBridge>& bridge) {
        log.push_back("hot keys");
        hooked = bridge;
    };
    auto bridge = ReactNativeBridge::create(store(), "wsp", services);
    EXPECT_EQ(log, (std::vector<std::string>{"settings", "hot keys"}));
    EXPECT_EQ(hooked.lock(), bridge);
    // A strong reference kept by the hook or by the bridge itself would leave the pointer alive
    // here.
    bridge.reset();
    EXPECT_TRUE(hooked.expired());
}

TEST_F(BridgeConstructionTest, MaintenanceStartsWithTheDailySchedule) {
    BridgeServices services;
    services.mainQueue = queue;
    test::lendTestRoot(services);
    auto bridge = ReactNativeBridge::create(store(), "wsp", services);
    // 86400 is 24 * 60 * 60, one day in seconds.
    EXPECT_EQ(bridge->maintenanceScheduler().interval(), 86400);
    EXPECT_EQ(bridge->maintenanceScheduler().firstRunDelay(), 5);
    // The services carry no path, so the scheduler must have taken it from the store given to
    // `create`.
    EXPECT_EQ(bridge->maintenanceScheduler().databasePath(), folders.dir().file("bridge.sqlite3"));
}

TEST_F(BridgeConstructionTest, OthersReachTheStoreOnTheDatabaseQueue) {
    BridgeServices services;
    services.mainQueue = queue;
    test::lendTestRoot(services);
    auto bridge = ReactNativeBridge::create(store(), "wsp_store", services);

    // `runOnStore` blocks and hands the result back, so the value can be checked on the calling
    // thread.
    std::string workspace = bridge->runOnStore([](BridgeStoreContext& context) {
        EXPECT_TRUE(test::testDatabaseQueue()->isCurrent());
        return context.workspaceId;
    });
    EXPECT_EQ(workspace, "wsp_store");
    // Work already on the queue runs nested work inline instead of waiting for itself.
    int nested = bridge->runOnStore([&](BridgeStoreContext&) {
        return bridge->runOnStore([](BridgeStoreContext& context) {
            return static_cast<int>(context.store.schemaVersion());
        });
    });
    // The schema version of a newly created file; it changes with each schema step added to the
    // store.
    EXPECT_EQ(nested, 16);
    // A failure thrown on the database queue has to reach the caller with its type intact.
    EXPECT_THROW(bridge->runOnStore([](BridgeStoreContext&) -> int { throw SQLiteTaskStoreError::readOnlySource(); }),
                 SQLiteTaskStoreError);

    // The callbacks hold references to these promises. The waits on both futures below keep the
    // promises in scope until they have been answered.
    std::promise<std::pair<std::optional<std::string>, std::string>> answered;
    std::weak_ptr<ReactNativeBridge> weak = bridge;
    // Work that returns a value is answered with an optional result and a failure; work that
    // returns nothing, as in the second post, with the failure alone.
    bridge->postToStore(
        [](BridgeStoreContext& context) {
            return context.gateway.createTask("From the server", context.workspaceId, "local").id;
        },
        [&](std::optional<std::string> id, std::exception_ptr failure) {
            answered.set_value({id, failure ? "failed" : "ok"});
        });
    std::promise<std::string> failed;
    bridge->postToStore([](BridgeStoreContext&) { throw SQLiteTaskStoreError::invalidTaskTitle(); },
                        [&](std::exception_ptr failure) {
                            // The failure arrives as a pointer, so it is thrown again to get at
                            // its type and description.
                            try {
                                std::rethrow_exception(failure);
                            } catch (const SQLiteTaskStoreError& error) {
                                failed.set_value(error.describe());
                            }
                        });
    bridge.reset();  // the queued work keeps the bridge until it has run
    auto [id, outcome] = answered.get_future().get();
    EXPECT_EQ(outcome, "ok");
    ASSERT_TRUE(id.has_value());
    // `rfind` with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(id->rfind("tsk_", 0), 0u);
    EXPECT_EQ(failed.get_future().get(), "invalidTaskTitle");
    // The callback fills the promise before its queue entry lets go of the bridge. This empty job
    // runs after that entry has ended, so the check below doesn't race with it.
    test::testDatabaseQueue()->sync([] {});
    EXPECT_TRUE(weak.expired());
}

TEST_F(BridgeConstructionTest, MakeWithADatabasePathSkipsThePreparation) {
    std::string path = folders.dir().file("override/explicit.sqlite3");
    // `wsp_x` has two tasks and `wsp_w` one, so the busiest workspace differs from the one stored
    // in the defaults and the two rules can be told apart.
    seedTasks(path, {{"tsk_x1", "wsp_x"}, {"tsk_x2", "wsp_x"}, {"tsk_w", "wsp_w"}});
    BridgeServices services;
    services.mainQueue = queue;
    test::lendTestRoot(services);
    services.defaults = std::make_shared<UserDefaults>(folders.dir().path() / "defaults.json", test::fixedSeconds());
    services.defaults->setString(NativeIntegrationStore::kActiveWorkspaceKey, "wsp_w");
    int prepared = 0;
    auto bridge = ReactNativeBridge::make({{"CORVELANE_NATIVE_DB_PATH", path}}, services,
                                          [&](SQLiteTaskStore&, const std::string&) { ++prepared; });
    ASSERT_TRUE(bridge);
    EXPECT_EQ(prepared, 0);
    // With an explicit file the stored workspace is not used: the file's busiest one is.
    EXPECT_EQ(bridge->workspaceId(), "wsp_x");
    // The channel's own folder must stay untouched when a path is given.
    EXPECT_FALSE(std::filesystem::exists(folders.data()));
}

// An empty variable counts as no path, so the channel file is used. The workspace is resolved
// twice: the preparation receives `wsp_before`, writes `wsp_after` to the defaults, and the
// finished bridge must have the second.
TEST_F(BridgeConstructionTest, MakeWithoutADatabasePathPreparesAndResolvesAgain) {
    BridgeServices services;
    services.mainQueue = queue;
    test::lendTestRoot(services);
    services.bundle.identifier = "app.corvelane.macos.dev";
    services.defaults = std::make_shared<UserDefaults>(folders.dir().path() / "defaults.json", test::fixedSeconds());
    services.defaults->setString(NativeIntegrationStore::kActiveWorkspaceKey, "wsp_before");
    std::vector<std::string> preparedWith;
    auto bridge = ReactNativeBridge::make({{"CORVELANE_NATIVE_DB_PATH", ""}}, services,
                                          [&](SQLiteTaskStore& store, const std::string& workspaceId) {
                                              preparedWith.push_back(workspaceId);
                                              // The store is already at the current schema when
                                              // the preparation gets it.
                                              EXPECT_EQ(store.schemaVersion(), 16);
                                              services.defaults->setString(NativeIntegrationStore::kActiveWorkspaceKey,
                                                                           "wsp_after");
                                          });
    ASSERT_TRUE(bridge);
    EXPECT_EQ(preparedWith, std::vector<std::string>{"wsp_before"});
    EXPECT_EQ(bridge->workspaceId(), "wsp_after");
    auto folder = folders.data() / "Corvelane Dev Native";
    EXPECT_TRUE(std::filesystem::exists(folder / "corvelane.sqlite3"));
    // The mask leaves only the nine permission bits. The folder must be open to its owner and
    // closed to group and others, whatever the umask.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(BridgeConstructionTest, MakeGivesNothingWhenTheDatabaseCannotBeOpened) {
    // A regular file where a folder is needed: nothing can be created below it, even by a user who
    // may write anywhere.
    std::string blocker = folders.dir().file("not-a-folder");
    std::ofstream(blocker) << "x";
    BridgeServices services;
    services.mainQueue = queue;
    test::lendTestRoot(services);
    services.defaults = std::make_shared<UserDefaults>(folders.dir().path() / "defaults.json", test::fixedSeconds());
    int prepared = 0;
    auto prepare = [&](SQLiteTaskStore&, const std::string&) { ++prepared; };
    EXPECT_FALSE(ReactNativeBridge::make({{"CORVELANE_NATIVE_DB_PATH", blocker + "/db.sqlite3"}}, services, prepare));
    // Sends the channel path below the same blocker, so the second call fails on the route without
    // an explicit path. It is undone before the fixture restores its own value.
    ScopedEnvironment data("XDG_DATA_HOME", blocker);
    EXPECT_FALSE(ReactNativeBridge::make({}, services, prepare));
    // The preparation needs an open store, so neither failure may reach it.
    EXPECT_EQ(prepared, 0);
}

TEST_F(BridgeConstructionTest, DatabaseChannelsGetTheBridgesStore) {
    BridgeServices services;
    services.mainQueue = queue;
    test::lendTestRoot(services);
    // The handler writes first and counts afterwards. A second answer of 2 is possible only if
    // both messages worked on the same store, one after the other.
    services.databaseChannels = [](BridgeStoreContext& context, const std::string&, const json&) -> json {
        context.gateway.createTask("Written", context.workspaceId, "local");
        return taskCount(context.store, context.workspaceId);
    };
    auto view = std::make_shared<FakeWebView>();
    auto bridge = ReactNativeBridge::create(store(), "wsp_db", services);
    bridge->receive(message("1", "create_database_task"), view);
    bridge->receive(message("2", "create_database_task"), view);
    // `receive` only queues the work. The replies reach the view once the database queue has
    // finished and the main queue has been pumped.
    drain(*queue);
    auto replies = decodedReplies(*view);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].result, json(2));
}

// `countsAfter` lists the tasks each workspace should hold at the end; a workspace that was
// emptied counts 0.
struct AdoptionCase {
    const char* name;
    std::vector<SeedTask> tasks;
    std::optional<std::string> session;
    std::map<std::string, std::int64_t> countsAfter;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const AdoptionCase& row, std::ostream* out) { *out << row.name; }

class AdoptionTable : public BridgeConstructionTest, public ::testing::WithParamInterface<AdoptionCase> {};

// Calls the adoption step directly on a store, with no bridge or queue, so a wrong count points to
// that step alone.
TEST_P(AdoptionTable, MovesLocalDataIntoTheSessionWorkspace) {
    const AdoptionCase& row = GetParam();
    auto opened = store();
    seedTasks(*opened, row.tasks);
    LegacyPreparation::adoptIntoSessionWorkspace(*opened, row.session);
    for (const auto& [workspace, count] : row.countsAfter) EXPECT_EQ(taskCount(*opened, workspace), count) << workspace;
}

// A workspace moves as a whole or not at all. In the refusal row `tsk_2` shares source and
// external id with `tsk_1`, so `wsp_a` keeps both its tasks, even `tsk_3`, which clashes with
// nothing. `wsp_b` is still tried and moves, which gives `wsp_w` 1 + 1 = 2. That row also shows
// that the sources are not limited to `wsp_macos_local`.
INSTANTIATE_TEST_SUITE_P(
    Sessions, AdoptionTable,
    ::testing::Values(
        AdoptionCase{"LocalDataMoves",
                     {{"tsk_1", "wsp_w"}, {"tsk_2", "wsp_macos_local"}, {"tsk_3", "wsp_macos_local"}},
                     "wsp_w",
                     {{"wsp_w", 3}, {"wsp_macos_local", 0}}},
        AdoptionCase{"SharedSourceAndExternalIdMovesNothing",
                     {{"tsk_1", "wsp_w", false, "local", "ext-1"}, {"tsk_2", "wsp_macos_local", false, "local", "ext-1"}},
                     "wsp_w",
                     {{"wsp_w", 1}, {"wsp_macos_local", 1}}},
        AdoptionCase{"OneRefusalDoesNotStopTheNext",
                     {{"tsk_1", "wsp_w", false, "local", "ext-1"},
                      {"tsk_2", "wsp_a", false, "local", "ext-1"},
                      {"tsk_3", "wsp_a", false, "local", "ext-3"},
                      {"tsk_4", "wsp_b"}},
                     "wsp_w",
                     {{"wsp_w", 2}, {"wsp_a", 2}, {"wsp_b", 0}}},
        AdoptionCase{"NoSessionMovesNothing",
                     {{"tsk_1", "wsp_w"}, {"tsk_2", "wsp_macos_local"}},
                     std::nullopt,
                     {{"wsp_w", 1}, {"wsp_macos_local", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// `sessionText` is the raw text placed in the defaults; without a value the key is never written.
struct SessionCase {
    const char* name;
    std::optional<std::string> sessionText;
    std::vector<SeedTask> tasks;
    std::map<std::string, std::int64_t> countsAfter;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const SessionCase& row, std::ostream* out) { *out << row.name; }

class SessionMigrationTable : public BridgeConstructionTest, public ::testing::WithParamInterface<SessionCase> {};

// The default preparation, run by `make` on the channel file.
TEST_P(SessionMigrationTable, MakeAdoptsIntoTheStoredSession) {
    const SessionCase& row = GetParam();
    BridgeServices services;
    services.mainQueue = queue;
    test::lendTestRoot(services);
    // The identifier decides which channel file is used, so the same bundle must serve for the
    // seeding and for `make`.
    services.bundle = BundleInfo{"app.corvelane.macos", std::nullopt};
    services.defaults = std::make_shared<UserDefaults>(folders.dir().path() / "defaults.json", test::fixedSeconds());
    if (row.sessionText) services.defaults->setString(LegacyPreparation::kSessionKey, *row.sessionText);
    auto channelFile = *NativeIntegrationStore::channelDatabasePath(services.bundle);
    // Seeded before `make`, so the bridge finds the tasks as data that was there before it.
    seedTasks(channelFile.string(), row.tasks);

    // No preparation is passed, so the built-in one runs and reads the session from the defaults.
    auto bridge = ReactNativeBridge::make({}, services);
    ASSERT_TRUE(bridge);
    // The bridge has the store now, so the counts are read on its database queue.
    bridge->runOnStore([&](BridgeStoreContext& context) {
        for (const auto& [workspace, count] : row.countsAfter) {
            EXPECT_EQ(taskCount(context.store, workspace), count) << workspace;
        }
    });
}

// A session needs a token: with an empty one the workspace id beside it is ignored. Text that
// doesn't parse is treated as no session, and a conflict leaves both workspaces as they were, but
// neither keeps the bridge from being made.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionMigrationTable,
    ::testing::Values(
        SessionCase{"SessionWorkspaceReceivesLocalData",
                    R"({"token":"secret-token","workspaceId":"wsp_w"})",
                    {{"tsk_1", "wsp_w"}, {"tsk_2", "wsp_macos_local"}},
                    {{"wsp_w", 2}, {"wsp_macos_local", 0}}},
        SessionCase{"ConflictMovesNothingAndTheBridgeIsMade",
                    R"({"token":"secret-token","workspaceId":"wsp_w"})",
                    {{"tsk_1", "wsp_w", false, "local", "ext"}, {"tsk_2", "wsp_macos_local", false, "local", "ext"}},
                    {{"wsp_w", 1}, {"wsp_macos_local", 1}}},
        SessionCase{"NoTokenIsNoSession",
                    R"({"token":"","workspaceId":"wsp_w"})",
                    {{"tsk_1", "wsp_w"}, {"tsk_2", "wsp_macos_local"}},
                    {{"wsp_w", 1}, {"wsp_macos_local", 1}}},
        SessionCase{"TextThatIsNoSession",
                    "not a session",
                    {{"tsk_1", "wsp_w"}, {"tsk_2", "wsp_macos_local"}},
                    {{"wsp_w", 1}, {"wsp_macos_local", 1}}},
        SessionCase{"NoSessionText",
                    std::nullopt,
                    {{"tsk_1", "wsp_w"}, {"tsk_2", "wsp_macos_local"}},
                    {{"wsp_w", 1}, {"wsp_macos_local", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvelane::test
