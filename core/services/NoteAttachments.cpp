#include "core/services/NoteAttachments.h"

#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/TimeText.h"

namespace corvelane {

nlohmann::ordered_json saveReactNoteAttachment(SQLiteTaskStore& store, const std::string& ownerId,
                                               const std::string& fileName, const std::string& mimeType,
                                               const std::string& localPath,
                                               const std::optional<std::string>& remoteURL,
                                               const std::string& workspaceId) {
    const std::string id = newIdentifier("att_");
    const std::string now = currentUTCTimeText();
    store.transaction([&] {
        auto& db = store.database();
        // The note list with archived notes: live or soft-deleted, never purged.
        if (db.int64("select count(*) from notes where id = ? and workspace_id = ? and purged_at is null;",
                     {ownerId, workspaceId}) == 0) {
            throw SQLiteTaskStoreError::invalidField("owner_id");
        }
        db.run("insert into attachments(id,workspace_id,owner_type,owner_id,source,external_id,file_name,mime_type,"
               "local_path,remote_url,size_bytes,created_at,updated_at,deleted_at,revision) "
               "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
               {id, workspaceId, "note", ownerId, "local", id, fileName, mimeType, localPath, SQLiteValue(remoteURL),
                nullptr, now, now, nullptr, 0});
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
    reply["remote_url"] = remoteURL ? nlohmann::ordered_json(*remoteURL) : nlohmann::ordered_json(nullptr);
    reply["created_at"] = now;
    reply["updated_at"] = now;
    reply["revision"] = 0;
    return reply;
}

}  // namespace corvelane
