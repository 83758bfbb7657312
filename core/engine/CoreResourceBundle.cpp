/*
 * Turns an ordered list of folders into the path of the resource bundle, and a bundle into the
 * path of its script. The filesystem checks report an error as not found, so the search simply
 * moves on to the next place.
 */
#include "core/engine/CoreResourceBundle.h"

#include <cstdlib>
#include <system_error>

namespace corvelane {

namespace fs = std::filesystem;

namespace {

// Relies on Linux's /proc; if the link cannot be read, both folders derived from the program drop
// out.
std::optional<fs::path> executableFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) return std::nullopt;
    return self.parent_path();
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

std::vector<fs::path> coreResourceCandidates() {
    std::vector<fs::path> candidates;
    // An empty variable counts as unset, since an empty folder would make the bundle path relative
    // to the working directory.
    if (const char* dev = std::getenv(kCoreResourceDirVariable); dev && *dev) candidates.emplace_back(dev);
    if (const auto folder = executableFolder()) {
        // /usr/bin/app gives /usr/share/corvelane.
        candidates.push_back(folder->parent_path() / "share" / "corvelane");
        candidates.push_back(*folder);
    }
#ifdef CORVELANE_BUILD_RESOURCE_DIR
    candidates.emplace_back(CORVELANE_BUILD_RESOURCE_DIR);
#endif
    return candidates;
}

std::optional<fs::path> findCoreResourceBundle(const std::vector<fs::path>& candidates) {
    for (const auto& candidate : candidates) {
        const fs::path bundle = candidate / kCoreResourceBundleName;
        if (isDirectory(bundle)) return bundle;
    }
    return std::nullopt;
}

const std::optional<fs::path>& coreResourceBundle() {
    // Later changes to the environment or disk are not seen.
    static const std::optional<fs::path> bundle = findCoreResourceBundle(coreResourceCandidates());
    return bundle;
}

std::optional<fs::path> findEngineScript(const fs::path& bundle) {
    for (const fs::path& script : {bundle / "core-engine.js", bundle / "CoreEngine" / "core-engine.js"}) {
        if (isFile(script)) return script;
    }
    return std::nullopt;
}

}  // namespace corvelane
