// The store side of importing an older database: one insert per record, and
// the outbox and audit rows of imported notes and the migration audit rows.
// These belong to the import services but run on the store's connection, so
// they are members of SQLiteTaskStore defined here.
#include "core/store/SQLiteTaskStore.h"

#include "core/store/LegacyImportError.h"
#include "core/store/LegacyImportRecords.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/CanonicalObjectWriter.h"
#include "core/base/Identifiers.h"
#include "core/base/Text.h"

#include <sqlite3.h>

namespace corvelane {

namespace {

// One insert with every column. It ends in the same row as inserting with the
// task's id as external id and then setting the optional columns, but writes
// the row and its five indexes once instead of twice, and cannot fail on a
// stored task whose external id happens to equal this task's id.
const char* const kInsertImportedTask =
    "insert into tasks(id,workspace_id,title,status,source,external_id,source_ref,created_at,updated_at,"
    "completed_at,deleted_at,revision,description,priority,start_at,scheduled_at,due_at,recurrence,parent_id) "
    "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

SQLiteValues importedTaskValues(const LegacyTaskImport& task, const std::string& workspaceId) {
    return {task.id,          workspaceId,    task.title,       task.status,      task.source,
            task.externalId,  task.sourceRef, task.createdAt,   task.updatedAt,   task.completedAt,
            task.deletedAt,   task.revision,  task.description, task.priority,    task.startAt,
            task.scheduledAt, task.dueAt,     task.recurrence,  task.parentId};
}

}  // namespace

void SQLiteTaskStore::insertImportedTask(const LegacyTaskImport& task, const std::string& workspaceId) {
    database_->run(std::string(kInsertImportedTask) + ";", importedTaskValues(task, workspaceId));
}

std::optional<TaskRecord> SQLiteTaskStore::importTaskUnlessStored(const LegacyTaskImport& task,
                                                                  const std::string& workspaceId) {
    // Only a stored id is let pass; a clash on source and external id still
    // fails the insert. The row comes back as stored, defaults applied.
    // Read back by rowid rather than with "returning", which collects each
    // row in a temporary table of its own and costs more than the read.
    static const std::string insert = std::string(kInsertImportedTask) + " on conflict(id) do nothing;";
    static const std::string select = std::string("select ") + kTaskColumns + " from tasks where rowid = ?;";
    database_->run(insert, importedTaskValues(task, workspaceId));
    if (database_->changes() == 0) return std::nullopt;
    const auto rowid = static_cast<std::int64_t>(sqlite3_last_insert_rowid(database_->handle()));
    auto statement = database_->prepare(select, {rowid});
    if (!statement.step()) throw SQLiteTaskStoreError::sqlite("The imported task row could not be read back.");
    return readTaskRecord(statement);
}

namespace {

const char* const kInsertImportedNote =
    "insert into notes(id,workspace_id,title,body_markdown,source,external_id,created_at,updated_at,deleted_at,"
    "revision,created_via) values(?,?,?,?,?,?,?,?,?,?,?)";

SQLiteValues importedNoteValues(const LegacyNoteImport& note, const std::string& workspaceId) {
    return {note.id,        workspaceId,    note.title,     note.bodyMarkdown, note.source,         note.id,
            note.createdAt, note.updatedAt, note.deletedAt, note.revision,     "electron-migration"};
}

}  // namespace

void SQLiteTaskStore::insertImportedNote(const LegacyNoteImport& note, const std::string& workspaceId) {
    database_->run(std::string(kInsertImportedNote) + ";", importedNoteValues(note, workspaceId));
}

bool SQLiteTaskStore::importNoteUnlessStored(const LegacyNoteImport& note, const std::string& workspaceId) {
    // As for tasks: only a stored id is let pass, any other clash fails.
    static const std::string sql = std::string(kInsertImportedNote) + " on conflict(id) do nothing;";
    database_->run(sql, importedNoteValues(note, workspaceId));
    return database_->changes() > 0;
}

void SQLiteTaskStore::recordImportedNote(const LegacyNoteImport& note, const std::string& workspaceId,
                                         const std::string& now) {
    // One per imported note, so the payload is written as text directly; its
    // keys in sorted order.
    CanonicalObjectWriter payload;
    payload.text("body_markdown", note.bodyMarkdown);
    payload.text("created_at", note.createdAt);
    payload.text("deleted_at", note.deletedAt);
    payload.text("external_id", note.id);
    payload.text("id", note.id);
    payload.integer("revision", note.revision);
    payload.text("source", note.source);
    payload.text("title", note.title);
    payload.text("updated_at", note.updatedAt);
    payload.text("workspace_id", workspaceId);
    recordChangeText({workspaceId, "note", note.id, "upsert", "import", "migration", false}, payload.finish(), now,
                     ChangeOrder::auditFirst);
}

void SQLiteTaskStore::insertImportedCustomer(const LegacyCustomerImport& customer, const std::string& workspaceId) {
    if (!customer.id || !customer.displayName) throw LegacyImportError::malformedRow("customer");
    database_->run(
        "insert into customers(id,workspace_id,display_name,company,phone,email,source,external_id,source_ref,"
        "created_at,updated_at,deleted_at,revision) values(?,?,?,?,?,?,?,?,?,?,?,?,?);",
        {*customer.id, workspaceId, *customer.displayName, customer.company, customer.phone, customer.email,
         customer.source.value_or("local"), customer.externalId, customer.sourceRef, customer.createdAt.value_or(""),
         customer.updatedAt.value_or(""), customer.deletedAt, customer.revision});
}

void SQLiteTaskStore::insertImportedMessage(const LegacyMessageImport& message, const std::string& workspaceId) {
    if (!message.id || !message.conversationId || !message.source || !message.externalId || !message.senderType ||
        !message.sentAt || !message.importedAt) {
        throw LegacyImportError::malformedRow("message");
    }
    database_->run(
        "insert into messages(id,workspace_id,customer_id,conversation_id,source,external_id,sender_type,sender_id,"
        "body_text,body_json,sent_at,imported_at,deleted_at,revision) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
        {*message.id, workspaceId, message.customerId, *message.conversationId, *message.source, *message.externalId,
         *message.senderType, message.senderId, message.bodyText, message.bodyJSON, *message.sentAt,
         *message.importedAt, message.deletedAt, message.revision});
}

void SQLiteTaskStore::insertImportedAttachment(const LegacyAttachmentImport& attachment,
                                               const std::string& workspaceId) {
    if (!attachment.id || !attachment.ownerType || !attachment.ownerId || !attachment.fileName ||
        !attachment.createdAt || !attachment.updatedAt) {
        throw LegacyImportError::malformedRow("attachment");
    }
    database_->run(
        "insert into attachments(id,workspace_id,owner_type,owner_id,source,external_id,file_name,mime_type,"
        "local_path,remote_url,size_bytes,created_at,updated_at,deleted_at,revision) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
        {*attachment.id, workspaceId, *attachment.ownerType, *attachment.ownerId, attachment.source.value_or("local"),
         attachment.externalId, *attachment.fileName, attachment.mimeType, attachment.localPath, attachment.remoteURL,
         attachment.sizeBytes, *attachment.createdAt, *attachment.updatedAt, attachment.deletedAt,
         attachment.revision});
}

}  // namespace corvelane
