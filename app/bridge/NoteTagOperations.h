// The two note and tag operations behind "archive_database_note",
// "restore_database_note" and "rename_database_tag". Each is a fixed
// sequence of write-gateway calls, every call its own transaction: a failure
// ends the sequence and what was written before stays written.
//
// Runs on the bridge's database queue with the bridge's store and gateway.
#pragma once

#include "core/store/Records.h"

#include <nlohmann/json.hpp>

#include <string>

namespace corvelane {

class SQLiteTaskStore;
class WriteGateway;

namespace NoteTagOperations {

// The note of that id (archived ones too) archived, or restored, at its
// current revision. invalidField("id") when the workspace has no such note;
// the gateway's refusals pass through.
NoteRecord noteArchive(SQLiteTaskStore& store, WriteGateway& gateway, const std::string& workspaceId,
                       const std::string& id, bool restore);

// Renames the tag `oldName` and every tag below it ("old/...") to the same
// place under `newName`, merging into tags that already bear a target name,
// then rewrites the hashtags in the live notes that carry any of them. The
// reply: {"tag": {"id", "workspace_id", "name", "revision"}, "affected_tasks",
// "affected_notes", "merged"}. invalidField("old_name") when neither the tag
// nor a descendant exists; nothing is written then.
//
// `newName` is trimmed; a name that the engine does not read back from
// "#" + name in a note body as exactly that tag (empty, with white space
// inside, "#", punctuation the tag rule stops at) is invalidField("new_name"),
// before anything is written. The tags and the bodies get the same trimmed
// name: the hashtag's replacement is the literal "#" + it. Notes whose
// source may not be changed locally are counted but passed over, like
// archived ones, so one such note cannot stop a rename half-way.
nlohmann::json renameDatabaseTag(SQLiteTaskStore& store, WriteGateway& gateway, const std::string& oldName,
                                 const std::string& newName, const std::string& workspaceId);

}  // namespace NoteTagOperations

}  // namespace corvelane
