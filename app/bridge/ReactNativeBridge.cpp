/*
 * Assembles the bridge from its services, starts its background work and takes it down on the
 * queues that work belongs to. `make` opens the database, lets older data be prepared and then
 * hands over to `create`, which also accepts a store that is already open. Both fill in missing
 * services first, since the workspace lookup and the constructor depend on them. Starting is a
 * separate step after construction, because it needs a bridge already held by a shared pointer.
 * Teardown stops maintenance and the local server before the store is let go.
 */
#include "app/bridge/ReactNativeBridge.h"

#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/LegacyPreparation.h"
#include "core/services/StandardNoteWriteHooks.h"

#include <stdexcept>

namespace corvelane {

namespace {

// What only the program's root can give.
void requireRootObjects(const BridgeServices& services) {
    if (!services.mainQueue) throw std::invalid_argument("A bridge needs a main queue.");
    if (!services.databaseQueue) throw std::invalid_argument("A bridge needs a database queue.");
    if (!services.engine) throw std::invalid_argument("A bridge needs a core engine.");
    if (!services.clock) throw std::invalid_argument("A bridge needs a clock.");
}

// Fills only what is empty, so the second pass, when `make` goes on to `create`, changes nothing.
void fillDefaults(BridgeServices& services) {
    requireRootObjects(services);
    if (!services.registry) services.registry = std::make_shared<WebViewRegistry>();
    if (!services.mainThreadChannels) services.mainThreadChannels = std::make_shared<MainThreadChannels>();
    if (!services.taskChannels) services.taskChannels = std::make_shared<TaskChannels>();
    if (!services.databaseChannels) {
        services.databaseChannels = handleDatabaseChannel;
        // The default writer is paired with the default handler only. A caller that brings its own
        // database channels without a writer gets none here.
        if (!services.databaseReplyWriter) services.databaseReplyWriter = writeDatabaseReply;
    }
    if (!services.maintenance.clock) services.maintenance.clock = services.clock;
    if (!services.defaults) {
        services.defaults =
            std::make_shared<UserDefaults>(
            UserDefaults::standard(services.bundle.identifierOrRelease(), unixSecondsOf(services.clock)));
    }
}

// Reads the defaults, so it may be called only after `fillDefaults`.
std::string resolveWorkspace(const ReactNativeBridge::Environment& environment, const BridgeServices& services) {
    return NativeIntegrationStore::resolvedWorkspaceId(
        environment, services.defaults->stringForKey(NativeIntegrationStore::kActiveWorkspaceKey), services.bundle);
}

}  // namespace

std::shared_ptr<ReactNativeBridge> ReactNativeBridge::make(const Environment& environment, BridgeServices services,
                                                           LegacyDataPreparation prepareLegacyData) {
    // Checked outside the try block so that a missing root object throws to the caller; inside it,
    // the same error would be turned into a null result.
    requireRootObjects(services);
    std::shared_ptr<SQLiteTaskStore> store;
    try {
        fillDefaults(services);  // fails only without a home folder, where no database opens either
        store = NativeIntegrationStore::open(environment, services.bundle);
    } catch (...) {
        return nullptr;
    }
    std::string workspace = resolveWorkspace(environment, services);
    // A database named by the environment is used as it is: no preparation runs and the workspace
    // is not resolved again.
    if (!NativeIntegrationStore::databaseOverride(environment)) {
        if (!prepareLegacyData) {
            prepareLegacyData = [bundle = services.bundle, defaults = services.defaults](
                                    SQLiteTaskStore& openStore, const std::string& workspaceId) {
                LegacyPreparation::prepare(openStore, workspaceId, bundle, *defaults);
            };
        }
        try {
            prepareLegacyData(*store, workspace);
        } catch (...) {
            // The preparation never keeps the bridge from being made.
        }
        // The preparation works with the same defaults and may have changed the active workspace,
        // even if it threw part way.
        workspace = resolveWorkspace(environment, services);
    }
    return create(std::move(store), std::move(workspace), std::move(services));
}

std::shared_ptr<ReactNativeBridge> ReactNativeBridge::create(std::shared_ptr<SQLiteTaskStore> store,
                                                             std::optional<std::string> workspaceId,
                                                             BridgeServices services) {
    if (!store) throw std::invalid_argument("A bridge needs an open store.");
    fillDefaults(services);
    // Must be worked out before `services` is moved below, as it reads the defaults through it. A
    // given workspace is taken as it is, even when empty.
    std::string workspace =
        workspaceId ? std::move(*workspaceId) : NativeIntegrationStore::workspaceId(services.bundle, *services.defaults);
    std::shared_ptr<ReactNativeBridge> bridge(
        new ReactNativeBridge(std::move(store), std::move(workspace), std::move(services)));
    // `start` calls weak_from_this, which yields a usable pointer only once the shared pointer
    // above owns the object.
    bridge->start();
    return bridge;
}

// Members are initialised in the order the class declares them, not the order written here.
// `services_` and `store_` must therefore be declared before `gateway_` and
// `maintenanceScheduler_`, which are built from them.
ReactNativeBridge::ReactNativeBridge(std::shared_ptr<SQLiteTaskStore> store, std::string workspaceId,
                                     BridgeServices services)
    : services_(std::move(services)),
      store_(std::move(store)),
      gateway_(std::make_shared<WriteGateway>(store_, services_.clock,
                                              standardNoteWriteHooks(*services_.engine))),
      workspaceId_(std::move(workspaceId)),
      maintenanceScheduler_(StoreMaintenanceScheduler::create(*store_, StoreMaintenanceScheduler::defaultInterval,
                                                              StoreMaintenanceScheduler::defaultFirstRunDelay,
                                                              services_.maintenance)) {}

void ReactNativeBridge::start() {
    maintenanceScheduler_->start();
    syncLocalGatewayServer();
    // The trigger gets a weak pointer, so handing it over does not keep the bridge alive.
    if (services_.installHotKeyTrigger) services_.installHotKeyTrigger(weak_from_this());
}

// The last reference can be dropped on any queue, including by a job on the database queue, so the
// destructor first finds out where it runs. On the database queue the store is released with the
// other members, already in the right place; elsewhere it is sent there.
ReactNativeBridge::~ReactNativeBridge() {
    const bool onDatabaseQueue = databaseQueue().isCurrent();
    // The scheduler was created on the store itself, so it is stopped before the store is moved
    // away.
    if (maintenanceScheduler_) maintenanceScheduler_->stop();
    if (localGatewayServer_) {
        if (onDatabaseQueue) {
            // The last database message let go of the bridge; the server is
            // stopped where it was started.
            std::shared_ptr<LocalGatewayServer> server = std::move(localGatewayServer_);
            // The captured pointer keeps the server alive until the main queue has stopped it; the
            // destructor does not wait for that.
            services_.mainQueue->post([server] { server->stop(); });
        } else {
            localGatewayServer_->stop();
        }
    }
    if (!onDatabaseQueue) {
        // The connection closes on the queue that uses it, after the work
        // still queued there.
        databaseQueue().async(
            [store = std::move(store_), gateway = std::move(gateway_), engine = services_.engine]() mutable {
                gateway.reset();
                store.reset();
            });
    }
}

// Brings the server in line with the current settings and can be called repeatedly: a running
// server is kept while enabled, and stopped and dropped once disabled.
void ReactNativeBridge::syncLocalGatewayServer() {
    bool enabled = false;
    const auto& hooks = services_.localGateway;
    // The distribution is tested first, so a build without the server does not read the settings
    // at all.
    if (services_.bundle.distribution != kDistributionWithoutServer && hooks.settingsEnabled) {
        try {
            enabled = runOnStore([&](BridgeStoreContext& context) { return hooks.settingsEnabled(context); });
        } catch (...) {
            enabled = false;  // unreadable settings keep the server off
        }
    }
    if (enabled) {
        if (!localGatewayServer_ && hooks.makeServer) {
            try {
                localGatewayServer_ = hooks.makeServer(*this);
                if (localGatewayServer_) localGatewayServer_->start();
            } catch (...) {
                // A server that fails to be made or to start is dropped, so the bridge still comes
                // up and the next call can try again.
                localGatewayServer_.reset();
            }
        }
        return;
    }
    if (localGatewayServer_) {
        localGatewayServer_->stop();
        localGatewayServer_.reset();
    }
}

}  // namespace corvelane
