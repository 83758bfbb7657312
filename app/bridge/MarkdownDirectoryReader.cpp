// Reading the markdown files below a folder the user picked. The walk is
// depth first with an explicit stack (a deep tree cannot exhaust the
// thread's stack), never descends through a link (so a loop of folder links
// is no loop), and sorts each folder's names by their bytes so the page
// sees the same order on every run.
#include "app/bridge/FileChannelError.h"
#include "app/bridge/MarkdownFiles.h"
#include "core/base/Text.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace corvelane {

namespace {

using Json = nlohmann::json;

// The extension as the name has it: after the last dot, unless that dot
// opens the name.
std::string extensionOf(const std::string& name) {
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

bool isMarkdownExtension(std::string extension) {
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "md";
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

struct Found {
    std::string path;
    std::string extension;
};

struct Folder {
    std::string path;
    std::vector<std::string> names;
    std::size_t next = 0;
};

std::vector<Found> markdownFilesBelow(const std::string& top, LocalFiles& files) {
    std::vector<Found> found;
    std::vector<Folder> stack;
    auto open = [&](const std::string& path) {
        Folder folder{path, {}, 0};
        if (files.listFolder(path, folder.names) != 0) return;
        std::sort(folder.names.begin(), folder.names.end());
        stack.push_back(std::move(folder));
    };
    open(top);
    while (!stack.empty()) {
        Folder& folder = stack.back();
        if (folder.next == folder.names.size()) {
            stack.pop_back();
            continue;
        }
        const std::string name = folder.names[folder.next++];
        if (name.empty() || name.front() == '.') continue;
        const std::string path = folder.path == "/" ? "/" + name : folder.path + "/" + name;
        LocalFileKind kind{};
        if (files.kindOf(path, kind) != 0) continue;
        if (kind == LocalFileKind::regular) {
            std::string extension = extensionOf(name);
            if (isMarkdownExtension(extension)) found.push_back({path, std::move(extension)});
        } else if (kind == LocalFileKind::folder) {
            open(path);  // may reallocate the stack: `folder` is not used after this
        }
    }
    return found;
}

}  // namespace

Json readMarkdownDirectory(const std::string& path, LocalFiles& files) {
    if (path.empty() || path.find('\0') != std::string::npos) throw SQLiteTaskStoreError::invalidField("path");
    Json entries = Json::array();
    for (auto& file : markdownFilesBelow(withoutTrailingSlashes(path), files)) {
        std::string content;
        if (const int failure = files.readFile(file.path, content); failure != 0) {
            throw FileChannelError::ofImportRead(failure, file.path);
        }
        if (!isValidUTF8(content)) throw FileChannelError::encoding(file.path);
        entries.push_back(Json{{"path", file.path}, {"content", std::move(content)}, {"extension", file.extension}});
    }
    return entries;
}

}  // namespace corvelane
