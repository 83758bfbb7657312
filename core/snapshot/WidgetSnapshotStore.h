// Where the Today snapshot file lives and how it is written and read: the file
// "today-snapshot.json" directly in the folder of the app group
// "QM7ZK2XW5P.group.com.corvelane.shared" (see AppGroupContainer).
//
// write replaces the file as a whole (a temporary file in the same folder,
// flushed, then renamed over it), so a reader sees the old or the new content
// in full and, when two writers race, the later rename wins. It never fails:
// without a folder, or when encoding or writing fails, nothing changes and
// nothing is reported. It creates no folder beyond what the lookup makes.
//
// read never fails either: no folder, no file, something that is not a
// regular file in its place (a folder, a pipe that would block), a read error
// or content that does not decode all give TodaySnapshot::empty().
//
// Stateless; any thread, any process.
#pragma once

#include "core/snapshot/AppGroupContainer.h"
#include "core/snapshot/TodaySnapshot.h"

#include <filesystem>
#include <optional>

namespace corvelane::WidgetSnapshotStore {

inline constexpr const char* appGroupIdentifier = "QM7ZK2XW5P.group.com.corvelane.shared";
inline constexpr const char* fileName = "today-snapshot.json";

std::optional<std::filesystem::path> url(const AppGroupContainer& container);
void write(const TodaySnapshot& snapshot, const AppGroupContainer& container) noexcept;
TodaySnapshot read(const AppGroupContainer& container) noexcept;

}  // namespace corvelane::WidgetSnapshotStore
