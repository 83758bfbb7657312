// How the calendar folder store meets the file system: reading a calendar
// file without ever blocking on something that is not a regular file (a
// FIFO, a device, a link to one), and deciding whether and where a save may
// write.
//
// Write rules: a file is rewritten through a temporary file beside it and a
// rename, so its folder must be writable too. A symbolic link is followed to
// the regular file it leads to, which is then rewritten in its own folder;
// the link stays. Anything without a write bit was made read-only on purpose
// and stays so, even for root. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvelane::platform::ics {

struct FileBytes {
    std::optional<std::string> bytes;
    std::string reason;  // why there are no bytes
};

FileBytes readCalendarFile(const std::filesystem::path& path);

bool canWriteFolder(const std::filesystem::path& folder);

// The regular file a save of `listed` rewrites; absent when it may not be
// rewritten.
std::optional<std::filesystem::path> writableTarget(const std::filesystem::path& listed);

}  // namespace corvelane::platform::ics
