// Reads of the graph tables (tags, entity_tags, links) and of smart lists.
#include "core/store/SQLiteTaskStore.h"

#include "core/store/RecordsReading.h"

#include <map>
#include <set>

namespace corvelane {

namespace {

// Binds as 1 or 0 to fit the "?=1 or ..." conditions below, where 1 switches the filter on
// archived rows off.
SQLiteValue flag(bool value) { return SQLiteValue(value ? 1 : 0); }

// The order is a contract with readTagAttachment, which reads by position: deleted_at is column 6
// and is skipped, revision is column 7. A column added in the middle shifts every index after it.
const char* const kTagAttachmentColumns = "id,workspace_id,entity_type,entity_id,tag_id,created_at,deleted_at,revision";

// `deleted_at` is selected but left out: listings only hold live rows.
nlohmann::json readTagAttachment(const SQLiteStatement& s) {
    return {
        {"id", s.text(0)},         {"workspace_id", s.text(1)}, {"entity_type", s.text(2)},
        {"entity_id", s.text(3)},  {"tag_id", s.text(4)},       {"created_at", s.text(5)},
        {"revision", s.int64(7)},
    };
}

// Collects the first column of the query, which must be text. The set folds duplicates, so a note
// linked to one task under two relation types gives one id.
std::set<std::string> idColumn(SQLiteDatabase& database, const std::string& sql, const SQLiteValues& values) {
    std::set<std::string> ids;
    auto statement = database.prepare(sql, values);
    while (statement.step()) ids.insert(statement.text(0));
    return ids;
}

// Filters an already sorted listing down to the wanted ids. Rows keep the order of the listing,
// not that of the ids, and an id without a row in the listing is dropped. `rows` is taken by value
// so its records can be moved out.
template <typename Record>
std::vector<Record> keepIds(std::vector<Record> rows, const std::set<std::string>& ids) {
    std::vector<Record> kept;
    if (ids.empty()) return kept;
    for (auto& row : rows) {
        if (ids.count(row.id) > 0) kept.push_back(std::move(row));
    }
    return kept;
}

}  // namespace

std::vector<TagRecord> SQLiteTaskStore::listTags(const std::string& workspaceId) {
    static const std::string sql = std::string("select ") + "id,workspace_id,name,color,deleted_at,revision" +
                                   " from tags where workspace_id=? and deleted_at is null order by name;";
    return readRecords<TagRecord>(*database_, sql, {workspaceId}, [](const SQLiteStatement& s) { return readTag(s); });
}

// Both the attachment and the tag must be live, so a soft-deleted tag disappears from its entities
// even while its entity_tags rows remain. The join also compares workspaces, which keeps a tag of
// another workspace out.
std::vector<TagRecord> SQLiteTaskStore::tags(const std::string& entityType, const std::string& entityId,
                                             const std::string& workspaceId) {
    static const std::string sql =
        "select t.id,t.workspace_id,t.name,t.color,t.deleted_at,t.revision from tags t join entity_tags e on "
        "e.tag_id=t.id and e.workspace_id=t.workspace_id where e.workspace_id=? and e.entity_type=? and "
        "e.entity_id=? and e.deleted_at is null and t.deleted_at is null order by t.name;";
    return readRecords<TagRecord>(*database_, sql, {workspaceId, entityType, entityId},
                                  [](const SQLiteStatement& s) { return readTag(s); });
}

// Returns the attachment rows themselves, not the tags, and does not look at whether the tag is
// live. Ordering by tag_id makes the result repeatable.
std::vector<nlohmann::json> SQLiteTaskStore::entityTags(const std::string& entityType, const std::string& entityId,
                                                        const std::string& workspaceId) {
    static const std::string sql = std::string("select ") + kTagAttachmentColumns +
                                   " from entity_tags where workspace_id=? and entity_type=? and entity_id=? and "
                                   "deleted_at is null order by tag_id;";
    return readRecords<nlohmann::json>(*database_, sql, {workspaceId, entityType, entityId}, readTagAttachment);
}

std::vector<nlohmann::json> SQLiteTaskStore::listEntityTags(const std::string& workspaceId) {
    static const std::string sql = std::string("select ") + kTagAttachmentColumns +
                                   " from entity_tags where workspace_id=? and deleted_at is null order by "
                                   "entity_type,entity_id,tag_id;";
    return readRecords<nlohmann::json>(*database_, sql, {workspaceId}, readTagAttachment);
}

// Works in two steps: the ids come from the live attachments, then listTasks supplies the records.
// Order and filtering are therefore those of listTasks, and a tagged task it leaves out is missing
// here too.
std::vector<TaskRecord> SQLiteTaskStore::tasks(const std::string& tagId, const std::string& workspaceId) {
    std::set<std::string> ids = idColumn(*database_,
                                         "select entity_id from entity_tags where workspace_id=? and "
                                         "entity_type='task' and tag_id=? and deleted_at is null;",
                                         {workspaceId, tagId});
    // Saves reading the whole task list when nothing carries the tag.
    if (ids.empty()) return {};
    return keepIds(listTasks(workspaceId, false), ids);
}

// A link can be stored in either direction, so the condition accepts the task at either end and
// the case picks the other one. For a link from task t1 to note n1, from_type is 'task' and the
// else branch gives to_id, n1; stored the other way round, from_id gives n1 as well. The exists
// clause empties the result unless the task itself is live and of source 'local'. The task id is
// bound three times: from end, to end and exists.
std::vector<NoteRecord> SQLiteTaskStore::linkedNotes(const std::string& taskId, const std::string& workspaceId) {
    std::set<std::string> ids = idColumn(
        *database_,
        "select case when from_type='note' then from_id else to_id end from links where workspace_id=? and "
        "deleted_at is null and ((from_type='task' and from_id=? and to_type='note') or (to_type='task' and "
        "to_id=? and from_type='note')) and exists(select 1 from tasks where id=? and workspace_id=? and "
        "deleted_at is null and source='local');",
        {workspaceId, taskId, taskId, taskId, workspaceId});
    if (ids.empty()) return {};
    return keepIds(listNotes(workspaceId, false), ids);
}

// The mirror of linkedNotes: the note may be at either end, the case yields the task's id, and the
// note must be live and of source 'local' for anything to be returned.
std::vector<TaskRecord> SQLiteTaskStore::linkedTasks(const std::string& noteId, const std::string& workspaceId) {
    std::set<std::string> ids = idColumn(
        *database_,
        "select case when from_type='task' then from_id else to_id end from links where workspace_id=? and "
        "deleted_at is null and ((from_type='note' and from_id=? and to_type='task') or (to_type='note' and "
        "to_id=? and from_type='task')) and exists(select 1 from notes where id=? and workspace_id=? and "
        "deleted_at is null and source='local');",
        {workspaceId, noteId, noteId, noteId, workspaceId});
    if (ids.empty()) return {};
    return keepIds(listTasks(workspaceId, false), ids);
}

// Counts soft-deleted rows as existing, since deleted_at is not tested. A type outside the map
// gives false, not an error.
bool SQLiteTaskStore::entityExists(const std::string& id, const std::string& type, const std::string& workspaceId) {
    // The table name cannot be bound as a parameter, so it is taken from this fixed map and the
    // caller's text never becomes part of the SQL.
    static const std::map<std::string, std::string> tables = {
        {"task", "tasks"},       {"note", "notes"},           {"customer", "customers"},
        {"message", "messages"}, {"attachment", "attachments"},
    };
    auto table = tables.find(type);
    if (table == tables.end()) return false;
    return database_->int64("select count(*) from " + table->second + " where id = ? and workspace_id = ?;",
                            {id, workspaceId}) == 1;
}

// Without an entity type, the "? is null" test passes every link of the workspace. With a type,
// the entity may be at either end. A type without an id finds nothing, because comparing from_id
// or to_id with null is never true in SQL.
std::vector<LinkRecord> SQLiteTaskStore::listLinks(const std::string& workspaceId,
                                                   const std::optional<std::string>& entityType,
                                                   const std::optional<std::string>& entityId,
                                                   bool includeArchived) {
    // The type is bound three times and the id twice, so the value list below must follow the
    // placeholders exactly. The id at the end of the order settles links created at the same time.
    static const std::string sql =
        std::string("select ") + "id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at,"
                                 "deleted_at,revision" +
        " from links where workspace_id = ? and (? is null or ((from_type = ? and from_id = ?) or (to_type = ? and "
        "to_id = ?))) and (? = 1 or deleted_at is null) order by " +
        timestampOrder("created_at") + ", id;";
    return readRecords<LinkRecord>(
        *database_, sql,
        {workspaceId, entityType, entityType, entityId, entityType, entityId, flag(includeArchived)},
        [](const SQLiteStatement& s) {
            // Filled by position: the indexes follow the select list above, and only deleted_at,
            // column 8, may be null.
            return LinkRecord{s.text(0), s.text(1), s.text(2),         s.text(3),  s.text(4),
                              s.text(5), s.text(6), s.text(7), s.optionalText(8), s.int64(9)};
        });
}

// Live links with the note at either end, whatever the other end is. The two ends are joined by
// "or" in one select, so a link from a note to itself appears once.
std::vector<LinkRecord> SQLiteTaskStore::linksTouching(const std::string& noteId, const std::string& workspaceId) {
    static const std::string sql =
        std::string("select ") + "id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at,"
                                 "deleted_at,revision" +
        " from links where workspace_id = ? and deleted_at is null and ((from_type = 'note' and from_id = ?) or "
        "(to_type = 'note' and to_id = ?)) order by " +
        timestampOrder("created_at") + ", id;";
    return readRecords<LinkRecord>(*database_, sql, {workspaceId, noteId, noteId},
                                   [](const SQLiteStatement& s) { return readLinkRecord(s); });
}

// Pinned lists come first, then manual_order decides, and created_at settles equal positions. With
// includeArchived false the flag binds 0, so only rows with archived=0 pass.
std::vector<SmartListRecord> SQLiteTaskStore::listSmartLists(const std::string& workspaceId, bool includeArchived) {
    static const std::string sql = std::string("select ") + kSmartListColumns +
                                   " from smart_lists where workspace_id=? and (?=1 or archived=0) order by "
                                   "pinned desc, manual_order, created_at";
    return readRecords<SmartListRecord>(*database_, sql, {workspaceId, flag(includeArchived)},
                                        [](const SQLiteStatement& s) { return readSmartListRecord(s); });
}

}  // namespace corvelane
