// The ready image resolver of the markdown preview: it admits only image
// files (png, jpg, jpeg, gif, webp, any letter case) that lie below one root
// folder once dot segments and symbolic links are resolved. Refused, in
// this order: absolute paths; any text with a URL scheme (web, data and file
// URLs alike); malformed percent escapes, escapes that decode to ill-formed
// UTF-8 or to a NUL; a path that leaves the root or is the root itself; a
// file of another extension; a file that does not exist. A refusal is
// nothing: no error, no log.
//
// A value; it reads the file system through its FileExistence (the real one
// by default) and may be used from any thread.
#pragma once

#include "app/sources/markdown/MarkdownPreviewPlan.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace corvelane {

// Whether a regular file is at a path (symbolic links followed).
class FileExistence {
public:
    virtual ~FileExistence() = default;
    virtual bool fileExists(const std::filesystem::path& path) const = 0;
};

class RootedMarkdownImageResolver final : public MarkdownImageResolving {
public:
    // The root is made absolute, standardised and its links resolved here.
    explicit RootedMarkdownImageResolver(const std::filesystem::path& root,
                                         std::shared_ptr<const FileExistence> fileManager = nullptr);

    static const std::set<std::string>& extensions();

    const std::filesystem::path& root() const { return root_; }
    std::optional<std::string> localPath(const std::string& url) const override;

private:
    std::filesystem::path root_;
    std::shared_ptr<const FileExistence> fileManager_;
};

}  // namespace corvelane
