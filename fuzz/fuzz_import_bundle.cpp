// Any bytes as a migration bundle file the page picks for an import, read by
// the import channels' reader from a file. Promises: it throws only
// JSONDecodingError (nestingTooDeep) and FileChannelError (json); it refuses
// for depth exactly when the library parser's tree of the bytes nests
// deeper than kMaxJSONNesting, naming the path that tree gives, and reads
// everything the library reads as an object or list within the bound, as the
// library reads it; what it reads is written by the reply writer and reads
// back the same; the rows it commits are always an object.
#include "app/bridge/BridgeJSON.h"
#include "app/bridge/FileChannelError.h"
#include "app/bridge/ImportFiles.h"
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONNesting.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace corvelane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const std::string path = fuzz::scratchFolder() + "/bundle.json";
    fuzz::writeFile(path, bytes);

    const nlohmann::json unbounded = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const bool container = !unbounded.is_discarded() && (unbounded.is_object() || unbounded.is_array());
    const auto deep = unbounded.is_discarded() ? std::nullopt : pathDeeperThan(unbounded, kMaxJSONNesting);

    nlohmann::json bundle;
    try {
        bundle = readMigrationBundle(path);
    } catch (const JSONDecodingError& error) {
        fuzz::check(error.errorCase() == JSONDecodingError::Case::nestingTooDeep, "a decoding error other than depth",
                    error.describe());
        // Bytes that are no JSON after the deep part are refused for the depth.
        if (!unbounded.is_discarded()) {
            fuzz::check(deep.has_value(), "a document within the bound was refused as too deep", error.describe());
            fuzz::check(error.payload() == *deep, "the refusal named another path", error.describe());
        }
        return 0;
    } catch (const FileChannelError& error) {
        fuzz::check(error.errorCase() == FileChannelError::Case::json, "a file error for a plain file",
                    error.describe());
        fuzz::check(!container || deep.has_value(), "a bundle the library reads was refused", error.describe());
        return 0;
    }
    fuzz::check(container && !deep.has_value(), "a bundle was read that the library refuses or finds too deep");
    fuzz::check(bundle == unbounded, "the bundle was read otherwise than the library reads it");
    fuzz::check(migrationBundleRows(bundle).is_object(), "the rows to commit are not an object");

    std::string written;
    try {
        written = replyJSON(bundle);
    } catch (...) {
        fuzz::finding("the reply writer refused a bundle the reader read");
    }
    const nlohmann::json reread = nlohmann::json::parse(written, nullptr, false);
    // The reply form repairs ill-formed texts; a bundle holding none reads back equal.
    if (written.find("\xEF\xBF\xBD") == std::string::npos) {
        fuzz::check(!reread.is_discarded() && reread == bundle, "the bundle changed through the reply text");
    }
    return 0;
}
