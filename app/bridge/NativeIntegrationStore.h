// Which database file the program's connections open and which workspace
// they work in, for the parts that open a store of their own beside the
// workspace model (the web bridge, the create-task shortcut). It follows the
// same path rules as the workspace model, so every connection of one
// installation channel meets in one file:
//   CORVELANE_NATIVE_DB_PATH when set and not empty (relative to the current
//   folder), else <data folder>/<channel folder>/corvelane.sqlite3, the
//   channel folder by the bundle identifier: ".internal" anywhere gives
//   "Corvelane Internal Native", else ".dev" gives "Corvelane Dev Native",
//   else "Corvelane Native".
// The workspace is the stored active one, unless a database path is given:
// then it is the workspace with the most live tasks in that file (ties to the
// smaller id); "wsp_macos_local" when nothing else answers.
//
// No state; any thread. Workspace detection opens its own read-only
// connection, closes it before returning, and never creates a file or folder.
#pragma once

#include "platform/BundleInfo.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class SQLiteTaskStore;
class UserDefaults;

namespace NativeIntegrationStore {

using Environment = std::map<std::string, std::string>;

inline constexpr const char* kDatabasePathVariable = "CORVELANE_NATIVE_DB_PATH";
inline constexpr const char* kDatabaseFileName = "corvelane.sqlite3";
inline constexpr const char* kDefaultWorkspaceId = "wsp_macos_local";
inline constexpr const char* kActiveWorkspaceKey = "corvelane.activeWorkspaceId";

// The folder of the channel under the data folder.
std::string channelFolderName(const std::optional<std::string>& bundleIdentifier);

// The given database path, made absolute; absent when unset or empty.
std::optional<std::filesystem::path> databaseOverride(const Environment& environment);

// The channel's database file; absent without a data folder.
std::optional<std::filesystem::path> channelDatabasePath(const BundleInfo& bundle);

// Opens the store of the override, else of the channel, creating the data
// folder and the channel folder (mode 0700) when missing. Throws the store's
// error, or std::runtime_error when there is no data folder.
std::shared_ptr<SQLiteTaskStore> open(const Environment& environment, const BundleInfo& bundle);

std::string resolvedWorkspaceId(const Environment& environment, const std::optional<std::string>& preferredWorkspaceId,
                                const BundleInfo& bundle);

// The workspace with the most tasks that are not soft-deleted, in the
// override file, else `databasePath`, else the channel file; absent on every
// failure.
std::optional<std::string> detectPopulatedWorkspaceId(const std::optional<std::filesystem::path>& databasePath,
                                                      const Environment& environment, const BundleInfo& bundle);

// The resolved workspace of the running process: its environment and the
// active workspace stored in `defaults`.
std::string workspaceId(const BundleInfo& bundle, const UserDefaults& defaults);

// The process environment as a map.
Environment processEnvironment();

}  // namespace NativeIntegrationStore

}  // namespace corvelane
