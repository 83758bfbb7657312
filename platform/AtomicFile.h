// Replaces a file as a whole: the bytes go into a private temporary file
// beside it (created exclusively, so a planted link is never followed), are
// flushed, and the temporary is renamed over the target, so a reader in
// another process sees the old or the new content, never a part. The folder
// must exist. On failure the target is unchanged and no temporary is left.
// The temporary's name is short, so any name that fits the folder can be
// written. Any thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace corvelane::AtomicFile {

// 0, or the errno of the step that failed. The file gets `mode`.
int write(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0600) noexcept;

// The same, throwing std::filesystem::filesystem_error.
void replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0600);

// A file the user saves: a new one gets 0666 less the umask, as any other
// program's new file would; one saved over keeps its mode. Throws
// std::filesystem::filesystem_error.
void replaceUserFile(const std::filesystem::path& target, std::string_view bytes);

}  // namespace corvelane::AtomicFile
