/*
 * Turns an image reference from markdown into the path of an existing file below one root folder,
 * or into nothing. The constructor fixes the root in standard form once, and each lookup brings
 * its candidate into the same form, so a plain text prefix test can compare the two. The tests on
 * the text run first, and the file system is asked about the file itself only at the end.
 */
#include "app/sources/markdown/RootedMarkdownImageResolver.h"

#include <unicode/utf8.h>

#include <system_error>

namespace corvelane {

namespace {

class DiskFileExistence final : public FileExistence {
public:
    bool fileExists(const std::filesystem::path& path) const override {
        // The error_code overload reports a failed lookup as false instead of throwing.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    }
};

// RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(const std::string& text) {
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || !isAlpha(text[0])) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        // The first character that cannot belong to a scheme ends the search, so "img/a:b.png" has
        // no scheme: the slash comes before the colon.
        char c = text[i];
        if (c == ':') return true;
        if (!(isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    }
    return false;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Works on bytes, so an escaped multi-byte character is joined up first and checked as UTF-8
// afterwards: "%C3%A9" gives the two bytes C3 A9, which pass together.
std::optional<std::string> removingPercentEncoding(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Both digits must be there: "%4" has size 2 and is refused at i = 0, while "%41" has size
        // 3 and gives "A".
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // The decoded bytes must be text, and a NUL would cut the path short.
    if (decoded.find('\0') != std::string::npos) return std::nullopt;
    const auto* bytes = reinterpret_cast<const uint8_t*>(decoded.data());
    auto length = static_cast<int32_t>(decoded.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) return std::nullopt;
    }
    return decoded;
}

// Dot segments removed first, then the links of the part that exists.
std::filesystem::path standardised(const std::filesystem::path& path) {
    std::error_code error;
    // The path need not exist as a whole: weakly_canonical resolves the leading part that does and
    // appends the rest.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path.lexically_normal(), error);
    return error ? path.lexically_normal() : resolved;
}

std::string lowercasedASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

RootedMarkdownImageResolver::RootedMarkdownImageResolver(const std::filesystem::path& root,
                                                         std::shared_ptr<const FileExistence> fileManager)
    : fileManager_(fileManager ? std::move(fileManager) : std::make_shared<DiskFileExistence>()) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(root, error);
    root_ = standardised(error ? root : absolute);
}

const std::set<std::string>& RootedMarkdownImageResolver::extensions() {
    static const std::set<std::string> admitted{"png", "jpg", "jpeg", "gif", "webp"};
    return admitted;
}

std::optional<std::string> RootedMarkdownImageResolver::localPath(const std::string& url) const {
    if (url.starts_with("/")) return std::nullopt;
    if (hasScheme(url)) return std::nullopt;
    // Decoding comes before the path is joined, so that escaped dot segments are resolved like
    // plain ones.
    auto decoded = removingPercentEncoding(url);
    if (!decoded) return std::nullopt;

    // Joining an absolute path replaces the root, so "%2Fa.png" becomes "/a.png" here and must
    // still pass the prefix test below.
    std::filesystem::path candidate = standardised(root_ / *decoded);
    std::string rootPrefix = root_.string();
    // The closing slash keeps siblings out: with the root "/notes", "/notes-old/a.png" does not
    // start with "/notes/".
    if (!rootPrefix.ends_with("/")) rootPrefix += "/";
    const std::string candidatePath = candidate.string();
    if (!candidatePath.starts_with(rootPrefix) || candidatePath.size() == rootPrefix.size()) return std::nullopt;

    std::string extension = candidate.extension().string();
    if (extension.empty()) return std::nullopt;
    // The extension carries its dot, which substr drops: ".PNG" becomes "png". A name ending in a
    // bare dot leaves the empty text, which is not in the set.
    if (!extensions().contains(lowercasedASCII(extension.substr(1)))) return std::nullopt;
    if (!fileManager_->fileExists(candidate)) return std::nullopt;
    return candidatePath;
}

}  // namespace corvelane
