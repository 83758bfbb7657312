// The one-off preparation of older data while a bridge is made without an
// explicit database path: the older desktop database, when one is found, is
// handed to the field repair of the store services, and data created
// locally before the user signed in is moved into the signed-in account's
// workspace. The move runs again whenever the page saves the signed-in
// session.
//
// Never fails: a missing older database, a failed repair, a missing or
// unreadable session and a refused adoption all leave things as they are,
// and the next adoption is still tried.
//
// Runs on the thread that owns the store: the main thread while the bridge
// is made, the database queue when a setting channel saves the session.
#pragma once

#include "platform/BundleInfo.h"

#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class SQLiteTaskStore;
class UserDefaults;

namespace LegacyPreparation {

// The user-defaults key of the signed-in session (desktop session JSON).
inline constexpr const char* kSessionKey = "corvelane.setting.account.session";

// Discovery in the data folder for the bundle's channel, the field repair
// with `defaults`, then the session migration.
void prepare(SQLiteTaskStore& store, const std::string& workspaceId, const BundleInfo& bundle,
             UserDefaults& defaults);

// Reads the signed-in session from `defaults` (the web interface's session
// document) and adopts every other data workspace into the session's one.
// Nothing happens without a stored session that reads as one. The session's
// token is never logged or put into an error.
void migrateLegacyWorkspacesToSessionWorkspace(SQLiteTaskStore& store, const UserDefaults& defaults);

// Adopts every data workspace other than the session's into the session's
// workspace, in the store's order (most rows first); nothing without a
// session workspace.
void adoptIntoSessionWorkspace(SQLiteTaskStore& store, const std::optional<std::string>& sessionWorkspaceId);

}  // namespace LegacyPreparation

}  // namespace corvelane
