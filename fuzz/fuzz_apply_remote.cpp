// One remote change, its payload any text, applied to a store holding a
// task, a note, a tag on the task and a smart list. The first byte picks the
// entity type and the operation; the rest is the payload. Promises: the only
// errors are the store's refusals (SQLiteTaskStoreError) and the decoders'
// (JSONDecodingError); a refused change leaves every row as it was; no
// transaction is left open; a change applied once and then again changes
// nothing the second time.
#include "core/store/SQLiteTaskStore.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONValue.h"
#include "fuzz/FuzzStore.h"
#include "fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

const char* const kWorkspace = "ws_fuzz";

using fuzz::store;
using fuzz::userTables;

// Every row of every table but the workspace rows, whose update time any
// accepted change refreshes with the clock.
nlohmann::json snapshot() {
    nlohmann::json all = nlohmann::json::object();
    for (const auto& table : userTables()) {
        if (table == "workspaces") continue;
        nlohmann::json rows = nlohmann::json::array();
        auto statement = StoreConnection::of(store()).prepare("select * from \"" + table + "\" order by rowid;");
        while (statement.step()) rows.push_back(statement.dictionary());
        all[table] = std::move(rows);
    }
    return all;
}

void resetStore() {
    SQLiteDatabase& db = StoreConnection::of(store());
    db.execute("pragma foreign_keys = off;");
    for (const auto& table : userTables()) db.execute("delete from \"" + table + "\";");
    db.execute("pragma foreign_keys = on;");
    db.execute(
        "insert into workspaces(id,name,created_at,updated_at) values('ws_fuzz','W','t','t'),('ws_other','O','t','t');"
        "insert into tasks(id,workspace_id,title,created_at,updated_at,revision) "
        "values('tsk_1','ws_fuzz','Task','2026-01-01T00:00:00Z','2026-01-01T00:00:00Z',1);"
        "insert into notes(id,workspace_id,title,created_at,updated_at,revision) "
        "values('nte_1','ws_fuzz','Note','2026-01-01T00:00:00Z','2026-01-01T00:00:00Z',1);"
        "insert into tags(id,workspace_id,name,created_at,updated_at,revision) "
        "values('tag_m','ws_fuzz','home','2026-01-01T00:00:00Z','2026-01-01T00:00:00Z',1);"
        "insert into entity_tags(id,workspace_id,entity_type,entity_id,tag_id,created_at,revision) "
        "values('et_1','ws_fuzz','task','tsk_1','tag_m','2026-01-01T00:00:00Z',1);"
        "insert into smart_lists(id,workspace_id,name,filters_json,created_at,updated_at) "
        "values('sml_1','ws_fuzz','List','{}','c','u'),('sml_9','ws_other','Theirs','{}','c','u');");
}

const char* const kTypes[] = {"task", "note", "tag", "entity_tag", "link", "smart_list", "smart_list_member",
                              "customer"};
const char* const kOperations[] = {"upsert", "delete", "create", ""};

// Applies the change; true when the store took it, false when it refused.
bool apply(const SyncV1Change& change) {
    try {
        store().applyRemote(change, kWorkspace);
        return true;
    } catch (const SQLiteTaskStoreError&) {
    } catch (const JSONDecodingError&) {
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    JSONValue::Object payload;
    try {
        const JSONValue value = JSONValue::parse(fuzz::bytesOf(data + 1, size - 1));
        if (!value.objectValue()) return 0;
        payload = *value.objectValue();
    } catch (const JSONDecodingError&) {
        return 0;
    }
    resetStore();
    SyncV1Change change;
    change.entityType = kTypes[choice % std::size(kTypes)];
    change.operation = kOperations[(choice / std::size(kTypes)) % std::size(kOperations)];
    // The entity id is the payload's own, so the workspace and id checks can
    // pass and the fuzzer reaches what lies behind them.
    if (auto id = payload.find("id"); id != payload.end() && id->second.stringValue()) {
        change.entityId = *id->second.stringValue();
    }
    if (choice & 0x80) change.sequence = static_cast<std::int64_t>(choice & 0x3f);

    const nlohmann::json before = snapshot();
    const bool taken = apply(change);
    fuzz::check(store().transactionDepth() == 0, "a transaction was left open");
    if (!taken) {
        fuzz::check(snapshot() == before, "a refused change left rows behind", change.entityType);
        return 0;
    }
    const nlohmann::json after = snapshot();
    const bool again = apply(change);
    fuzz::check(again, "a change taken once was refused the second time", change.entityType);
    fuzz::check(snapshot() == after, "the same change applied again changed rows", change.entityType);
    return 0;
}
