// The database channels by name: one exact-match table (no prefixes, no
// trimming, no case folding) that each channel family fills with its
// handlers. A name the table does not hold fails with BridgeError code 1,
// "Unsupported native channel: " and the name as received.
//
// A handler gets the bridge's store context, the channel name (handlers
// serving several names look at it) and the payload as the page sent it;
// most read their keys from `BridgePayload::inputPayload(payload)`.
//
// Tables are filled before use and only read afterwards; reading is safe on
// any thread. Handlers run on the bridge's database queue.
#pragma once

#include "app/bridge/BridgeChannels.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <unordered_map>

namespace corvelane {

class DatabaseChannelTable {
public:
    using Handler = DatabaseChannelHandler;
    // Appends the reply text of the channel's result (DatabaseReplyWriter).
    using Writer = std::function<void(BridgeStoreContext& context, const std::string& channel,
                                      const nlohmann::json& payload, std::string& out)>;

    // Throws std::invalid_argument for a name already in the table.
    void add(const std::string& channel, Handler handler);
    // A channel whose reply is written straight from its records by
    // `writer`, with `handler` giving the same result as a value.
    void add(const std::string& channel, Handler handler, Writer writer);
    bool has(const std::string& channel) const { return handlers_.count(channel) != 0; }
    std::size_t size() const { return handlers_.size(); }

    nlohmann::json handle(BridgeStoreContext& context, const std::string& channel,
                          const nlohmann::json& payload) const;
    // As DatabaseReplyWriter: false for a name without a writer.
    bool writeReply(BridgeStoreContext& context, const std::string& channel, const nlohmann::json& payload,
                    std::string& out) const;

private:
    std::unordered_map<std::string, Handler> handlers_;
    std::unordered_map<std::string, Writer> writers_;
};

// The families built so far, each adding its names.
// "initialize_local_database", "get_database_status", "get_schema_migrations",
// "load_database_snapshot", "detect_legacy_database",
// "commit_legacy_database_import".
void addStatusChannels(DatabaseChannelTable& table);
// The list and read channels.
void addReadChannels(DatabaseChannelTable& table);
// "rename_database_tag", "archive_database_note", "restore_database_note".
void addNoteTagChannels(DatabaseChannelTable& table);
// The nine outbox, cursor, batch, run and remote-change channels.
void addSyncChannels(DatabaseChannelTable& table);
// The file and row imports, the purges, the reset and the page's settings.
void addImportSettingChannels(DatabaseChannelTable& table);
// The task writes, "update_database_tasks", the task purge and the customer
// and message writes.
void addTaskWriteChannels(DatabaseChannelTable& table);
// Note create, update and purge, the graph saves, the task note and the
// note's image attachment.
void addNoteWriteChannels(DatabaseChannelTable& table);
// Tag create, attach and detach, the five links, unlink, quadrant set and
// remove.
void addTagLinkQuadrantChannels(DatabaseChannelTable& table);
// Smart-list create, update and archive, task and note memberships and
// exclusions, a note's atom references.
void addSmartListChannels(DatabaseChannelTable& table);
// The markdown export preview, the folder read for import and the writes.
void addMarkdownFileChannels(DatabaseChannelTable& table);

// Every family above, built once.
const DatabaseChannelTable& standardDatabaseChannels();

// The bridge's database dispatcher over the standard table; the default
// database handler of a bridge.
nlohmann::json handleDatabaseChannel(BridgeStoreContext& context, const std::string& channel,
                                     const nlohmann::json& payload);
// The reply writer over the same table; the default reply writer of a bridge
// whose database handler is the default.
bool writeDatabaseReply(BridgeStoreContext& context, const std::string& channel, const nlohmann::json& payload,
                        std::string& out);

}  // namespace corvelane
