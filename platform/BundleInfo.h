// BundleInfo: what the program knows about its own build, standing in for a
// bundle's information dictionary. The identifier names the installation
// channel (release, ".dev", ".internal") and so the folders, files and user
// defaults the program uses; the distribution tells how the build is handed
// out ("appstore" forbids the local HTTP gateway).
//
// `main()` reads the values fixed at build time (the CMake settings
// CORVELANE_BUNDLE_IDENTIFIER and CORVELANE_DISTRIBUTION, and the project's
// version); an empty setting is an absent value. Components that depend on
// it take a BundleInfo as a parameter, so tests pass their own instead of
// the build's.
//
// Plain value; any thread.
#pragma once

#include <optional>
#include <string>

namespace corvelane {

struct BundleInfo {
    // The identifier of a release build when the build names none.
    static constexpr const char* kReleaseIdentifier = "app.corvelane.macos";

    std::optional<std::string> identifier;
    std::optional<std::string> distribution;
    // The version the program shows ("0.1").
    std::optional<std::string> version{};

    // The values of this build.
    static const BundleInfo& main();

    // The identifier, or the release one when absent; the user defaults file
    // of the program is named after it.
    std::string identifierOrRelease() const { return identifier.value_or(kReleaseIdentifier); }

    bool operator==(const BundleInfo&) const = default;
};

}  // namespace corvelane
