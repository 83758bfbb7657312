/*
 * Turns a request URL into a file path below the root and reads that file into a response. The URL
 * is split, its path decoded, checked and stripped of outer slashes, and only then joined to the
 * root. Each refusal throws the same error, so a caller gets either a complete response or none.
 */
#include "app/shell/ReactUISchemeResolver.h"

#include "app/shell/URLText.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace corvelane {

namespace {

// Looks at the last path component alone, so a dot in a folder name does not count: "v1.2/readme"
// has no extension, "assets/app.min.js" has "js".
std::string extensionOf(const std::string& relativePath) {
    const auto slash = relativePath.find_last_of('/');
    const std::string name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

// Strips slashes at both ends and keeps the inner ones: "/assets/a.css" becomes "assets/a.css",
// and "//" becomes empty.
std::string trimmedSlashes(const std::string& path) {
    const auto first = path.find_first_not_of('/');
    if (first == std::string::npos) return {};
    const auto last = path.find_last_not_of('/');
    return path.substr(first, last - first + 1);
}

}  // namespace

ReactUISchemeResolver::ReactUISchemeResolver(std::filesystem::path rootFolder) : root_(std::move(rootFolder)) {}

std::string ReactUISchemeResolver::mimeType(std::string_view extension) {
    const std::string ext = URLText::asciiLowercased(extension);
    if (ext == "html") return "text/html";
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "css") return "text/css";
    if (ext == "json") return "application/json";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "woff") return "font/woff";
    if (ext == "woff2") return "font/woff2";
    if (ext == "ttf") return "font/ttf";
    // An unknown or absent extension is still served, as plain bytes.
    return "application/octet-stream";
}

ReactUISchemeResponse ReactUISchemeResolver::answer(std::string_view requestURL) const {
    if (requestURL.empty()) throw ReactUISchemeError::fileDoesNotExist();
    const URLText::Parts parts = URLText::split(requestURL);
    if (!parts.scheme) throw ReactUISchemeError::fileDoesNotExist();
    const std::optional<std::string> decoded = URLText::percentDecoded(parts.path);
    if (!decoded) throw ReactUISchemeError::fileDoesNotExist();
    // Tested on the decoded text, so "%2e%2e" is caught as well. The test is for the two
    // characters anywhere, which also refuses a name such as "a..b.js".
    if (decoded->find("..") != std::string::npos || decoded->find('\0') != std::string::npos) {
        throw ReactUISchemeError::fileDoesNotExist();
    }
    const std::string relative = trimmedSlashes(*decoded);
    // The relative part must not begin with a slash: joining an absolute path to root_ would
    // discard root_. An empty path names the root folder, which the regular-file test below then
    // refuses.
    const std::filesystem::path file = relative.empty() ? root_ : root_ / relative;

    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || error) throw ReactUISchemeError::fileDoesNotExist();
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw ReactUISchemeError::fileDoesNotExist();
    std::string data{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) throw ReactUISchemeError::fileDoesNotExist();

    const std::string extension = extensionOf(relative);
    ReactUISchemeResponse response;
    response.url = std::string(requestURL);
    response.mimeType = mimeType(extension);
    if (extension == "html") response.textEncodingName = "utf-8";
    response.data = std::move(data);
    return response;
}

}  // namespace corvelane
