// The file the print panel prints from: "corvelane-print-<uuid>.pdf" in the
// user's temporary folder, created exclusively with mode 0600 (an existing
// file or a planted link in its place is never opened or followed), filled
// with the PDF, and removed when the object goes, on every way out; a failed
// removal is ignored. One owner, any thread.
#pragma once

#include <filesystem>
#include <string>

namespace corvelane {

class TemporaryPrintFile {
public:
    // Throws std::filesystem::filesystem_error when the file cannot be
    // created or written (nothing is left behind then).
    explicit TemporaryPrintFile(const std::string& bytes,
                                const std::filesystem::path& folder = std::filesystem::temp_directory_path());
    ~TemporaryPrintFile();
    TemporaryPrintFile(const TemporaryPrintFile&) = delete;
    TemporaryPrintFile& operator=(const TemporaryPrintFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace corvelane
