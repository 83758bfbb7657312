// The files the page picks for an import, read for the import channels
// ("read_text_file_for_import", "read_migration_bundle_for_import",
// "commit_migration_bundle_to_database").
//
// A picked file is read whole by readImportFile's rules (LocalFiles.h): no
// blocking on a FIFO or a device, which are refused with
// FileChannelError::notRegular naming the path; links followed; more than
// 64 MiB refused with EFBIG before it is read. An empty path, or one holding
// a NUL, is invalidField("path") and nothing is opened.
//
// A migration bundle is one JSON object or list; a document nested beyond
// kMaxJSONNesting is refused with JSONDecodingError::nestingTooDeep naming
// its first container too deep (no level beyond the bound is ever built),
// any other text with FileChannelError::json.
//
// Pure functions of the file system; any thread (the channels call them on
// the database queue).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace corvelane {

std::string readPickedFile(const std::string& path);

// The bundle in `bytes`, read from `path` (named in the error).
nlohmann::json parseMigrationBundle(std::string_view bytes, const std::string& path);
nlohmann::json readMigrationBundle(const std::string& path);

// The rows a bundle commits: its "entities" when that is an object, else
// the bundle itself when it is an object, else the empty object.
nlohmann::json migrationBundleRows(const nlohmann::json& bundle);

}  // namespace corvelane
