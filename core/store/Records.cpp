/*
 * Holds the column lists used in selects and turns result rows into record values by column
 * position. Task rows have one reading, a template over the row type, so that a selected row and
 * the arguments of a row filter give the same record; it goes column by column through a switch on
 * TaskColumn. The other records are read straight from fixed positions. Nothing checks names at
 * run time, so a column list, its reader and, for tasks, the TaskColumn enum and the name table
 * must change together.
 */
#include "core/store/Records.h"

#include "core/base/Text.h"
#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteRowFilter.h"
#include "core/store/SQLiteTaskStoreError.h"

namespace corvelane {

// The order here must equal that of TaskColumn and kTaskColumnNames, because readers find a field
// by position alone. A column put in the middle of one list only would shift every later field
// into its neighbour.
const char* const kTaskColumns =
    "id, workspace_id, title, status, created_at, updated_at, completed_at, revision, source, source_ref, "
    "description, priority, start_at, scheduled_at, due_at, recurrence, parent_id, external_id, deleted_at, "
    "reminder_enabled, reminder_anchor, reminder_offset_minutes, manual_order, location";
const char* const kNoteColumns =
    "id, workspace_id, title, body_markdown, source, created_at, updated_at, deleted_at, revision, "
    "created_by_type, created_via";
const char* const kCustomerColumns =
    "id, workspace_id, display_name, company, phone, email, source, external_id, source_ref, created_at, "
    "updated_at, deleted_at, revision";
const char* const kMessageColumns =
    "id, workspace_id, customer_id, conversation_id, source, external_id, sender_type, sender_id, body_text, "
    "body_json, sent_at, imported_at, deleted_at, revision";
const char* const kAttachmentColumns =
    "id, workspace_id, owner_type, owner_id, source, external_id, file_name, mime_type, local_path, remote_url, "
    "size_bytes, created_at, updated_at, deleted_at, revision";
const char* const kLinkColumns =
    "id, workspace_id, from_type, from_id, to_type, to_id, relation_type, created_at, deleted_at, revision";
const char* const kTagColumns = "id, workspace_id, name, color, deleted_at, revision";
const char* const kOutboxColumns =
    "id, workspace_id, entity_type, entity_id, operation, payload_json, status, created_at";

const char* toRawValue(TaskStatus status) { return status == TaskStatus::open ? "open" : "completed"; }

std::optional<TaskStatus> taskStatusFromRawValue(const std::string& raw) {
    if (raw == "open") return TaskStatus::open;
    if (raw == "completed") return TaskStatus::completed;
    return std::nullopt;
}

namespace {

// Indexed by the numeric value of TaskColumn. sqlList takes its names from here, while full
// selects use kTaskColumns, so both must name the same column at each position.
const char* const kTaskColumnNames[kTaskColumnCount] = {
    "id", "workspace_id", "title", "status", "created_at", "updated_at", "completed_at", "revision", "source",
    "source_ref", "description", "priority", "start_at", "scheduled_at", "due_at", "recurrence", "parent_id",
    "external_id", "deleted_at", "reminder_enabled", "reminder_anchor", "reminder_offset_minutes", "manual_order",
    "location",
};

// One column of a task row into its field, for statement columns and
// function arguments alike.
template <typename Row>
void readTaskColumn(const Row& s, int index, TaskColumn column, TaskRecord& task) {
    switch (column) {
    case TaskColumn::id: s.readText(index, task.id); break;
    case TaskColumn::workspaceId: s.readText(index, task.workspaceId); break;
    case TaskColumn::title: s.readText(index, task.title); break;
    case TaskColumn::status: {
        auto status = taskStatusFromRawValue(s.text(index));
        // Status is the one task column whose text is checked: a value such as "Open" throws
        // instead of being taken as open or completed.
        if (!status) throw SQLiteTaskStoreError::sqlite("Unknown task status.");
        task.status = *status;
        break;
    }
    case TaskColumn::createdAt: s.readText(index, task.createdAt); break;
    case TaskColumn::updatedAt: s.readText(index, task.updatedAt); break;
    case TaskColumn::completedAt: s.readOptionalText(index, task.completedAt); break;
    case TaskColumn::revision: task.revision = s.int64(index); break;
    case TaskColumn::source: s.readText(index, task.source); break;
    case TaskColumn::sourceRef: s.readText(index, task.sourceRef); break;
    case TaskColumn::description: s.readOptionalText(index, task.description); break;
    case TaskColumn::priority: s.readOptionalText(index, task.priority); break;
    case TaskColumn::startAt: s.readOptionalText(index, task.startAt); break;
    case TaskColumn::scheduledAt: s.readOptionalText(index, task.scheduledAt); break;
    case TaskColumn::dueAt: s.readOptionalText(index, task.dueAt); break;
    case TaskColumn::recurrence: s.readOptionalText(index, task.recurrence); break;
    case TaskColumn::parentId: s.readOptionalText(index, task.parentId); break;
    case TaskColumn::externalId: s.readOptionalText(index, task.externalId); break;
    case TaskColumn::deletedAt: s.readOptionalText(index, task.deletedAt); break;
    case TaskColumn::reminderEnabled: task.reminderEnabled = s.optionalInt64(index); break;
    case TaskColumn::reminderAnchor: s.readOptionalText(index, task.reminderAnchor); break;
    case TaskColumn::reminderOffsetMinutes: task.reminderOffsetMinutes = s.optionalInt64(index); break;
    case TaskColumn::manualOrder: task.manualOrder = s.optionalDouble(index); break;
    case TaskColumn::location: s.readOptionalText(index, task.location); break;
    }
}

// One reading of a task row for statement columns and function arguments,
// into a record the caller may reuse row after row (every field is set, so
// nothing of the row before is left).
template <typename Row>
void fillTaskRecord(const Row& s, int o, TaskRecord& task) {
    // The cast relies on TaskColumn running from 0 to kTaskColumnCount - 1 without gaps. The
    // offset lets the task columns follow others in the same row: with an offset of 2, the title
    // (position 2) is read from index 4.
    for (int column = 0; column < kTaskColumnCount; ++column) {
        readTaskColumn(s, o + column, static_cast<TaskColumn>(column), task);
    }
}

template <typename Row>
TaskRecord taskRecordFrom(const Row& s, int o) {
    TaskRecord task;
    fillTaskRecord(s, o, task);
    return task;
}

}  // namespace

// Splits kTaskColumns at its commas, trims the blank or line padding around each name and joins
// the results without spaces: "id, workspace_id" becomes "t.id,t.workspace_id".
std::string prefixedTaskColumns() {
    std::string out;
    std::string columns = kTaskColumns;
    std::size_t start = 0;
    while (start <= columns.size()) {
        std::size_t end = columns.find(',', start);
        if (end == std::string::npos) end = columns.size();
        if (!out.empty()) out += ',';
        out += "t." + trimmed(columns.substr(start, end - start));
        // After the last name this moves start one past the end of the text, which is what stops
        // the loop.
        start = end + 1;
    }
    return out;
}

TaskRecord readTaskRecord(const SQLiteStatement& statement, int offset) { return taskRecordFrom(statement, offset); }

TaskRecord readTaskRecord(const SQLiteArguments& arguments, int offset) { return taskRecordFrom(arguments, offset); }

// If the status is unknown, the throw comes after the id, workspace and title have been replaced
// but before the later fields are, so the record then mixes two rows and must not be used.
void readTaskRecord(const SQLiteArguments& arguments, TaskRecord& into, int offset) {
    fillTaskRecord(arguments, offset, into);
}

void readTaskColumns(const SQLiteArguments& arguments, TaskColumnSet columns, TaskRecord& into) {
    // The index counts only the columns that were passed, not their place in the full row. For a
    // set of title, status and dueAt, the arguments 0, 1 and 2 fill the columns at positions 2, 3
    // and 14.
    int index = 0;
    for (int column = 0; column < kTaskColumnCount; ++column) {
        const auto which = static_cast<TaskColumn>(column);
        if (columns.has(which)) readTaskColumn(arguments, index++, which, into);
    }
}

std::string TaskColumnSet::sqlList() const {
    std::string out;
    // Walks the columns in the same order as readTaskColumns, so a filter called with this list
    // gets its arguments where that reader looks for them.
    for (int column = 0; column < kTaskColumnCount; ++column) {
        if (!has(static_cast<TaskColumn>(column))) continue;
        if (!out.empty()) out += ", ";
        out += kTaskColumnNames[column];
    }
    return out;
}

NoteRecord readNoteRecord(const SQLiteStatement& s, int o) {
    // The values fill NoteRecord in the order its members are declared, which here equals the
    // order of kNoteColumns. Moving a member in the struct would put text into the wrong field
    // without a compile error, as many neighbours share a type.
    return {s.text(o),     s.text(o + 1),         s.text(o + 2),         s.text(o + 3),
            s.text(o + 4), s.text(o + 5),         s.text(o + 6),         s.optionalText(o + 7),
            s.int64(o + 8), s.optionalText(o + 9), s.optionalText(o + 10)};
}

CustomerRecord readCustomerRecord(const SQLiteStatement& s) {
    // Assigned by name because CustomerRecord declares its members in another order than
    // kCustomerColumns: source is the fourth member but the seventh column.
    CustomerRecord c;
    c.id = s.text(0);
    c.workspaceId = s.text(1);
    c.displayName = s.text(2);
    c.company = s.optionalText(3);
    c.phone = s.optionalText(4);
    c.email = s.optionalText(5);
    c.source = s.text(6);
    c.externalId = s.optionalText(7);
    c.sourceRef = s.optionalText(8);
    c.createdAt = s.optionalText(9);
    c.updatedAt = s.optionalText(10);
    c.deletedAt = s.optionalText(11);
    c.revision = s.int64(12);
    return c;
}

MessageRecord readMessageRecord(const SQLiteStatement& s) {
    // MessageRecord also groups its required members ahead of the optional ones, so the indexes
    // follow kMessageColumns and not the struct.
    MessageRecord m;
    m.id = s.text(0);
    m.workspaceId = s.text(1);
    m.customerId = s.optionalText(2);
    m.conversationId = s.text(3);
    m.source = s.text(4);
    m.externalId = s.text(5);
    m.senderType = s.text(6);
    m.senderId = s.optionalText(7);
    m.bodyText = s.optionalText(8);
    m.bodyJSON = s.optionalText(9);
    m.sentAt = s.text(10);
    m.importedAt = s.text(11);
    m.deletedAt = s.optionalText(12);
    m.revision = s.int64(13);
    return m;
}

AttachmentRecord readAttachmentRecord(const SQLiteStatement& s) {
    AttachmentRecord a;
    a.id = s.text(0);
    a.workspaceId = s.text(1);
    a.ownerType = s.text(2);
    a.ownerId = s.text(3);
    a.source = s.text(4);
    a.externalId = s.optionalText(5);
    a.fileName = s.text(6);
    a.mimeType = s.optionalText(7);
    a.localPath = s.optionalText(8);
    a.remoteURL = s.optionalText(9);
    // Read as optional so that an unknown size (NULL) stays distinct from a size of 0.
    a.sizeBytes = s.optionalInt64(10);
    a.createdAt = s.text(11);
    a.updatedAt = s.text(12);
    a.deletedAt = s.optionalText(13);
    a.revision = s.int64(14);
    return a;
}

LinkRecord readLinkRecord(const SQLiteStatement& s) {
    // Positional like readNoteRecord: the members of LinkRecord and the names in kLinkColumns must
    // keep the same order.
    return {s.text(0), s.text(1), s.text(2), s.text(3),         s.text(4),
            s.text(5), s.text(6), s.text(7), s.optionalText(8), s.int64(9)};
}

TagRecord readTag(const SQLiteStatement& s) {
    return {s.text(0), s.text(1), s.text(2), s.optionalText(3), s.optionalText(4), s.int64(5)};
}

SyncOutboxItem readOutboxItem(const SQLiteStatement& s) {
    return {s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6), s.text(7)};
}

}  // namespace corvelane
