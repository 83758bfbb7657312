// Settings and credentials of the gateway.
#include "core/gateway/GatewayCatalog.h"
#include "core/gateway/GatewayTokens.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/gateway/LocalToolGatewayError.h"
#include "core/base/Identifiers.h"
#include "core/services/StandardNoteWriteHooks.h"

namespace corvelane {

namespace {

// The order of these columns is fixed by readCredential, which reads them by position. Both
// credential queries use this list, so a new column goes at the end here and gets its index there.
const char* const kCredentialColumns =
    "id,workspace_id,transport,name,token_hash,status,created_at,last_used_at,revoked_at";

// Reads the row the statement stands on, so the caller must have had a successful step() first.
// The last two columns may be null and become empty optionals.
LocalGatewayCredential readCredential(const SQLiteStatement& statement) {
    LocalGatewayCredential credential;
    credential.id = statement.text(0);
    credential.workspaceId = statement.text(1);
    credential.transport = statement.text(2);
    credential.name = statement.text(3);
    credential.tokenHash = statement.text(4);
    credential.status = statement.text(5);
    credential.createdAt = statement.text(6);
    credential.lastUsedAt = statement.optionalText(7);
    credential.revokedAt = statement.optionalText(8);
    return credential;
}

}  // namespace

// Members are initialised in the order the class declares them. store_ and clock_ must therefore
// come before writeGateway_, whose initialiser moves the parameters away, and so must noteHooks_,
// which is handed to it.
LocalToolGateway::LocalToolGateway(std::shared_ptr<SQLiteTaskStore> store, std::shared_ptr<const CorvelaneClock> clock,
                                   CoreEngine& engine)
    : store_(store), clock_(clock), engine_(engine),
      noteHooks_(std::make_shared<StandardNoteWriteHooks>(engine)),
      writeGateway_(std::move(store), std::move(clock), noteHooks_) {}

// Reads the stored row on every call and caches nothing, so a change made by updateSettings
// applies from the next invoke.
LocalToolGatewaySettings LocalToolGateway::settings() {
    std::vector<std::string> values;
    auto statement = store_->reads().prepare("select value_json from app_settings where key = ?;", {kSettingsKey});
    while (statement.step()) values.push_back(statement.text(0));
    // A missing row and a text that cannot be parsed end the same way: the default settings are
    // returned and no error is raised.
    if (!values.empty()) {
        if (auto stored = LocalToolGatewaySettings::fromJSONText(values.front())) return *stored;
    }
    return LocalToolGatewaySettings();
}

void LocalToolGateway::updateSettings(const LocalToolGatewaySettings& settings) {
    writeAppSetting(*store_, kSettingsKey, settings.toJSONText(), clock_->nowISO8601());
}

// Credentials of every status are listed, revoked ones too. The id settles the order of those
// created at the same time.
std::vector<LocalGatewayCredential> LocalToolGateway::credentials(const std::string& workspaceId) {
    std::vector<LocalGatewayCredential> out;
    auto statement = store_->reads().prepare(std::string("select ") + kCredentialColumns +
                                                    " from gateway_credentials where workspace_id = ? order by "
                                                    "created_at,id;",
                                                {workspaceId});
    while (statement.step()) out.push_back(readCredential(statement));
    return out;
}

// Only the hash of the token is stored, so the returned value is the one chance to hand the token
// to the user.
CreatedLocalGatewayCredential LocalToolGateway::createCredential(const std::string& transport,
                                                                 const std::string& workspaceId,
                                                                 const std::optional<std::string>& name) {
    if (!GatewayCatalog::isTransport(transport)) throw LocalToolGatewayError::invalidPayload();
    std::optional<std::string> token = GatewayTokens::newToken();
    if (!token) throw LocalToolGatewayError::sqlite("Unable to generate gateway token.");

    CreatedLocalGatewayCredential created;
    LocalGatewayCredential& credential = created.credential;
    credential.createdAt = clock_->nowISO8601();
    credential.id = newIdentifier("gateway_");
    credential.workspaceId = workspaceId;
    credential.transport = transport;
    // Only an absent name gets the default, the transport followed by "-local"; an empty string
    // that was passed in is kept as the name.
    credential.name = name ? *name : transport + "-local";
    credential.tokenHash = sha256(*token);
    credential.status = "active";
    // The workspace row is ensured before the credential that refers to it, and both carry the
    // same timestamp.
    store_->transaction([&] {
        store_->ensureWorkspace(workspaceId, credential.createdAt);
        insertGatewayCredential(*store_, credential.id, workspaceId, transport, credential.name, credential.tokenHash,
                                credential.createdAt);
    });
    created.token = std::move(*token);
    return created;
}

void LocalToolGateway::revokeCredential(const std::string& id, const std::string& workspaceId) {
    revokeGatewayCredential(*store_, id, workspaceId, clock_->nowISO8601());
}

// Finds the credential by the token's hash and then checks its status, transport and workspace.
// Each mismatch gives the same unauthorized error as an unknown token, so the caller cannot tell
// which check failed.
LocalGatewayCredential LocalToolGateway::authenticate(const std::string& token, const std::string& transport,
                                                      const std::string& workspaceId) {
    std::vector<LocalGatewayCredential> found;
    {
        // The enclosing block ends the read statement before the last-used time is written below.
        auto statement = store_->reads().prepare(
            std::string("select ") + kCredentialColumns + " from gateway_credentials where token_hash=?;",
            {sha256(token)});
        while (statement.step()) found.push_back(readCredential(statement));
    }
    if (found.empty()) throw LocalToolGatewayError::unauthorized();
    const LocalGatewayCredential& credential = found.front();
    if (credential.status != "active" || credential.transport != transport || credential.workspaceId != workspaceId) {
        throw LocalToolGatewayError::unauthorized();
    }
    // The row was read before this write, so the returned credential still holds the previous
    // last-used time.
    markGatewayCredentialUsed(*store_, credential.id, clock_->nowISO8601());
    return credential;
}

// createCredential and authenticate must hash alike: a change here would leave the stored hashes
// matching no token.
std::string LocalToolGateway::sha256(const std::string& text) { return GatewayTokens::sha256Hex(text); }

}  // namespace corvelane
