// Finds the core module's resource folder, "CorvelaneIOS_CorvelaneIOSCore.bundle",
// which ships the engine script. Candidate folders, in order: the folder named
// by CORVELANE_CORE_RESOURCE_DIR (development), the program's share folder
// (<prefix>/share/corvelane beside <prefix>/bin), the executable's own folder,
// and finally the resource folder of the build tree this library was built
// in, so every program and test built here finds the freshly bundled script.
// The first candidate holding the bundle folder wins. The process-wide lookup
// runs once; its result (possibly none) is kept. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace corvelane {

inline constexpr const char* kCoreResourceBundleName = "CorvelaneIOS_CorvelaneIOSCore.bundle";
inline constexpr const char* kCoreResourceDirVariable = "CORVELANE_CORE_RESOURCE_DIR";

// The folders searched, in order (missing ones included).
std::vector<std::filesystem::path> coreResourceCandidates();

// The first candidate's bundle folder that exists.
std::optional<std::filesystem::path> findCoreResourceBundle(const std::vector<std::filesystem::path>& candidates);

// The process's bundle, looked up on first use.
const std::optional<std::filesystem::path>& coreResourceBundle();

// "core-engine.js" at the top of the bundle, else in its "CoreEngine" folder.
std::optional<std::filesystem::path> findEngineScript(const std::filesystem::path& bundle);

}  // namespace corvelane
