// The user's data folder and the private folders made in it.
#include "platform/BundleInfo.h"
#include "platform/DataFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace corvelane {
namespace {

// Checks how the data folder is found from the environment and how private folders are made on
// disk. Each variable is changed through a scoped guard that saves the old value, sets or (given
// null) unsets the new one, and restores the old state when it ends. Guards on the same name must
// therefore end in reverse order, which block scope ensures.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // Copied into a string because a later setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) previous_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass literals.
    const char* name_;
    std::optional<std::string> previous_;
};

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(DataFolder, AbsoluteXdgValueElseHomeShare) {
    ScopedEnvironment home("HOME", "/home/someone");
    {
        ScopedEnvironment data("XDG_DATA_HOME", "/var/data");
        EXPECT_EQ(userDataFolder(), std::filesystem::path("/var/data"));
    }
    {
        ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(userDataFolder(), std::filesystem::path("/home/someone/.local/share"));
    }
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(userDataFolder(), std::filesystem::path("/home/someone/.local/share"));
}

TEST(DataFolder, PrivateFoldersAreMadeOwnerOnly) {
    test::TempDir dir;
    auto existing = dir.path() / "existing";
    std::filesystem::create_directory(existing);
    // Set explicitly, as the mode from create_directory depends on the umask; 0755 also differs
    // from the 0700 expected below it.
    std::filesystem::permissions(existing, std::filesystem::perms(0755));
    makePrivateFolders(existing / "a" / "b");
    EXPECT_EQ(modeOf(existing), 0755u);  // left as it was
    EXPECT_EQ(modeOf(existing / "a"), 0700u);
    EXPECT_EQ(modeOf(existing / "a" / "b"), 0700u);
    EXPECT_NO_THROW(makePrivateFolders(existing / "a" / "b"));

    std::ofstream(dir.path() / "file") << "x";
    EXPECT_THROW(makePrivateFolders(dir.path() / "file" / "below"), std::filesystem::filesystem_error);
}

TEST(BundleInfo, AbsentIdentifierMeansTheReleaseOne) {
    EXPECT_EQ(BundleInfo{}.identifierOrRelease(), "app.corvelane.macos");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((BundleInfo{"app.corvelane.macos.dev", std::nullopt}.identifierOrRelease()), "app.corvelane.macos.dev");
    // This build names no distribution and the release identifier unless configured otherwise.
    EXPECT_TRUE(BundleInfo::main().identifier.has_value());
}

}  // namespace
}  // namespace corvelane
