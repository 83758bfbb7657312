#include "core/services/NoteInlineTags.h"

#include "core/services/NoteBodyParsing.h"
#include "core/base/Text.h"
#include "core/base/Identifiers.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <map>
#include <set>

namespace corvelane {

namespace {

// Queues and audits one changed tag or attachment row with its payload.
void recordGraphRow(SQLiteTaskStore& store, const std::string& table, const std::string& entityType,
                    const std::string& id, const std::string& workspaceId, const std::string& operation,
                    const std::string& now) {
    nlohmann::json payload = store.graphPayload(table, id, workspaceId);
    store.recordChange({workspaceId, entityType, id, operation, operation}, payload, now);
}

// The id of the live tag named exactly `name`, reviving or creating it.
std::string ensureTagNamed(SQLiteTaskStore& store, const std::string& name, const std::string& workspaceId,
                           const std::string& now) {
    SQLiteDatabase& db = store.database();
    {
        auto live = db.prepare("select id from tags where workspace_id=? and name=? and deleted_at is null;",
                               {workspaceId, name});
        if (live.step()) return live.text(0);
    }
    std::optional<std::string> deleted;
    {
        auto statement = db.prepare(
            "select id from tags where workspace_id=? and name=? and deleted_at is not null;", {workspaceId, name});
        if (statement.step()) deleted = statement.text(0);
    }
    if (deleted) {
        db.run("update tags set deleted_at=null,revision=revision+1 where id=?;", {*deleted});
        recordGraphRow(store, "tags", "tag", *deleted, workspaceId, "update", now);
        return *deleted;
    }
    std::string id = newIdentifier("tag_");
    db.run("insert into tags(id,workspace_id,name,color,created_at,updated_at,revision) values(?,?,?,?,?,?,0);",
           {id, workspaceId, name, nullptr, now, now});
    recordGraphRow(store, "tags", "tag", id, workspaceId, "create", now);
    return id;
}

// Makes sure a live attachment of the tag to the entity exists.
void attachTagRecord(SQLiteTaskStore& store, const std::string& tagId, const std::string& entityType,
                     const std::string& entityId, const std::string& workspaceId, const std::string& now) {
    SQLiteDatabase& db = store.database();
    std::optional<std::string> existing;
    bool existingIsDeleted = false;
    {
        auto statement = db.prepare(
            "select id,deleted_at from entity_tags where workspace_id=? and entity_type=? and entity_id=? and "
            "tag_id=?;",
            {workspaceId, entityType, entityId, tagId});
        if (statement.step()) {
            existing = statement.text(0);
            existingIsDeleted = !statement.isNull(1);
        }
    }
    if (existing) {
        if (!existingIsDeleted) return;
        db.run("update entity_tags set deleted_at=null,revision=revision+1 where id=?;", {*existing});
        recordGraphRow(store, "entity_tags", "entity_tag", *existing, workspaceId, "update", now);
        return;
    }
    std::string id = newIdentifier("et_");
    db.run("insert into entity_tags(id,workspace_id,entity_type,entity_id,tag_id,created_at) values(?,?,?,?,?,?);",
           {id, workspaceId, entityType, entityId, tagId, now});
    recordGraphRow(store, "entity_tags", "entity_tag", id, workspaceId, "create", now);
}

bool isTagBlank(UChar32 c) { return u_isblank(c); }

}  // namespace

std::string tagKey(const std::string& name) {
    std::string key = trimmedWhere(name, [](char32_t c) { return isTagBlank(static_cast<UChar32>(c)); });
    std::size_t first = key.find_first_not_of('#');
    if (first == std::string::npos) return {};
    std::size_t last = key.find_last_not_of('#');
    return key.substr(first, last - first + 1);
}

void syncNoteInlineTags(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                        const EngineNoteBody& parsed) {
    const std::vector<std::string>& inlineTags = parsed.inlineTags;
    SQLiteDatabase& db = store.database();

    // Live tags by id and by comparison key (for a key held by two tags, the
    // first row returned wins).
    std::map<std::string, std::string> keyOfTag;
    std::map<std::string, std::string> tagOfKey;
    {
        auto statement =
            db.prepare("select id,name from tags where workspace_id=? and deleted_at is null;", {note.workspaceId});
        while (statement.step()) {
            std::string key = nfcKey(tagKey(statement.text(1)));
            keyOfTag[statement.text(0)] = key;
            tagOfKey.emplace(key, statement.text(0));
        }
    }

    std::map<std::string, std::string> attachmentOfTag;
    std::set<std::string> attachedKeys;
    {
        auto statement = db.prepare(
            "select et.id,et.tag_id from entity_tags et where et.workspace_id=? and et.entity_type='note' and "
            "et.entity_id=? and et.deleted_at is null;",
            {note.workspaceId, note.id});
        while (statement.step()) {
            std::string tagId = statement.text(1);
            attachmentOfTag[tagId] = statement.text(0);
            auto live = keyOfTag.find(tagId);
            if (live != keyOfTag.end()) attachedKeys.insert(live->second);
        }
    }

    std::set<std::string> inlineKeys;
    for (const auto& tag : inlineTags) inlineKeys.insert(nfcKey(tag));

    for (const auto& tag : inlineTags) {
        if (attachedKeys.count(nfcKey(tag)) > 0) continue;
        std::string tagId = ensureTagNamed(store, tag, note.workspaceId, now);
        attachTagRecord(store, tagId, "note", note.id, note.workspaceId, now);
    }

    for (const auto& key : attachedKeys) {
        if (inlineKeys.count(key) > 0) continue;
        auto tag = tagOfKey.find(key);
        if (tag == tagOfKey.end()) continue;
        auto attachment = attachmentOfTag.find(tag->second);
        if (attachment == attachmentOfTag.end()) continue;
        store.softDeleteGraph("entity_tags", attachment->second, note.workspaceId, now);
    }
}

void applyTaskLineTags(SQLiteTaskStore& store, const std::vector<std::string>& tags, const std::string& to,
                       const std::string& workspaceId, const std::string& now) {
    if (tags.empty()) return;
    std::set<std::string> carried;
    {
        auto statement = store.database().prepare(
            "select t.name from entity_tags et join tags t on t.id=et.tag_id where et.workspace_id=? and "
            "et.entity_type='task' and et.entity_id=? and et.deleted_at is null;",
            {workspaceId, to});
        while (statement.step()) carried.insert(nfcKey(statement.text(0)));
    }
    for (const auto& name : tags) {
        if (carried.count(nfcKey(name)) > 0) continue;
        std::string tagId = ensureTagNamed(store, name, workspaceId, now);
        attachTagRecord(store, tagId, "task", to, workspaceId, now);
    }
}

}  // namespace corvelane
