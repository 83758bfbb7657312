// Brings the store level with an older version's database for a few smart-list
// fields that the first import did not carry, and copies the older interface
// settings into the user defaults. It only fills what is still empty: store
// fields that are NULL, smart-list members, note members and atom references
// that are missing, member orders that are unset; lists are only ever pinned,
// never unpinned. It touches only lists, tasks and notes already in the
// store's workspace, writes no audit or outbox rows and changes no revision
// or updated_at.
//
// Two phases, each completed at most once per installation, guarded by a
// boolean marker in the user defaults: "corvelane.legacyParityRepair.v2"
// (settings, list fields, members, atom references) and
// "corvelane.legacyParityRepair.v3" (member order). A phase that fails keeps
// its marker unset and runs again at the next start; what it wrote before
// stays, and repeating it changes nothing.
//
// Synchronous on the caller's thread with the caller's store; the legacy file
// gets its own read-only handle for the call and is closed before returning.
#pragma once

#include "core/base/Clock.h"

#include <optional>
#include <string>

namespace corvelane {

class SQLiteTaskStore;
class UserDefaults;

namespace LegacyReactFieldRepair {

inline constexpr const char* kSettingsAndMembersMarker = "corvelane.legacyParityRepair.v2";
inline constexpr const char* kMemberOrderMarker = "corvelane.legacyParityRepair.v3";
inline constexpr const char* kSettingKeyPrefix = "corvelane.setting.";

// Runs the phases whose markers are unset. True when at least one phase
// completed and was marked in this call. Never throws: without a path, with
// an empty one or with a file that cannot be opened nothing happens.
bool run(SQLiteTaskStore& store, const std::optional<std::string>& legacyPath, const std::string& workspaceId,
         UserDefaults& defaults, const CorvelaneClock& clock);

// True for text that is, once trimmed, empty, "null", "[]" or "{}".
bool isEmptyPlaceholder(const std::string& text);

}  // namespace LegacyReactFieldRepair

}  // namespace corvelane
