// The scratch folder a benchmark program works in, made fresh under /tmp so
// that no run meets another's files or the user's data.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace corvelane::bench {

// "/tmp/corvelane-bench-<label>-XXXXXX", made; absent (with the reason on
// standard error) when it cannot be.
inline std::optional<std::filesystem::path> scratchFolder(const std::string& label) {
    std::string pattern = "/tmp/corvelane-bench-" + label + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return std::nullopt;
    }
    return std::filesystem::path(pattern);
}

}  // namespace corvelane::bench
