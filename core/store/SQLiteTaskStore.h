// SQLiteTaskStore: the owner of one open database connection, through which
// every subsystem but the widget reads and writes data.
//
// A store exists only fully opened: the constructor creates the folder and the
// file when missing, sets the pragmas (foreign keys, WAL, busy time-out of
// 5000 ms), migrates the schema to version 16 and ensures `sync_state`; on any
// failure it throws and nothing is left open.
//
// Threads: a store object has no lock. It must be used by one thread (or one
// serial queue) at a time; each owner opens its own store on the same file and
// other threads hand it work. Two stores on one file are two connections and
// SQLite's busy time-out covers their overlap.
//
// Every write runs inside `transaction`, which nests by depth: only the
// outermost level sends "begin immediate;" and "commit;"; an inner level is a
// savepoint, so an inner failure that its caller catches takes back the
// inner level's writes only.
#pragma once

#include "core/base/Clock.h"
#include "core/store/Records.h"
#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteReadView.h"
#include "core/store/StoreMaintenance.h"
#include "core/store/SmartListRecord.h"
#include "core/base/JSONValue.h"
#include "core/sync/SyncV1Change.h"

#include <functional>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace corvelane {

// Records of an imported older database (declared with the import services).
struct LegacyTaskImport;
struct LegacyNoteImport;
struct LegacyCustomerImport;
struct LegacyMessageImport;
struct LegacyAttachmentImport;
struct LegacyGraphImport;

class SQLiteTaskStore {
public:
    // `syncClock` dates what the store writes on its own: its sync side
    // (outbox delivery times, the cursor's workspace row, stale-base
    // resolutions), the migration ledger and the note cascade healing at
    // open, and the start-up repairs of an older database's fields: the
    // system clock unless given, never a write gateway's clock.
    explicit SQLiteTaskStore(const std::string& path, std::shared_ptr<const CorvelaneClock> syncClock = nullptr);

    const CorvelaneClock& syncClock() const { return *syncClock_; }
    SQLiteTaskStore(const SQLiteTaskStore&) = delete;
    SQLiteTaskStore& operator=(const SQLiteTaskStore&) = delete;

    const std::string& databasePath() const { return databasePath_; }
    // The connection for reads only (see SQLiteReadView); writes go through
    // this store's operations.
    SQLiteReadView reads() { return SQLiteReadView(*database_); }

    // A deferred read transaction for a reader that needs several reads to
    // see one state of the file: false (nothing begun) when a transaction is
    // already open on the connection. Commit ends it; rollback never throws.
    bool beginDeferredRead();
    void commitDeferredRead();
    void rollbackDeferredRead() noexcept;

    // The highest applied schema version (0 for an empty ledger).
    std::int64_t schemaVersion();
    // Size in bytes of a file; 0 when it cannot be read. Never throws.
    static std::int64_t fileSize(const std::string& path);

    // Runs `body` inside the store's nesting transaction and returns its result.
    // The outermost level begins ("begin immediate;") and commits; an error
    // there rolls the whole transaction back and is rethrown. An inner level
    // runs in a savepoint: an error rolls back to it (the writes of that level
    // and its own inner ones) and is rethrown, so a caller that catches it
    // keeps its own writes and an uncaught one still rolls everything back. A
    // failed commit is rolled back before its error is reported. The depth is
    // restored on every exit path, so an error that a caller catches never
    // leaves later writes outside a transaction.
    template <typename Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body&>;

    int transactionDepth() const { return transactionDepth_; }

    // One change of one row as the sync outbox and the write audit record it.
    struct Change {
        std::string workspaceId;
        std::string entityType;
        std::string entityId;
        // The outbox's word ("create", "update", "delete", "upsert") and the
        // audit's, which keeps the write's own ("archive", "import", ...).
        std::string outboxOperation;
        std::string auditOperation;
        std::string actor = "local_user";
        // Whether a task or note row may carry a server sequence to send as
        // "base_server_seq"; false for rows this transaction inserted bare.
        bool mayHaveServerSequence = true;
    };
    enum class ChangeOrder { outboxFirst, auditFirst };
    // The one writer of a change's pair of rows: the pending outbox row
    // (enqueueOutbox's rules) and the audit row (recordAudit's), both at
    // `now`, the payload written once with sorted keys. A payload that is not
    // valid UTF-8 fails as enqueueOutbox does, before either row is written.
    void recordChange(const Change& change, const nlohmann::json& payload, const std::string& now,
                      ChangeOrder order = ChangeOrder::outboxFirst);
    // The same for a change whose audit row keeps a payload of its own (a
    // smart list's name, a reorder's list of orders) while the outbox row
    // carries the full document; both must be valid UTF-8.
    void recordChange(const Change& change, const nlohmann::json& outboxPayload, const nlohmann::json& auditPayload,
                      const std::string& now, ChangeOrder order = ChangeOrder::outboxFirst);
    // The same from a payload already in canonicalJSON's form (sorted keys),
    // as written by CanonicalObjectWriter; the rows are the ones the object
    // form would write. Bulk writers use it to skip building the object. A
    // name of its own, because nlohmann::json converts to std::string.
    void recordChangeText(const Change& change, std::string canonicalPayload, const std::string& now,
                          ChangeOrder order = ChangeOrder::outboxFirst);

    // One audit row (upper-case UUID id, payload with sorted keys).
    void recordAudit(const std::string& workspaceId, const std::string& entityType, const std::string& entityId,
                     const std::string& operation, const nlohmann::json& payload, const std::string& now,
                     const std::string& actor);
    // One pending outbox row; tasks and notes carry their stored server
    // sequence as "base_server_seq" when it is above 0.
    void enqueueOutbox(const std::string& workspaceId, const std::string& entityType, const std::string& entityId,
                       const std::string& operation, nlohmann::json payload, const std::string& createdAt);

    // ---- Workspace rows --------------------------------------------------
    // Creates the workspace row when it is missing (name "Corvelane", region
    // "cn", revision 0); an existing row only gets `updated_at` = `now`. Opens
    // no transaction: writers call it inside theirs before their first insert.
    void ensureWorkspace(const std::string& id, const std::string& now);

    // ---- Reads of tasks, notes, customers, messages and attachments ------
    // None opens a transaction; each runs inside whatever the caller holds.
    // Purged tasks and notes are never listed, yet the single-row reads find
    // them. A row that the task reader rejects fails the whole read.
    struct NoteBody {
        std::string bodyMarkdown;
        std::optional<std::string> bodyJson;
        bool operator==(const NoteBody&) const = default;
    };
    struct ArchivedCounts {
        std::int64_t tasks = 0;
        std::int64_t notes = 0;
        bool operator==(const ArchivedCounts&) const = default;
    };
    // Manual order first (tasks without one last), then creation time.
    std::vector<TaskRecord> listTasks(const std::string& workspaceId, bool includeArchived);
    // The tasks of listTasks that `accepts` passes, in the same order (rows
    // that order leaves tied may fall differently). The test runs inside the
    // query, so only the passing rows are sorted and read back. It must not
    // use this store; what it throws, this throws.
    std::vector<TaskRecord> listTasks(const std::string& workspaceId, bool includeArchived,
                                      const std::function<bool(const TaskRecord&)>& accepts);
    // The same for a test that reads only the fields of `tested`: the record
    // it is shown holds those (the others empty), so each row costs only its
    // tested columns; the tasks returned are whole.
    std::vector<TaskRecord> listTasks(const std::string& workspaceId, bool includeArchived, TaskColumnSet tested,
                                      const std::function<bool(const TaskRecord&)>& accepts);
    // Throws taskNotFound(id) when the workspace has no such row.
    TaskRecord task(const std::string& id, const std::string& workspaceId);
    // The one task of listTasks(workspaceId, true) with this id (archived
    // ones included, purged ones not), read by its key; absent when that
    // list holds none.
    std::optional<TaskRecord> listedTask(const std::string& id, const std::string& workspaceId);
    // Newest update first; equal times newest-inserted first.
    std::vector<NoteRecord> listNotes(const std::string& workspaceId, bool includeArchived);
    // Throws noteNotFound(id); a soft-deleted note only with includeArchived.
    NoteRecord note(const std::string& id, const std::string& workspaceId, bool includeArchived);
    // Deleted notes too; throws noteNotFound(noteId).
    NoteBody noteBody(const std::string& noteId, const std::string& workspaceId);
    // Literal substring search (LIKE, ASCII case-insensitive) over live note
    // bodies; a blank query touches nothing; limit clamped to 1...500.
    std::vector<std::string> searchNoteIds(const std::string& workspaceId, const std::string& query,
                                           std::int64_t limit);
    // Soft-deleted, unpurged rows; tasks of source "ics" never count.
    ArchivedCounts archivedCounts(const std::string& workspaceId);
    // Workspaces owning task, note, smart-list or outbox rows, most rows first.
    std::vector<std::string> dataWorkspaceIds();
    std::vector<CustomerRecord> listCustomers(const std::string& workspaceId, bool includeArchived);
    // An absent conversation or owner id means all of them.
    std::vector<MessageRecord> listMessages(const std::string& workspaceId,
                                            const std::optional<std::string>& conversationId, bool includeArchived);
    std::vector<AttachmentRecord> listAttachments(const std::string& workspaceId,
                                                  const std::optional<std::string>& ownerId, bool includeArchived);
    // SQL expression ordering a time column, reading "unix:<seconds>" texts as
    // the UTC text of that instant.
    static std::string timestampOrder(const std::string& column);

    // ---- Task date texts ---------------------------------------------------
    // "yyyy-MM-ddTHH:mm:ss" (19 characters) or "yyyy-MM-ddTHH:mm" (16) naming
    // a real civil date and time, written with two-digit fields.
    static bool isValidNaiveLocalDateTime(const std::string& text);

    // ---- Task and note row writes, graph soft deletes --------------------
    // Plain row writes for callers that hold the transaction and have done
    // their own checks; nothing here validates fields or revisions.
    // The `external_id` column always receives the task's own id.
    void insertTask(const TaskRecord& task);
    // Rewrites the changeable columns (revision as given, deleted_at cleared
    // when absent); throws taskNotFound(id) when no row of that id and
    // workspace exists.
    void updateTask(const TaskRecord& task);
    void insertNote(const NoteRecord& note);
    // Throws noteNotFound(id) unless exactly one row changed; a soft-deleted
    // note is rewritten only with allowArchived.
    void updateNote(const NoteRecord& note, bool allowArchived);
    // The outbox row ("create" for "create", else "update") and then the audit
    // row (the operation word as given) of a note write, at the note's updatedAt.
    void recordNoteWrite(const NoteRecord& note, const std::string& operation);
    // Soft-deletes one row of tags, entity_tags or links and queues and audits
    // it as "delete". A row that does not exist in the workspace changes
    // nothing and queues nothing; the result says whether a row was deleted.
    // Another table name is a programming error (std::invalid_argument).
    bool softDeleteGraph(const std::string& table, const std::string& id, const std::string& workspaceId,
                         const std::string& now);
    // The natural key of a link row: its ends and relation in a workspace.
    struct LinkKey {
        std::string workspaceId;
        std::string fromType;
        std::string fromId;
        std::string toType;
        std::string toId;
        std::string relationType;
    };
    struct StoredLink {
        std::string id;
        bool deleted = false;
    };
    // The first link row of the key, live or soft-deleted.
    std::optional<StoredLink> findLink(const LinkKey& key);
    // Makes the key's link live: a live row is left alone (false); the first
    // row, when soft-deleted, is revived at revision + 1 ("update"); without
    // a row one is inserted with a new "lnk_" id at `now` ("create"). A
    // revived or inserted row gets its outbox and audit rows (recordChange).
    // Opens no transaction.
    bool reviveOrInsertLink(const LinkKey& key, const std::string& now);
    // The id of the workspace's live tag named exactly `name`: the live row,
    // else the first soft-deleted one revived at revision + 1 ("update"),
    // else a new "tag_" row at `now` ("create"); a revived or new row gets
    // its outbox and audit rows. Opens no transaction.
    std::string ensureTagNamed(const std::string& name, const std::string& workspaceId, const std::string& now);
    // Makes the attachment of the tag to the entity live: a live row is left
    // alone, the first row when soft-deleted is revived (reviveEntityTag),
    // else a new "et_" row is inserted at `now` ("create"). Opens no
    // transaction and checks neither the tag nor the entity.
    void ensureEntityTag(const std::string& tagId, const std::string& entityType, const std::string& entityId,
                         const std::string& workspaceId, const std::string& now);
    // Revives one soft-deleted attachment row at revision + 1 and records it
    // as "update".
    void reviveEntityTag(const std::string& id, const std::string& workspaceId, const std::string& now);
    // The payload of one graph row, deleted or not; empty when there is none.
    nlohmann::json graphPayload(const std::string& table, const std::string& id, const std::string& workspaceId);
    // Each graph table's synchronised columns, in payload order.
    static const std::map<std::string, std::vector<std::string>>& graphColumns();

    // ---- Task history ----------------------------------------------------
    // Rows of task_history_events, written inside the caller's transaction.
    // Row ids are "the_local_" + system milliseconds + a number below 1000000;
    // an id already taken is drawn again, so a collision never fails a write.
    void recordTaskChangeEvents(const TaskRecord& before, const TaskRecord& after, const std::string& operation,
                                const std::string& now);
    // One row for `task` (its workspace, id and revision) with already
    // encoded values; absent values are stored as NULL.
    void insertTaskHistoryEvent(const TaskRecord& task, const std::string& eventType,
                                const std::optional<std::string>& fieldName,
                                const std::optional<std::string>& oldValueJson,
                                const std::optional<std::string>& newValueJson, const std::string& now);
    // The stored form of a history value: none for null, a JSON string literal
    // for text, sorted compact JSON for objects and arrays, decimal numbers.
    static std::optional<std::string> taskHistoryJSON(const nlohmann::json& value);
    static std::optional<std::string> taskHistoryJSON(const std::optional<std::string>& text);
    // The user-facing summary of a task's reminder settings.
    static std::string taskReminderSummary(const TaskRecord& task);
    // Replaces the id draw (tests use it to force collisions).
    void setTaskHistoryIdDrawer(std::function<std::string()> drawer) { taskHistoryIdDrawer_ = std::move(drawer); }

    // ---- Entity check for tag attachments and remote graph rows ----------
    // For store and gateway code only. Throws invalidField("entity_type") for
    // a type other than "task" or "note", invalidField("entity_id") when the
    // row is missing (archived rows count only with includeArchived), and,
    // when `local` is set, readOnlySource unless the row's source is "local"
    // or, for notes, one of localNoteAllowedSources.
    void validateEntity(const std::string& type, const std::string& id, const std::string& workspaceId, bool local,
                        bool includeArchived, const std::set<std::string>* localNoteAllowedSources = nullptr);

    // ---- Outbox delivery state and pull cursor ---------------------------
    // The push side of synchronisation takes the pending rows and reports
    // their outcome; the pull side keeps one opaque cursor per workspace.
    // Every status change is guarded by the row's current status and its
    // workspace, so ids that match nothing (other workspaces included) are
    // skipped without error. Times written here are the system's (not an
    // injected clock), one reading per call.
    //
    // The pending rows of the workspace in write order; no limit.
    std::vector<SyncOutboxItem> pendingOutboxItems(const std::string& workspaceId);
    // Pending rows named in `ids` become "pushed"; then pending rows named in
    // `rejected` become "failed" with the service's message, so an id in both
    // ends "pushed". One transaction; nothing at all when both are empty.
    void markOutboxPushed(const std::vector<std::string>& ids, const std::string& workspaceId,
                          const std::map<std::string, std::string>& rejected);
    // Pending rows named in `ids` become "failed" with `message`.
    void failOutbox(const std::vector<std::string>& ids, const std::string& workspaceId, const std::string& message);
    // Every failed row of the workspace becomes pending again, keeping the
    // time and message of its failed attempt.
    void retryFailedOutbox(const std::string& workspaceId);
    // Stores the cursor, creating the workspace row first when it is missing.
    void setSyncCursor(const std::string& cursor, const std::string& workspaceId);
    // The stored cursor; absent when the workspace never pulled or holds null.
    std::optional<std::string> syncCursor(const std::string& workspaceId);

    // ---- Remote changes, stale-base resolution, workspace adoption -------
    // Changes that did not start as a local write (pulled from the account
    // service, handed over by the interface, a server copy, the calendar and
    // reminders import) enter the store only through applyRemote and write no
    // audit, history or outbox rows. Each call is one transaction (nesting in
    // an outer one); any refusal rolls its change back whole. Refusals:
    // sqlite("Malformed sync change."), sqlite("Workspace mismatch."),
    // sqlite("Malformed smart list sync change."), invalidField(key), or the
    // decoder's error for smart-list filters that are not a filters document.
    // Times missing from a payload are the system's (not an injected clock).
    //
    // Tasks and notes are applied when no local row exists, or when the
    // change is newer: by sequence when it carries one, else by revision.
    // Smart lists apply unconditionally; graph rows by revision only. Entity
    // types the store does not keep are ignored without error.
    void applyRemote(const SyncV1Change& change, const std::string& workspaceId);
    // Settles a "stale_base" refusal of a task or note by update time: a
    // strictly newer local row is queued again as "update" based on
    // `lastSequence` (recorded as the row's server sequence, so the queued
    // change cannot fall back to the refused base); otherwise the server copy
    // is applied as a remote upsert with `lastSequence` as its sequence.
    void resolveStaleBaseRejection(const std::string& workspaceId, const std::string& entityType,
                                   const std::string& entityId, const JSONValue::Object& serverCopy,
                                   std::optional<std::int64_t> lastSequence);
    // Whether `first` is to be treated as newer than `second`: both are
    // internet date-times (fraction optional), first strictly later; true
    // when either cannot be read.
    static bool syncUpdatedAtNewer(const std::string& first, const std::string& second);
    // Moves every row of the local workspace `from` into `to` in one
    // transaction: tasks, notes, tags, tag attachments, links, note items,
    // smart lists and members, quadrants, customers, messages, attachments,
    // the outbox (payloads rewritten to name `to`, keys sorted) and the audit
    // log, and the pull cursor unless `to` has one. Nothing happens for equal
    // ids or a source without tasks, notes, tags, smart lists or outbox rows.
    // A task or note of `from` with the same source and external id as one of
    // `to` throws workspaceAdoptionConflict(to) and moves nothing. A tag
    // whose name `to` already holds is merged into that tag and stays behind,
    // soft-deleted, with its queued rows; a queued payload that cannot be
    // read marks its row failed instead of stopping the move.
    void adoptWorkspace(const std::string& from, const std::string& to);

    // ---- Rows of an imported older database ------------------------------
    // The writes of the migration commit, inside its transaction; none opens
    // one. Task, note, customer, message and attachment rows are plain
    // inserts that fail on any constraint (a duplicate id, or source and
    // external id); imported rows keep their older identifiers. Only
    // recordImportedNote and importGraph write outbox and audit rows (the
    // commit writes those of tasks). LegacyImportError::malformedRow for a
    // row that cannot be taken ("customer", "message", "attachment", "graph",
    // "entity_tag", "revision"); SQLiteTaskStoreError for statements.
    //
    // The row ends with the record's external id (NULL without one); the
    // status is written as given.
    void insertImportedTask(const LegacyTaskImport& task, const std::string& workspaceId);
    // The same insert unless a task of that id is stored in any workspace:
    // the row as stored, or nothing (and nothing written) for a stored id.
    std::optional<TaskRecord> importTaskUnlessStored(const LegacyTaskImport& task, const std::string& workspaceId);
    // created_via "electron-migration"; the note's id is its external id.
    void insertImportedNote(const LegacyNoteImport& note, const std::string& workspaceId);
    // The same insert unless a note of that id is stored in any workspace:
    // true when the row was inserted, false (nothing written) for a stored id.
    bool importNoteUnlessStored(const LegacyNoteImport& note, const std::string& workspaceId);
    // The note's "upsert" outbox row, then its migration audit row.
    void recordImportedNote(const LegacyNoteImport& note, const std::string& workspaceId, const std::string& now);
    void insertImportedCustomer(const LegacyCustomerImport& customer, const std::string& workspaceId);
    void insertImportedMessage(const LegacyMessageImport& message, const std::string& workspaceId);
    void insertImportedAttachment(const LegacyAttachmentImport& attachment, const std::string& workspaceId);
    // One guarded insert of a tags, entity_tags or links row into the
    // workspace: false (nothing written) when the id is stored in any
    // workspace, a tag attachment or link names an entity missing from the
    // workspace, or the row breaks a uniqueness or not-null rule.
    bool importGraph(const LegacyGraphImport& item, const std::string& workspaceId, const std::string& now);
    // Reads the interface's import document (lists of loosely typed row
    // objects under "tasks", "notes", "customers", "messages", "attachments",
    // "tags", "entityTags" or "entity_tags", "links") into a batch, commits it
    // through the migration gateway and answers the counts under "tasks",
    // "notes", "attachments", "links", "tags", "entity_tags",
    // "source_identity_map" and their "changed_" twins. Reading never fails;
    // the commit's errors pass through unchanged and leave nothing behind.
    // `clock` stamps what the commit writes.
    nlohmann::ordered_json commitReactImportRows(const nlohmann::json& rows, const std::string& workspaceId,
                                                 std::shared_ptr<const CorvelaneClock> clock);

    // ---- Graph and smart-list reads (GraphReads.cpp) ----------------------
    // Tags, tag attachments, links and smart lists. None opens a transaction;
    // each runs inside whatever the caller holds. Tag attachments come back
    // as row maps with exactly the keys id, workspace_id, entity_type,
    // entity_id, tag_id, created_at (texts) and revision (integer).
    // Live tags by name.
    std::vector<TagRecord> listTags(const std::string& workspaceId);
    // Live tags carried by one entity through live attachments, by name.
    std::vector<TagRecord> tags(const std::string& entityType, const std::string& entityId,
                                const std::string& workspaceId);
    // Live attachments of one entity, by tag id.
    std::vector<nlohmann::json> entityTags(const std::string& entityType, const std::string& entityId,
                                           const std::string& workspaceId);
    // Live attachments of the workspace, by entity type, entity id, tag id.
    std::vector<nlohmann::json> listEntityTags(const std::string& workspaceId);
    // Live tasks carrying the tag through a live attachment, in list order;
    // whether the tag itself is deleted is not looked at.
    std::vector<TaskRecord> tasks(const std::string& tagId, const std::string& workspaceId);
    // Live notes linked either way to a live local task (any relation), in
    // list order, each once; empty for another task.
    std::vector<NoteRecord> linkedNotes(const std::string& taskId, const std::string& workspaceId);
    // Live tasks of any source linked either way to a live local note.
    std::vector<TaskRecord> linkedTasks(const std::string& noteId, const std::string& workspaceId);
    // Whether exactly one row of that id exists for "task", "note",
    // "customer", "message" or "attachment" (soft-deleted and purged rows
    // count); any other type is false without a query.
    bool entityExists(const std::string& id, const std::string& type, const std::string& workspaceId);
    // Every link of the workspace without an entity type; with one, the links
    // touching that entity (none when the id is absent). By creation time, id.
    std::vector<LinkRecord> listLinks(const std::string& workspaceId, const std::optional<std::string>& entityType,
                                      const std::optional<std::string>& entityId, bool includeArchived);
    // Live links with the note at either end, every relation type.
    std::vector<LinkRecord> linksTouching(const std::string& noteId, const std::string& workspaceId);
    // Pinned first, then manual order, then creation text; archived lists
    // only when asked for.
    std::vector<SmartListRecord> listSmartLists(const std::string& workspaceId, bool includeArchived);

    // ---- Maintenance pruning ---------------------------------------------
    // Bounds the audit log and the outbox and keeps the write-ahead log small:
    // deletes audit rows older than the retention and beyond the newest
    // `auditMaxRows` (a negative cap keeps all), deletes outbox rows in a
    // terminal status older than their retention, and truncates the log when
    // its file is larger than the threshold. A retention below 1 day means
    // "older than now". Opens no transaction: each delete commits alone and
    // stays done when a later step fails. Throws invalidField("clock") before
    // touching the database when the clock's text is not an internet
    // date-time, else the sqlite error of the failing statement.
    StoreMaintenanceResult maintenancePrune(const CorvelaneClock& clock, std::int64_t auditRetentionDays,
                                            std::int64_t auditMaxRows, std::int64_t outboxRetentionDays,
                                            std::int64_t walCheckpointThresholdBytes);
    // Outbox statuses whose delivery has ended; any other status is kept.
    static constexpr std::array<std::string_view, 4> terminalOutboxStatuses{"pushed", "sent", "acked", "done"};
    static constexpr std::int64_t defaultWALCheckpointThresholdBytes = 4194304;

private:
    friend class StoreConnection;
    // The stored server sequence of a task or note row when above 0.
    // Both rows of a change from its finished texts, in `order`.
    void writeChangeRows(const Change& change, const std::string& auditJSON, const std::string& outboxJSON,
                         const std::string& now, ChangeOrder order);
    std::optional<std::int64_t> baseServerSequence(const std::string& workspaceId, const std::string& entityType,
                                                   const std::string& entityId);
    void applyMigrations();
    static void ensureParentDirectoryExists(const std::string& path);
    void beginOutermost();
    void commitOutermost();
    void rollbackOutermost() noexcept;
    // Savepoint "corvelane_<depth>" of an inner level.
    void beginInner(int depth);
    void releaseInner(int depth);
    void rollbackInner(int depth) noexcept;

    std::unique_ptr<SQLiteDatabase> database_;
    std::shared_ptr<const CorvelaneClock> syncClock_;
    std::string databasePath_;
    int transactionDepth_ = 0;
    // Draws task history row ids; empty means the standard draw.
    std::function<std::string()> taskHistoryIdDrawer_;
};

template <typename Body>
auto SQLiteTaskStore::transaction(Body&& body) -> std::invoke_result_t<Body&> {
    const int entryDepth = transactionDepth_;
    if (entryDepth == 0) {
        beginOutermost();
    } else {
        beginInner(entryDepth);
    }
    transactionDepth_ = entryDepth + 1;

    struct DepthGuard {
        int& depth;
        int entry;
        ~DepthGuard() { depth = entry; }
    } guard{transactionDepth_, entryDepth};

    // Ends this level: the outermost commits, an inner one releases its savepoint.
    auto finish = [&] {
        transactionDepth_ = entryDepth;
        if (entryDepth == 0) {
            commitOutermost();
        } else {
            releaseInner(entryDepth);
        }
    };
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            finish();
        } else {
            auto result = body();
            finish();
            return result;
        }
    } catch (...) {
        transactionDepth_ = entryDepth;
        if (entryDepth == 0) {
            rollbackOutermost();
        } else {
            rollbackInner(entryDepth);
        }
        throw;
    }
}

}  // namespace corvelane
