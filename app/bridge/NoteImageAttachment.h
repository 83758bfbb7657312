// An image pasted into a note, kept as a file beside the database and
// recorded as the note's attachment row.
//
// Invariants: every refusal of the page's input (a data text without comma
// or not strict Base64, an unusable file name) comes before any folder or
// file is made; every file lands directly inside the attachments folder
// under the user's data folder (mode 0700 folders, 0600 files), named by a
// fresh identifier, "-" and the attachment's file name; a file whose row the
// store refuses is removed again, so a refused paste leaves nothing behind.
//
// Runs on the bridge's database queue, with the bridge's store.
#pragma once

#include "core/base/Clock.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace corvelane {

class SQLiteTaskStore;

namespace NoteImageAttachment {

inline constexpr const char* kFolderName = "Corvelane Attachments";
inline constexpr const char* kDefaultMediaType = "application/octet-stream";

// The file-name extension of a media type: its last non-empty "/"-piece,
// "bin" when there is none.
std::string extension(const std::string& mediaType);

// The name the attachment is recorded under: the last "/"-part of `given`,
// else "attachment-" + an upper-case identifier + "." + the extension.
// invalidField("file_name") when that name is empty, "." or "..", or holds
// a NUL byte.
std::string fileName(const std::optional<std::string>& given, const std::string& mediaType);

// The data folder's attachments folder; nothing is created. A platform file
// error when the system knows no data folder.
std::filesystem::path folder();

// Reads "data_url", "owner_id", "mime_type", "file_name" and "remote_url"
// from `input`, writes the file and records it; replies the store's row.
// invalidField("data_url") or ("file_name") for the page's input; a
// FileChannelError for the folder or the write; the store's failures pass
// through.
nlohmann::json save(SQLiteTaskStore& store, const std::string& workspaceId, const nlohmann::json& input,
                    const CorvelaneClock& clock);

}  // namespace NoteImageAttachment

}  // namespace corvelane
