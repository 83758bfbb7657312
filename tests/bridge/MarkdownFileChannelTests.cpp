// The markdown folder channels over real folders: where the writer puts each
// entry and what it refuses, the folder read's choice of files, faults met
// through the file seam (an unreadable folder or file, a read-only or full
// disk: the tests run as root, where mode bits stop nothing), and the
// workspace export written and read back.
#include "ReadsFixture.h"
#include "app/bridge/FileChannelError.h"
#include "app/bridge/MarkdownExportPreview.h"
#include "app/bridge/MarkdownFiles.h"
#include "app/sources/markdown/MarkdownExportBuilder.h"
#include "core/base/TimeText.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sys/stat.h>

namespace corvelane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Tree = std::map<std::string, std::string>;

// A file that can't be opened reads as an empty text, so a missing file and an empty one look the
// same here.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parents are made first because ofstream creates files but no folders.
void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file below `root` (links neither followed nor listed) by
// its relative path, with its bytes.
Tree treeOf(const fs::path& root) {
    Tree tree;
    // A missing folder gives the same empty tree as an empty one. Without this check the iterator
    // would throw.
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // is_regular_file follows links and is true for a link to a file, so links have to be
        // ruled out separately.
        if (entry.is_regular_file() && !entry.is_symlink()) {
            tree[fs::relative(entry.path(), root).string()] = bytesOf(entry.path());
        }
    }
    return tree;
}

// Returns the message so that tests can compare its start. The text for a normal return matches
// none of the expected starts, so work that wrongly succeeds fails the comparison as well.
std::string failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no failure>";
}

// The closing space ends the number, so that a code of 2 is not taken for the start of 21.
std::string domainLine(int errnoCode) { return "Error Domain=CorvelaneFile Code=" + std::to_string(errnoCode) + " "; }

// The system's files, with one failure armed for the paths it names.
class FaultyFiles : public LocalFiles {
public:
    // Paths are matched as exact text, so a test must spell them the way the folder read builds
    // them: the base without a trailing slash, then "/" and the name.
    std::set<std::string> unlistable;  // listFolder fails with EACCES
    std::set<std::string> unreadable;  // readFile fails with EACCES
    bool readOnly = false;             // new folders and files fail with EROFS
    // The default of -1 arms nothing. 0 fails the first write.
    int writesBeforeFull = -1;         // after this many whole writes, ENOSPC
    int openFiles = 0;                 // files and folders open now
    // The highest value `openFiles` reached, taken when a folder is opened. createFileIn raises
    // `openFiles` but not this.
    int mostOpen = 0;

    int listFolder(const std::string& path, std::vector<std::string>& names) override {
        return unlistable.count(path) ? EACCES : LocalFiles::listFolder(path, names);
    }
    int readFile(const std::string& path, std::string& bytes) override {
        return unreadable.count(path) ? EACCES : LocalFiles::readFile(path, bytes);
    }
    int makeFolder(const std::string& path) override { return readOnly ? EROFS : LocalFiles::makeFolder(path); }
    int openFolder(const std::string& path, int& descriptor) override {
        const int failure = LocalFiles::openFolder(path, descriptor);
        // Counted after success only, since a failed open leaves no descriptor that would be
        // closed later and bring the count down again.
        if (failure == 0) mostOpen = std::max(mostOpen, ++openFiles);
        return failure;
    }
    int closeFolder(int descriptor) override {
        // Counted down whatever the system's close returns, so the balance shows that close was
        // called once for each open.
        --openFiles;
        return LocalFiles::closeFolder(descriptor);
    }
    int createFileIn(int folder, const std::string& name, int& descriptor) override {
        // Fails before the system is asked, so nothing appears on disk and the count stays as it
        // was.
        if (readOnly) return EROFS;
        const int failure = LocalFiles::createFileIn(folder, name, descriptor);
        if (failure == 0) ++openFiles;
        return failure;
    }
    int writeAll(int descriptor, std::string_view bytes) override {
        // With 1 armed, the first call finds 1, lowers it to 0 and writes; the second finds 0 and
        // returns ENOSPC with none of its bytes written. A negative value passes both checks and
        // is never lowered.
        if (writesBeforeFull == 0) return ENOSPC;
        if (writesBeforeFull > 0) --writesBeforeFull;
        return LocalFiles::writeAll(descriptor, bytes);
    }
    int closeFile(int descriptor) override {
        --openFiles;
        return LocalFiles::closeFile(descriptor);
    }
};

// Gives the tests a target folder with links planted in it and, beside it, an `outside` folder
// that must stay as it is. Both lie in a folder of their own below the fixture's temporary folder,
// so a test can list everything that stands next to the target.
class MarkdownFileChannelsTest : public ReadsTest {
protected:
    fs::path root() const { return folders.dir().path() / "files"; }
    fs::path target() const { return root() / "target"; }
    fs::path outside() const { return root() / "outside"; }

    void SetUp() override {
        put(outside() / "victim.md", "untouched");
        fs::create_directories(target() / "sub");
        // Three links for the writer to meet: "out" leads to a folder outside the target, "inlink"
        // to a folder within it, and "link.md" to a file outside, whose bytes would change if a
        // write went through the link.
        fs::create_directory_symlink(outside(), target() / "out");
        fs::create_directory_symlink(target() / "sub", target() / "inlink");
        fs::create_symlink(outside() / "victim.md", target() / "link.md");
    }

    // Sends the request under "input" with the fixture's target.
    json write(const json& files, const std::string& channel = "write_markdown_export_to_directory") {
        return call(channel, {{"input", {{"target_dir", target().string()}, {"files", files}}}});
    }
};

TEST_F(MarkdownFileChannelsTest, WriterPlacesEachEntryInsideTheTarget) {
    struct Case {
        std::string path;
        std::string content;
        std::optional<std::string> landsAt;  // relative to the target; none when skipped
    };
    // The path is judged by where it ends up, not by how it looks. A leading slash is dropped, "."
    // and empty parts vanish, and a path that climbs above the target is skipped. A linked folder
    // is accepted when it leads back inside, so "inlink/kept.md" lands in "sub", and skipped when
    // it leads out. A link in the place of the file itself is replaced and not written through.
    const std::vector<Case> cases = {
        {"", "empty path", std::nullopt},
        {"a.md", "hé", "a.md"},
        {"notes/2024/day.md", "day", "notes/2024/day.md"},
        {"../outside.md", "up", std::nullopt},
        {"/abs.md", "abs", "abs.md"},
        {"a/../../x.md", "up twice", std::nullopt},
        {"out/escape.md", "through a link out", std::nullopt},
        {"inlink/kept.md", "through a link in", "sub/kept.md"},
        {"link.md", "replaces the link", "link.md"},
        {"./dot//twice.md", "dots", "dot/twice.md"},
    };
    const Tree outsideBefore = treeOf(outside());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Taken anew for each case, because the files of earlier cases stay in the same target.
        const Tree before = treeOf(target());
        json reply = write(json::array({{{"path", c.path}, {"content", c.content}}}));
        // A skipped entry still counts as a file in the reply; its bytes do not, as the check on
        // "bytes" below shows.
        EXPECT_EQ(reply["files"], 1);
        EXPECT_EQ(reply["target_dir"], target().string());
        Tree expected = before;
        if (c.landsAt) expected[*c.landsAt] = c.content;
        EXPECT_EQ(reply["bytes"], c.landsAt ? c.content.size() : 0u);
        EXPECT_EQ(treeOf(target()), expected);
        EXPECT_EQ(treeOf(outside()), outsideBefore) << "a file landed outside the target";
        // "../outside.md" would land beside the target, in a folder that neither of the two trees
        // covers, so its names are checked as well.
        std::set<std::string> besideTarget;
        for (const auto& entry : fs::directory_iterator(root())) besideTarget.insert(entry.path().filename());
        EXPECT_EQ(besideTarget, (std::set<std::string>{"outside", "target"}));
    }
    // symlink_status looks at the entry itself; a plain status would follow a link and report the
    // file behind it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target() / "link.md"))) << "the link itself is replaced";
    EXPECT_EQ(bytesOf(target() / "a.md").size(), 3u) << "\"hé\" is three UTF-8 bytes";
}

TEST_F(MarkdownFileChannelsTest, OneRequestCountsEveryEntryAndTheLastWriteWins) {
    // All six entries count as files. The bytes are 5 for "first", 1 for "8" and 6 for "second",
    // 12 in all: text that is later written over still counts, and the skipped entries add
    // nothing.
    json files = json::array({{{"path", "twice.md"}, {"content", "first"}},
                              {{"path", ""}, {"content", "skipped"}},
                              {{"path", "../x.md"}, {"content", "skipped"}},
                              {{"content", "no path"}},
                              {{"path", 7}, {"content", 8}},
                              {{"path", "twice.md"}, {"content", "second"}}});
    json reply = write(files);
    EXPECT_EQ(reply, (json{{"files", 6}, {"bytes", 12}, {"target_dir", target().string()}}));
    EXPECT_EQ(bytesOf(target() / "twice.md"), "second");
    EXPECT_EQ(bytesOf(target() / "7"), "8") << "numbers are written in their text form";
    for (const auto& entry : fs::directory_iterator(target())) {
        // rfind from position 0 tests the start of the name. The listing includes dot files, so a
        // leftover temporary file would be seen.
        EXPECT_EQ(entry.path().filename().string().rfind(".corvelane-", 0), std::string::npos)
            << "a temporary file was left: " << entry.path();
    }
}

TEST_F(MarkdownFileChannelsTest, RequestsThatWriteNothingOrAreRefused) {
    // One entry that is not an object voids the whole list, so "a.md" beside "b.md" is not written
    // either. `exportToo` is false where the fault lies in "files", which the workspace export
    // does not use. The texts with a NUL are built with their length, 7 and 11, because a
    // constructor without it would stop at the NUL.
    struct Case {
        const char* name;
        json payload;
        std::string failure;  // the start of the error line; empty when the reply is {"files": 0, ...}
        bool exportToo;       // the workspace export's write fails the same way
    } cases[] = {
        {"files not a list", {{"target_dir", target().string()}, {"files", "a.md"}}, "", false},
        {"a list with a text in it",
         {{"target_dir", target().string()}, {"files", json::array({{{"path", "a.md"}}, "b.md"})}}, "", false},
        {"no target", {{"files", json::array({{{"path", "a.md"}}})}}, "invalidField(\"target_dir\")", true},
        {"empty target", {{"target_dir", ""}, {"files", json::array({{{"path", "a.md"}}})}},
         "invalidField(\"target_dir\")", true},
        {"a number as target", {{"target_dir", 5}, {"files", json::array({{{"path", "a.md"}}})}},
         "invalidField(\"target_dir\")", true},
        {"a target that is a file",
         {{"target_dir", (outside() / "victim.md").string()},
          {"files", json::array({{{"path", "a.md"}, {"content", "x"}}})}},
         domainLine(ENOTDIR), true},
        {"a parent that is a file",
         {{"target_dir", outside().string()},
          {"files", json::array({{{"path", "victim.md/a.md"}, {"content", "x"}}})}},
         domainLine(ENOTDIR), false},
        // A NUL would cut the path the system sees: nothing of the request
        // is written, the entries before it neither.
        {"a NUL in an entry's path",
         {{"target_dir", target().string()},
          {"files", json::array({{{"path", "first.md"}, {"content", "x"}},
                                 {{"path", std::string("nul\0.md", 7)}, {"content", "y"}}})}},
         "invalidField(\"path\")", false},
        {"a NUL in the target",
         {{"target_dir", target().string() + std::string("\0/elsewhere", 11)},
          {"files", json::array({{{"path", "a.md"}, {"content", "x"}}})}},
         "invalidField(\"target_dir\")", true},
    };
    const Tree targetBefore = treeOf(target());
    const Tree outsideBefore = treeOf(outside());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failure.empty()) {
            // The channel takes its fields bare or under "input", and an unusable list gives 0
            // files both ways.
            EXPECT_EQ(call("write_markdown_export_to_directory", c.payload)["files"], 0);
            EXPECT_EQ(call("write_markdown_export_to_directory", {{"input", c.payload}})["files"], 0);
        } else {
            std::vector<std::string> channels = {"write_markdown_export_to_directory"};
            if (c.exportToo) channels.emplace_back("write_database_markdown_export_to_directory");
            for (const auto& channel : channels) {
                const std::string failure = failureOf([&] { call(channel, {{"input", c.payload}}); });
                // The start alone is compared, so an error line may go on after the part given in
                // the table.
                EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << channel << ": " << failure;
            }
        }
        // Checked after refusals too: "first.md" stands before the entry with the NUL and must not
        // have been written.
        EXPECT_EQ(treeOf(target()), targetBefore);
        EXPECT_EQ(treeOf(outside()), outsideBefore);
    }
}

TEST_F(MarkdownFileChannelsTest, WriterMakesMissingFoldersAndGivesFilesTheUsersMode) {
    // New files get 0666 without the mask's bits: 022 gives 0644, 027 gives 0640 and 077 gives
    // 0600. A temporary file's usual private mode of 0600 would pass under the last mask alone.
    for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        // A new folder each time: a file written over would keep its mode.
        const fs::path deep = root() / ("new" + std::to_string(mask)) / "deeper" / "target";
        // The mask belongs to the whole process. It is set back right after the call, before the
        // assertions, because a failing ASSERT returns at once and would leave it changed for
        // later tests.
        const mode_t previous = ::umask(mask);
        json reply = call("write_markdown_export_to_directory",
                          {{"target_dir", deep.string()},
                           {"files", json::array({{{"path", "a/b.md"}, {"content", "mode"}}})}});
        ::umask(previous);
        EXPECT_EQ(reply["bytes"], 4);
        struct stat info {};
        ASSERT_EQ(::stat((deep / "a" / "b.md").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    }
}

// Written over, a file keeps its mode; a link written over is replaced by a
// new file of the user's mode, and what it named keeps its mode and bytes.
TEST_F(MarkdownFileChannelsTest, WriterKeepsTheModeOfAFileItWritesOver) {
    // The two files need different modes from the start: "plan.md" is given 0604, which a new file
    // under the mask 022 would not have (0644), so a kept mode can be told from a fresh one.
    const fs::path folder = root() / "kept";
    fs::create_directories(folder);
    std::ofstream(folder / "plan.md") << "old";
    ::chmod((folder / "plan.md").c_str(), 0604);
    const fs::path named = root() / "named.md";
    std::ofstream(named) << "named";
    ::chmod(named.c_str(), 0600);
    // The link names a file outside the request's folder with mode 0600. A write or a chmod that
    // followed the link would show there.
    fs::create_symlink(named, folder / "link.md");
    const mode_t previous = ::umask(022);
    json reply = call("write_markdown_export_to_directory",
                      {{"target_dir", folder.string()},
                       {"files", json::array({{{"path", "plan.md"}, {"content", "new"}},
                                              {{"path", "link.md"}, {"content", "file"}}})}});
    ::umask(previous);
    // 3 bytes of "new" and 4 of "file".
    EXPECT_EQ(reply["bytes"], 7);
    // lstat does not follow links, so the mode is that of the entry itself. 07777 also takes in
    // the set-id and sticky bits, which must not appear.
    auto modeOf = [](const fs::path& file) {
        struct stat info {};
        EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
        return info.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(folder / "plan.md"), 0604u);
    EXPECT_EQ(bytesOf(folder / "plan.md"), "new");
    EXPECT_FALSE(fs::is_symlink(folder / "link.md"));
    EXPECT_EQ(modeOf(folder / "link.md"), 0644u);
    EXPECT_EQ(modeOf(named), 0600u);
    EXPECT_EQ(bytesOf(named), "named");
}

TEST_F(MarkdownFileChannelsTest, WriterFaultsEndTheRequestAndKeepWhatWasWritten) {
    // The order matters: with one write allowed, "one.md" is finished, "two.md" meets the full
    // disk, and "deeper/three.md" is not reached.
    const json files = json::array({{{"path", "one.md"}, {"content", "1"}},
                                    {{"path", "two.md"}, {"content", "2"}},
                                    {{"path", "deeper/three.md"}, {"content", "3"}}});
    // `kept` is the whole folder after the failure, so a half-written or temporary file would show
    // as an extra entry.
    struct Case {
        const char* name;
        std::function<void(FaultyFiles&)> arm;
        int errnoCode;
        Tree kept;
    } cases[] = {
        {"full after one file", [](FaultyFiles& f) { f.writesBeforeFull = 1; }, ENOSPC, {{"one.md", "1"}}},
        {"full at once", [](FaultyFiles& f) { f.writesBeforeFull = 0; }, ENOSPC, {}},
        {"read-only", [](FaultyFiles& f) { f.readOnly = true; }, EROFS, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root() / c.name;
        // Made straight through the file system, not through the faulty files, so the target
        // exists before a fault is armed.
        fs::create_directories(folder);
        FaultyFiles faulty;
        c.arm(faulty);
        // Calls the writer directly, as the faults are passed in as an argument that a call by
        // channel name does not carry. The fields are given bare, without "input".
        const std::string failure = failureOf(
            [&] { writeMarkdownFiles({{"target_dir", folder.string()}, {"files", files}}, faulty); });
        EXPECT_EQ(failure.rfind(domainLine(c.errnoCode), 0), 0u) << failure;
        EXPECT_EQ(treeOf(folder), c.kept) << "no temporary file stays and written files are kept";
        // Each descriptor opened before the failure was closed on the way out.
        EXPECT_EQ(faulty.openFiles, 0);
    }
}

TEST_F(MarkdownFileChannelsTest, ARequestOverManyFoldersKeepsFewOpen) {
    json files = json::array();
    Tree expected;
    // Each entry has a folder of its own, 300 in all, so a writer that kept them all open until
    // the end would reach at least that number.
    for (int i = 0; i < 300; ++i) {
        const std::string path = "f" + std::to_string(i) + "/n.md";
        files.push_back({{"path", path}, {"content", std::to_string(i)}});
        expected[path] = std::to_string(i);
    }
    FaultyFiles counted;
    const fs::path folder = root() / "many";
    writeMarkdownFiles({{"target_dir", folder.string()}, {"files", files}}, counted);
    EXPECT_EQ(treeOf(folder), expected);
    EXPECT_EQ(counted.openFiles, 0);
    // An upper limit and not an exact count: the writer may keep some folders open between
    // entries, but their number must not grow with the request.
    EXPECT_LE(counted.mostOpen, 130);
}

TEST_F(MarkdownFileChannelsTest, FolderReadTakesMarkdownFilesOnly) {
    // What the read leaves out: ".markdown" files, hidden files, anything below a hidden folder,
    // and links to files or folders. A folder named "x.md" is still walked as a folder. The link
    // "loop" points back at the top, so a read that followed folder links would go round in it.
    const fs::path picked = root() / "picked";
    put(picked / "a.md", "A");
    put(picked / "b.MD", "B");
    put(picked / "c.markdown", "C");
    put(picked / ".hidden.md", "H");
    put(picked / ".git" / "e.md", "E");
    put(picked / "sub" / "d.md", "D");
    put(picked / "x.md" / "inner.md", "I");
    put(outside() / "other.md", "O");
    fs::create_symlink(outside() / "other.md", picked / "link.md");
    fs::create_directory_symlink(outside(), picked / "linkdir");
    fs::create_directory_symlink(picked, picked / "sub" / "loop");
    const std::string base = picked.string();
    // The order is part of the result: entries come sorted by path, and "extension" keeps the case
    // of the name, as "b.MD" shows.
    const json expected = json::array({
        {{"path", base + "/a.md"}, {"content", "A"}, {"extension", "md"}},
        {{"path", base + "/b.MD"}, {"content", "B"}, {"extension", "MD"}},
        {{"path", base + "/sub/d.md"}, {"content", "D"}, {"extension", "md"}},
        {{"path", base + "/x.md/inner.md"}, {"content", "I"}, {"extension", "md"}},
    });
    EXPECT_EQ(call("read_markdown_directory_for_import", {{"path", base}}), expected);
    // Trailing slashes are dropped, or the paths in the reply would contain them and differ from
    // the list above.
    EXPECT_EQ(call("read_markdown_directory_for_import", {{"path", base + "//"}}), expected);
    EXPECT_EQ(call("read_markdown_directory_for_import", {{"input", {{"path", base}}}, {"path", base}}), expected)
        << "the path is the payload's own";

    FaultyFiles faulty;
    faulty.unlistable.insert(base + "/sub");
    json withoutSub = expected;
    // Index 2 is "sub/d.md", the one expected file below the folder that can't be listed.
    withoutSub.erase(2);
    EXPECT_EQ(readMarkdownDirectory(base, faulty), withoutSub) << "an unreadable folder is passed over";
    faulty.unlistable.insert(base);
    // Even the picked folder itself gives an empty list when it can't be listed, not an error.
    EXPECT_EQ(readMarkdownDirectory(base, faulty), json::array());
}

TEST_F(MarkdownFileChannelsTest, FolderReadFailuresAndEmptyReplies) {
    const fs::path picked = root() / "picked";
    put(picked / "a.md", "fine");
    // A lone 0xE9 byte at the end of a text is not valid UTF-8. This one file makes the whole read
    // fail, though "a.md" beside it is fine.
    put(picked / "z.md", "caf\xe9");
    // A path that is missing or names a file gives an empty list; a "path" field that is absent,
    // empty or not a text is an error.
    struct Case {
        const char* name;
        json payload;
        std::string failure;  // empty: the reply is []
    } cases[] = {
        {"not UTF-8", {{"path", picked.string()}}, "Error Domain=CorvelaneJSON Code=1 "},
        {"missing folder", {{"path", (root() / "missing").string()}}, ""},
        {"a file", {{"path", (picked / "a.md").string()}}, ""},
        {"no path", json::object(), "invalidField(\"path\")"},
        {"empty path", {{"path", ""}}, "invalidField(\"path\")"},
        {"a number as path", {{"path", 7}}, "invalidField(\"path\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failure.empty()) {
            EXPECT_EQ(call("read_markdown_directory_for_import", c.payload), json::array());
        } else {
            const std::string failure = failureOf([&] { call("read_markdown_directory_for_import", c.payload); });
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
        }
    }
    // Removed because its bytes would fail the read by themselves and hide the fault tested next.
    fs::remove(picked / "z.md");
    FaultyFiles faulty;
    faulty.unreadable.insert((picked / "a.md").string());
    const std::string failure = failureOf([&] { readMarkdownDirectory(picked.string(), faulty); });
    // A file that was found but can't be read fails the whole read, unlike a folder that can't be
    // listed, which is passed over.
    EXPECT_EQ(failure.rfind(domainLine(EACCES), 0), 0u) << failure;
}

// The document's own export time, checked to lie within the call.
std::string exportedAtOf(const std::string& document, const std::string& before, const std::string& after) {
    const std::string key = "exported-at: ";
    const auto start = document.find(key);
    if (start == std::string::npos) return {};
    // Takes the 20 characters after the key as the time. They are checked by parsing them and then
    // compared as text with the times noted before and after the call, so no clock has to be
    // fixed.
    const std::string at = document.substr(start + key.size(), 20);
    EXPECT_TRUE(parseUTCTimeText(at).has_value()) << at;
    EXPECT_LE(before, at);
    EXPECT_LE(at, after);
    return at;
}

TEST_F(MarkdownFileChannelsTest, PreviewHoldsTheWholeWorkspaceInOneEntry) {
    // The time is noted on both sides of the call. exportedAtOf then takes the document's own time
    // and checks it against them, and the expected document is built with that time, so the rest
    // can be compared exactly.
    const std::string beforeEmpty = currentUTCTimeText();
    json empty = call("preview_database_markdown_export");
    const std::string afterEmpty = currentUTCTimeText();
    ASSERT_EQ(empty["files"].size(), 1u);
    EXPECT_EQ(empty["files"][0]["path"], "Corvelane Export.md");
    const std::string emptyDocument = empty["files"][0]["content"];
    EXPECT_EQ(emptyDocument,
              MarkdownExportBuilder::build({}, {}, {}, {}, {}, exportedAtOf(emptyDocument, beforeEmpty, afterEmpty)));

    // One archived task here and one task in another workspace below: the single task in the
    // records must be the archived one.
    auto archived = gateway->createTask("Archived task", workspace, "local");
    gateway->archiveTask(archived.id, workspace, archived.revision);
    gateway->createNote("Plan", "body line\nsecond", workspace, false, false);
    call("create_database_customer", {{"input", {{"display_name", "Ann"}}}});
    gateway->createTask("Elsewhere", "wsp_other", "local");

    const std::string before = currentUTCTimeText();
    // The payload carries a "files" list this time; the reply is the same kind of preview, built
    // from the store.
    json preview = call("preview_database_markdown_export", {{"files", json::array()}});
    const std::string after = currentUTCTimeText();
    const std::string document = preview["files"][0]["content"];
    const auto records = readMarkdownExportRecords(*store, workspace);
    EXPECT_EQ(records.tasks.size(), 1u) << "archived rows are exported, other workspaces are not";
    EXPECT_EQ(records.customers.size(), 1u);
    // Rebuilds the preview from the records read straight from the store, with the document's own
    // time, and compares the whole reply.
    EXPECT_EQ(preview, markdownExportPreview(records, exportedAtOf(document, before, after)));
    EXPECT_NE(document.find("Archived task"), std::string::npos);
    EXPECT_EQ(document.find("Elsewhere"), std::string::npos);
}

TEST_F(MarkdownFileChannelsTest, ExportWrittenAndReadBackEqualsThePreview) {
    gateway->createTask("Call back", workspace, "local");
    // A heading, a task box and a letter of two bytes, so the round trip also covers markdown
    // inside a note and a text whose byte count differs from its letters.
    gateway->createNote("Notes", "# Heading\n\n- [ ] hé", workspace, false, false);
    const fs::path exported = root() / "export";
    // The request brings a file of its own. The export uses the target and writes the workspace's
    // document instead of that file.
    json reply = call("write_database_markdown_export_to_directory",
                      {{"input", {{"target_dir", exported.string()},
                                  {"files", json::array({{{"path", "page.md"}, {"content", "from the page"}}})}}}});
    json preview = call("preview_database_markdown_export");
    json read = call("read_markdown_directory_for_import", {{"path", exported.string()}});
    ASSERT_EQ(read.size(), 1u) << "only the export is written, the page's own files are not";
    EXPECT_EQ(read[0]["path"], (exported / "Corvelane Export.md").string());
    EXPECT_EQ(reply["files"], 1);
    // The reply's count is in bytes, and size() of the text read back counts bytes too, so the "é"
    // adds 2 to both.
    EXPECT_EQ(reply["bytes"], read[0]["content"].get<std::string>().size());
    // The two exports may be a second apart; the time line is all they may differ in.
    auto withoutTime = [](std::string document) {
        const auto start = document.find("exported-at: ");
        // 33 is the key's 13 characters and the time's 20, the same length that exportedAtOf
        // reads. If either changes, this number has to follow, or part of the time stays in the
        // text and the comparison fails when the second turns.
        return start == std::string::npos ? document : document.erase(start, 33);
    };
    const std::string written = read[0]["content"];
    EXPECT_EQ(withoutTime(written), withoutTime(preview["files"][0]["content"]));
    EXPECT_NE(written.find("Call back"), std::string::npos);
}

}  // namespace
}  // namespace corvelane::test
