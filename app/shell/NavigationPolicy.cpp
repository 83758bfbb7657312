/*
 * Sorts a navigation by the scheme of its URI and, for file URIs, by where the decoded path lies.
 * decideNavigation applies its rules in order and the first match wins, with uriScheme and
 * isInside supplying the facts.
 */
#include "app/shell/NavigationPolicy.h"

#include <cctype>

namespace corvelane {

std::string uriScheme(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return "";
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(uri[i]);
        // Digits and "+", "-", "." count only after the first character: "svn+ssh:x" gives
        // "svn+ssh", "1a:x" gives "".
        const bool allowed = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!allowed) return "";
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

namespace {

// Compares the text of the paths, without resolving links. With the folder /a/ui, /a/ui/../x
// becomes /a/x, relatively "../x", and is refused; the folder itself gives "." and passes.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto normalPath = path.lexically_normal();
    const auto normalFolder = folder.lexically_normal();
    if (!normalPath.is_absolute() || !normalFolder.is_absolute()) return false;
    auto relative = normalPath.lexically_relative(normalFolder);
    if (relative.empty()) return false;
    return *relative.begin() != "..";
}

}  // namespace

NavigationDecision decideNavigation(const NavigationRequest& request,
                                    const std::optional<std::filesystem::path>& interfaceFolder) {
    const std::string scheme = uriScheme(request.uri);
    if (scheme == "http" || scheme == "https") return NavigationDecision::openInBrowser;
    // Must stay below the browser test and above the load rules, or a new-window request could
    // load.
    if (request.newWindow) return NavigationDecision::drop;
    if (scheme == "corvelane") return NavigationDecision::load;
    if (scheme == "about" && request.uri == "about:blank") return NavigationDecision::load;
    if (scheme == "file" && request.filePath && interfaceFolder && isInside(*request.filePath, *interfaceFolder)) {
        return NavigationDecision::load;
    }
    return NavigationDecision::drop;
}

}  // namespace corvelane
