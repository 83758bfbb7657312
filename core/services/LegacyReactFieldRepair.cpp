/*
 * Carries smart-list data and settings from the legacy file into places that are still empty, in
 * two phases that `run` starts according to their markers. Each store repair first loads its
 * legacy rows into memory and, if there are any, writes them through the store's helper functions
 * in one transaction; settings go to the user defaults one at a time. The two sides fail
 * differently: a legacy table that is absent or refused yields no rows and the phase goes on,
 * while an exception from the store ends the phase before its marker is set. Member order comes
 * last, so it can also reach members the first phase has just inserted.
 */
#include "core/services/LegacyReactFieldRepair.h"

#include "core/services/LegacyConnection.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SmartListRowWrites.h"
#include "core/base/Text.h"
#include "core/base/TimeText.h"
#include "platform/UserDefaults.h"

#include <functional>
#include <set>
#include <vector>

namespace corvelane::LegacyReactFieldRepair {

namespace {

using Step = LegacyStatement::Step;

// The count query yields a row even when nothing matches, so the value decides, not the presence
// of a row. A view does not count as a table, and a statement that cannot be prepared or bound
// reads as an absent table.
bool tableExists(LegacyConnection& legacy, const std::string& table) {
    auto statement = legacy.prepare("select count(*) from sqlite_master where type='table' and name=?");
    if (!statement || !statement->bindText(1, table)) return false;
    return statement->step() == Step::row && statement->int64(0) == 1;
}

// Any failure becomes the empty set. Each caller tests for the columns it cannot do without, so it
// then skips the table instead of ending the phase.
std::set<std::string> tableColumns(LegacyConnection& legacy, const std::string& table) {
    auto columns = legacyTableColumns(legacy, table);
    if (columns.status != LegacyColumnSet::Status::ok) return {};
    return std::move(columns.names);
}

// Reads every row or none: a statement the legacy file refuses, or a row it
// cannot deliver, leaves the repair without rows rather than failing it.
template <typename Row>
std::vector<Row> legacyRows(LegacyConnection& legacy, const std::string& sql,
                            const std::function<Row(const LegacyStatement&)>& readRow) {
    std::vector<Row> rows;
    auto statement = legacy.prepare(sql);
    if (!statement) return rows;
    for (;;) {
        Step step = statement->step();
        if (step == Step::done) return rows;
        if (step == Step::failed) return {};
        rows.push_back(readRow(*statement));
    }
}

// "smart_list_id" in newer files, "list_id" in older ones; empty when neither.
std::string memberListColumn(const std::set<std::string>& columns) {
    // The order of the two tests matters: a table holding both columns is read by the newer name.
    if (columns.count("smart_list_id")) return "smart_list_id";
    if (columns.count("list_id")) return "list_id";
    return {};
}

// Without a deleted_at column all rows count as live; naming it anyway would make SQLite refuse
// the select, and `legacyRows` would return nothing. The clause has no leading space, so callers
// must put one before it.
std::string liveRowsClause(const std::set<std::string>& columns) {
    return columns.count("deleted_at") ? "where deleted_at is null" : "";
}

void repairAppSettings(LegacyConnection& legacy, UserDefaults& defaults) {
    if (!tableExists(legacy, "app_settings")) return;
    struct Setting {
        std::string key;
        std::optional<std::string> value;
    };
    auto settings = legacyRows<Setting>(legacy, "select key, value_json from app_settings;",
                                        [](const LegacyStatement& row) {
                                            return Setting{row.text(0), row.optionalText(1)};
                                        });
    for (const auto& setting : settings) {
        // A legacy value such as "[]" carries nothing worth copying and must not create an entry.
        if (!setting.value || isEmptyPlaceholder(*setting.value)) continue;
        // A legacy key "theme" is stored as "corvelane.setting.theme".
        std::string key = kSettingKeyPrefix + setting.key;
        auto current = defaults.stringForKey(key);
        // A real value in the user defaults wins over the legacy one, but a placeholder such as
        // "null" may be replaced. Since what is written below is not a placeholder itself, a
        // second run finds it here and leaves it alone.
        if (current && !isEmptyPlaceholder(*current)) continue;
        try {
            defaults.setString(key, *setting.value);
        } catch (const UserDefaultsError&) {
            // Settings are a convenience; an unwritable defaults file must not
            // stop the store repairs that follow.
        }
    }
}

// id is the one column this repair cannot do without, as it names the list to fill.
void repairSmartLists(LegacyConnection& legacy, SQLiteTaskStore& store, const std::string& workspaceId) {
    if (!tableExists(legacy, "smart_lists")) return;
    auto columns = tableColumns(legacy, "smart_lists");
    if (!columns.count("id")) return;
    std::string list;
    // The order here gives the positions read below. A table with just id and icon_key selects
    // "id,null,icon_key,null", and the two null fields arrive as empty optionals.
    for (const char* name : {"id", "pinned_at", "icon_key", "note_filters"}) {
        if (!list.empty()) list += ",";
        list += columns.count(name) ? name : "null";
    }
    struct SmartList {
        std::string id;
        std::optional<std::string> pinnedAt, iconKey, noteFilters;
    };
    auto lists = legacyRows<SmartList>(legacy, "select " + list + " from smart_lists;", [](const LegacyStatement& row) {
        return SmartList{row.text(0), row.optionalText(1), row.optionalText(2), row.optionalText(3)};
    });
    if (lists.empty()) return;
    store.transaction([&] {
        for (const auto& smartList : lists) {
            // The helper takes the note filters before the icon key, the reverse of the select.
            // Both are optional strings, so swapping them would still compile. Of pinned_at, just
            // the fact that it is set is passed on, not the time.
            fillLegacySmartListFields(store, smartList.id, smartList.noteFilters, smartList.iconKey,
                                      smartList.pinnedAt.has_value(), workspaceId);
        }
    });
}

// Task and note members come from separate tables, and either may be missing without affecting the
// other. Both are read in full before the transaction starts, which is not opened when there is
// nothing to insert.
void repairMembers(LegacyConnection& legacy, SQLiteTaskStore& store, const std::string& workspaceId,
                   const CorvelaneClock& clock) {
    struct TaskMember {
        std::string listId, taskId;
        bool excluded;
    };
    struct NoteMember {
        std::string listId, noteId;
        std::optional<double> manualOrder;
    };
    std::vector<TaskMember> taskMembers;
    std::vector<NoteMember> noteMembers;

    if (tableExists(legacy, "smart_list_members")) {
        auto columns = tableColumns(legacy, "smart_list_members");
        std::string listColumn = memberListColumn(columns);
        if (!listColumn.empty() && columns.count("task_id")) {
            // Without the column the expression becomes coalesce(0, 0), so the members count as
            // not excluded. With it, NULL also gives 0 and false, and 1 gives true.
            std::string excluded = columns.count("excluded") ? "excluded" : "0";
            taskMembers = legacyRows<TaskMember>(
                legacy,
                "select " + listColumn + ", task_id, coalesce(" + excluded + ", 0) from smart_list_members " +
                    liveRowsClause(columns) + ";",
                [](const LegacyStatement& row) { return TaskMember{row.text(0), row.text(1), row.int64(2) != 0}; });
        }
    }
    if (tableExists(legacy, "smart_list_note_members")) {
        auto columns = tableColumns(legacy, "smart_list_note_members");
        std::string listColumn = memberListColumn(columns);
        if (!listColumn.empty() && columns.count("note_id")) {
            noteMembers = legacyRows<NoteMember>(
                legacy,
                "select " + listColumn + ", note_id, manual_order from smart_list_note_members " +
                    liveRowsClause(columns) + ";",
                [](const LegacyStatement& row) {
                    return NoteMember{row.text(0), row.text(1), row.optionalDouble(2)};
                });
        }
    }
    if (taskMembers.empty() && noteMembers.empty()) return;

    store.transaction([&] {
        for (const auto& member : taskMembers) {
            // The manual order of a task member is not passed here; `backfillMemberOrder` supplies
            // it in the second phase. Note members get theirs directly below.
            insertLegacyTaskMember(store, member.listId, member.taskId, member.excluded, workspaceId);
        }
        for (const auto& member : noteMembers) {
            insertLegacyNoteMember(store, member.listId, member.noteId, member.manualOrder, workspaceId,
                                   clock.nowISO8601());
        }
    });
}

void repairAtomRefs(LegacyConnection& legacy, SQLiteTaskStore& store, const std::string& workspaceId,
                    const CorvelaneClock& clock) {
    if (!tableExists(legacy, "smart_list_atom_refs")) return;
    struct AtomRef {
        std::string listId, ownerType, ownerId, sourceNoteId, sourceTaskTitle;
        std::optional<std::string> createdAt, updatedAt;
    };
    auto refs = legacyRows<AtomRef>(
        legacy,
        "select list_id, owner_type, owner_id, source_note_id, coalesce(source_task_title, ''), created_at, "
        "updated_at from smart_list_atom_refs where deleted_at is null;",
        [](const LegacyStatement& row) {
            return AtomRef{row.text(0),         row.text(1),         row.text(2),        row.text(3),
                           row.text(4),         row.optionalText(5), row.optionalText(6)};
        });
    if (refs.empty()) return;
    // Read once, so all references without times of their own get the same one.
    std::string now = clock.nowISO8601();
    store.transaction([&] {
        for (const auto& ref : refs) {
            // The two times fall back separately: a reference with created_at but no updated_at
            // keeps the first and gets `now` for the second.
            insertLegacyAtomRef(store, ref.listId, ref.ownerType, ref.ownerId, ref.sourceNoteId, ref.sourceTaskTitle,
                                ref.createdAt.value_or(now), ref.updatedAt.value_or(now), workspaceId);
        }
    });
}

void backfillMemberOrder(LegacyConnection& legacy, SQLiteTaskStore& store, const std::string& workspaceId) {
    if (!tableExists(legacy, "smart_list_members")) return;
    auto columns = tableColumns(legacy, "smart_list_members");
    std::string listColumn = memberListColumn(columns);
    if (listColumn.empty() || !columns.count("task_id") || !columns.count("manual_order")) return;
    struct OrderedMember {
        std::string listId, taskId;
        std::optional<double> manualOrder;
        std::optional<std::string> createdAt;
    };
    auto members = legacyRows<OrderedMember>(
        legacy,
        "select " + listColumn + ", task_id, manual_order, " + (columns.count("created_at") ? "created_at" : "null") +
            " from smart_list_members " + liveRowsClause(columns) + ";",
        [](const LegacyStatement& row) {
            return OrderedMember{row.text(0), row.text(1), row.optionalDouble(2), row.optionalText(3)};
        });
    if (members.empty()) return;
    store.transaction([&] {
        for (const auto& member : members) {
            // This tests whether an order is present, not its value, so an order of 0 is still
            // carried over.
            if (!member.manualOrder) continue;
            backfillLegacyMemberOrder(store, member.listId, member.taskId, *member.manualOrder, member.createdAt,
                                      workspaceId);
        }
    });
}

// Sets a phase's marker; a marker that cannot be written leaves the phase to
// run again, which is harmless.
bool mark(UserDefaults& defaults, const char* marker) {
    // Other exception types pass through to the handler in `run`, which calls this inside its try
    // blocks.
    try {
        defaults.setBool(marker, true);
        return true;
    } catch (const UserDefaultsError&) {
        return false;
    }
}

}  // namespace

// The comparison after trimming is exact: " [] " is a placeholder, while "[ ]" and "NULL" are not.
bool isEmptyPlaceholder(const std::string& text) {
    std::string value = trimmed(text);
    return value.empty() || value == "null" || value == "[]" || value == "{}";
}

bool run(SQLiteTaskStore& store, const std::optional<std::string>& legacyPath, const std::string& workspaceId,
         UserDefaults& defaults, const CorvelaneClock& clock) {
    bool settingsDone = defaults.boolForKey(kSettingsAndMembersMarker);
    bool orderDone = defaults.boolForKey(kMemberOrderMarker);
    // Tested before the file is opened, so once both markers are set a start costs two lookups in
    // the user defaults.
    if ((settingsDone && orderDone) || !legacyPath || legacyPath->empty()) return false;

    auto legacy = LegacyConnection::openReadOnly(*legacyPath);
    // No marker is set here, so a file that cannot be opened now is tried again at the next start.
    if (!legacy) return false;

    bool marked = false;
    if (!settingsDone) {
        // Settings come before the store repairs, so an exception from the store does not keep
        // them from being copied.
        repairAppSettings(*legacy, defaults);
        try {
            repairSmartLists(*legacy, store, workspaceId);
            repairMembers(*legacy, store, workspaceId, clock);
            repairAtomRefs(*legacy, store, workspaceId, clock);
            // Reached when all three store repairs returned without an exception; one that throws
            // also skips those after it.
            marked = mark(defaults, kSettingsAndMembersMarker) || marked;
        } catch (const std::exception&) {
            // The phase stays unmarked and runs again at the next start.
        }
    }
    if (!orderDone) {
        try {
            backfillMemberOrder(*legacy, store, workspaceId);
            // `mark` must stand on the left of `||`. After a successful first phase `marked` is
            // already true, and with the operands swapped the call would be skipped and this phase
            // would run at each start.
            marked = mark(defaults, kMemberOrderMarker) || marked;
        } catch (const std::exception&) {
        }
    }
    // False can also mean that the repairs ran but their markers could not be written.
    return marked;
}

}  // namespace corvelane::LegacyReactFieldRepair
