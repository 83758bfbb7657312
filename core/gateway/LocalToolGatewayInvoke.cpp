// Tool invocation: the switches, the caller's credential, de-duplication,
// dispatch to the read tools, the operation tools and the write paths.
#include "core/gateway/GatewayCatalog.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/gateway/LocalToolGatewayError.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/Identifiers.h"

#include <algorithm>

namespace corvelane {

namespace {

constexpr std::int64_t kDefaultOperationListLimit = 20;
constexpr std::int64_t kMaxOperationListLimit = 100;

// Stands in for a stored credential when authentication is off. Loopback callers of both
// transports share this one actor id, so within a workspace they also share request ids and can
// fetch each other's operations. The workspace is left unset because the callers pass it
// separately.
LocalGatewayCredential loopbackCredential(const std::string& transport) {
    LocalGatewayCredential credential;
    credential.id = LocalToolGateway::kLoopbackActorId;
    credential.name = LocalToolGateway::kLoopbackActorId;
    credential.transport = transport;
    credential.status = "active";
    return credential;
}

GatewayDocument dataAnswer(GatewayDocument data) {
    GatewayDocument answer;
    answer["ok"] = true;
    answer["data"] = std::move(data);
    return answer;
}

// Starting from array() makes an empty result an empty list and not null.
GatewayDocument rowList(const std::vector<GatewayOperation>& operations) {
    GatewayDocument list = GatewayDocument::array();
    for (const auto& operation : operations) list.push_back(GatewayOperations::operationRow(operation));
    return list;
}

}  // namespace

// The checks run from general to specific: switches, credential, payload shape, then the tool. The
// operation tools answer before the request id is looked at, so de-duplication covers only the
// read and write tools. Refusals leave as LocalToolGatewayError.
GatewayDocument LocalToolGateway::invoke(const std::string& tool, const GatewayPayload& payload,
                                         const std::string& transport, const std::string& token,
                                         const std::string& workspaceId, const std::string& requestId,
                                         bool isLoopback) {
    // One snapshot serves the whole call, so a settings change made meanwhile cannot split its
    // checks.
    const LocalToolGatewaySettings current = settings();
    if (!current.enabled) throw LocalToolGatewayError::gatewayDisabled();
    // A transport that is neither of the two known ones matches no switch and is reported as
    // disabled.
    const bool transportOn = (transport == GatewayCatalog::kTransportCLI && current.cliEnabled) ||
                             (transport == GatewayCatalog::kTransportMCP && current.mcpEnabled);
    if (!transportOn) throw LocalToolGatewayError::transportDisabled();

    LocalGatewayCredential credential;
    // With authentication required, a loopback caller needs a valid token like everyone else;
    // isLoopback counts only when it is off.
    if (current.authRequired) {
        credential = authenticate(token, transport, workspaceId);
    } else if (isLoopback) {
        credential = loopbackCredential(transport);
    } else {
        throw LocalToolGatewayError::unauthorized();
    }
    if (!payload.is_object()) throw LocalToolGatewayError::invalidPayload();

    if (tool == "operation.get") {
        std::optional<std::string> id = PayloadReader::text(payload, "id");
        if (!id) throw LocalToolGatewayError::invalidPayload();
        std::optional<GatewayOperation> found = operation(*id, workspaceId);
        // An operation of another actor is answered exactly like an unknown id.
        if (!found || found->actorId != credential.id) throw LocalToolGatewayError::notFound();
        GatewayDocument data;
        data["operation"] = GatewayOperations::operationRow(*found);
        return dataAnswer(std::move(data));
    }
    if (tool == "operation.list") {
        // A missing limit gives 20; a limit of 500 becomes 100, and 0 or a negative one becomes 1.
        const std::int64_t limit = std::clamp<std::int64_t>(
            PayloadReader::integer(payload, "limit").value_or(kDefaultOperationListLimit), 1, kMaxOperationListLimit);
        // The command-line tool is where the user approves, so it sees the
        // whole workspace; an agent sees only what it proposed itself.
        std::optional<std::string> actor;
        if (credential.transport != GatewayCatalog::kTransportCLI) actor = credential.id;
        GatewayDocument data;
        data["operations"] = rowList(operations(workspaceId, limit, actor));
        return dataAnswer(std::move(data));
    }
    if (tool == "operation.pending_list" || tool == "operation.approve") {
        // Approval stands in for the user: never without a credential.
        if (credential.transport != GatewayCatalog::kTransportCLI || !current.authRequired) {
            throw LocalToolGatewayError::unauthorized();
        }
        if (tool == "operation.pending_list") {
            GatewayDocument list = GatewayDocument::array();
            for (auto& entry : pendingOperations(workspaceId)) list.push_back(std::move(entry));
            GatewayDocument data;
            data["operations"] = std::move(list);
            return dataAnswer(std::move(data));
        }
        return dataAnswer(approvePendingOperations(payload, workspaceId));
    }

    // A call without a request id gets one of its own, so two such calls
    // never count as one.
    const std::string effectiveRequestId = requestId.empty() ? uuidUppercase() : requestId;
    // The lookup covers this actor and workspace only, so two actors may use the same request id.
    // Reads store no operation and can be repeated under one id, but a read under an id already
    // used by a write is refused below.
    if (std::optional<GatewayOperation> existing = existingOperation(effectiveRequestId, credential.id, workspaceId)) {
        // Only the very same call may be answered with the first one's
        // operation; another tool or payload under a used id is refused.
        if (existing->status == "pending" && existing->tool == tool &&
            existing->payloadJson == canonicalJSON(payload)) {
            return GatewayOperations::operationResponse(*existing);
        }
        throw LocalToolGatewayError::duplicateRequest();
    }

    const auto& reads = GatewayCatalog::readScopes();
    if (auto read = reads.find(tool); read != reads.end()) {
        if (!current.grants(read->second)) throw LocalToolGatewayError::forbiddenScope();
        // The notes:read_body grant is passed on as a flag and does not refuse the call here, so a
        // caller without it still reaches runRead.
        return dataAnswer(runRead(tool, payload, workspaceId, current.grants("notes:read_body")));
    }
    if (GatewayCatalog::writeScopes().count(tool) > 0) {
        return invokeWrite(tool, payload, current, credential, workspaceId, effectiveRequestId);
    }
    // A tool found in neither catalogue table is reported as an invalid payload.
    throw LocalToolGatewayError::invalidPayload();
}

// Checks scope and content first, then either stores a pending operation for the user to decide or
// applies it at once. The tool must be a key of writeScopes, as invoke has ensured, because at()
// throws std::out_of_range otherwise.
GatewayDocument LocalToolGateway::invokeWrite(const std::string& tool, const GatewayPayload& payload,
                                              const LocalToolGatewaySettings& settings,
                                              const LocalGatewayCredential& credential,
                                              const std::string& workspaceId, const std::string& requestId) {
    const std::string& scope = GatewayCatalog::writeScopes().at(tool);
    if (!settings.grants(scope)) throw LocalToolGatewayError::forbiddenScope();
    validateWrite(tool, payload, workspaceId);

    // Three things must agree: the setting, the tool and the payload's own auto_apply. If one is
    // missing the call is not refused but becomes a pending operation.
    const bool autoApply =
        settings.autoApplyEnabled && tool == "task.create" && PayloadReader::isTrue(payload, "auto_apply");
    if (!autoApply) {
        GatewayOperation record = buildOperation(tool, payload, scope, credential, workspaceId, requestId, "pending");
        // With authentication off no credential has made the workspace's row
        // yet; the operation's row needs it.
        store_->transaction([&] {
            store_->ensureWorkspace(workspaceId, record.createdAt);
            insertOperation(record, "pending", std::nullopt, std::nullopt);
        });
        return GatewayOperations::operationResponse(record);
    }

    GatewayOperation record = buildOperation(tool, payload, scope, credential, workspaceId, requestId, "applied");
    const std::string now = clock_->nowISO8601();
    // The operation row and the change it describes share one transaction, so a row marked applied
    // is committed only together with its effect.
    std::optional<std::string> entityId = store_->transaction([&] {
        store_->ensureWorkspace(workspaceId, now);
        // The row goes in before apply runs, when the entity of a new task is not known yet;
        // setGatewayOperationEntity fills it in afterwards.
        insertOperation(record, "applied", now, now);
        std::optional<std::string> applied = apply(record, workspaceId);
        setGatewayOperationEntity(*store_, record.id, workspaceId, applied.value_or(std::string()));
        return applied;
    });
    GatewayDocument answer;
    answer["ok"] = true;
    answer["operation_id"] = record.id;
    answer["status"] = "applied";
    answer["summary"] = record.summary;
    // An absent entity is null in the answer, while the operation row stores it as an empty
    // string.
    answer["entity_id"] = entityId ? GatewayDocument(*entityId) : GatewayDocument(nullptr);
    return answer;
}

}  // namespace corvelane
