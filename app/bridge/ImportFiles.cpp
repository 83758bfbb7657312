/*
 * Reads a picked file whole, parses it as a migration bundle and picks out the rows to commit,
 * with a distinct error for a bad path, a failed read, too deep nesting and unusable JSON.
 */
#include "app/bridge/ImportFiles.h"

#include "app/bridge/FileChannelError.h"
#include "app/bridge/LocalFiles.h"
#include "core/base/JSONDecodingError.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "platform/BoundedJSON.h"

namespace corvelane {

std::string readPickedFile(const std::string& path) {
    // An empty path would be read as the current folder.
    if (path.empty() || path.find('\0') != std::string::npos) throw SQLiteTaskStoreError::invalidField("path");
    std::string bytes;
    if (const int failure = readImportFile(path, true, bytes); failure != 0) {
        throw FileChannelError::ofImportRead(failure, path);
    }
    return bytes;
}

nlohmann::json parseMigrationBundle(std::string_view bytes, const std::string& path) {
    auto read = readBoundedJSON(bytes);
    // Tested before the general check, so that a document nested too deeply gets its own error
    // instead of the plain JSON one.
    if (read.deepPath) throw JSONDecodingError::nestingTooDeep(*read.deepPath);
    // Valid JSON is not enough: a bare 3 or "text" parses but is refused here.
    if (!read.ok() || !(read.value.is_object() || read.value.is_array())) {
        throw FileChannelError::json("The top level of " + path + " is not a JSON object or list.");
    }
    return std::move(read.value);
}

nlohmann::json readMigrationBundle(const std::string& path) {
    return parseMigrationBundle(readPickedFile(path), path);
}

nlohmann::json migrationBundleRows(const nlohmann::json& bundle) {
    if (!bundle.is_object()) return nlohmann::json::object();
    auto entities = bundle.find("entities");
    // An "entities" that is a list, for instance, does not count, and the whole bundle is returned
    // instead.
    return entities != bundle.end() && entities->is_object() ? *entities : bundle;
}

}  // namespace corvelane
