// LocalToolGateway: the object through which command-line ("cli") and agent
// ("mcp") tools on this machine read the user's data and propose writes.
// A read answers at once; a write becomes an operation row that is applied
// at once (auto-apply) or waits until the user decides, a command-line tool
// approves it, or 24 hours pass. Applying turns tasks and events into lines
// of notes, so the note extraction makes and links their rows, and writes
// every change through the audited write path.
//
// Invariants: the gateway holds no state but its store, its write gateway
// and its clock; every timestamp it writes is one reading of that clock.
// Plain tokens are never stored, logged or put in an error; only the result
// of createCredential carries one. An operation leaves "pending" once.
//
// Threads: no lock and no thread of its own. It must be used only on the
// thread (or serial queue) that owns its store; the HTTP server and any
// other caller hand their calls to that owner and wait. Calls never overlap.
//
// The operations are defined by area: settings and credentials
// (LocalToolGatewayCredentials.cpp), operations (LocalToolGatewayOperations
// .cpp), invocation (LocalToolGatewayInvoke.cpp), reads (LocalToolGateway
// Reads.cpp), validation (LocalToolGatewayValidation.cpp) and the apply step
// (LocalToolGatewayApply.cpp). Errors are LocalToolGatewayError, the store's
// SQLiteTaskStoreError and the engine's CoreEngineError.
#pragma once

#include "core/engine/EngineNoteBody.h"
#include "core/engine/NoteEventDraft.h"
#include "core/gateway/GatewayOperation.h"
#include "core/gateway/GatewayPayload.h"
#include "core/gateway/LocalGatewayCredential.h"
#include "core/gateway/LocalToolGatewaySettings.h"
#include "core/base/Clock.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/services/NoteBodyParsing.h"
#include "core/store/WriteGateway.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

class LocalToolGateway {
public:
    // The key of the settings row in `app_settings`.
    static constexpr const char* kSettingsKey = "localToolGateway.config";
    // The credential of an unauthenticated loopback caller (authentication off).
    static constexpr const char* kLoopbackActorId = "loopback-open";

    // Note bodies and event lines are read with `engine`, which must
    // outlive the gateway.
    LocalToolGateway(std::shared_ptr<SQLiteTaskStore> store, std::shared_ptr<const CorvelaneClock> clock,
                     CoreEngine& engine);

    SQLiteTaskStore& store() const { return *store_; }

    // ---- Settings and credentials ----------------------------------------
    // The stored settings; the defaults when none are stored or the stored
    // text does not read. Fails only on a database error.
    LocalToolGatewaySettings settings();
    void updateSettings(const LocalToolGatewaySettings& settings);
    // Every credential of the workspace, active and revoked, oldest first.
    std::vector<LocalGatewayCredential> credentials(const std::string& workspaceId);
    // A new active credential with its plain token; the name defaults to
    // "<transport>-local" (an empty name is kept). invalidPayload for a
    // transport other than "cli" or "mcp"; sqlite("Unable to generate gateway
    // token.") when the random source fails. Ensures the workspace row in
    // the same transaction.
    CreatedLocalGatewayCredential createCredential(const std::string& transport, const std::string& workspaceId,
                                                   const std::optional<std::string>& name);
    // Revokes an active credential of the workspace; anything else is left.
    void revokeCredential(const std::string& id, const std::string& workspaceId);
    // The active credential of that token, transport and workspace, with its
    // last use set to now (the returned record is as read before that);
    // unauthorized otherwise, with nothing written.
    LocalGatewayCredential authenticate(const std::string& token, const std::string& transport,
                                        const std::string& workspaceId);
    static std::string sha256(const std::string& text);

    // ---- Operations --------------------------------------------------------
    // Reads expire the workspace's due operations first.
    std::optional<GatewayOperation> operation(const std::string& id, const std::string& workspaceId);
    // Newest first, ties by id; the limit is clamped to 1...200. With an
    // actor, only the operations that actor created.
    std::vector<GatewayOperation> operations(const std::string& workspaceId, std::int64_t limit,
                                             const std::optional<std::string>& actorId = std::nullopt);
    // The user's decision on a pending operation (notFound otherwise).
    // Confirming applies it in one transaction; when that fails the
    // operation is marked "failed" and the apply error is rethrown.
    void decide(const std::string& operationId, bool confirm, const std::string& workspaceId);

    GatewayOperation buildOperation(const std::string& tool, const GatewayPayload& payload, const std::string& scope,
                                    const LocalGatewayCredential& credential, const std::string& workspaceId,
                                    const std::string& requestId, const std::string& status);
    void insertOperation(const GatewayOperation& operation, const std::string& status,
                         const std::optional<std::string>& decidedAt, const std::optional<std::string>& appliedAt);
    std::optional<GatewayOperation> existingOperation(const std::string& requestId, const std::string& actorId,
                                                      const std::string& workspaceId);
    // Pending and expired operations as pending entries, newest first, 100 at most.
    std::vector<GatewayDocument> pendingOperations(const std::string& workspaceId);
    // "all": true approves every pending operation (oldest first, 200 at
    // most) and answers counts and one entry each; else "id" names one.
    GatewayDocument approvePendingOperations(const GatewayPayload& payload, const std::string& workspaceId);
    // The operation's row with "already_applied"; applies a pending one when
    // its permission is still granted (forbiddenScope otherwise).
    GatewayDocument approveOne(const std::string& id, const std::string& workspaceId);
    void expireDueOperations(const std::string& workspaceId);

    // ---- Invocation --------------------------------------------------------
    // The one entry of a tool call. An empty request id is replaced by a
    // fresh one, so calls without one never merge.
    GatewayDocument invoke(const std::string& tool, const GatewayPayload& payload, const std::string& transport,
                           const std::string& token, const std::string& workspaceId, const std::string& requestId,
                           bool isLoopback);

    // ---- Read tools ----------------------------------------------------------
    // The answer of a read tool. Note excerpts are given only when
    // `bodiesReadable` (the caller holds "notes:read_body"), else null.
    GatewayDocument runRead(const std::string& tool, const GatewayPayload& payload, const std::string& workspaceId,
                            bool bodiesReadable);
    TaskRecord findByTitle(const std::string& query, const std::string& workspaceId, bool includeEvents);
    static GatewayDocument taskSummary(const TaskRecord& task);
    // "excerpt" (or "body_markdown" with the body): `excerptAllowed` false
    // gives a null excerpt.
    static GatewayDocument noteSummary(const NoteRecord& note, bool includeBody, bool excerptAllowed = true);

    // ---- Validation ----------------------------------------------------------
    void validateWrite(const std::string& tool, const GatewayPayload& payload, const std::string& workspaceId);
    void validateWriteGuardrails(const std::string& tool, const GatewayPayload& payload);
    void validateEventDateGuardrails(const GatewayPayload& payload);
    // The start the engine reads back from its own line for this start.
    std::optional<std::string> engineRoundTripDatetime(const std::string& text);
    // Archived rows included; notFound when the workspace has no such row.
    TaskRecord findTask(const std::string& id, const std::string& workspaceId);
    NoteRecord findNote(const std::string& id, const std::string& workspaceId);
    // The target an update tool names: "id", else the tool's own key
    // ("taskId" for task tools, "noteId" for "note.update", "eventId" for
    // "event.update"); absent for other tools. Validation, the operation's
    // entity and the apply step all use this one rule.
    static std::optional<std::string> targetId(const std::string& tool, const GatewayPayload& payload);
    // Whether the tool changes an existing entity named by its payload.
    static bool namesTarget(const std::string& tool);

    // ---- Apply step ------------------------------------------------------------
    // Carries out the operation inside the caller's transaction; the id of
    // the task or note created or changed.
    std::optional<std::string> apply(const GatewayOperation& operation, const std::string& workspaceId);
    static std::string summary(const std::string& tool, const GatewayPayload& payload);
    NoteRecord sourceNote(const TaskRecord& task);
    static TaskFields taskFields(const GatewayPayload& payload, const TaskFields& current);
    static NoteEventDraft eventDraft(const GatewayPayload& payload, const std::optional<std::string>& fallbackTitle);

private:
    struct ApproveOutcome;
    ApproveOutcome approve(const std::string& id, const std::string& workspaceId);
    void confirmAndApply(const GatewayOperation& row, const std::string& workspaceId);
    GatewayDocument invokeWrite(const std::string& tool, const GatewayPayload& payload,
                                const LocalToolGatewaySettings& settings, const LocalGatewayCredential& credential,
                                const std::string& workspaceId, const std::string& requestId);

    std::optional<std::string> applyTaskCreate(const GatewayPayload& payload, const std::string& workspaceId);
    std::optional<std::string> applyNoteCreate(const GatewayPayload& payload, const std::string& workspaceId);
    std::optional<std::string> applyEventCreate(const GatewayPayload& payload, const std::string& workspaceId);
    std::optional<std::string> applyNoteUpdate(const std::string& noteId, const GatewayPayload& payload,
                                               const std::string& workspaceId, const std::string& proposedAt);
    std::optional<std::string> applyEventUpdate(const std::string& taskId, const GatewayPayload& payload,
                                                const std::string& workspaceId);
    // A new note of this body in the note write sequence, with the body's
    // parse that the derivations used.
    struct NewNote {
        NoteRecord note;
        EngineNoteBody parsed;
    };
    NewNote insertGatewayNote(const std::string& title, const std::string& body, const std::string& workspaceId,
                                 const std::string& createdByType, const std::optional<std::string>& createdVia);
    // The stored note re-read and checked (local, live, at the expected
    // revision), then written with the new title and body and its derived
    // rows; the note as written.
    NoteRecord rewriteNote(const NoteRecord& read, const std::string& title, const std::string& body,
                           const std::map<std::string, std::string>& eventRenames);

    std::shared_ptr<SQLiteTaskStore> store_;
    std::shared_ptr<const CorvelaneClock> clock_;
    CoreEngine& engine_;
    std::shared_ptr<const NoteWriteHooks> noteHooks_;
    WriteGateway writeGateway_;
};

}  // namespace corvelane
