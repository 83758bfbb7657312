// The file work behind the page's markdown import and export: reading every
// markdown file below a folder the user picked, and writing markdown files
// into a folder.
//
// Writing keeps every file inside the target folder: an entry path is taken
// as relative (a leading "/" is dropped); an empty path, one with a ".."
// component or a NUL is skipped, and so is an entry whose parent folder,
// links resolved, lies outside the resolved target. Each file is written to
// a new file beside its destination and renamed over it, so a reader never
// sees half a file and a link at the destination is replaced, never written
// through. A failure ends the request; files written before it stay.
//
// Reading never follows a link and skips hidden entries; a file that is not
// UTF-8 fails the whole read.
//
// Free functions over a LocalFiles seam; they run on the bridge's database
// queue and block it while they work.
#pragma once

#include "app/bridge/LocalFiles.h"

#include <nlohmann/json.hpp>

#include <string>

namespace corvelane {

// The request's "target_dir". Absent, null or empty, or not a text: refused
// with `invalidField("target_dir")`, never taken as the current folder.
std::string markdownTargetDir(const nlohmann::json& request);

// Writes the request's "files" (a list of {"path", "content"} objects; any
// other value writes nothing) below "target_dir" and replies {"files": the
// entries in the list, skipped ones too, "bytes": the UTF-8 bytes written,
// "target_dir": as received}. Failures are FileChannelError::file with the
// errno and the destination.
nlohmann::json writeMarkdownFiles(const nlohmann::json& request, LocalFiles& files = LocalFiles::system());

// Every regular file below `path` whose extension, lower-cased, is "md", as
// {"path", "content", "extension"} in walk order: a folder's entries by name,
// each sub-folder's files right after it. A folder that cannot be listed is
// passed over (the top one gives []); a file that cannot be read or is not
// UTF-8 fails the whole read. An empty path is `invalidField("path")`.
nlohmann::json readMarkdownDirectory(const std::string& path, LocalFiles& files = LocalFiles::system());

}  // namespace corvelane
