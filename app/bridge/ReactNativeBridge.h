// ReactNativeBridge: the native end of the web interface. One bridge serves
// one main web view: it reads every message the page posts, runs it on the
// right thread with the right handler, and answers each well-formed message
// exactly once by evaluating the page's resolve function.
//
// It owns its own store connection and the write gateway over it, the daily
// store maintenance, and, while the gateway settings enable it and the
// distribution is not "appstore", the local HTTP gateway server. Its
// workspace is fixed when it is made.
//
// Threads:
// - The bridge is made and used on the main thread: `receive`, every reply
//   delivery, the main-thread and task channels, `syncLocalGatewayServer`.
// - Its store is used only on the database queue (the serial queue the
//   program's root makes and hands to every bridge it makes) once
//   `make`/`create` returns: by the database channels in arrival
//   order, and by every other user through `runOnStore` (waits; runs inline
//   when already on the queue) or `postToStore` (returns at once). Never wait
//   on the main thread from work running on the store.
// - A database message keeps the bridge alive while it is queued or runs;
//   the hop back to the main thread holds it only weakly, so a reply whose
//   bridge has gone is dropped. Whatever the bridge owns is released on the
//   thread it belongs to, wherever the last reference goes.
//
// Routing of one message (text and sending view), first match wins:
//   0. a view that is absent or not on "corvelane://app/": dropped unrun;
//   1. not a JSON object, or "id" or "channel" not a text: dropped unrun;
//      "payload" that is not an object reads as {};
//   2. "fetch_url", "sync_apple_sources", "writeback_apple_task",
//      "print_preview": a task on the main thread (holding the bridge weakly;
//      gone when it starts: no reply);
//   3. "app_event": the event bus, then an immediate null reply;
//   4. a main-thread channel or a "window:" name: its handler, synchronously,
//      answered before `receive` returns; a deferred one (a dialog) answers
//      later, with the intake held until it has;
//   5. everything else: the database queue.
#pragma once

#include "app/bridge/AppEventSink.h"
#include "app/bridge/BridgeChannels.h"
#include "app/bridge/BridgeReply.h"
#include "app/bridge/BridgeWebView.h"
#include "app/bridge/LocalGatewayHooks.h"
#include "app/bridge/MainQueue.h"
#include "app/bridge/NativeIntegrationStore.h"
#include "app/bridge/WebViewRegistry.h"
#include "core/base/Clock.h"
#include "core/engine/CoreEngine.h"
#include "core/services/MaintenanceScheduler.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "platform/BundleInfo.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace corvelane {

class ReactNativeBridge;

// Everything the bridge reaches outside itself. `mainQueue`, `databaseQueue`,
// `engine` and `clock` are required (std::invalid_argument otherwise); the rest has
// a default: an empty registry of its own, no event bus (events are answered
// and dropped), the standard database channels (handleDatabaseChannel), no
// main-thread or task channel handlers (code 1), the gateway off, no hot-key
// hook, this build's bundle, and the standard user defaults of that bundle.
struct BridgeServices {
    std::shared_ptr<MainQueue> mainQueue;
    // The one serial queue of every database channel of the program's
    // bridges (label kDatabaseQueueLabel). The root that made it keeps its
    // share until its bridges are gone and the queue has run what they left,
    // so the queue is never let go of from its own worker.
    std::shared_ptr<SerialQueue> databaseQueue;
    // The engine the bridge's note writes read bodies with; shared by the
    // program, kept by the bridge until its store has closed.
    std::shared_ptr<CoreEngine> engine;
    // The program's clock: every time the bridge and its channels write is
    // one reading of it.
    std::shared_ptr<const CorvelaneClock> clock;
    std::shared_ptr<WebViewRegistry> registry;
    std::shared_ptr<AppEventSink> eventBus;
    std::shared_ptr<const MainThreadChannels> mainThreadChannels;
    std::shared_ptr<const TaskChannels> taskChannels;
    DatabaseChannelHandler databaseChannels;
    // Writes the replies of the channels it has a writer for straight into
    // the reply text; the others are answered through `databaseChannels`.
    // The standard writer when `databaseChannels` is the default, else none.
    DatabaseReplyWriter databaseReplyWriter;
    LocalGatewayHooks localGateway;
    // Called last while the bridge is made, with the bridge held weakly: the
    // global hot-key centre sends its keys to the most recent bridge.
    std::function<void(const std::weak_ptr<ReactNativeBridge>& bridge)> installHotKeyTrigger;
    BundleInfo bundle = BundleInfo::main();
    std::shared_ptr<UserDefaults> defaults;
    StoreMaintenanceScheduler::Seams maintenance;
};

// Runs on the main thread while a bridge is made, with its freshly opened
// store and the workspace found so far; must not fail.
using LegacyDataPreparation = std::function<void(SQLiteTaskStore& store, const std::string& workspaceId)>;

class ReactNativeBridge : public std::enable_shared_from_this<ReactNativeBridge> {
public:
    using Environment = NativeIntegrationStore::Environment;

    static constexpr const char* kAppOrigin = "corvelane://app/";
    static constexpr const char* kDistributionWithoutServer = "appstore";
    static constexpr const char* kDatabaseQueueLabel = "app.corvelane.react-native-bridge.database";

    // Opens the store of the environment, prepares older data (only without
    // an explicit database path; the default preparation when none is
    // given), resolves the workspace before and after, and makes the bridge.
    // Absent when the database cannot be opened; nothing else is done then.
    static std::shared_ptr<ReactNativeBridge> make(const Environment& environment, BridgeServices services,
                                                   LegacyDataPreparation prepareLegacyData = {});
    // A running bridge over an open store: maintenance started, the gateway
    // server in step with the settings, the hot-key hook installed. Without a
    // workspace id, the process's resolved one.
    static std::shared_ptr<ReactNativeBridge> create(std::shared_ptr<SQLiteTaskStore> store,
                                                     std::optional<std::string> workspaceId, BridgeServices services);
    ~ReactNativeBridge();
    ReactNativeBridge(const ReactNativeBridge&) = delete;
    ReactNativeBridge& operator=(const ReactNativeBridge&) = delete;

    // The message intake: one posted message as JSON text and its view.
    void receive(std::string_view messageText, const std::shared_ptr<BridgeWebView>& view);

    // Holds the intake while a dialog is open (every deferred main-thread
    // channel holds it until it answers): messages received meanwhile wait,
    // and once the last token is released they are handled in arrival order
    // in a later main-queue step, so none is answered before the dialog's
    // own reply. Main thread.
    std::shared_ptr<void> holdIntake();

    const std::string& workspaceId() const { return workspaceId_; }
    const BundleInfo& bundle() const { return services_.bundle; }
    UserDefaults& defaults() const { return *services_.defaults; }
    const std::shared_ptr<const CorvelaneClock>& clock() const { return services_.clock; }
    MainQueue& mainQueue() const { return *services_.mainQueue; }
    const WebViewRegistry& registry() const { return *services_.registry; }
    StoreMaintenanceScheduler& maintenanceScheduler() const { return *maintenanceScheduler_; }

    // Runs `work(BridgeStoreContext&)` on the database queue and returns its
    // result or rethrows its failure; inline when called on that queue.
    template <typename Work>
    auto runOnStore(Work&& work) -> std::invoke_result_t<Work&, BridgeStoreContext&>;

    // Queues `work(BridgeStoreContext&)` and returns at once; on the queue,
    // after the work, `done(std::optional<Result>, std::exception_ptr)` is
    // called (just `done(std::exception_ptr)` for work without a result),
    // with the result or the failure. The bridge stays alive until then.
    template <typename Work, typename Done>
    void postToStore(Work work, Done done);

    // Starts the local HTTP gateway server when the settings enable it and
    // the distribution allows it and none runs; stops and drops it otherwise.
    // A running server is left alone. Main thread; never fails.
    void syncLocalGatewayServer();
    bool hasLocalGatewayServer() const { return localGatewayServer_ != nullptr; }
    // The running server, or null. Main thread.
    const LocalGatewayServer* localGatewayServer() const { return localGatewayServer_.get(); }

    // The folder of the running channel under the data folder.
    static std::string applicationSupportDirectoryName(const BundleInfo& bundle) {
        return NativeIntegrationStore::channelFolderName(bundle.identifier);
    }
    // The queue of the bridge's database work (BridgeServices::databaseQueue).
    SerialQueue& databaseQueue() const { return *services_.databaseQueue; }
    // A share of it, for what may outlive the bridge (its gateway server).
    std::shared_ptr<SerialQueue> databaseQueueShare() const { return services_.databaseQueue; }
    CoreEngine& engine() const { return *services_.engine; }

private:
    ReactNativeBridge(std::shared_ptr<SQLiteTaskStore> store, std::string workspaceId, BridgeServices services);
    void start();

    BridgeStoreContext storeContext() const {
        return BridgeStoreContext{*store_,           *gateway_,        workspaceId_, *services_.defaults,
                                  services_.bundle, *services_.engine};
    }

    void receiveNow(std::string_view messageText, const std::shared_ptr<BridgeWebView>& view);
    void releaseIntakeHold();
    void replayHeldMessages();
    void routeDatabaseChannel(std::string channel, nlohmann::json payload, std::string id, ReplyTarget target);
    void startTaskChannel(std::string channel, nlohmann::json payload, std::string id, ReplyTarget target);
    void replyNow(const std::string& id, const nlohmann::json& result, const std::optional<std::string>& error,
                  const ReplyTarget& target) const;

    BridgeServices services_;
    std::shared_ptr<SQLiteTaskStore> store_;
    std::shared_ptr<WriteGateway> gateway_;
    std::string workspaceId_;
    std::shared_ptr<StoreMaintenanceScheduler> maintenanceScheduler_;
    std::unique_ptr<LocalGatewayServer> localGatewayServer_;
    int intakeHolds_ = 0;
    bool replayPosted_ = false;
    std::deque<std::pair<std::string, std::shared_ptr<BridgeWebView>>> heldMessages_;
};

template <typename Work>
auto ReactNativeBridge::runOnStore(Work&& work) -> std::invoke_result_t<Work&, BridgeStoreContext&> {
    if (databaseQueue().isCurrent()) {
        BridgeStoreContext context = storeContext();
        return work(context);
    }
    return databaseQueue().sync([&]() -> std::invoke_result_t<Work&, BridgeStoreContext&> {
        BridgeStoreContext context = storeContext();
        return work(context);
    });
}

template <typename Work, typename Done>
void ReactNativeBridge::postToStore(Work work, Done done) {
    databaseQueue().async([self = shared_from_this(), work = std::move(work), done = std::move(done)]() mutable {
        using Result = std::invoke_result_t<Work&, BridgeStoreContext&>;
        BridgeStoreContext context = self->storeContext();
        if constexpr (std::is_void_v<Result>) {
            std::exception_ptr failure;
            try {
                work(context);
            } catch (...) {
                failure = std::current_exception();
            }
            done(failure);
        } else {
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(work(context));
            } catch (...) {
                failure = std::current_exception();
            }
            done(std::move(result), failure);
        }
    });
}

}  // namespace corvelane
