// The handlers behind the bridge's channel families, filled in by the
// components that own them. A family without a handler for a name answers
// BridgeError code 1, "Unsupported native channel: <name>".
//
// - Database channels: one handler for every name the routing sends to the
//   database queue. It runs there, one message at a time, with the bridge's
//   store connection (BridgeStoreContext, valid for that call only).
// - Main-thread channels: handlers by name, called synchronously on the main
//   thread; only names the routing sends there (the main-thread list and
//   "window:" names) can be registered. A deferred one (a dialog) answers
//   later, once, through its TaskReply, on the main thread; until it has,
//   the bridge holds its intake, so later messages wait for that answer.
// - Task channels ("fetch_url", the two calendar and reminders channels,
//   "print_preview"): handlers by name, started on the main thread; each
//   answers later, once, through its TaskReply.
//
// Registration happens before the bridge is made; afterwards the tables are
// only read, on the main thread.
#pragma once

#include "app/bridge/BridgeWebView.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace corvelane {

class CoreEngine;
class ReactNativeBridge;
class SQLiteTaskStore;
class WriteGateway;
class UserDefaults;
struct BundleInfo;

struct BridgeStoreContext {
    SQLiteTaskStore& store;
    WriteGateway& gateway;
    const std::string& workspaceId;
    UserDefaults& defaults;
    const BundleInfo& bundle;
    // The bridge's engine, for the channels that read note bodies themselves.
    CoreEngine& engine;
};

using DatabaseChannelHandler =
    std::function<nlohmann::json(BridgeStoreContext& context, const std::string& channel, const nlohmann::json& payload)>;

// For the channels whose results are long lists: appends the channel's
// result to `out` as its reply text (the bytes the reply writer gives the
// handler's value) and returns true; returns false, with nothing written,
// for a channel it leaves to the DatabaseChannelHandler. A failure is the
// channel's failure, with `out` left in any state.
using DatabaseReplyWriter = std::function<bool(BridgeStoreContext& context, const std::string& channel,
                                               const nlohmann::json& payload, std::string& out)>;

// The handler used when none is given: every name is unsupported.
nlohmann::json unsupportedDatabaseChannel(BridgeStoreContext& context, const std::string& channel,
                                          const nlohmann::json& payload);

class TaskReply;

class MainThreadChannels {
public:
    using Handler = std::function<nlohmann::json(ReactNativeBridge& bridge, const nlohmann::json& payload,
                                                 const std::shared_ptr<BridgeWebView>& source)>;
    using DeferredHandler = std::function<void(ReactNativeBridge& bridge, const nlohmann::json& payload,
                                               const std::shared_ptr<BridgeWebView>& source, TaskReply reply)>;

    // Throws std::invalid_argument for a name the routing never sends to the
    // main-thread dispatcher, and for the two calendar and reminders channels,
    // which are tasks.
    void add(const std::string& channel, Handler handler);
    // The same names and refusals; replaces a synchronous handler, and the
    // other way round.
    void addDeferred(const std::string& channel, DeferredHandler handler);
    bool has(const std::string& channel) const {
        return handlers_.count(channel) != 0 || deferred_.count(channel) != 0;
    }
    const DeferredHandler* findDeferred(const std::string& channel) const;

    // Runs the channel's handler; code 1 for a name without one, code 2 for
    // the two calendar and reminders channels.
    nlohmann::json handle(ReactNativeBridge& bridge, const std::string& channel, const nlohmann::json& payload,
                          const std::shared_ptr<BridgeWebView>& source) const;

private:
    std::map<std::string, Handler> handlers_;
    std::map<std::string, DeferredHandler> deferred_;
};

// The one answer of a task channel. Copies share one answer: the first call
// of `succeed` or `fail` replies, later calls do nothing. When the last copy
// goes unanswered, the page gets BridgeError code 3, so no message is left
// waiting. Any thread; the reply is delivered on the main thread. The
// answer of a deferred main-thread channel is given on the main thread and
// delivered at once.
class TaskReply {
public:
    struct State;
    explicit TaskReply(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void succeed(nlohmann::json result) const;
    void fail(std::exception_ptr failure) const;

private:
    std::shared_ptr<State> state_;
};

class TaskChannels {
public:
    using Handler = std::function<void(ReactNativeBridge& bridge, const nlohmann::json& payload,
                                       const std::shared_ptr<BridgeWebView>& source, TaskReply reply)>;

    // Throws std::invalid_argument for a name that is not a task channel.
    void add(const std::string& channel, Handler handler);
    const Handler* find(const std::string& channel) const;

private:
    std::map<std::string, Handler> handlers_;
};

}  // namespace corvelane
