// Tags written inline in a note's body, and the tags of checklist and event
// lines, become `tags` rows attached (`entity_tags`) to the note or task.
//
// Tags and attachments are never hard-deleted here: a missing tag is created,
// a soft-deleted one revived (same id), and an attachment that is no longer
// wanted soft-deleted. Every row changed gets a pending outbox row and an
// audit row with its graph payload ("tag" / "entity_tag").
//
// These run inside the caller's store transaction and open none; the
// caller's rollback undoes a partial run. Same thread rules as the store.
#pragma once

#include "core/engine/EngineNoteBody.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvelane {

// A tag name as it compares against inline tags: white space (tabs and space
// separators) and then every "#" removed from both ends.
std::string tagKey(const std::string& name);

// Attaches the body's inline tags that the note does not carry yet and
// soft-deletes the note's attachments of tags that the body no longer names;
// `parsed` is the engine's reading of the note's body.
void syncNoteInlineTags(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                        const EngineNoteBody& parsed);

// Attaches to the task those of `tags` that it does not carry yet; a tag
// missing from the list stays attached (lines only ever add tags).
void applyTaskLineTags(SQLiteTaskStore& store, const std::vector<std::string>& tags, const std::string& to,
                       const std::string& workspaceId, const std::string& now);

// The tag keys (NFC) each of the tasks carries, as applyTaskLineTags compares
// them, in one query; a task that carries none has no entry.
std::unordered_map<std::string, std::set<std::string>> taskTagKeys(SQLiteTaskStore& store,
                                                                   const std::vector<std::string>& taskIds,
                                                                   const std::string& workspaceId);

// As above, against `carried`, the keys the task carries (see taskTagKeys),
// which then gains the keys of `tags`, as the task carries them afterwards.
void applyTaskLineTags(SQLiteTaskStore& store, const std::vector<std::string>& tags, const std::string& to,
                       const std::string& workspaceId, const std::string& now, std::set<std::string>& carried);

}  // namespace corvelane
