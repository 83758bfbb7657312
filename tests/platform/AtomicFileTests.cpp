// Whole-file replacement: the content, the mode, a link planted at the
// target, and failures that must leave the folder as it was.
#include "platform/AtomicFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace corvelane {
namespace {

namespace fs = std::filesystem;

// Runs AtomicFile in a fresh temporary folder per test and judges the outcome from the file system
// alone: bytes read back, permission bits from stat and the number of entries in a folder. A
// temporary file left beside the target would raise that number, so the counts check the cleanup
// too. write reports an errno value, with 0 for success, while replace and replaceUserFile throw
// filesystem_error.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts one level only: a folder with files in it is one entry.
std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// stat follows links, so a link yields its target's mode. The 07777 mask keeps the setuid, setgid
// and sticky bits, so a stray one fails the comparison. A failed stat yields 0 from the zeroed
// struct.
mode_t modeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(AtomicFile, ReplacesTheWholeFileWithTheModeAskedFor) {
    test::TempDir dir;
    const fs::path file = dir.path() / "notes.md";
    // The old text is longer on purpose: overwriting in place without truncation would leave its
    // tail behind "new".
    std::ofstream(file) << "a much longer old text than the new one";
    ASSERT_EQ(AtomicFile::write(file, "new"), 0);
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(modeOf(file), 0600u);
    // The length is spelled out because a plain literal would end at its nul: 4 + 1 + 3 = 8 bytes.
    ASSERT_EQ(AtomicFile::write(file, std::string("with\0nul", 8), 0644), 0);
    EXPECT_EQ(contents(file), std::string("with\0nul", 8));
    EXPECT_EQ(modeOf(file), 0644u);
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    test::TempDir dir;
    const fs::path outside = dir.path() / "outside.txt";
    std::ofstream(outside) << "keep";
    const fs::path link = dir.path() / "target.txt";
    fs::create_symlink(outside, link);
    ASSERT_EQ(AtomicFile::write(link, "fresh"), 0);
    // is_symlink looks at the link itself, whereas contents would follow it and read "fresh" even
    // after a write through the link.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(contents(link), "fresh");
    EXPECT_EQ(contents(outside), "keep");
}

// A file the user saves: new, 0666 less the umask; saved over, its own mode.
TEST(AtomicFile, AUserFileGetsTheUmasksModeOrKeepsItsOwn) {
    test::TempDir dir;
    struct Case {
        mode_t umask;
        std::optional<mode_t> existing;
        mode_t expected;
    };
    int n = 0;
    // New files get 0666 & ~022 = 0644 and 0666 & ~077 = 0600. Treated as new, the existing 0604
    // would become 0640 under umask 027, and 0755 would become 0666 under umask 0.
    for (const Case& c : {Case{022, std::nullopt, 0644}, Case{077, std::nullopt, 0600}, Case{027, 0604, 0604},
                          Case{0, 0755, 0755}}) {
        const fs::path file = dir.path() / ("saved" + std::to_string(++n) + ".md");
        if (c.existing) {
            std::ofstream(file) << "old";
            ::chmod(file.c_str(), *c.existing);
        }
        // The umask belongs to the whole process, so the old one is put back before the checks and
        // the next round.
        const mode_t before = ::umask(c.umask);
        AtomicFile::replaceUserFile(file, "new");
        ::umask(before);
        EXPECT_EQ(contents(file), "new");
        EXPECT_EQ(modeOf(file), c.expected) << "umask " << std::oct << c.umask;
    }
    EXPECT_EQ(entries(dir.path()), 4u) << "no temporary left";
    EXPECT_THROW(AtomicFile::replaceUserFile(dir.path() / "missing" / "x.md", "x"), fs::filesystem_error);
}

// A file another program owns: written where its link points, its mode and
// the link kept; it must exist and be a regular file.
TEST(AtomicFile, AnExistingFileIsWrittenThroughItsLinkKeepingItsMode) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "real");
    const fs::path file = dir.path() / "real" / "work.ics";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0640);
    const fs::path link = dir.path() / "work.ics";
    fs::create_symlink(file, link);
    for (const fs::path& target : {link, file}) {
        ASSERT_EQ(AtomicFile::write(target, "new " + target.filename().string(), AtomicFile::FileMode::existingFile()), 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(contents(file), "new " + target.filename().string());
        EXPECT_EQ(modeOf(file), 0640u);
    }
    // Link and file live in different folders, so a temporary made beside the real file would be
    // counted here.
    EXPECT_EQ(entries(dir.path() / "real"), 1u) << "no temporary left";
    EXPECT_EQ(AtomicFile::write(dir.path() / "missing.ics", "x", AtomicFile::FileMode::existingFile()), ENOENT);
    EXPECT_EQ(AtomicFile::write(dir.path() / "real", "x", AtomicFile::FileMode::existingFile()), EISDIR);
    EXPECT_FALSE(fs::exists(dir.path() / "missing.ics"));
}

// Scratch files skip the flushes only: the same whole replacement.
TEST(AtomicFile, AScratchFileIsReplacedWhole) {
    test::TempDir dir;
    const fs::path sheet = dir.path() / "page-0.html";
    std::ofstream(sheet) << "an older and longer sheet";
    ASSERT_EQ(AtomicFile::write(sheet, "<p>", 0600, AtomicFile::Durability::scratch), 0);
    EXPECT_EQ(contents(sheet), "<p>");
    EXPECT_EQ(modeOf(sheet), 0600u);
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, FailuresLeaveTheFolderAsItWas) {
    test::TempDir dir;
    EXPECT_EQ(AtomicFile::write(dir.path() / "missing" / "file.txt", "x"), ENOENT);
    // A folder in the target's place: the rename fails after the write.
    fs::create_directory(dir.path() / "taken");
    std::ofstream(dir.path() / "taken" / "inner") << "x";
    // Only failure is asked for, not a particular errno. The one entry left is "taken" itself.
    EXPECT_NE(AtomicFile::write(dir.path() / "taken", "x"), 0);
    EXPECT_EQ(entries(dir.path()), 1u);
    EXPECT_THROW(AtomicFile::replace(dir.path() / "taken", "x"), fs::filesystem_error);
    EXPECT_EQ(contents(dir.path() / "taken" / "inner"), "x");
}

}  // namespace
}  // namespace corvelane
