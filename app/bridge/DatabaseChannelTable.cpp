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

nlohmann::json DatabaseChannelTable::handle(BridgeStoreContext& context, const std::string& channel,
                                            const nlohmann::json& payload) const {
    auto found = handlers_.find(channel);
    if (found == handlers_.end()) throw BridgeError::unsupportedChannel(channel);
    return found->second(context, channel, payload);
}

const DatabaseChannelTable& standardDatabaseChannels() {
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

}  // namespace corvelane
