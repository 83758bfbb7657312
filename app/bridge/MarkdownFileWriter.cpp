// Writing markdown files into a folder the page names, without ever leaving
// it. The target is resolved once; each parent folder is then walked one
// component at a time from there, so a folder is only ever made inside an
// already resolved folder of the target, and a link met on the way is
// resolved and checked before anything goes through it.
#include "app/bridge/FileChannelError.h"
#include "app/bridge/MarkdownFiles.h"
#include "app/bridge/PayloadReaders.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvelane {

namespace {

using Json = nlohmann::json;

// The components of an entry path, or none when the entry is skipped. Empty
// and "." components say nothing and go, which also drops a leading "/".
// (A NUL never gets here: the request is refused before anything is written.)
std::optional<std::vector<std::string>> relativeComponents(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(start, end - start);
        if (component == "..") return std::nullopt;
        if (!component.empty() && component != ".") components.push_back(std::move(component));
        start = end + 1;
    }
    if (components.empty()) return std::nullopt;
    return components;
}

bool isInside(const std::string& path, const std::string& root) {
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

class FolderWriter {
public:
    FolderWriter(std::string targetDir, LocalFiles& files) : targetDir_(std::move(targetDir)), files_(files) {}
    ~FolderWriter() { closeFolders(); }
    FolderWriter(const FolderWriter&) = delete;
    FolderWriter& operator=(const FolderWriter&) = delete;

    // False when the entry's parent lies outside the target.
    bool write(const std::vector<std::string>& components, const std::string& content) {
        const std::string parent = parentFolder(components);
        if (parent.empty()) return false;
        std::string relative;
        for (const auto& component : components) relative = relative.empty() ? component : relative + "/" + component;
        writeBeside(parent, components.back(), content, joined(targetDir_, relative));
        // The rename may have put this file where a walked link stood; what
        // was walked through it is no longer there.
        if (resolved_.count(relative) != 0) {
            const std::string below = relative + "/";
            for (auto it = resolved_.begin(); it != resolved_.end();) {
                const bool gone = it->first == relative || it->first.rfind(below, 0) == 0;
                it = gone ? resolved_.erase(it) : std::next(it);
            }
            closeFolders();
        }
        return true;
    }

private:
    // Makes the target and its missing ancestors the first time; a target
    // that is not a folder (a file, or a link to one) is refused.
    const std::string& target() {
        if (!root_.empty()) return root_;
        std::string resolved;
        int failure = files_.resolve(targetDir_, resolved);
        if (failure == ENOENT) {
            makeAncestors();
            failure = files_.resolve(targetDir_, resolved);
        }
        if (failure != 0) throw FileChannelError::file(failure, targetDir_);
        LocalFileKind kind{};
        failure = files_.kindOf(resolved, kind);
        if (failure != 0) throw FileChannelError::file(failure, targetDir_);
        if (kind != LocalFileKind::folder) throw FileChannelError::file(ENOTDIR, targetDir_);
        root_ = resolved;
        return root_;
    }

    void makeAncestors() {
        for (std::size_t end = targetDir_.find('/', 1);; end = targetDir_.find('/', end + 1)) {
            const std::string prefix = targetDir_.substr(0, end);
            if (!prefix.empty() && prefix.back() != '/') {
                const int failure = files_.makeFolder(prefix);
                if (failure != 0 && failure != EEXIST) throw FileChannelError::file(failure, prefix);
            }
            if (end == std::string::npos) return;
        }
    }

    // The resolved parent folder of the entry, made where missing; empty
    // when it lies outside the target.
    std::string parentFolder(const std::vector<std::string>& components) {
        std::string current = target();
        std::string relative;
        for (std::size_t i = 0; i + 1 < components.size(); ++i) {
            relative = relative.empty() ? components[i] : relative + "/" + components[i];
            auto cached = resolved_.find(relative);
            if (cached != resolved_.end()) {
                current = cached->second;
                continue;
            }
            const std::string next = joined(current, components[i]);
            LocalFileKind kind{};
            int failure = files_.kindOf(next, kind);
            if (failure == ENOENT) {
                failure = files_.makeFolder(next);
                if (failure == EEXIST) failure = files_.kindOf(next, kind);
                else kind = LocalFileKind::folder;
            }
            if (failure != 0) throw FileChannelError::file(failure, joined(targetDir_, relative));
            if (kind == LocalFileKind::link) {
                std::string real;
                failure = files_.resolve(next, real);
                if (failure != 0) throw FileChannelError::file(failure, joined(targetDir_, relative));
                if (!isInside(real, root_)) return {};
                failure = files_.kindOf(real, kind);
                if (failure != 0) throw FileChannelError::file(failure, joined(targetDir_, relative));
                current = real;
            } else {
                current = next;
            }
            if (kind != LocalFileKind::folder) throw FileChannelError::file(ENOTDIR, joined(targetDir_, relative));
            resolved_.emplace(relative, current);
        }
        return current;
    }

    // The folder held open by its resolved path. Requests that spread
    // their files over many folders keep a bounded number open.
    int openFolder(const std::string& parent, const std::string& shown) {
        auto open = folders_.find(parent);
        if (open != folders_.end()) return open->second;
        if (folders_.size() >= kOpenFolders) closeFolders();
        int descriptor = -1;
        if (const int failure = files_.openFolder(parent, descriptor); failure != 0) {
            throw FileChannelError::file(failure, shown);
        }
        folders_.emplace(parent, descriptor);
        return descriptor;
    }

    void closeFolders() {
        for (const auto& [path, descriptor] : folders_) files_.closeFolder(descriptor);
        folders_.clear();
    }

    // The steps of the one file writer (platform/AtomicFile.h), here made
    // through the seam on the held folder and without following a link.
    // An export is not flushed to the disk file by file: it is written again
    // whole at will, and a flush per file would make an export of thousands
    // of notes many times slower.
    void writeBeside(const std::string& parent, const std::string& name, const std::string& content,
                     const std::string& shown) {
        const int folder = openFolder(parent, shown);
        std::string temporary;
        int descriptor = -1;
        int failure = EEXIST;
        for (int attempt = 0; attempt < 8 && failure == EEXIST; ++attempt) {
            temporary = AtomicFile::temporaryName();
            failure = files_.createFileIn(folder, temporary, descriptor);
        }
        if (failure != 0) throw FileChannelError::file(failure, shown);
        failure = files_.keepModeOf(folder, name, descriptor);
        if (failure == 0) failure = files_.writeAll(descriptor, content);
        const int closing = files_.closeFile(descriptor);
        if (failure == 0) failure = closing;
        if (failure == 0) failure = files_.renameIn(folder, temporary, name);
        if (failure != 0) {
            files_.removeIn(folder, temporary);
            throw FileChannelError::file(failure, shown);
        }
    }

    static constexpr std::size_t kOpenFolders = 128;

    std::string targetDir_;
    LocalFiles& files_;
    std::string root_;
    // Entry parent paths (relative) already walked in this request.
    std::unordered_map<std::string, std::string> resolved_;
    // Resolved folder path to its open descriptor.
    std::unordered_map<std::string, int> folders_;
};

// The list when every element is an object; a list with anything else in
// it is no list of entries at all.
const Json& entryList(const Json& request) {
    static const Json none = Json::array();
    if (!request.is_object()) return none;
    auto found = request.find("files");
    if (found == request.end() || !found->is_array()) return none;
    for (const auto& entry : *found) {
        if (!entry.is_object()) return none;
    }
    return *found;
}

}  // namespace

std::string markdownTargetDir(const Json& request) {
    auto found = request.is_object() ? request.find("target_dir") : request.end();
    // A number or a list would name a folder relative to wherever the
    // program runs, as the empty text would.
    if (!request.is_object() || found == request.end() || !found->is_string() ||
        found->get_ref<const std::string&>().empty()) {
        throw SQLiteTaskStoreError::invalidField("target_dir");
    }
    return BridgePayload::requireNoNul(found->get<std::string>(), "target_dir");
}

Json writeMarkdownFiles(const Json& request, LocalFiles& files) {
    const std::string targetDir = markdownTargetDir(request);
    const Json& entries = entryList(request);
    for (const auto& entry : entries) BridgePayload::path(entry, "path");
    FolderWriter writer(targetDir, files);
    std::int64_t bytes = 0;
    for (const auto& entry : entries) {
        auto components = relativeComponents(BridgePayload::string(entry, "path"));
        if (!components) continue;
        const std::string content = BridgePayload::string(entry, "content");
        if (writer.write(*components, content)) bytes += static_cast<std::int64_t>(content.size());
    }
    return Json{{"files", static_cast<std::int64_t>(entries.size())}, {"bytes", bytes}, {"target_dir", targetDir}};
}

}  // namespace corvelane
