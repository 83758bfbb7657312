// The list and read channels: whole lists of the workspace in the store's
// order, a note body on demand, note search and the per-note and per-task
// look-ups of the interface's side panels. None writes.
#include "app/bridge/BridgeRows.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/PayloadReaders.h"
#include "core/services/HistoryLists.h"
#include "core/services/InterfaceOutbox.h"
#include "core/services/SmartListNoteMembers.h"
#include "core/services/SmartListWrites.h"
#include "core/services/TaskQuadrants.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <algorithm>
#include <utility>

namespace corvelane {

namespace {

using BridgePayload::inputPayload;
using Json = nlohmann::json;

// Applies to search_notes when the payload's "limit" reads as no number. A limit that is given
// goes to the store as it stands, and no other channel here uses this value.
constexpr std::int64_t kDefaultSearchLimit = 200;

// Builds one row per record in the order of `records`, so the store's order reaches the page
// unchanged. No records give an empty array, not null.
template <typename Records, typename Builder>
Json rows(const Records& records, Builder build) {
    // The value has to be an array before the next line: get_ref to array_t throws on a null
    // value. The reference reaches the vector inside the Json, which can reserve its full size up
    // front.
    Json list = Json::array();
    auto& array = list.get_ref<Json::array_t&>();
    array.reserve(records.size());
    for (const auto& record : records) array.push_back(build(record));
    return list;
}

// Store lists of ready objects, as they are.
template <typename Objects>
Json objects(Objects&& list) {
    // Works as in `rows`, without a builder. No objects give an empty array.
    Json out = Json::array();
    auto& array = out.get_ref<Json::array_t&>();
    array.reserve(list.size());
    // The elements are moved out of `list`. The callers here all pass a fresh result; a named,
    // non-const vector passed in would be left with moved-from elements.
    for (auto& object : list) array.emplace_back(std::move(object));
    return out;
}

// Takes the records by value and hands the same vector back, so a store result passed straight in
// isn't copied. `deletedAt` is what marks a record as archived.
template <typename Record>
std::vector<Record> archivedOnly(std::vector<Record> records) {
    // remove_if keeps the order of what stays. With three records of which only the second has a
    // `deletedAt`, the other two are dropped and the second is returned alone.
    records.erase(std::remove_if(records.begin(), records.end(), [](const Record& r) { return !r.deletedAt; }),
                  records.end());
    return records;
}

// The value and the reply text of a note list are built by different functions, and both must pass
// the same false, or one channel would answer in two shapes. The page gets the body through
// load_note_body instead.
Json noteRowWithoutBody(const NoteRecord& note) { return BridgeRows::noteRow(note, false); }
void writeNoteRowWithoutBody(std::string& out, const NoteRecord& note) { BridgeRows::writeNoteRow(out, note, false); }

// A list channel of one store read: its value is the records' rows, its
// reply text those rows written straight from the records.
template <typename Read, typename Build, typename Write>
void addList(DatabaseChannelTable& table, const std::string& channel, Read read, Build build, Write write) {
    // Registers two handlers for one channel, each with its own copy of `read`. Only one `read` is
    // given for both, so they cannot differ in which records they answer with; `build` and `write`
    // must still agree on the shape of a row. The second handler builds no Json rows.
    table.add(
        channel,
        [read, build](BridgeStoreContext& context, const std::string&, const Json& payload) -> Json {
            return rows(read(context, inputPayload(payload)), build);
        },
        [read, write](BridgeStoreContext& context, const std::string&, const Json& payload, std::string& out) {
            BridgeRows::writeRows(out, read(context, inputPayload(payload)), write);
        });
}

// Answers with the body of one note of the workspace, `body_json` being null when the note has
// none.
Json loadNoteBody(BridgeStoreContext& context, const Json& input) {
    const std::string noteId = BridgePayload::string(input, "note_id");
    // An id that reads as empty is refused here, before the store is asked.
    if (noteId.empty()) throw SQLiteTaskStoreError::invalidField("note_id");
    auto body = context.store.noteBody(noteId, context.workspaceId);
    // nlohmann reads this list as an object because each inner pair starts with a string. The
    // Markdown text is moved out of `body`, which is therefore not const, while `bodyJson` is a
    // separate field and is still intact when it is read.
    return {{"id", noteId},
            {"body_markdown", std::move(body.bodyMarkdown)},
            {"body_json", body.bodyJson ? Json(*body.bodyJson) : Json(nullptr)}};
}

// Finds a task's lists by going through the lists and reading the memberships of each, so the
// number of store reads grows with the number of lists. If list A holds the task plainly and list
// B holds it as excluded, the answer is A's row alone.
Json smartListsForTask(BridgeStoreContext& context, const Json& input) {
    const std::string taskId = BridgePayload::string(input, "task_id");
    Json kept = Json::array();
    for (const auto& list : context.store.listSmartLists(context.workspaceId, false)) {
        const auto memberships = smartListMemberships(context.store, list.id, context.workspaceId);
        // An excluded row for the task doesn't count as membership, so both conditions must hold
        // on the same row.
        const bool member = std::any_of(memberships.begin(), memberships.end(), [&](const SmartListMembership& m) {
            return m.taskId == taskId && !m.excluded;
        });
        if (member) kept.push_back(BridgeRows::smartListRow(list));
    }
    return kept;
}

// A handler of the input object alone.
template <typename Read>
DatabaseChannelHandler fromInput(Read read) {
    // For channels without a reply writer: what `read` returns is the whole answer. `read` is
    // captured by value because the handler outlives this call.
    return [read](BridgeStoreContext& context, const std::string&, const Json& payload) -> Json {
        return read(context, inputPayload(payload));
    };
}

}  // namespace

// The handlers capture no store and no workspace; both arrive with the context of each call.
// Channels added through addList also get a writer for their reply text, the others only a value
// handler.
void addReadChannels(DatabaseChannelTable& table) {
    addList(
        table, "list_database_tasks",
        [](BridgeStoreContext& c, const Json&) { return c.store.listTasks(c.workspaceId, false); },
        BridgeRows::taskRow, BridgeRows::writeTaskRow);
    // The store is asked with true here, unlike list_database_tasks, and archivedOnly then drops
    // the live tasks from what comes back.
    addList(
        table, "list_database_archived_tasks",
        [](BridgeStoreContext& c, const Json&) { return archivedOnly(c.store.listTasks(c.workspaceId, true)); },
        BridgeRows::taskRow, BridgeRows::writeTaskRow);
    addList(
        table, "list_database_notes",
        [](BridgeStoreContext& c, const Json&) { return c.store.listNotes(c.workspaceId, false); },
        noteRowWithoutBody, writeNoteRowWithoutBody);
    table.add("load_note_body", fromInput(loadNoteBody));
    // Answers with note ids only, not with note rows.
    table.add("search_notes", fromInput([](BridgeStoreContext& c, const Json& input) {
                  const auto limit = BridgePayload::optionalInt(input, "limit").value_or(kDefaultSearchLimit);
                  return Json(c.store.searchNoteIds(c.workspaceId, BridgePayload::string(input, "query"), limit));
              }));
    addList(
        table, "list_database_archived_notes",
        [](BridgeStoreContext& c, const Json&) { return archivedOnly(c.store.listNotes(c.workspaceId, true)); },
        noteRowWithoutBody, writeNoteRowWithoutBody);
    table.add("list_database_customers", fromInput([](BridgeStoreContext& c, const Json&) {
                  return rows(c.store.listCustomers(c.workspaceId, false), BridgeRows::customerRow);
              }));
    table.add("list_database_messages", fromInput([](BridgeStoreContext& c, const Json&) {
                  return rows(c.store.listMessages(c.workspaceId, std::nullopt, false), BridgeRows::messageRow);
              }));
    table.add("list_database_entity_tags", fromInput([](BridgeStoreContext& c, const Json&) {
                  return objects(c.store.listEntityTags(c.workspaceId));
              }));
    addList(
        table, "list_database_tags", [](BridgeStoreContext& c, const Json&) { return c.store.listTags(c.workspaceId); },
        BridgeRows::tagRow, BridgeRows::writeTagRow);
    // linksTouching takes the note id first and the workspace second, the reverse of listLinks.
    // Both are texts, so the compiler would not notice a swap.
    addList(
        table, "list_database_note_links",
        [](BridgeStoreContext& c, const Json& input) {
            return c.store.linksTouching(BridgePayload::string(input, "note_id"), c.workspaceId);
        },
        BridgeRows::linkRow, BridgeRows::writeLinkRow);
    table.add("list_database_note_entity_tags", fromInput([](BridgeStoreContext& c, const Json& input) {
                  return objects(c.store.entityTags("note", BridgePayload::string(input, "note_id"), c.workspaceId));
              }));
    table.add("list_database_note_atom_refs", fromInput([](BridgeStoreContext& c, const Json& input) {
                  return objects(
                      reactSmartListAtomRefs(c.store, BridgePayload::string(input, "note_id"), c.workspaceId));
              }));
    // The same store call as list_database_backlinks, but with no target type or id, so the links
    // are not narrowed to one target.
    addList(
        table, "list_database_links",
        [](BridgeStoreContext& c, const Json&) {
            return c.store.listLinks(c.workspaceId, std::nullopt, std::nullopt, false);
        },
        BridgeRows::linkRow, BridgeRows::writeLinkRow);
    addList(
        table, "list_database_smart_lists",
        [](BridgeStoreContext& c, const Json&) { return c.store.listSmartLists(c.workspaceId, false); },
        BridgeRows::smartListRow, BridgeRows::writeSmartListRow);
    // Gives a list id but no exclusion filter, so excluded tasks can appear beside plain members.
    // The two channels after this one do the opposite: no list id, with false for members and true
    // for exclusions.
    table.add("list_database_smart_list_members", fromInput([](BridgeStoreContext& c, const Json& input) {
                  return objects(BridgeRows::smartListMemberRows(c.store, c.workspaceId,
                                                                 BridgePayload::string(input, "list_id"), std::nullopt));
              }));
    table.add("list_database_all_smart_list_members", fromInput([](BridgeStoreContext& c, const Json&) {
                  return objects(BridgeRows::smartListMemberRows(c.store, c.workspaceId, std::nullopt, false));
              }));
    table.add("list_database_all_smart_list_exclusions", fromInput([](BridgeStoreContext& c, const Json&) {
                  return objects(BridgeRows::smartListMemberRows(c.store, c.workspaceId, std::nullopt, true));
              }));
    table.add("list_database_smart_lists_for_task", fromInput(smartListsForTask));
    // An absent limit is passed on as absent; no default is put in here, unlike search_notes.
    table.add("list_database_task_history", fromInput([](BridgeStoreContext& c, const Json& input) {
                  return objects(listReactTaskHistory(c.store, BridgePayload::string(input, "task_id"),
                                                      BridgePayload::optionalInt(input, "limit")));
              }));
    // Only the store is passed, here and for the sync runs below, so the context's workspace does
    // not narrow either answer.
    table.add("list_database_source_identity_map", fromInput([](BridgeStoreContext& c, const Json&) {
                  return objects(listReactSourceIdentityMap(c.store));
              }));
    table.add("list_database_sync_runs",
              fromInput([](BridgeStoreContext& c, const Json&) { return objects(listReactSyncRuns(c.store)); }));
    table.add("list_database_task_quadrants", fromInput([](BridgeStoreContext& c, const Json&) {
                  return objects(listReactTaskQuadrants(c.store, c.workspaceId));
              }));
    table.add("list_database_all_smart_list_note_members", fromInput([](BridgeStoreContext& c, const Json&) {
                  return objects(listReactSmartListNoteMembers(c.store, c.workspaceId));
              }));
    table.add("list_database_all_smart_list_note_exclusions", fromInput([](BridgeStoreContext& c, const Json&) {
                  return objects(listReactSmartListNoteExclusions(c.store, c.workspaceId));
              }));
    table.add("list_database_all_smart_list_atom_refs", fromInput([](BridgeStoreContext& c, const Json&) {
                  return objects(listReactSmartListAtomRefs(c.store, c.workspaceId));
              }));
    addList(
        table, "list_database_backlinks",
        [](BridgeStoreContext& c, const Json& input) {
            // Both target values are passed as texts even when the payload lacks them, never as
            // nullopt, so an incomplete request does not turn into the list of all links.
            return c.store.listLinks(c.workspaceId, BridgePayload::string(input, "target_type"),
                                     BridgePayload::string(input, "target_id"), false);
        },
        BridgeRows::linkRow, BridgeRows::writeLinkRow);
}

}  // namespace corvelane
