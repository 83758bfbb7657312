// Replaces a file as a whole: the bytes go into a temporary file beside it,
// are flushed, and the temporary is renamed over the target, so a reader in
// another process sees the old or the new content, never a part. The folder
// must exist. Throws std::filesystem::filesystem_error (the target is then
// unchanged and no temporary is left). Any thread.
#pragma once

#include <filesystem>
#include <string>

namespace corvelane::AtomicFile {

void replace(const std::filesystem::path& target, const std::string& bytes);

}  // namespace corvelane::AtomicFile
