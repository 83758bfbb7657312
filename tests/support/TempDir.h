// A fresh private folder for one test, removed with everything in it when the
// object goes. Tests use it for database files and other scratch files.
#pragma once

#include <filesystem>
#include <string>

namespace corvelane::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace corvelane::test
