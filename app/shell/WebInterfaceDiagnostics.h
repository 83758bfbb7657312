// The diagnostics file of the internal channel: the time and what the page
// reported (its collected errors and a count of elements), replaced as a
// whole every few seconds. Written as a private temporary file (0600)
// renamed over the name, so a link planted at the name in the shared
// temporary folder is replaced, never written through. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvelane::WebInterfaceDiagnostics {

inline constexpr const char* kFile = "/tmp/cv-native-dom.json";
inline constexpr double kIntervalSeconds = 3.0;

// What the page evaluates; its value is the record's "data".
inline constexpr const char* kProbeScript =
    "({ errs: window.__cvErrs || [], chips: document.querySelectorAll('.md-recur-chip').length })";

// {"at": <at>, "data": <page JSON or null>}; a reply that is not JSON
// counts as none.
std::string record(const std::string& at, const std::optional<std::string>& pageJSON);

// Writes the record; false when it could not be written (ignored by the
// host, the next tick tries again).
bool write(const std::filesystem::path& file, const std::string& at, const std::optional<std::string>& pageJSON);

}  // namespace corvelane::WebInterfaceDiagnostics
