/*
 * Brings tag attachments in line with parsed text, for notes and for tasks, by comparing name keys
 * rather than tag ids. A note is synchronised both ways: tags its body names are attached, and
 * attached ones it no longer names are detached. A task line only adds tags. The overload without
 * a key set fetches the task's keys through taskTagKeys and hands them to the one that writes; a
 * caller with many tasks can fetch all keys at once and use the latter directly.
 */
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

bool isTagBlank(UChar32 c) { return u_isblank(c); }

}  // namespace

// " #work# " gives "work", "a#b" stays whole and "##" gives an empty key. '#' is one byte that
// never occurs inside a longer UTF-8 sequence, so the byte searches cannot split a character.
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
    SQLiteReadView db = store.reads();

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
            // A deleted tag has no entry in keyOfTag, so an attachment to it does not count and an
            // inline tag of that name is attached anew below.
            auto live = keyOfTag.find(tagId);
            if (live != keyOfTag.end()) attachedKeys.insert(live->second);
        }
    }

    std::set<std::string> inlineKeys;
    // Inline tags are keyed without tagKey, so the parser has to deliver them bare: "#work" would
    // not match the stored key "work".
    for (const auto& tag : inlineTags) inlineKeys.insert(nfcKey(tag));

    for (const auto& tag : inlineTags) {
        if (attachedKeys.count(nfcKey(tag)) > 0) continue;
        std::string tagId = store.ensureTagNamed(tag, note.workspaceId, now);
        store.ensureEntityTag(tagId, "note", note.id, note.workspaceId, now);
    }

    // These keys were attached before the loop above ran. With a and b attached and b and c
    // inline, c has just been added, b is left alone and a is detached; the tag row itself stays.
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
    // The subscript yields an empty set for a task without tags, which taskTagKeys leaves out of
    // its map.
    std::set<std::string> carried = std::move(taskTagKeys(store, {to}, workspaceId)[to]);
    applyTaskLineTags(store, tags, to, workspaceId, now, carried);
}

std::unordered_map<std::string, std::set<std::string>> taskTagKeys(SQLiteTaskStore& store,
                                                                   const std::vector<std::string>& taskIds,
                                                                   const std::string& workspaceId) {
    std::unordered_map<std::string, std::set<std::string>> keys;
    if (taskIds.empty()) return keys;
    // The ids travel as one JSON array, so a long note's tagged lines cost
    // one statement instead of one each.
    auto statement = store.reads().prepare(
        "select et.entity_id,t.name from entity_tags et join tags t on t.id=et.tag_id where et.workspace_id=? and "
        "et.entity_type='task' and et.entity_id in (select value from json_each(?)) and et.deleted_at is null;",
        {workspaceId, nlohmann::json(taskIds).dump()});
    while (statement.step()) keys[statement.text(0)].insert(nfcKey(statement.text(1)));
    return keys;
}

void applyTaskLineTags(SQLiteTaskStore& store, const std::vector<std::string>& tags, const std::string& to,
                       const std::string& workspaceId, const std::string& now, std::set<std::string>& carried) {
    // Each tag is checked against what the task carried before this line,
    // as a line's own repeats are.
    std::vector<std::string> added;
    for (const auto& name : tags) {
        std::string key = nfcKey(name);
        if (carried.count(key) > 0) continue;
        std::string tagId = store.ensureTagNamed(name, workspaceId, now);
        store.ensureEntityTag(tagId, "task", to, workspaceId, now);
        added.push_back(std::move(key));
    }
    // Merged after the loop, ready for the caller's next line on the same task. With x carried and
    // tags x, y, y, x is skipped, y goes to the store twice and the set ends as x, y.
    carried.insert(added.begin(), added.end());
}

}  // namespace corvelane
