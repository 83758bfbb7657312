// Reads of the entity tables. Each statement selects the columns in the
// order its record reader expects (the k...Columns lists of Records.h).
#include "core/store/SQLiteTaskStore.h"

#include "core/store/RecordsReading.h"
#include "core/store/SQLiteRowFilter.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

#include <algorithm>

namespace corvelane {

namespace {

// Archived rows are included when the bound flag is 1.
std::int64_t flag(bool value) { return value ? 1 : 0; }

// LIKE treats "%" and "_" as wildcards; the search is for the literal text.
std::string escapedForLike(const std::string& text) {
    // The result is only correct in a LIKE that declares the backslash as its escape character.
    // For example, 50%_a becomes 50\%\_a.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The backslash must be escaped too, or one typed by the user would be taken as the escape
        // for the character after it.
        if (c == '\\') out += "\\\\";
        else if (c == '%') out += "\\%";
        else if (c == '_') out += "\\_";
        else out.push_back(c);
    }
    return out;
}

}  // namespace

// Builds an SQL expression that lets two stored time forms sort together as text. "unix:" is five
// characters and substr counts from 1, so position 6 starts the seconds: 'unix:0' sorts as
// 1970-01-01T00:00:00. When strftime yields null the stored text itself is used. The column goes
// into the SQL unquoted, so pass only column names written in code.
std::string SQLiteTaskStore::timestampOrder(const std::string& column) {
    return "case when " + column + " like 'unix:%' then coalesce(strftime('%Y-%m-%dT%H:%M:%S', substr(" + column +
           ", 6), 'unixepoch'), " + column + ") else " + column + " end";
}

namespace {

// The order of the task list; both list reads use it, so a filtered list
// keeps the plain list's order.
const std::string& taskListOrder() {
    // "is null" is 0 for rows with a manual order and 1 for the rest, so the ordered tasks come
    // first and the others follow by creation time. The text ends the statement with its
    // semicolon, so it must be appended last.
    static const std::string order =
        " order by manual_order is null, manual_order, " + SQLiteTaskStore::timestampOrder("created_at") + " asc;";
    return order;
}

}  // namespace

// The flag only lifts the deleted_at test; purged tasks are left out either way.
std::vector<TaskRecord> SQLiteTaskStore::listTasks(const std::string& workspaceId, bool includeArchived) {
    static const std::string sql = std::string("select ") + kTaskColumns +
                                   " from tasks where workspace_id = ? and (? = 1 or deleted_at is null) and "
                                   "purged_at is null" + taskListOrder();
    return readRecords<TaskRecord>(*database_, sql, {workspaceId, flag(includeArchived)},
                                   [](const SQLiteStatement& s) { return readTaskRecord(s); });
}

std::vector<TaskRecord> SQLiteTaskStore::listTasks(const std::string& workspaceId, bool includeArchived,
                                                   const std::function<bool(const TaskRecord&)>& accepts) {
    // With every column handed to the test, the caller may look at any field of the record.
    return listTasks(workspaceId, includeArchived, TaskColumnSet::all(), accepts);
}

// The test may rely only on the columns named in tested, because no others are passed to the row
// filter. The returned records still have all their columns. The test must not keep a reference to
// the record it is given, as the next row overwrites it.
std::vector<TaskRecord> SQLiteTaskStore::listTasks(const std::string& workspaceId, bool includeArchived,
                                                   TaskColumnSet tested,
                                                   const std::function<bool(const TaskRecord&)>& accepts) {
    // Every row of the workspace is tested, and a workspace usually holds
    // most of the table: reading the table in order ("+" keeps SQLite off the
    // workspace indexes) is then about three times faster than reaching each
    // row through an index. Only the passing rows are sorted with their whole
    // columns and read back.
    const std::string sql = std::string("select ") + kTaskColumns +
                            " from tasks where +workspace_id = ? and (? = 1 or deleted_at is null) and "
                            "purged_at is null and corvelane_row_filter(" + tested.sqlList() + ")" +
                            taskListOrder();
    // One record serves every row the test is asked about: its strings keep
    // their storage, so testing a row allocates nothing.
    TaskRecord candidate;
    // The filter has to be alive while the statement runs, as the SQL calls back into it. It
    // refers to the candidate record, which is declared first and therefore outlives it.
    SQLiteRowFilter filter(*database_, [&](const SQLiteArguments& row) {
        // The same column set wrote the argument list in the SQL, which is what keeps each
        // argument matched to its field.
        readTaskColumns(row, tested, candidate);
        return accepts(candidate);
    });
    try {
        return readRecords<TaskRecord>(*database_, sql, {workspaceId, flag(includeArchived)},
                                       [](const SQLiteStatement& s) { return readTaskRecord(s); });
    } catch (...) {
        // A failure inside the test reaches this point as a failure of the statement. The filter
        // gets the first chance to throw what the test threw; if it returns, the error caught here
        // goes on unchanged.
        filter.rethrowFailure();
        throw;
    }
}

// Unlike the lists, this looks at neither deleted_at nor purged_at, so the record may be archived
// or purged and callers that care must check. A task of another workspace counts as not found.
TaskRecord SQLiteTaskStore::task(const std::string& id, const std::string& workspaceId) {
    static const std::string sql =
        std::string("select ") + kTaskColumns + " from tasks where id = ? and workspace_id = ? limit 1;";
    auto rows = readRecords<TaskRecord>(*database_, sql, {id, workspaceId},
                                        [](const SQLiteStatement& s) { return readTaskRecord(s); });
    if (rows.empty()) throw SQLiteTaskStoreError::taskNotFound(id);
    return rows.front();
}

// Differs from task() in two ways: a purged row is treated as absent, and absence is an empty
// result instead of an exception. An archived task is still returned.
std::optional<TaskRecord> SQLiteTaskStore::listedTask(const std::string& id, const std::string& workspaceId) {
    static const std::string sql = std::string("select ") + kTaskColumns +
                                   " from tasks where id = ? and workspace_id = ? and purged_at is null limit 1;";
    auto statement = database_->prepare(sql, {id, workspaceId});
    if (!statement.step()) return std::nullopt;
    // The record is read while the statement still stands on its row, before it goes out of scope.
    return readTaskRecord(statement);
}

// Latest change first, with both time forms made comparable; notes with equal times fall back to
// the higher rowid first.
std::vector<NoteRecord> SQLiteTaskStore::listNotes(const std::string& workspaceId, bool includeArchived) {
    static const std::string sql = std::string("select ") + kNoteColumns +
                                   " from notes where workspace_id = ? and (? = 1 or deleted_at is null) and "
                                   "purged_at is null order by " +
                                   timestampOrder("updated_at") + " desc, rowid desc;";
    return readRecords<NoteRecord>(*database_, sql, {workspaceId, flag(includeArchived)},
                                   [](const SQLiteStatement& s) { return readNoteRecord(s); });
}

// Without includeArchived an archived note fails exactly like a missing one. Purged notes are not
// filtered out here.
NoteRecord SQLiteTaskStore::note(const std::string& id, const std::string& workspaceId, bool includeArchived) {
    static const std::string sql = std::string("select ") + kNoteColumns +
                                   " from notes where id = ? and workspace_id = ? and (? = 1 or deleted_at is "
                                   "null) limit 1;";
    auto rows = readRecords<NoteRecord>(*database_, sql, {id, workspaceId, flag(includeArchived)},
                                        [](const SQLiteStatement& s) { return readNoteRecord(s); });
    if (rows.empty()) throw SQLiteTaskStoreError::noteNotFound(id);
    return rows.front();
}

// Reads the two body columns alone, whether or not the note is archived. The JSON body may be null
// and is then absent in the result, while the Markdown body is read as plain text.
SQLiteTaskStore::NoteBody SQLiteTaskStore::noteBody(const std::string& noteId, const std::string& workspaceId) {
    auto rows = readRecords<NoteBody>(
        *database_, "select body_markdown, body_json from notes where id = ? and workspace_id = ? limit 1;",
        {noteId, workspaceId},
        [](const SQLiteStatement& s) { return NoteBody{s.text(0), s.optionalText(1)}; });
    if (rows.empty()) throw SQLiteTaskStoreError::noteNotFound(noteId);
    return rows.front();
}

// Matches the note body only, not the title, and never returns archived or purged notes.
std::vector<std::string> SQLiteTaskStore::searchNoteIds(const std::string& workspaceId, const std::string& query,
                                                        std::int64_t limit) {
    std::string text = trimmed(query);
    // A blank query would become the pattern "%%", which matches every body, so it returns nothing
    // before reaching the database.
    if (text.empty()) return {};
    // Keeps the limit within 1 to 500: 0 and -5 become 1, 20 stays 20, and 1000 becomes 500.
    // SQLite reads a negative limit as no limit at all, so the lower bound matters.
    std::int64_t clamped = std::min<std::int64_t>(limit < 2 ? 1 : limit, 500);
    std::string pattern = "%" + escapedForLike(text) + "%";
    return readRecords<std::string>(
        *database_,
        "select id from notes where workspace_id = ? and deleted_at is null and purged_at "
        "is null and body_markdown like ? escape '\\' order by updated_at desc, id limit ?;",
        {workspaceId, pattern, clamped}, [](const SQLiteStatement& s) { return s.text(0); });
}

SQLiteTaskStore::ArchivedCounts SQLiteTaskStore::archivedCounts(const std::string& workspaceId) {
    ArchivedCounts counts;
    // Tasks from the 'ics' source are left out of this count, so it can be lower than the number
    // of archived rows in the table. Notes have no such exception.
    counts.tasks = database_->int64(
        "select count(*) from tasks where workspace_id = ? and deleted_at is not null and purged_at is null and "
        "source <> 'ics';",
        {workspaceId});
    counts.notes = database_->int64(
        "select count(*) from notes where workspace_id = ? and deleted_at is not null and purged_at is null;",
        {workspaceId});
    return counts;
}

// "union all" keeps repeated ids, so count(*) is the workspace's number of rows over the four
// tables: 3 tasks and 2 notes count 5 and come before a workspace with 4 tasks. A plain "union"
// would reduce each workspace to one row and lose the order. Archived rows count too, and ties
// have no fixed order.
std::vector<std::string> SQLiteTaskStore::dataWorkspaceIds() {
    return readRecords<std::string>(
        *database_,
        "select workspace_id from (select workspace_id from tasks union all select "
        "workspace_id from notes union all select workspace_id from smart_lists union all "
        "select workspace_id from sync_outbox) group by workspace_id order by count(*) desc;",
        {}, [](const SQLiteStatement& s) { return s.text(0); });
}

// Names sort without regard to ASCII case, and the id settles equal names so the order is stable
// between calls.
std::vector<CustomerRecord> SQLiteTaskStore::listCustomers(const std::string& workspaceId, bool includeArchived) {
    static const std::string sql = std::string("select ") + kCustomerColumns +
                                   " from customers where workspace_id = ? and (? = 1 or deleted_at is null) order "
                                   "by display_name collate nocase, id;";
    return readRecords<CustomerRecord>(*database_, sql, {workspaceId, flag(includeArchived)},
                                       [](const SQLiteStatement& s) { return readCustomerRecord(s); });
}

// The conversation is bound twice: once to ask whether a filter was given, once to compare. An
// absent id turns the filter off; the first test is needed because comparing with null is never
// true in SQL. An empty string is not null and still filters.
std::vector<MessageRecord> SQLiteTaskStore::listMessages(const std::string& workspaceId,
                                                         const std::optional<std::string>& conversationId,
                                                         bool includeArchived) {
    static const std::string sql = std::string("select ") + kMessageColumns +
                                   " from messages where workspace_id = ? and (? is null or conversation_id = ?) "
                                   "and (? = 1 or deleted_at is null) order by sent_at desc, id desc;";
    return readRecords<MessageRecord>(*database_, sql,
                                      {workspaceId, conversationId, conversationId, flag(includeArchived)},
                                      [](const SQLiteStatement& s) { return readMessageRecord(s); });
}

// Uses the same doubled binding for an optional owner. Only the owner's id is compared, not what
// kind of entity it belongs to. The newest attachments come first, with the id deciding between
// equal times.
std::vector<AttachmentRecord> SQLiteTaskStore::listAttachments(const std::string& workspaceId,
                                                               const std::optional<std::string>& ownerId,
                                                               bool includeArchived) {
    static const std::string sql = std::string("select ") + kAttachmentColumns +
                                   " from attachments where workspace_id = ? and (? is null or owner_id = ?) and "
                                   "(? = 1 or deleted_at is null) order by created_at desc, id desc;";
    return readRecords<AttachmentRecord>(*database_, sql, {workspaceId, ownerId, ownerId, flag(includeArchived)},
                                         [](const SQLiteStatement& s) { return readAttachmentRecord(s); });
}

}  // namespace corvelane
