// Records a file that the interface attached to a note as a local
// `attachments` row owned by the note (no audit, no outbox). The file itself
// is written by the caller beforehand. Called on the owner's thread of the store.
#pragma once

#include "core/base/Clock.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace corvelane {

class SQLiteTaskStore;

// Throws invalidField("owner_id") unless the workspace has the note (archived
// notes count, purged ones do not). Replies with the new row's values.
nlohmann::ordered_json saveReactNoteAttachment(SQLiteTaskStore& store, const std::string& ownerId,
                                               const std::string& fileName, const std::string& mimeType,
                                               const std::string& localPath,
                                               const std::optional<std::string>& remoteURL,
                                               const std::string& workspaceId, const CorvelaneClock& clock);

}  // namespace corvelane
