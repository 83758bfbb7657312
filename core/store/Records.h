// The value types through which the system sees rows of the store, and the
// readers that turn the current row of a statement into a record. Records are
// plain values compared field by field; an absent optional is SQL NULL.
// Readers follow the column-reading rule of SQLiteStatement and expect the
// columns in the order of the k...Columns lists below.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace corvelane {

class SQLiteStatement;
class SQLiteArguments;

enum class TaskStatus { open, completed };

const char* toRawValue(TaskStatus status);
// Exactly "open" or "completed" (case-sensitive); anything else is absent.
std::optional<TaskStatus> taskStatusFromRawValue(const std::string& raw);

// The editable fields of a task.
struct TaskFields {
    std::string title;
    std::optional<std::string> description;
    std::optional<std::string> priority;
    std::optional<std::string> startAt;
    std::optional<std::string> scheduledAt;
    std::optional<std::string> dueAt;
    std::optional<std::string> recurrence;
    std::optional<std::string> parentId;
    std::optional<std::string> location;
    bool operator==(const TaskFields&) const = default;
};

// A `tasks` row. `manualOrder` is set only by the row reader.
struct TaskRecord {
    std::string id;
    std::string workspaceId;
    std::string title;
    TaskStatus status = TaskStatus::open;
    std::string source;
    std::string sourceRef;
    std::string createdAt;
    std::string updatedAt;
    std::optional<std::string> completedAt;
    std::int64_t revision = 0;
    std::optional<std::string> description;
    std::optional<std::string> location;
    std::optional<std::string> priority;
    std::optional<std::string> startAt;
    std::optional<std::string> scheduledAt;
    std::optional<std::string> dueAt;
    std::optional<std::string> recurrence;
    std::optional<std::string> parentId;
    std::optional<std::string> externalId;
    std::optional<std::string> deletedAt;
    std::optional<std::int64_t> reminderEnabled;
    std::optional<std::string> reminderAnchor;
    std::optional<std::int64_t> reminderOffsetMinutes;
    std::optional<double> manualOrder;

    TaskFields fields() const {
        return {title, description, priority, startAt, scheduledAt, dueAt, recurrence, parentId, location};
    }
    bool operator==(const TaskRecord&) const = default;
};

struct NoteRecord {
    std::string id;
    std::string workspaceId;
    std::string title;
    std::string bodyMarkdown;
    std::string source;
    std::string createdAt;
    std::string updatedAt;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    std::optional<std::string> createdByType;
    std::optional<std::string> createdVia;
    bool operator==(const NoteRecord&) const = default;
};

struct CustomerRecord {
    std::string id;
    std::string workspaceId;
    std::string displayName;
    std::string source;
    std::optional<std::string> company;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> externalId;
    std::optional<std::string> sourceRef;
    std::optional<std::string> createdAt;
    std::optional<std::string> updatedAt;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    bool operator==(const CustomerRecord&) const = default;
};

struct MessageRecord {
    std::string id;
    std::string workspaceId;
    std::string conversationId;
    std::string source;
    std::string externalId;
    std::string senderType;
    std::string sentAt;
    std::string importedAt;
    std::optional<std::string> customerId;
    std::optional<std::string> senderId;
    std::optional<std::string> bodyText;
    std::optional<std::string> bodyJSON;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    bool operator==(const MessageRecord&) const = default;
};

struct AttachmentRecord {
    std::string id;
    std::string workspaceId;
    std::string ownerType;
    std::string ownerId;
    std::string source;
    std::string fileName;
    std::string createdAt;
    std::string updatedAt;
    std::optional<std::string> externalId;
    std::optional<std::string> mimeType;
    std::optional<std::string> localPath;
    std::optional<std::string> remoteURL;
    std::optional<std::string> deletedAt;
    std::optional<std::int64_t> sizeBytes;
    std::int64_t revision = 0;
    bool operator==(const AttachmentRecord&) const = default;
};

struct LinkRecord {
    std::string id;
    std::string workspaceId;
    std::string fromType;
    std::string fromId;
    std::string toType;
    std::string toId;
    std::string relationType;
    std::string createdAt;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    bool operator==(const LinkRecord&) const = default;
};

struct TagRecord {
    std::string id;
    std::string workspaceId;
    std::string name;
    std::optional<std::string> color;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    bool operator==(const TagRecord&) const = default;
};

// A pending `sync_outbox` row.
struct SyncOutboxItem {
    std::string id;
    std::string workspaceId;
    std::string entityType;
    std::string entityId;
    std::string operation;
    std::string payloadJson;
    std::string status;
    std::string createdAt;
    bool operator==(const SyncOutboxItem&) const = default;
};

// Column lists, in the order the readers expect.
extern const char* const kTaskColumns;
extern const char* const kNoteColumns;
extern const char* const kCustomerColumns;
extern const char* const kMessageColumns;
extern const char* const kAttachmentColumns;
extern const char* const kLinkColumns;
extern const char* const kTagColumns;
extern const char* const kOutboxColumns;
// The columns of kTaskColumns by position. A row test that reads a few of
// a task's fields is handed only those columns (SQLite then decodes no
// others), and the record it sees holds only those fields.
enum class TaskColumn : std::uint8_t {
    id, workspaceId, title, status, createdAt, updatedAt, completedAt, revision, source, sourceRef,
    description, priority, startAt, scheduledAt, dueAt, recurrence, parentId, externalId, deletedAt,
    reminderEnabled, reminderAnchor, reminderOffsetMinutes, manualOrder, location,
};
inline constexpr int kTaskColumnCount = 24;

// A set of task columns; listed always in kTaskColumns order.
class TaskColumnSet {
public:
    constexpr TaskColumnSet() = default;
    constexpr TaskColumnSet(std::initializer_list<TaskColumn> columns) {
        for (TaskColumn column : columns) bits_ |= bit(column);
    }
    static constexpr TaskColumnSet all() {
        TaskColumnSet set;
        set.bits_ = (std::uint32_t{1} << kTaskColumnCount) - 1;
        return set;
    }
    constexpr bool has(TaskColumn column) const { return (bits_ & bit(column)) != 0; }
    constexpr TaskColumnSet& operator|=(TaskColumnSet other) {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr bool operator==(const TaskColumnSet&) const = default;
    // The column names joined with ", " ("" for none).
    std::string sqlList() const;

private:
    static constexpr std::uint32_t bit(TaskColumn column) { return std::uint32_t{1} << static_cast<int>(column); }
    std::uint32_t bits_ = 0;
};

// kTaskColumns with each column prefixed "t." and joined with "," (for
// selects that join other tables).
std::string prefixedTaskColumns();

// Throws SQLiteTaskStoreError::sqlite("Unknown task status.") for a status
// other than the two raw values; the other readers never fail.
TaskRecord readTaskRecord(const SQLiteStatement& statement, int offset = 0);
// The same reading of a task passed to a row filter as kTaskColumns.
TaskRecord readTaskRecord(const SQLiteArguments& arguments, int offset = 0);
// The same, into a record a filter reuses for every row it is asked about.
void readTaskRecord(const SQLiteArguments& arguments, TaskRecord& into, int offset = 0);
// The columns of `columns`, passed to a row filter in that set's order, into
// the record a filter reuses; the fields of other columns are left as they
// are. Fails as readTaskRecord when the status is among them.
void readTaskColumns(const SQLiteArguments& arguments, TaskColumnSet columns, TaskRecord& into);
NoteRecord readNoteRecord(const SQLiteStatement& statement, int offset = 0);
CustomerRecord readCustomerRecord(const SQLiteStatement& statement);
MessageRecord readMessageRecord(const SQLiteStatement& statement);
AttachmentRecord readAttachmentRecord(const SQLiteStatement& statement);
LinkRecord readLinkRecord(const SQLiteStatement& statement);
TagRecord readTag(const SQLiteStatement& statement);
SyncOutboxItem readOutboxItem(const SQLiteStatement& statement);

}  // namespace corvelane
