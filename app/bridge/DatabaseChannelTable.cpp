/*
 * Finds a database channel by exact name in two maps, one of handlers and one of the optional
 * writers that append a reply text directly. The free functions at the end go through one shared
 * standard table, built on first use. `writeReply` answers false and leaves `out` untouched where
 * a channel has no writer, so a caller can still ask `handle`, which throws for an unknown name.
 */
#include "app/bridge/DatabaseChannelTable.h"

#include "app/bridge/BridgeError.h"

#include <stdexcept>

namespace corvelane {

void DatabaseChannelTable::add(const std::string& channel, Handler handler) {
    if (!handler) throw std::invalid_argument("A database channel needs a handler: " + channel);
    if (!handlers_.emplace(channel, std::move(handler)).second) {
        throw std::invalid_argument("Database channel already handled: " + channel);
    }
}

void DatabaseChannelTable::add(const std::string& channel, Handler handler, Writer writer) {
    // The writer is checked before the handler goes in, and the handler overload throws on a
    // duplicate before `writers_` is touched, so a name in `writers_` is also in `handlers_`.
    if (!writer) throw std::invalid_argument("A written database channel needs a writer: " + channel);
    add(channel, std::move(handler));
    writers_.emplace(channel, std::move(writer));
}

bool DatabaseChannelTable::writeReply(BridgeStoreContext& context, const std::string& channel,
                                      const nlohmann::json& payload, std::string& out) const {
    auto found = writers_.find(channel);
    if (found == writers_.end()) return false;
    found->second(context, channel, payload, out);
    return true;
}

nlohmann::json DatabaseChannelTable::handle(BridgeStoreContext& context, const std::string& channel,
                                            const nlohmann::json& payload) const {
    auto found = handlers_.find(channel);
    if (found == handlers_.end()) throw BridgeError::unsupportedChannel(channel);
    return found->second(context, channel, payload);
}

const DatabaseChannelTable& standardDatabaseChannels() {
    // Built once even when several threads make the first call. If two families add the same name,
    // `add` throws out of the lambda, the table stays unbuilt and the next call tries again.
    static const DatabaseChannelTable table = [] {
        DatabaseChannelTable built;
        addStatusChannels(built);
        addReadChannels(built);
        addNoteTagChannels(built);
        addSyncChannels(built);
        addImportSettingChannels(built);
        addTaskWriteChannels(built);
        addNoteWriteChannels(built);
        addTagLinkQuadrantChannels(built);
        addSmartListChannels(built);
        addMarkdownFileChannels(built);
        return built;
    }();
    return table;
}

nlohmann::json handleDatabaseChannel(BridgeStoreContext& context, const std::string& channel,
                                     const nlohmann::json& payload) {
    return standardDatabaseChannels().handle(context, channel, payload);
}

bool writeDatabaseReply(BridgeStoreContext& context, const std::string& channel, const nlohmann::json& payload,
                        std::string& out) {
    return standardDatabaseChannels().writeReply(context, channel, payload, out);
}

}  // namespace corvelane
