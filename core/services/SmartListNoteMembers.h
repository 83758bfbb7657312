// Notes in smart lists: notes placed in a list by hand (members, with an
// optional order), notes kept out of a list (exclusions), and atom references
// that place a note or a task in a list on behalf of a source note.
//
// The three tables have no workspace column; a row belongs to the workspace
// of the list it names, and every read and write here is scoped that way.
// Members and exclusions are soft-removed and revived, never deleted; a
// note's atom references are replaced as a whole. None of these writes adds
// an audit or outbox row: the tables are not synchronised.
//
// Rows come back as JSON maps with the column names as keys. Each write
// reads the clock once before its transaction. Run on the store owner's
// thread.
#pragma once

#include "core/base/Clock.h"
#include "core/store/SQLiteTaskStore.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace corvelane {

// Active members of the workspace's lists, by list, order (none first),
// creation time and note; a missing order reads as 0.
std::vector<nlohmann::json> listReactSmartListNoteMembers(SQLiteTaskStore& store, const std::string& workspaceId);
// Active exclusions, by list, creation time and note.
std::vector<nlohmann::json> listReactSmartListNoteExclusions(SQLiteTaskStore& store, const std::string& workspaceId);

// Adds (`attached`) or soft-removes a member and answers with the pair's new
// state at the call's time. invalidField("list_id") or ("note_id") when the
// workspace has no such list, or no such unpurged note; nothing is written.
// Adding again revives the row, keeps its first creation time and replaces
// its order (an absent order clears it).
nlohmann::json setReactSmartListNoteMember(SQLiteTaskStore& store, const std::string& listId,
                                           const std::string& noteId, const std::optional<double>& manualOrder,
                                           const std::string& workspaceId, bool attached,
                                           const CorvelaneClock& clock);
// The same for an exclusion; members and exclusions are independent.
nlohmann::json setReactSmartListNoteExclusion(SQLiteTaskStore& store, const std::string& listId,
                                              const std::string& noteId, const std::string& workspaceId,
                                              bool excluded, const CorvelaneClock& clock);

// Active atom references whose source is the note, by list, creation, owner.
std::vector<nlohmann::json> reactSmartListAtomRefs(SQLiteTaskStore& store, const std::string& noteId,
                                                   const std::string& workspaceId);
std::vector<nlohmann::json> listReactSmartListAtomRefs(SQLiteTaskStore& store, const std::string& workspaceId);

// Deletes every reference whose source is the note and stores `refs` in its
// place (elements without a list id, an owner type "note" or "task" and an
// owner id are dropped, as are those naming a list the workspace does not
// have; of two with the same key the first stays). All or nothing. Returns
// the active references of the whole workspace.
std::vector<nlohmann::json> replaceReactNoteSmartListAtomRefs(SQLiteTaskStore& store, const std::string& noteId,
                                                              const std::vector<nlohmann::json>& refs,
                                                              const std::string& workspaceId,
                                                              const CorvelaneClock& clock);

}  // namespace corvelane
