// The interface's import document (any JSON object) committed into a fresh
// store. Promises: reading never fails, so the only errors are the commit's
// own (SQLiteTaskStoreError, LegacyImportError), and a failed commit leaves
// no row behind; a successful reply counts what the database holds and what
// was handed in; every imported task and note has its "upsert" outbox row
// and its "import" audit row; committing the same document again imports no
// task, note or attachment and changes no row count.
#include "core/store/LegacyImportError.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "fuzz/FuzzStore.h"
#include "fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

const char* const kWorkspace = "ws_fuzz";

using fuzz::store;
using fuzz::userTables;

std::map<std::string, std::int64_t> rowCounts() {
    std::map<std::string, std::int64_t> counts;
    for (const auto& table : userTables()) {
        counts[table] = StoreConnection::of(store()).int64("select count(*) from " + table + ";");
    }
    return counts;
}

void emptyStore() {
    SQLiteDatabase& db = StoreConnection::of(store());
    db.execute("pragma foreign_keys = off;");
    for (const auto& table : userTables()) db.execute("delete from " + table + ";");
    db.execute("pragma foreign_keys = on;");
}

// What the reader must see as a list of rows: a list whose every element is
// an object; anything else is no rows.
const nlohmann::json* objectList(const nlohmann::json& document, const char* key) {
    const auto found = document.find(key);
    if (found == document.end() || !found->is_array()) return nullptr;
    for (const auto& element : *found) {
        if (!element.is_object()) return nullptr;
    }
    return &*found;
}

std::int64_t handedIn(const nlohmann::json* list) { return list ? static_cast<std::int64_t>(list->size()) : 0; }

std::int64_t count(const std::string& sql) { return StoreConnection::of(store()).int64(sql); }

std::int64_t reply(const nlohmann::ordered_json& answer, const char* key) {
    fuzz::check(answer.contains(key) && answer.at(key).is_number_integer(), "reply key missing or not an integer",
                key);
    return answer.at(key).get<std::int64_t>();
}

// Runs the commit; false when it failed with one of the commit's errors.
bool commit(const nlohmann::json& document, nlohmann::ordered_json& answer) {
    try {
        answer = store().commitReactImportRows(document, kWorkspace, std::make_shared<SystemClock>());
        return true;
    } catch (const SQLiteTaskStoreError&) {
    } catch (const LegacyImportError&) {
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json document = nlohmann::json::parse(fuzz::bytesOf(data, size), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return 0;

    nlohmann::ordered_json first;
    if (!commit(document, first)) {
        for (const auto& [table, rows] : rowCounts()) {
            fuzz::check(rows == 0, "a failed import left rows behind", table);
        }
        return 0;
    }

    fuzz::check(first.size() == 13, "reply does not have the thirteen keys", first.dump());
    const nlohmann::json* entityTags = objectList(document, "entityTags");
    if (!entityTags) entityTags = objectList(document, "entity_tags");
    fuzz::check(reply(first, "tags") == handedIn(objectList(document, "tags")), "tag count is not the rows handed in");
    fuzz::check(reply(first, "entity_tags") == handedIn(entityTags), "tag attachment count is not the rows handed in");
    fuzz::check(reply(first, "links") == handedIn(objectList(document, "links")), "link count is not the rows handed in");
    fuzz::check(reply(first, "source_identity_map") == 0, "source identity count is not 0");
    fuzz::check(reply(first, "tasks") == count("select count(*) from tasks;"), "task count is not the tasks stored");
    fuzz::check(reply(first, "notes") == count("select count(*) from notes;"), "note count is not the notes stored");
    fuzz::check(reply(first, "attachments") == count("select count(*) from attachments;"),
                "attachment count is not the attachments stored");
    for (const char* key : {"tasks", "notes", "attachments", "links", "tags", "entity_tags"}) {
        fuzz::check(reply(first, key) == reply(first, ("changed_" + std::string(key)).c_str()),
                    "a changed_ count differs from its twin", key);
    }
    for (const char* table : {"tasks", "notes"}) {
        const std::string type = std::string(table) == "tasks" ? "task" : "note";
        fuzz::check(count("select count(*) from " + std::string(table) +
                          " r where not exists (select 1 from sync_outbox o where o.entity_type = '" + type +
                          "' and o.entity_id = r.id and o.operation = 'upsert');") == 0,
                    "an imported row has no upsert outbox row", table);
        fuzz::check(count("select count(*) from " + std::string(table) +
                          " r where not exists (select 1 from write_audit a where a.entity_type = '" + type +
                          "' and a.entity_id = r.id and a.operation = 'import' and a.actor = 'migration');") == 0,
                    "an imported row has no import audit row", table);
    }

    // Rows of another commit's time may differ only in their times, so the
    // second pass compares counts, not contents.
    const auto before = rowCounts();
    nlohmann::ordered_json second;
    fuzz::check(commit(document, second), "committing the same document again failed");
    fuzz::check(reply(second, "tasks") == 0 && reply(second, "notes") == 0 && reply(second, "attachments") == 0,
                "the same document imported rows twice", second.dump());
    fuzz::check(rowCounts() == before, "committing the same document again changed the row counts");

    emptyStore();
    return 0;
}
