/*
 * Reads and writes three tables that tie notes and atom references to smart lists, and hands the
 * rows out as JSON objects. The list functions share one loop, readRows, which pairs a select with
 * a reader that picks columns by position, so the two must be changed together. The writes take
 * the time first, then make their checks inside the transaction before the store's row writes run.
 * The two setters answer from their arguments, while replacing atom references ends with a fresh
 * read.
 */
#include "core/services/SmartListNoteMembers.h"

#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SmartListRowWrites.h"

#include <algorithm>

namespace corvelane {

namespace {

// A NULL column becomes JSON null, so the key is still present in the object. Both branches name
// the json type because the conditional operator needs one common type.
nlohmann::json textOrNull(const SQLiteStatement& s, int column) {
    auto value = s.optionalText(column);
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

std::vector<nlohmann::json> readRows(SQLiteTaskStore& store, const std::string& sql, const SQLiteValues& values,
                                     nlohmann::json (*reader)(const SQLiteStatement&)) {
    std::vector<nlohmann::json> rows;
    auto statement = store.reads().prepare(sql, values);
    while (statement.step()) rows.push_back(reader(statement));
    return rows;
}

// Positions follow the select in listReactSmartListNoteMembers. Reading manual_order as a plain
// number drops the difference between no order and 0, which the reply of
// setReactSmartListNoteMember does show as null.
nlohmann::json readMember(const SQLiteStatement& s) {
    return {{"list_id", s.text(0)},
            {"note_id", s.text(1)},
            {"manual_order", s.real(2)},
            {"created_at", s.text(3)},
            {"deleted_at", textOrNull(s, 4)}};
}

nlohmann::json readExclusion(const SQLiteStatement& s) {
    return {{"list_id", s.text(0)}, {"note_id", s.text(1)}, {"created_at", s.text(2)}, {"deleted_at", textOrNull(s, 3)}};
}

nlohmann::json readAtomRef(const SQLiteStatement& s) {
    return {{"list_id", s.text(0)},          {"owner_type", s.text(1)},     {"owner_id", s.text(2)},
            {"source_note_id", s.text(3)},   {"source_task_title", s.text(4)}, {"created_at", s.text(5)},
            {"updated_at", textOrNull(s, 6)}, {"deleted_at", textOrNull(s, 7)}};
}

// Looks through the workspace's lists, archived ones included, so an id from another workspace
// fails just like an unknown one.
void requireList(SQLiteTaskStore& store, const std::string& listId, const std::string& workspaceId) {
    auto lists = store.listSmartLists(workspaceId, true);
    if (std::none_of(lists.begin(), lists.end(), [&](const SmartListRecord& l) { return l.id == listId; })) {
        throw SQLiteTaskStoreError::invalidField("list_id");
    }
}

// The notes of the full note list (archived ones count, purged ones do not),
// asked for the one id rather than read with every body.
void requireNote(SQLiteTaskStore& store, const std::string& noteId, const std::string& workspaceId) {
    if (store.reads().int64("select count(*) from notes where id=? and workspace_id=? and purged_at is null;",
                               {noteId, workspaceId}) == 0) {
        throw SQLiteTaskStoreError::invalidField("note_id");
    }
}

// A missing key, a value that is not a string and an empty string all come out as nullopt, so the
// caller can drop a reference with one test.
std::optional<std::string> nonEmptyText(const nlohmann::json& ref, const char* key) {
    auto found = ref.find(key);
    if (found == ref.end() || !found->is_string()) return std::nullopt;
    const auto& text = found->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return text;
}

// Unlike nonEmptyText this keeps an empty string, so a title or time given as "" is taken as given
// and does not fall back to a default.
std::optional<std::string> text(const nlohmann::json& ref, const char* key) {
    auto found = ref.find(key);
    if (found == ref.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The text already holds a where clause and ends in a space, so callers append further conditions
// starting with "and". The column order is the one readAtomRef counts on.
const char* const kAtomRefColumns =
    "select list_id,owner_type,owner_id,source_note_id,source_task_title,created_at,updated_at,deleted_at "
    "from smart_list_atom_refs where deleted_at is null ";

}  // namespace

// The subselect filters on the workspace alone, so members of archived lists are returned as well.
std::vector<nlohmann::json> listReactSmartListNoteMembers(SQLiteTaskStore& store, const std::string& workspaceId) {
    return readRows(store,
                    "select list_id,note_id,manual_order,created_at,deleted_at from smart_list_note_members where "
                    "deleted_at is null and list_id in (select id from smart_lists where workspace_id=?) order by "
                    "list_id,manual_order,created_at,note_id;",
                    {workspaceId}, readMember);
}

std::vector<nlohmann::json> listReactSmartListNoteExclusions(SQLiteTaskStore& store, const std::string& workspaceId) {
    return readRows(store,
                    "select list_id,note_id,created_at,deleted_at from smart_list_note_exclusions where deleted_at "
                    "is null and list_id in (select id from smart_lists where workspace_id=?) order by "
                    "list_id,created_at,note_id;",
                    {workspaceId}, readExclusion);
}

nlohmann::json setReactSmartListNoteMember(SQLiteTaskStore& store, const std::string& listId,
                                           const std::string& noteId, const std::optional<double>& manualOrder,
                                           const std::string& workspaceId, bool attached,
                                           const CorvelaneClock& clock) {
    const std::string now = clock.nowISO8601();
    // Checks and write share one transaction, so the write acts on the same state in which the
    // list and the note were found.
    store.transaction([&] {
        requireList(store, listId, workspaceId);
        requireNote(store, noteId, workspaceId);
        setSmartListNoteMemberRow(store, listId, noteId, manualOrder, attached, now);
    });
    // The reply is not read back. created_at is this call's time even when the stored row keeps
    // its first one: for a pair attached at 09:00 and again at 10:00, the reply says 10:00 and the
    // list function 09:00.
    return {{"list_id", listId},
            {"note_id", noteId},
            {"manual_order", manualOrder ? nlohmann::json(*manualOrder) : nlohmann::json(nullptr)},
            {"created_at", now},
            {"deleted_at", attached ? nlohmann::json(nullptr) : nlohmann::json(now)}};
}

nlohmann::json setReactSmartListNoteExclusion(SQLiteTaskStore& store, const std::string& listId,
                                              const std::string& noteId, const std::string& workspaceId,
                                              bool excluded, const CorvelaneClock& clock) {
    const std::string now = clock.nowISO8601();
    store.transaction([&] {
        requireList(store, listId, workspaceId);
        requireNote(store, noteId, workspaceId);
        setSmartListNoteExclusionRow(store, listId, noteId, excluded, now);
    });
    return {{"list_id", listId},
            {"note_id", noteId},
            {"created_at", now},
            {"deleted_at", excluded ? nlohmann::json(nullptr) : nlohmann::json(now)}};
}

// The note itself is not checked: an unknown id simply matches no rows.
std::vector<nlohmann::json> reactSmartListAtomRefs(SQLiteTaskStore& store, const std::string& noteId,
                                                   const std::string& workspaceId) {
    return readRows(store,
                    std::string(kAtomRefColumns) +
                        "and source_note_id = ? and list_id in (select id from smart_lists where workspace_id=?) "
                        "order by list_id,created_at,owner_id;",
                    {noteId, workspaceId}, readAtomRef);
}

std::vector<nlohmann::json> listReactSmartListAtomRefs(SQLiteTaskStore& store, const std::string& workspaceId) {
    return readRows(store,
                    std::string(kAtomRefColumns) +
                        "and list_id in (select id from smart_lists where workspace_id=?) order by "
                        "list_id,created_at,owner_id;",
                    {workspaceId}, readAtomRef);
}

std::vector<nlohmann::json> replaceReactNoteSmartListAtomRefs(SQLiteTaskStore& store, const std::string& noteId,
                                                              const std::vector<nlohmann::json>& refs,
                                                              const std::string& workspaceId,
                                                              const CorvelaneClock& clock) {
    const std::string now = clock.nowISO8601();
    store.transaction([&] {
        requireNote(store, noteId, workspaceId);
        // The old rows go first, so an empty `refs` clears the note's references. The note check
        // has to stay ahead of this, as the delete is given no workspace.
        deleteNoteAtomRefs(store, noteId);
        for (const auto& ref : refs) {
            if (!ref.is_object()) continue;
            auto listId = nonEmptyText(ref, "list_id");
            auto ownerType = text(ref, "owner_type");
            auto ownerId = nonEmptyText(ref, "owner_id");
            // An element that falls short is skipped without an error and the rest are still
            // stored. The owner type is compared exactly, so "Task" is dropped.
            if (!listId || !ownerId || !ownerType || (*ownerType != "note" && *ownerType != "task")) continue;
            std::string title = text(ref, "source_task_title").value_or("");
            // Times fall back in a chain, created_at to the call's time and updated_at to the
            // created_at just settled. A reference with created_at 08:00 and no updated_at gets
            // 08:00 for both; one with neither gets the call's time for both.
            std::string createdAt = text(ref, "created_at").value_or(now);
            std::string updatedAt = text(ref, "updated_at").value_or(createdAt);
            insertAtomRefInWorkspaceList(store, *listId, *ownerType, *ownerId, noteId, title, createdAt, updatedAt,
                                         workspaceId);
        }
    });
    return listReactSmartListAtomRefs(store, workspaceId);
}

}  // namespace corvelane
