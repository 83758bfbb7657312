/*
 * Checks that the workspace has the note and inserts the attachment row in one store transaction,
 * then answers with a JSON object built from the same values. The row is not read back, so the
 * reply has to be kept in step with what the insert writes.
 */
#include "core/services/NoteAttachments.h"

#include "core/store/InterfaceRowWrites.h"

#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"

namespace corvelane {

nlohmann::ordered_json saveReactNoteAttachment(SQLiteTaskStore& store, const std::string& ownerId,
                                               const std::string& fileName, const std::string& mimeType,
                                               const std::string& localPath,
                                               const std::optional<std::string>& remoteURL,
                                               const std::string& workspaceId, const CorvelaneClock& clock) {
    const std::string id = newIdentifier("att_");
    // Read once, so the row and both times of the reply carry the same instant.
    const std::string now = clock.nowISO8601();
    // Check and insert share one transaction, so no row is added for a note purged in between.
    store.transaction([&] {
        SQLiteReadView db = store.reads();
        // The note list with archived notes: live or soft-deleted, never purged.
        if (db.int64("select count(*) from notes where id = ? and workspace_id = ? and purged_at is null;",
                     {ownerId, workspaceId}) == 0) {
            throw SQLiteTaskStoreError::invalidField("owner_id");
        }
        insertLocalNoteAttachment(store, id, ownerId, fileName, mimeType, localPath, remoteURL, workspaceId, now);
    });
    nlohmann::ordered_json reply;
    reply["id"] = id;
    reply["workspace_id"] = workspaceId;
    reply["owner_type"] = "note";
    reply["owner_id"] = ownerId;
    reply["source"] = "local";
    reply["external_id"] = id;
    reply["file_name"] = fileName;
    reply["mime_type"] = mimeType;
    reply["local_path"] = localPath;
    // An absent URL becomes an explicit null, so the key is in the reply either way.
    reply["remote_url"] = remoteURL ? nlohmann::ordered_json(*remoteURL) : nlohmann::ordered_json(nullptr);
    reply["created_at"] = now;
    reply["updated_at"] = now;
    reply["revision"] = 0;
    return reply;
}

}  // namespace corvelane
