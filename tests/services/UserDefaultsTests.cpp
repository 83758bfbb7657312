// The user defaults file: typed values, where the file lives, its modes, and
// that writes replace it whole without losing other writers' keys.
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace corvelane {
namespace {

using test::TempDir;

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// Sets (or clears) an environment variable for one test and restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(UserDefaults, KeepsTypedValuesAcrossObjects) {
    TempDir dir;
    auto file = dir.path() / "defaults" / "user-defaults.json";
    {
        UserDefaults defaults(file);
        defaults.setBool("flag", true);
        defaults.setString("theme", "dark");
        defaults.setInteger("count", -42);
        defaults.setDouble("ratio", 2.5);
        defaults.set("list", nlohmann::json::array({1, 2}));
    }
    UserDefaults reread(file);
    EXPECT_TRUE(reread.boolForKey("flag"));
    EXPECT_FALSE(reread.boolForKey("missing"));
    EXPECT_EQ(reread.stringForKey("theme"), std::optional<std::string>("dark"));
    EXPECT_EQ(reread.integerForKey("count"), std::optional<std::int64_t>(-42));
    EXPECT_EQ(reread.doubleForKey("ratio"), std::optional<double>(2.5));
    EXPECT_EQ(reread.value("list"), std::optional<nlohmann::json>(nlohmann::json::array({1, 2})));
    // Text forms: numbers and booleans have one, lists do not.
    EXPECT_EQ(reread.stringForKey("count"), std::optional<std::string>("-42"));
    EXPECT_EQ(reread.stringForKey("flag"), std::optional<std::string>("1"));
    EXPECT_EQ(reread.stringForKey("list"), std::nullopt);
    EXPECT_EQ(reread.integerForKey("theme"), std::nullopt);

    reread.remove("theme");
    EXPECT_FALSE(UserDefaults(file).contains("theme"));
    EXPECT_TRUE(UserDefaults(file).contains("count"));
}

TEST(UserDefaults, StandardFileFollowsTheXDGConfigFolder) {
    ScopedEnvironment home("HOME", "/home/someone");
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/xdg/config");
        EXPECT_EQ(UserDefaults::standardFile("com.corvelane.app"),
                  std::filesystem::path("/xdg/config/com.corvelane.app/user-defaults.json"));
    }
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        ScopedEnvironment config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(UserDefaults::standardFile("com.corvelane.app"),
                  std::filesystem::path("/home/someone/.config/com.corvelane.app/user-defaults.json"))
            << (ignored ? ignored : "(unset)");
    }
    for (const char* bad : {"", ".", "..", "com/evil", "../escape"}) {
        EXPECT_THROW(UserDefaults::standardFile(bad), std::invalid_argument) << bad;
    }
}

TEST(UserDefaults, WritesAPrivateFileInAPrivateFolderAndLeavesNoTemporaries) {
    TempDir dir;
    auto folder = dir.path() / "config" / "com.corvelane.app";
    auto file = folder / "user-defaults.json";
    UserDefaults defaults(file);
    defaults.setString("a", "1");
    defaults.setString("b", "2");

    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(dir.path() / "config"), 0700u);
    auto parsed = nlohmann::json::parse(contents(file));
    EXPECT_EQ(parsed, (nlohmann::json{{"a", "1"}, {"b", "2"}}));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(UserDefaults, AFileThatIsNotAnObjectReadsEmptyAndIsReplacedByTheNextWrite) {
    TempDir dir;
    auto file = dir.path() / "user-defaults.json";
    for (const char* broken : {"{\"a\": tru", "[1,2,3]", "", "\xFF\xFE"}) {
        std::ofstream(file, std::ios::trunc) << broken;
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.contains("a"));
        defaults.setBool("b", true);
        EXPECT_EQ(nlohmann::json::parse(contents(file)), (nlohmann::json{{"b", true}}));
    }
}

TEST(UserDefaults, AFailedWriteThrowsAndLeavesNoTemporaryFile) {
    TempDir dir;
    // The file's place is taken by a folder that holds something: the final
    // rename cannot replace it.
    auto file = dir.path() / "user-defaults.json";
    std::filesystem::create_directories(file / "inside");
    UserDefaults defaults(file);
    try {
        defaults.setBool("k", true);
        FAIL() << "write succeeded";
    } catch (const UserDefaultsError& error) {
        EXPECT_EQ(error.errorCase(), UserDefaultsError::Case::writeFailed);
        EXPECT_EQ(error.describe().rfind("writeFailed(\"cannot replace ", 0), 0u) << error.describe();
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(UserDefaults, ConcurrentWritersOnOneFileKeepEveryKey) {
    TempDir dir;
    auto file = dir.path() / "user-defaults.json";
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            UserDefaults own(file);  // each thread its own object on the same file
            for (int i = 0; i < 25; ++i) own.setInteger("k" + std::to_string(w) + "_" + std::to_string(i), i);
        });
    }
    for (auto& writer : writers) writer.join();
    auto parsed = nlohmann::json::parse(contents(file));
    EXPECT_EQ(parsed.size(), 100u);
    EXPECT_EQ(UserDefaults(file).integerForKey("k3_24"), std::optional<std::int64_t>(24));
}

TEST(UserDefaults, IllFormedTextIsStoredRepairedRatherThanFailingTheFile) {
    TempDir dir;
    auto file = dir.path() / "user-defaults.json";
    UserDefaults defaults(file);
    defaults.setString("good", "kept");
    defaults.setString("bad", std::string("a\xFF" "b"));
    EXPECT_EQ(defaults.stringForKey("good"), std::optional<std::string>("kept"));
    EXPECT_EQ(defaults.stringForKey("bad"), std::optional<std::string>("a\xEF\xBF\xBD" "b"));
}

}  // namespace
}  // namespace corvelane
