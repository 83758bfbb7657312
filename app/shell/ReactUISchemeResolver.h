// Maps a "corvelane:" request URL to a file below the interface root and
// answers with the file's bytes, whole, and a MIME type from its extension.
// It is a plain file server: no routing, no index fallback, no caching. The
// host and query play no part. Paths holding ".." (also percent-encoded) or a
// decoded NUL are refused before the disk is touched; symbolic links inside
// the root are followed, since packaged bundles link fonts and scripts to
// shared folders. Every refusal is one ReactUISchemeError.
//
// Holds only its root, fixed at creation. Reads the disk synchronously; the
// GTK binding calls it on the main thread, tests on any.
#pragma once

#include "app/shell/ReactUISchemeError.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

struct ReactUISchemeResponse {
    std::string url;  // the request's URL, as given
    std::string mimeType;
    // "utf-8" only when the file's extension is exactly "html".
    std::optional<std::string> textEncodingName;
    std::string data;
    std::size_t expectedContentLength() const { return data.size(); }
};

class ReactUISchemeResolver {
public:
    explicit ReactUISchemeResolver(std::filesystem::path rootFolder);

    const std::filesystem::path& rootFolder() const { return root_; }

    // Throws ReactUISchemeError for every refusal.
    ReactUISchemeResponse answer(std::string_view requestURL) const;

    // `extension` without its dot; compared lower-cased.
    static std::string mimeType(std::string_view extension);

private:
    std::filesystem::path root_;
};

}  // namespace corvelane
