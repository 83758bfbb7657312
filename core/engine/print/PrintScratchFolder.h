// The scratch folder of one print job: "corvelane-print-<uuid>" in the user's
// temporary directory, readable only by the user (mode 0700) because it holds
// the text of the printed tasks and notes, and removed with everything in it
// when the object goes, on every way out. One owner, any thread.
#pragma once

#include <filesystem>

namespace corvelane {

class PrintScratchFolder {
public:
    // Creates a fresh folder (intermediate folders as needed). Throws
    // std::filesystem::filesystem_error when it cannot be made private.
    PrintScratchFolder();
    ~PrintScratchFolder();
    PrintScratchFolder(const PrintScratchFolder&) = delete;
    PrintScratchFolder& operator=(const PrintScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace corvelane
