/*
 * Stores an image sent by the page as a data URL: the bytes go to a file in the attachments
 * folder, then a record pointing at that file goes into the store. The file comes first, so no
 * record is made when the write fails, and a failure while recording removes the file again.
 */
#include "app/bridge/NoteImageAttachment.h"

#include "app/bridge/FileChannelError.h"
#include "app/bridge/PayloadReaders.h"
#include "base/Base64.h"
#include "core/base/Identifiers.h"
#include "core/services/NoteAttachments.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelane::NoteImageAttachment {

namespace {

// Takes everything after the first comma as Base64: "data:image/png;base64,QUJD" gives the bytes
// "ABC". The part before the comma is not examined; the media type comes from "mime_type" instead.
std::string decodedData(const nlohmann::json& input) {
    const std::string dataURL = BridgePayload::string(input, "data_url");
    const auto comma = dataURL.find(',');
    if (comma == std::string::npos) throw SQLiteTaskStoreError::invalidField("data_url");
    auto bytes = Base64::decode(std::string_view(dataURL).substr(comma + 1));
    if (!bytes) throw SQLiteTaskStoreError::invalidField("data_url");
    return std::move(*bytes);
}

// The target does not exist yet (its name starts with a fresh identifier),
// so the rename only makes the whole file appear at once: a crash mid-write
// leaves a hidden temporary, never a truncated image under the real name.
void writeNewFile(const std::filesystem::path& target, const std::string& bytes) {
    if (const int failure = AtomicFile::write(target, bytes); failure != 0) {
        throw FileChannelError::file(failure, target.string());
    }
}

}  // namespace

// Picks the last non-empty part between slashes: "image/png" gives "png", "image/" gives "image",
// and "" or "/" gives "bin". The result never holds a slash, so a generated file name stays a
// single path component.
std::string extension(const std::string& mediaType) {
    std::string last;
    std::size_t start = 0;
    while (start <= mediaType.size()) {
        std::size_t end = mediaType.find('/', start);
        if (end == std::string::npos) end = mediaType.size();
        if (end > start) last = mediaType.substr(start, end - start);
        start = end + 1;
    }
    return last.empty() ? "bin" : last;
}

// Keeps only what follows the last slash of a given name: "photos/a.png" becomes "a.png", while
// "photos/" leaves nothing and is refused.
std::string fileName(const std::optional<std::string>& given, const std::string& mediaType) {
    std::string name;
    if (given) {
        // Anywhere in the name, also before the last "/": the page sent it.
        if (given->find('\0') != std::string::npos) throw SQLiteTaskStoreError::invalidField("file_name");
        const auto slash = given->rfind('/');
        name = slash == std::string::npos ? *given : given->substr(slash + 1);
    } else {
        name = "attachment-" + uuidUppercase() + "." + extension(mediaType);
    }
    // Checked for both branches, because a generated name carries text from the media type, which
    // may hold a NUL.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) {
        throw SQLiteTaskStoreError::invalidField("file_name");
    }
    return name;
}

std::filesystem::path folder() {
    auto data = userDataFolder();
    if (!data) throw FileChannelError::file(ENOENT, "the user's data folder");
    return *data / kFolderName;
}

nlohmann::json save(SQLiteTaskStore& store, const std::string& workspaceId, const nlohmann::json& input,
                    const CorvelaneClock& clock) {
    // The data, the owner, the media type and the name are read before any folder is made, so a
    // refusal of one of them leaves the disk untouched.
    const std::string bytes = decodedData(input);
    const std::string owner = BridgePayload::optionalString(input, "owner_id").value_or("");
    const std::string mediaType = BridgePayload::optionalString(input, "mime_type").value_or(kDefaultMediaType);
    const std::string name = fileName(BridgePayload::optionalString(input, "file_name"), mediaType);

    const std::filesystem::path attachments = folder();
    try {
        makePrivateFolders(attachments);
    } catch (const std::filesystem::filesystem_error& error) {
        throw FileChannelError::file(error.code().value(), error.path1().string());
    }
    // The fresh identifier keeps two images with the same name apart. The record receives the
    // plain name and, separately, the full path.
    const std::filesystem::path target = attachments / (uuidUppercase() + "-" + name);
    writeNewFile(target, bytes);
    try {
        // "remote_url" is read inside the try, so a throw from reading it also removes the file.
        return nlohmann::json(saveReactNoteAttachment(store, owner, name, mediaType, target.string(),
                                                      BridgePayload::optionalString(input, "remote_url"),
                                                      workspaceId, clock));
    } catch (...) {
        // The error_code form of remove does not throw on a file system error, so the caller
        // receives the original failure.
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw;
    }
}

}  // namespace corvelane::NoteImageAttachment
