// Where the snapshot file lives and how it is written and read back: the
// app-group folder lookup under the XDG data folder, atomic replacement, and
// every way a read can find nothing usable.
#include "core/snapshot/WidgetSnapshotCodec.h"
#include "core/snapshot/WidgetSnapshotStore.h"
#include "support/TempDir.h"
#include "widget/TodayWidgetEnvironment.h"

#include "widget/TodayWidgetPrinters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace corvelane {
namespace {

namespace fs = std::filesystem;

// The identifier doubles as the folder's name: the lookup is expected to answer base / group, and
// one test blocks it with a plain file of that name.
const std::string group = WidgetSnapshotStore::appGroupIdentifier;

// The mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray special
// bit also fails a comparison with 0700. If stat fails, the zeroed struct makes the result 0.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Replaces whatever the file held. The stream closes on return, so the bytes are there for the
// next read.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Directory order is unspecified, so the names are sorted before they are compared with a fixed
// list. Dot files are listed too, so a hidden leftover would show.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One title is multi-byte UTF-8, and one task is open and the other completed, so a round trip
// exercises both.
const TodaySnapshot sample{"wsp_a", "2026-03-01T08:00:00Z", {{"tsk_1", "一", false}, {"tsk_2", "two", true}}};

TEST(TodayWidgetContainer, UsesTheDataFolderTheEnvironmentNames) {
    test::TempDir temp;
    struct Case {
        const char* name;
        std::optional<std::string> dataHome;
        fs::path expectedBase;
    };
    // Only an absolute path is taken. Unset, empty and relative values all fall back to
    // .local/share under HOME, so "relative/data" must not be resolved against the working
    // directory.
    const std::vector<Case> cases = {
        {"absolute XDG_DATA_HOME", (temp.path() / "data").string(), temp.path() / "data"},
        {"unset XDG_DATA_HOME", std::nullopt, temp.path() / "home" / ".local" / "share"},
        {"empty XDG_DATA_HOME", std::string(), temp.path() / "home" / ".local" / "share"},
        {"relative XDG_DATA_HOME", std::string("relative/data"), temp.path() / "home" / ".local" / "share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnvironment environment;
        environment.set("HOME", (temp.path() / "home").string());
        environment.set("XDG_DATA_HOME", c.dataHome);
        auto folder = XDGAppGroupContainer().containerFolder(group);
        // Has to stop the test on failure, because the next lines dereference the folder.
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(*folder, c.expectedBase / group);
        // Nothing in this test creates the folder, so its presence shows that the lookup did.
        EXPECT_TRUE(fs::is_directory(*folder));
        EXPECT_EQ(WidgetSnapshotStore::url(XDGAppGroupContainer()), c.expectedBase / group / "today-snapshot.json");
    }
}

TEST(TodayWidgetContainer, CreatesMissingFoldersPrivateAndLeavesExistingOnes) {
    test::TempDir temp;
    test::ScopedEnvironment environment;
    // The explicit chmod fixes the mode whatever the umask is, so the 0755 checked below can
    // change only if the lookup touches this folder.
    fs::create_directories(temp.path() / "shared");
    ::chmod((temp.path() / "shared").c_str(), 0755);
    // Three levels are missing here: new, data and the group folder. Each must come out as 0700,
    // not just the last one.
    environment.set("XDG_DATA_HOME", (temp.path() / "shared" / "new" / "data").string());

    auto folder = XDGAppGroupContainer().containerFolder(group);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(modeOf(*folder), 0700u);
    EXPECT_EQ(modeOf(temp.path() / "shared" / "new" / "data"), 0700u);
    EXPECT_EQ(modeOf(temp.path() / "shared" / "new"), 0700u);
    EXPECT_EQ(modeOf(temp.path() / "shared"), 0755u);

    // A second lookup finds the same folder and changes nothing.
    ::chmod(folder->c_str(), 0750);
    EXPECT_EQ(XDGAppGroupContainer().containerFolder(group), folder);
    // 0750 differs from the 0700 of a new folder, so a lookup that reset the mode of a folder it
    // finds would fail here.
    EXPECT_EQ(modeOf(*folder), 0750u);
}

TEST(TodayWidgetContainer, AnswersNoneWhenTheFolderCannotBeHad) {
    test::TempDir temp;
    test::ScopedEnvironment environment;
    writeFile(temp.path() / "a-file", "x");
    fs::create_directories(temp.path() / "data");
    writeFile(temp.path() / "data" / group, "not a folder");

    // The parent is a regular file, so no folder can be created below it.
    environment.set("XDG_DATA_HOME", (temp.path() / "a-file" / "below").string());
    EXPECT_EQ(XDGAppGroupContainer().containerFolder(group), std::nullopt);

    // This data folder is usable, but the group's name in it is taken by a file, which must be
    // neither accepted nor replaced.
    environment.set("XDG_DATA_HOME", (temp.path() / "data").string());
    EXPECT_EQ(XDGAppGroupContainer().containerFolder(group), std::nullopt);
    // None of these names one folder directly inside the data folder: the empty name and "." mean
    // the data folder itself, ".." its parent, and "a/b" a nested path.
    for (const char* bad : {"", ".", "..", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(XDGAppGroupContainer().containerFolder(bad), std::nullopt);
    }
    // Only the planted file remains. A lookup that had created "a/b" would have left "a" here.
    EXPECT_EQ(namesIn(temp.path() / "data"), std::vector<std::string>{group});
}

TEST(TodayWidgetStore, WritesTheEncodedBytesAndReadsThemBack) {
    test::TempDir temp;
    FixedAppGroupContainer container(temp.path());
    WidgetSnapshotStore::write(sample, container);

    EXPECT_EQ(readFile(temp.path() / "today-snapshot.json"), WidgetSnapshotCodec::encode(sample));
    EXPECT_EQ(WidgetSnapshotStore::read(container), sample);
    // The temporary file went into the rename.
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"today-snapshot.json"});
    EXPECT_EQ(modeOf(temp.path() / "today-snapshot.json"), 0600u);
}

TEST(TodayWidgetStore, AWriteReplacesTheWholeFileAndAFailedOneChangesNothing) {
    test::TempDir temp;
    FixedAppGroupContainer container(temp.path());
    // The old content is far longer than the encoded sample. Overwriting in place without
    // truncating would leave a tail of x behind it, and the read would not give the sample back.
    writeFile(temp.path() / "today-snapshot.json", std::string(4096, 'x'));
    WidgetSnapshotStore::write(sample, container);
    EXPECT_EQ(WidgetSnapshotStore::read(container), sample);

    // The byte FF cannot occur in UTF-8, so this snapshot has no valid encoding. The write must
    // return without throwing, keep the earlier file and leave no temporary one.
    TodaySnapshot unwritable{"w", "g", {{"1", "bad \xFF", false}}};
    WidgetSnapshotStore::write(unwritable, container);
    EXPECT_EQ(WidgetSnapshotStore::read(container), sample);
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"today-snapshot.json"});
}

TEST(TodayWidgetStore, WritesNothingWithoutAFolder) {
    test::TempDir temp;
    WidgetSnapshotStore::write(sample, FixedAppGroupContainer(std::nullopt));
    // No folder is made for the file.
    WidgetSnapshotStore::write(sample, FixedAppGroupContainer(temp.path() / "missing"));
    EXPECT_FALSE(fs::exists(temp.path() / "missing"));
    EXPECT_EQ(WidgetSnapshotStore::url(FixedAppGroupContainer(std::nullopt)), std::nullopt);
}

TEST(TodayWidgetStore, ReadsEmptyWhenNothingUsableIsThere) {
    test::TempDir temp;
    EXPECT_EQ(WidgetSnapshotStore::read(FixedAppGroupContainer(std::nullopt)), TodaySnapshot::empty());
    EXPECT_EQ(WidgetSnapshotStore::read(FixedAppGroupContainer(temp.path() / "missing")), TodaySnapshot::empty());

    struct Case {
        const char* name;
        // A plain function pointer is enough because no maker captures anything. The void return
        // is what allows ASSERT_EQ inside one.
        void (*make)(const fs::path& file);
    };
    const std::vector<Case> cases = {
        {"no file", [](const fs::path&) {}},
        {"an empty file", [](const fs::path& file) { writeFile(file, ""); }},
        {"a folder in the file's place", [](const fs::path& file) { fs::create_directory(file); }},
        // A pipe nobody writes to would block a plain read for ever.
        {"a pipe in the file's place", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to a folder", [](const fs::path& file) { fs::create_directory_symlink("/", file); }},
        {"50 MB of junk", [](const fs::path& file) {
             std::string junk;
             junk.reserve(50u * 1024 * 1024);
             // The product wraps at 32 bits and the shift keeps its top byte: 0 gives 00, 1 gives
             // 9E, 2 gives 3C. The bytes vary, yet are the same on each run.
             for (unsigned i = 0; junk.size() < 50u * 1024 * 1024; ++i) junk += static_cast<char>((i * 2654435761u) >> 24);
             writeFile(file, junk);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so a pipe or link made for one cannot stand in the way of
        // the next.
        test::TempDir folder;
        c.make(folder.path() / "today-snapshot.json");
        EXPECT_EQ(WidgetSnapshotStore::read(FixedAppGroupContainer(folder.path())), TodaySnapshot::empty());
    }
}

TEST(TodayWidgetStore, ReadsThroughALinkToAFile) {
    test::TempDir temp;
    // The counterpart of the link to a folder above: a link is followed, and what counts is that
    // it ends at a regular file.
    writeFile(temp.path() / "elsewhere.json", WidgetSnapshotCodec::encode(sample));
    fs::create_symlink(temp.path() / "elsewhere.json", temp.path() / "today-snapshot.json");
    EXPECT_EQ(WidgetSnapshotStore::read(FixedAppGroupContainer(temp.path())), sample);
}

}  // namespace
}  // namespace corvelane
