/*
 * Copies the rows of a legacy database into one in-memory batch, table by table, over a single
 * read-only connection. A table's real column names are looked up first, then a select with fixed
 * column positions is run and a row reader turns each result row into a record by column number.
 * Tasks and notes must exist; the other six tables may be absent, but one that is present must
 * have its required columns. The batch and the connection are locals of `read`, so an error thrown
 * at any depth drops both, with whatever rows were already collected.
 */
#include "core/services/LegacyDatabaseImporter.h"

#include "core/services/LegacyConnection.h"
#include "core/store/LegacyImportError.h"
#include "core/store/SQLiteTaskStore.h"

#include <set>
#include <vector>

namespace corvelane::LegacyDatabaseImporter {

namespace {

using Step = LegacyStatement::Step;
using Names = std::vector<std::string>;

// Checked before any row is read, so that a lacking column is reported with the table's name.
// `readTasks` also names source_ref, completed_at and deleted_at; a file without one of these
// passes this check and is refused when the select is compiled, with SQLite's message.
const Names kTaskRequired = {"id", "title", "status", "source", "created_at", "updated_at", "revision"};
const Names kNoteRequired = {"id", "title", "body_markdown", "source", "created_at", "updated_at", "revision"};
// Columns that older files may lack; a missing one reads as NULL.
const Names kTaskOptional = {"description", "priority", "start_at", "scheduled_at",
                             "due_at",      "recurrence", "parent_id", "external_id"};

// `required` names must be in the file once the table exists; `selected` fixes the order of the
// result columns. The row readers go by number, so a change in `selected` needs the same change in
// the matching reader.
struct OptionalTable {
    Names required;
    Names selected;
};

// In a file without `phone`, position 3 becomes null and `email` stays at position 4, where
// `readCustomer` expects it.
const OptionalTable kCustomers = {
    {"id", "display_name", "created_at", "updated_at", "revision"},
    {"id", "display_name", "company", "phone", "email", "source", "external_id", "source_ref", "created_at",
     "updated_at", "deleted_at", "revision"}};
const OptionalTable kMessages = {
    {"id", "conversation_id", "source", "external_id", "sender_type", "sent_at", "imported_at", "revision"},
    {"id", "customer_id", "conversation_id", "source", "external_id", "sender_type", "sender_id", "body_text",
     "body_json", "sent_at", "imported_at", "deleted_at", "revision"}};
const OptionalTable kAttachments = {
    {"id", "owner_type", "owner_id", "file_name", "created_at", "updated_at", "revision"},
    {"id", "owner_type", "owner_id", "source", "external_id", "file_name", "mime_type", "local_path", "remote_url",
     "size_bytes", "created_at", "updated_at", "deleted_at", "revision"}};

// An empty set means that the file has no real table of this name, which the callers treat as an
// error or as nothing to read. Failing to compile and failing to step are kept apart, because the
// first points to the schema and the second to damaged or unreadable data.
std::set<std::string> columnSet(LegacyConnection& connection, const std::string& table) {
    auto columns = legacyTableColumns(connection, table);
    if (columns.status == LegacyColumnSet::Status::prepareFailed) {
        throw LegacyImportError::unsupportedSchema(connection.errorMessage());
    }
    if (columns.status == LegacyColumnSet::Status::stepFailed) throw LegacyImportError::unreadableSource();
    // A member of a local is not moved on return by itself; without std::move the set would be
    // copied.
    return std::move(columns.names);
}

// An absent table arrives as an empty set and fails at the first required name, so a missing table
// and an incomplete one give the same error. It carries the table name, not the column.
void requireColumns(const std::set<std::string>& present, const std::string& table, const Names& required) {
    for (const auto& name : required) {
        if (present.count(name) == 0) throw LegacyImportError::unsupportedSchema(table);
    }
}

void validate(LegacyConnection& connection, const std::string& table, const Names& required) {
    requireColumns(columnSet(connection, table), table, required);
}

// Each selected column by name when the table has it, else its stand-in.
template <typename StandIn>
std::string selectList(const Names& selected, const std::set<std::string>& present, StandIn standIn) {
    // The order follows `selected`, not the file. With `kTaskOptional` and a table that has just
    // description and due_at of these, the result is
    // "description,null,null,null,due_at,null,null,null". The file's own names are looked up but
    // not copied into the SQL.
    std::string list;
    for (const auto& name : selected) {
        if (!list.empty()) list += ",";
        list += present.count(name) ? name : standIn(name);
    }
    return list;
}

// The reader gets the statement itself, standing on the current row, and must take its values
// before it returns, since the next step moves on. The reader may throw: the statement is a local
// and is finalised on the way out, before the connection closes.
template <typename RowReader>
void forEachRow(LegacyConnection& connection, const std::string& sql, RowReader&& readRow) {
    auto statement = connection.prepare(sql);
    if (!statement) throw LegacyImportError::unsupportedSchema(connection.errorMessage());
    for (;;) {
        Step step = statement->step();
        if (step == Step::done) return;
        if (step == Step::failed) throw LegacyImportError::unreadableSource();
        readRow(*statement);
    }
}

// Positions 0 to 9 are the columns written out in `readTasks`; 10 to 17 follow `kTaskOptional` in
// its order, from description to external_id.
LegacyTaskImport readTask(const LegacyStatement& row) {
    LegacyTaskImport task;
    task.id = row.text(0);
    task.title = row.text(1);
    task.status = row.text(2);
    task.source = row.text(3);
    task.sourceRef = row.text(4);
    task.createdAt = row.text(5);
    task.updatedAt = row.text(6);
    task.completedAt = row.optionalText(7);
    task.deletedAt = row.optionalText(8);
    task.revision = row.int64(9);
    task.description = row.optionalText(10);
    task.priority = row.optionalText(11);
    task.startAt = row.optionalText(12);
    task.scheduledAt = row.optionalText(13);
    task.dueAt = row.optionalText(14);
    task.recurrence = row.optionalText(15);
    task.parentId = row.optionalText(16);
    task.externalId = row.optionalText(17);
    return task;
}

void readTasks(LegacyConnection& connection, LegacyImportBatch& batch) {
    // Looked up again because `validate` checks the names without keeping them.
    auto present = columnSet(connection, "tasks");
    // `kTaskOptional` is not empty, so the text after "revision," in the select is not empty
    // either and no stray comma is left.
    std::string optional = selectList(kTaskOptional, present, [](const std::string&) { return "null"; });
    forEachRow(connection,
               "select id,title,status,source,coalesce(source_ref,''),created_at,updated_at,completed_at,deleted_at,"
               "revision," +
                   optional + " from tasks;",
               [&](const LegacyStatement& row) {
                   // The status decides how the task is stored; a value the
                   // store cannot represent fails the read before anything is
                   // taken from the row.
                   if (row.isNull(2)) throw LegacyImportError::malformedRow("task.status");
                   std::string status = row.text(2);
                   // The match is exact: "Open" or "done" ends the whole import, including the
                   // tasks already read.
                   if (status != "open" && status != "completed") {
                       throw LegacyImportError::malformedRow("task.status");
                   }
                   batch.tasks.push_back(readTask(row));
               });
}

void readNotes(LegacyConnection& connection, LegacyImportBatch& batch) {
    forEachRow(connection, "select id,title,body_markdown,source,created_at,updated_at,deleted_at,revision from notes;",
               [&](const LegacyStatement& row) {
                   LegacyNoteImport note;
                   note.id = row.text(0);
                   note.title = row.text(1);
                   note.bodyMarkdown = row.text(2);
                   note.source = row.text(3);
                   note.createdAt = row.text(4);
                   note.updatedAt = row.text(5);
                   note.deletedAt = row.optionalText(6);
                   note.revision = row.int64(7);
                   batch.notes.push_back(std::move(note));
               });
}

// These rows become generic records, a table name and a payload keyed by column name, so the
// store's own column lists drive the select instead of a struct per table.
void readGraph(LegacyConnection& connection, LegacyImportBatch& batch) {
    for (const std::string table : {"tags", "entity_tags", "links"}) {
        auto present = columnSet(connection, table);
        if (present.empty()) continue;
        const Names& columns = SQLiteTaskStore::graphColumns().at(table);
        Names required;
        for (const auto& name : columns) {
            // What may be missing is named here and everything else is required. A column added to
            // the store's list is therefore demanded of legacy files too, unless it is added to
            // this condition.
            if (name != "color" && name != "deleted_at" && name != "revision") required.push_back(name);
        }
        requireColumns(present, table, required);
        std::string list =
            selectList(columns, present, [](const std::string& name) { return name == "revision" ? "0" : "null"; });
        forEachRow(connection, "select " + list + " from " + table + ";", [&](const LegacyStatement& row) {
            LegacyGraphImport item;
            item.table = table;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                int column = static_cast<int>(i);
                if (columns[i] == "revision") {
                    // The integer passes through a double, which holds whole numbers exactly up to
                    // 2^53.
                    item.payload[columns[i]] = JSONValue::number(static_cast<double>(row.int64(column)));
                } else if (row.isNull(column)) {
                    item.payload[columns[i]] = JSONValue::null();
                } else {
                    item.payload[columns[i]] = JSONValue::string(row.text(column));
                }
            }
            batch.graph.push_back(std::move(item));
        });
    }
}

// An absent table gives an empty vector, not an error. `Record` cannot be deduced from the
// arguments and must be named by the caller, and `readRow` must be the reader written for this
// `layout`.
template <typename Record, typename RowReader>
std::vector<Record> optionalRows(LegacyConnection& connection, const std::string& table, const OptionalTable& layout,
                                 RowReader readRow) {
    std::vector<Record> records;
    auto present = columnSet(connection, table);
    if (present.empty()) return records;
    requireColumns(present, table, layout.required);
    std::string list = selectList(layout.selected, present, [](const std::string&) { return "null"; });
    forEachRow(connection, "select " + list + " from " + table + ";",
               [&](const LegacyStatement& row) { records.push_back(readRow(row)); });
    return records;
}

LegacyCustomerImport readCustomer(const LegacyStatement& row) {
    LegacyCustomerImport customer;
    customer.id = row.optionalText(0);
    customer.displayName = row.optionalText(1);
    customer.company = row.optionalText(2);
    customer.phone = row.optionalText(3);
    customer.email = row.optionalText(4);
    customer.source = row.optionalText(5);
    customer.externalId = row.optionalText(6);
    customer.sourceRef = row.optionalText(7);
    customer.createdAt = row.optionalText(8);
    customer.updatedAt = row.optionalText(9);
    customer.deletedAt = row.optionalText(10);
    customer.revision = row.int64(11);
    return customer;
}

LegacyMessageImport readMessage(const LegacyStatement& row) {
    LegacyMessageImport message;
    message.id = row.optionalText(0);
    message.customerId = row.optionalText(1);
    message.conversationId = row.optionalText(2);
    message.source = row.optionalText(3);
    message.externalId = row.optionalText(4);
    message.senderType = row.optionalText(5);
    message.senderId = row.optionalText(6);
    message.bodyText = row.optionalText(7);
    message.bodyJSON = row.optionalText(8);
    message.sentAt = row.optionalText(9);
    message.importedAt = row.optionalText(10);
    message.deletedAt = row.optionalText(11);
    message.revision = row.int64(12);
    return message;
}

LegacyAttachmentImport readAttachment(const LegacyStatement& row) {
    LegacyAttachmentImport attachment;
    attachment.id = row.optionalText(0);
    attachment.ownerType = row.optionalText(1);
    attachment.ownerId = row.optionalText(2);
    attachment.source = row.optionalText(3);
    attachment.externalId = row.optionalText(4);
    attachment.fileName = row.optionalText(5);
    attachment.mimeType = row.optionalText(6);
    attachment.localPath = row.optionalText(7);
    attachment.remoteURL = row.optionalText(8);
    attachment.sizeBytes = row.optionalInt64(9);
    attachment.createdAt = row.optionalText(10);
    attachment.updatedAt = row.optionalText(11);
    attachment.deletedAt = row.optionalText(12);
    attachment.revision = row.int64(13);
    return attachment;
}

}  // namespace

LegacyImportBatch read(const std::string& path) {
    auto connection = LegacyConnection::openReadOnly(path);
    if (!connection) throw LegacyImportError::unreadableSource();
    // Missing pages would read as zeros and damage rows silently.
    if (legacyFileIsCutShort(path)) throw LegacyImportError::unreadableSource();

    // Both core tables are checked before the first row is read, so a file without notes fails
    // before its tasks are walked.
    validate(*connection, "tasks", kTaskRequired);
    validate(*connection, "notes", kNoteRequired);

    LegacyImportBatch batch;
    readTasks(*connection, batch);
    readNotes(*connection, batch);
    readGraph(*connection, batch);
    batch.customers = optionalRows<LegacyCustomerImport>(*connection, "customers", kCustomers, readCustomer);
    batch.messages = optionalRows<LegacyMessageImport>(*connection, "messages", kMessages, readMessage);
    batch.attachments = optionalRows<LegacyAttachmentImport>(*connection, "attachments", kAttachments, readAttachment);
    return batch;
}

}  // namespace corvelane::LegacyDatabaseImporter
