/*
 * Keeps the handler tables and looks channel names up in them. Registration checks a name against
 * the routing lists and throws on a mismatch, so a misplaced handler fails there instead of
 * sitting in a table uncalled. Lookup either hands out a pointer for the caller to run or, in
 * handle, runs the synchronous handler itself and turns a missing one into a BridgeError.
 */
#include "app/bridge/BridgeChannels.h"

#include "app/bridge/BridgeChannelNames.h"
#include "app/bridge/BridgeError.h"

#include <stdexcept>

namespace corvelane {

namespace {

bool isAppleSourceChannel(const std::string& channel) {
    return channel == "sync_apple_sources" || channel == "writeback_apple_task";
}

}  // namespace

nlohmann::json unsupportedDatabaseChannel(BridgeStoreContext&, const std::string& channel, const nlohmann::json&) {
    throw BridgeError::unsupportedChannel(channel);
}

void MainThreadChannels::add(const std::string& channel, Handler handler) {
    // Both Apple channels are in the main-thread list too, so runsOnMainThread alone would let
    // them in.
    if (!BridgeChannelNames::runsOnMainThread(channel) || isAppleSourceChannel(channel)) {
        throw std::invalid_argument("Not a main-thread channel: " + channel);
    }
    // A name lives in one table at a time: the intake asks findDeferred first, so a leftover
    // deferred handler would shadow this one.
    deferred_.erase(channel);
    handlers_[channel] = std::move(handler);
}

void MainThreadChannels::addDeferred(const std::string& channel, DeferredHandler handler) {
    if (!BridgeChannelNames::runsOnMainThread(channel) || isAppleSourceChannel(channel)) {
        throw std::invalid_argument("Not a main-thread channel: " + channel);
    }
    handlers_.erase(channel);
    deferred_[channel] = std::move(handler);
}

const MainThreadChannels::DeferredHandler* MainThreadChannels::findDeferred(const std::string& channel) const {
    auto found = deferred_.find(channel);
    // Points into the map's own node, so it holds until this name is erased or the table goes
    // away.
    return found == deferred_.end() ? nullptr : &found->second;
}

nlohmann::json MainThreadChannels::handle(ReactNativeBridge& bridge, const std::string& channel,
                                          const nlohmann::json& payload,
                                          const std::shared_ptr<BridgeWebView>& source) const {
    // Tested before the lookup, because add refuses these names and the lookup could only report
    // code 1 for them.
    if (isAppleSourceChannel(channel)) throw BridgeError::asyncChannel();
    auto found = handlers_.find(channel);
    if (found == handlers_.end()) throw BridgeError::unsupportedChannel(channel);
    return found->second(bridge, payload, source);
}

void TaskChannels::add(const std::string& channel, Handler handler) {
    if (!BridgeChannelNames::isTaskChannel(channel)) throw std::invalid_argument("Not a task channel: " + channel);
    handlers_[channel] = std::move(handler);
}

const TaskChannels::Handler* TaskChannels::find(const std::string& channel) const {
    auto found = handlers_.find(channel);
    return found == handlers_.end() ? nullptr : &found->second;
}

}  // namespace corvelane
