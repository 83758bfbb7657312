/*
 * Builds the error's one-line text once, in the constructor, from its case, payload and code, so
 * that `what()` can later return a pointer into the stored text without allocating.
 */
#include "app/bridge/FileChannelError.h"

#include "app/bridge/BridgeError.h"

#include <cerrno>
#include <cstring>

namespace corvelane {

FileChannelError::FileChannelError(Case errorCase, std::string payload, long long code)
    : case_(errorCase), payload_(std::move(payload)), code_(code) {
    std::string description;
    // Works from the members, since the `payload` parameter has already been moved from.
    // `domain()` below likewise depends on `case_` being set.
    switch (case_) {
        case Case::file: description = std::string(std::strerror(static_cast<int>(code_))) + ": " + payload_; break;
        case Case::notRegular: description = "Not a regular file: " + payload_; break;
        case Case::encoding: description = "The file is not valid UTF-8 text: " + payload_; break;
        case Case::json: description = "The data is not valid JSON: " + payload_; break;
    }
    text_ = domainErrorLine(domain(), code_, description);
}

FileChannelError FileChannelError::notRegular(std::string path) {
    return FileChannelError(Case::notRegular, std::move(path), EINVAL);
}

FileChannelError FileChannelError::ofImportRead(int errnoCode, std::string path) {
    // EINVAL becomes `notRegular`, while ENOENT, for example, stays a `file` error. Both carry the
    // errno and the same domain, but they compare unequal because their cases differ.
    return errnoCode == EINVAL ? notRegular(std::move(path)) : file(errnoCode, std::move(path));
}

std::string FileChannelError::caseName() const {
    switch (case_) {
        case Case::file: return "file";
        case Case::notRegular: return "notRegular";
        case Case::encoding: return "encoding";
        case Case::json: return "json";
    }
    return {};
}

}  // namespace corvelane
