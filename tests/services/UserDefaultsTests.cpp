// The user defaults file: typed values, where the file lives, its modes, and
// that writes replace it whole without losing other writers' keys.
#include "platform/UserDefaults.h"
#include "support/FixedSeconds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace corvelane {
namespace {

using test::TempDir;

// Reads the bytes without any translation. A file that cannot be opened gives an empty string,
// just as an empty file does.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

unsigned modeOf(const std::filesystem::path& path) {
    // Zero-initialised, so a failed stat records a test failure and returns mode 0 rather than
    // stray memory.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type bits, leaving the permissions to compare with values such as
    // 0600.
    return info.st_mode & 0777;
}

// Sets (or clears) an environment variable for one test and restores it.
class ScopedEnvironment {
public:
    // A null value unsets the variable. Only the pointer to the name is kept, so the name must
    // outlive the object; the tests pass literals.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because setenv and unsetenv may invalidate the
        // pointer getenv returned. An unset variable leaves this empty, which the destructor
        // restores by unsetting again.
        if (const char* old = std::getenv(name)) previous_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// The first object is gone before the second is built on the same path, so the values read back
// must have come through the file.
TEST(UserDefaults, KeepsTypedValuesAcrossObjects) {
    TempDir dir;
    auto file = dir.path() / "defaults" / "user-defaults.json";
    {
        UserDefaults defaults(file, test::fixedSeconds());
        defaults.setBool("flag", true);
        defaults.setString("theme", "dark");
        defaults.setInteger("count", -42);
        defaults.setDouble("ratio", 2.5);
        defaults.set("list", nlohmann::json::array({1, 2}));
    }
    UserDefaults reread(file, test::fixedSeconds());
    EXPECT_TRUE(reread.boolForKey("flag"));
    EXPECT_FALSE(reread.boolForKey("missing"));
    EXPECT_EQ(reread.stringForKey("theme"), std::optional<std::string>("dark"));
    EXPECT_EQ(reread.integerForKey("count"), std::optional<std::int64_t>(-42));
    EXPECT_EQ(reread.doubleForKey("ratio"), std::optional<double>(2.5));
    EXPECT_EQ(reread.value("list"), std::optional<nlohmann::json>(nlohmann::json::array({1, 2})));
    // Text forms: numbers and booleans have one, lists do not.
    EXPECT_EQ(reread.stringForKey("count"), std::optional<std::string>("-42"));
    // True reads as the text "1", not "true".
    EXPECT_EQ(reread.stringForKey("flag"), std::optional<std::string>("1"));
    EXPECT_EQ(reread.stringForKey("list"), std::nullopt);
    // Text that is no number gives no integer, rather than zero.
    EXPECT_EQ(reread.integerForKey("theme"), std::nullopt);

    reread.remove("theme");
    // Fresh objects do the checking, so the removal must have reached the file and not just the
    // memory of the object that made it.
    EXPECT_FALSE(UserDefaults(file, test::fixedSeconds()).contains("theme"));
    EXPECT_TRUE(UserDefaults(file, test::fixedSeconds()).contains("count"));
}

TEST(UserDefaults, StandardFileFollowsTheXDGConfigFolder) {
    ScopedEnvironment home("HOME", "/home/someone");
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/xdg/config");
        EXPECT_EQ(UserDefaults::standardFile("com.corvelane.app"),
                  std::filesystem::path("/xdg/config/com.corvelane.app/user-defaults.json"));
    }
    // Unset, empty and relative values all fall back to .config under HOME. The cast gives the
    // null the same type as the literals, without which the braced list has no single element
    // type.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        ScopedEnvironment config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(UserDefaults::standardFile("com.corvelane.app"),
                  std::filesystem::path("/home/someone/.config/com.corvelane.app/user-defaults.json"))
            << (ignored ? ignored : "(unset)");
    }
    // The identifier becomes one folder name in the path, so an empty one, a dot name or one with
    // a slash is refused instead of naming some other folder.
    for (const char* bad : {"", ".", "..", "com/evil", "../escape"}) {
        EXPECT_THROW(UserDefaults::standardFile(bad), std::invalid_argument) << bad;
    }
}

// Neither folder exists beforehand, so the modes checked are those the write gave: 0700 for both
// created levels and 0600 for the file.
TEST(UserDefaults, WritesAPrivateFileInAPrivateFolderAndLeavesNoTemporaries) {
    TempDir dir;
    auto folder = dir.path() / "config" / "com.corvelane.app";
    auto file = folder / "user-defaults.json";
    UserDefaults defaults(file, test::fixedSeconds());
    defaults.setString("a", "1");
    defaults.setString("b", "2");

    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(dir.path() / "config"), 0700u);
    auto parsed = nlohmann::json::parse(contents(file));
    EXPECT_EQ(parsed, (nlohmann::json{{"a", "1"}, {"b", "2"}}));
    // Two writes have happened, and the defaults file must be the only entry left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1);
}

// The files kept beside `file` by writes that found it unreadable.
std::vector<std::filesystem::path> keptCopies(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> kept;
    const std::string prefix = file.filename().string() + ".damaged-";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (entry.path().filename().string().rfind(prefix, 0) == 0) kept.push_back(entry.path());
    }
    // A directory iterator gives entries in no set order; sorting makes the result repeatable.
    std::sort(kept.begin(), kept.end());
    return kept;
}

// A file that cannot be read as the defaults reads as empty, and is never
// replaced unread: the next write keeps it beside itself, private, says so
// on standard error, and starts a new file.
TEST(UserDefaults, AFileThatIsNotTheDefaultsIsKeptBesideItselfBeforeANewOneIsWritten) {
    // One byte of a real file damaged: the drafts, the window frame and the
    // transcript it holds must survive the next write somewhere.
    std::string damaged = R"({"corvelane.agent.transcript.ws":{"$data":"e30="},"corvelane.window.frame":"0 0 800 600",)"
                          R"("corvelane.note-draft.ws.nte_1":{"$data":"e30="}})";
    // The first colon becomes a semicolon, so the text no longer parses although every other byte
    // is intact.
    damaged[damaged.find(':')] = ';';
    // 300 arrays inside one another are well-formed JSON, but deep and not the object the defaults
    // need.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    for (const std::string& broken : {damaged, std::string("{\"a\": tru"), std::string("[1,2,3]"),
                                      std::string("\xFF\xFE"), deep, std::string("{\"a\":1}x")}) {
        SCOPED_TRACE(broken.substr(0, 40));
        TempDir dir;
        auto file = dir.path() / "user-defaults.json";
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before it is used. The mode is then widened to 0644, so the 0600 found later on the kept
        // copy shows that keeping it tightened the mode.
        std::ofstream(file, std::ios::trunc | std::ios::binary) << broken;
        ::chmod(file.c_str(), 0644);
        // The kept copy is named by the time the maker's now-function answers.
        UserDefaults defaults(file, test::fixedSeconds(test::kFixedSeconds + 3661));
        // A read of the broken file finds no keys, even in the case whose text starts with a whole
        // {"a":1}, and has no side effect on the folder.
        EXPECT_FALSE(defaults.contains("a"));
        EXPECT_TRUE(keptCopies(file).empty()) << "a read moved the file";

        testing::internal::CaptureStderr();
        defaults.setBool("b", true);
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_EQ(nlohmann::json::parse(contents(file)), (nlohmann::json{{"b", true}}));
        EXPECT_EQ(modeOf(file), 0600u);
        const auto kept = keptCopies(file);
        // An assertion that stops the test, because the lines below index the first copy.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(contents(kept[0]), broken);
        EXPECT_EQ(modeOf(kept[0]), 0600u);
        const std::string stamp = kept[0].filename().string().substr(std::string("user-defaults.json.damaged-").size());
        EXPECT_EQ(stamp.size(), 20u) << stamp;  // yyyy-MM-ddTHH:mm:ssZ
        EXPECT_EQ(stamp.back(), 'Z');
        // 3661 seconds are 1 hour, 1 minute and 1 second, so the stamp reads 01:01:01 on the fixed
        // day.
        EXPECT_EQ(stamp, "2026-01-01T01:01:01Z");
        // One line break means one message, and the next check wants the kept copy's full path in
        // it.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(kept[0].string()), std::string::npos) << said;

        // The new file is the defaults now: the next write keeps nothing more.
        defaults.setBool("c", true);
        EXPECT_EQ(keptCopies(file).size(), 1u);
    }
}

TEST(UserDefaults, AreNeverMadeWithoutANowFunction) {
    TempDir dir;
    EXPECT_THROW(UserDefaults(dir.path() / "user-defaults.json", UserDefaults::Now{}), std::invalid_argument);
}

TEST(UserDefaults, KeptCopiesNeverReplaceOneAnotherAndEmptyOrMissingFilesAreNotKept) {
    TempDir dir;
    auto file = dir.path() / "user-defaults.json";
    UserDefaults defaults(file, test::fixedSeconds());
    testing::internal::CaptureStderr();
    for (int round = 0; round < 3; ++round) {
        // This overwrites the good file left by the previous round, so each write through the same
        // object meets new broken bytes and has to look at the file again.
        std::ofstream(file, std::ios::trunc) << "broken " << round;
        defaults.setInteger("round", round);
    }
    testing::internal::GetCapturedStderr();
    const auto kept = keptCopies(file);
    ASSERT_EQ(kept.size(), 3u);  // one time for all three: "-1", "-2" after it
    // Counting the files is not enough: three different bodies prove that no copy was written over
    // another, though all three share one time.
    std::set<std::string> bodies;
    for (const auto& copy : kept) bodies.insert(contents(copy));
    EXPECT_EQ(bodies, (std::set<std::string>{"broken 0", "broken 1", "broken 2"}));

    TempDir other;
    auto empty = other.path() / "user-defaults.json";
    // Opening with trunc creates a file of zero bytes. It holds nothing worth keeping, so the
    // write goes ahead as it does for a missing file.
    std::ofstream(empty, std::ios::trunc).flush();
    UserDefaults(empty, test::fixedSeconds()).setBool("x", true);
    UserDefaults(other.path() / "missing.json", test::fixedSeconds()).setBool("x", true);
    EXPECT_TRUE(keptCopies(empty).empty());
    EXPECT_EQ(UserDefaults(empty, test::fixedSeconds()).boolForKey("x"), true);
}

// Removing a key has nothing to store, so unlike a set it neither starts a new file nor moves the
// broken one aside.
TEST(UserDefaults, RemovingFromAnUnreadableFileLeavesItAsItIs) {
    TempDir dir;
    auto file = dir.path() / "user-defaults.json";
    std::ofstream(file) << "{\"a\":";
    UserDefaults(file, test::fixedSeconds()).remove("a");
    EXPECT_EQ(contents(file), "{\"a\":");
    EXPECT_TRUE(keptCopies(file).empty());
}

TEST(UserDefaults, AFailedWriteThrowsAndLeavesNoTemporaryFile) {
    TempDir dir;
    // The file's place is taken by a folder that holds something: the final
    // rename cannot replace it.
    auto file = dir.path() / "user-defaults.json";
    std::filesystem::create_directories(file / "inside");
    UserDefaults defaults(file, test::fixedSeconds());
    try {
        defaults.setBool("k", true);
        // Reached only if the write did not throw; it fails the test and returns.
        FAIL() << "write succeeded";
    } catch (const UserDefaultsError& error) {
        EXPECT_EQ(error.errorCase(), UserDefaultsError::Case::writeFailed);
        EXPECT_EQ(error.describe().rfind("writeFailed(\"cannot replace ", 0), 0u) << error.describe();
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    // The one entry is the folder in the file's place; a leftover temporary file would be a
    // second.
    EXPECT_EQ(entries, 1);
}

// Each write must read, change and replace the file as one step across separate objects. If two
// writers read the same state, the later replacement would drop the earlier one's key, and fewer
// than 4 x 25 = 100 would remain.
TEST(UserDefaults, ConcurrentWritersOnOneFileKeepEveryKey) {
    TempDir dir;
    auto file = dir.path() / "user-defaults.json";
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        // The writer's number is copied because the loop variable moves on while the thread runs;
        // the path is shared by reference and outlives the joins.
        writers.emplace_back([&, w] {
            UserDefaults own(file, test::fixedSeconds());  // each thread its own object on the same file
            for (int i = 0; i < 25; ++i) own.setInteger("k" + std::to_string(w) + "_" + std::to_string(i), i);
        });
    }
    for (auto& writer : writers) writer.join();
    auto parsed = nlohmann::json::parse(contents(file));
    EXPECT_EQ(parsed.size(), 100u);
    EXPECT_EQ(UserDefaults(file, test::fixedSeconds()).integerForKey("k3_24"), std::optional<std::int64_t>(24));
}

TEST(UserDefaults, IllFormedTextIsStoredRepairedRatherThanFailingTheFile) {
    TempDir dir;
    auto file = dir.path() / "user-defaults.json";
    UserDefaults defaults(file, test::fixedSeconds());
    defaults.setString("good", "kept");
    // The literal is split because "b" is a hex digit and would otherwise be taken into the \xFF
    // escape. The lone byte comes back as U+FFFD, whose UTF-8 form is EF BF BD, and the good key
    // beside it is untouched.
    defaults.setString("bad", std::string("a\xFF" "b"));
    EXPECT_EQ(defaults.stringForKey("good"), std::optional<std::string>("kept"));
    EXPECT_EQ(defaults.stringForKey("bad"), std::optional<std::string>("a\xEF\xBF\xBD" "b"));
}

}  // namespace
}  // namespace corvelane
