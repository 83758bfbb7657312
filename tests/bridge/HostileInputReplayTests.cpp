// Hostile input through the bridge-replay program, one run per case: a
// document nested without end, a number too large for a double, a NUL in a
// path, a FIFO, a device, a file over the import bound, links. Each gets a
// clear answer, writes nothing (the store's snapshot is the same after it as
// before it, and no file appears), and the message after it is answered.
#include "BridgeFixture.h"
#include "core/base/JSONDecodingError.h"
#include "platform/BoundedJSON.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace corvelane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the replay program once per case on a short script: setup messages, a snapshot, the hostile
// message with id "h", and a second snapshot. A case is a name and a prepare function that creates
// its files and returns the message with the answer it expects. The test body matches replies by
// id, then compares both snapshots and the files on disk before and after. Two further tests use
// the same program for links to regular files and for a defaults file that cannot be parsed.
std::string deepArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The path the readers give the container `below` levels under `base`.
std::string indexPath(std::string base, std::size_t below) {
    // Each level adds one "[0]", so indexPath("payload.x", 2) gives payload.x[0][0], and zero
    // levels give the base unchanged.
    for (std::size_t i = 0; i < below; ++i) base += "[0]";
    return base;
}

// Gives the start of an error text, such as Error Domain=CorvelaneFile Code=22 "Not a regular
// file: /dev/zero" for EINVAL. The closing quote is included, so the description must match to its
// end, while anything after it is left unchecked.
std::string fileError(int code, const std::string& description) {
    return "Error Domain=CorvelaneFile Code=" + std::to_string(code) + " \"" + description + "\"";
}

// The hostile text must carry the id "h", or its reply is not found. What the setup messages
// change is part of both snapshots, so it does not count as a change made by the hostile message.
struct Prepared {
    std::vector<std::string> setup;  // messages sent before the first snapshot
    std::string hostile;             // the message text, id "h"
    std::optional<std::string> errorStart;  // absent: answered without an error
    // An absent value and json(nullptr) differ here: the first skips the check, the second demands
    // that the reply's result is null.
    std::optional<json> result;             // checked when given
};

struct HostileCase {
    std::string name;
    // Runs inside the test and not when the list of cases is built, so its files land in that
    // run's own folder.
    std::function<Prepared(const fs::path& files)> prepare;
};

// googletest prints a parameter through this function. The name is enough to identify a case and
// avoids a dump of the object's bytes.
void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }

fs::path fifoIn(const fs::path& folder, const std::string& name) {
    const fs::path path = folder / name;
    // Nothing ever writes to this pipe, so a plain open for reading would wait forever. EXPECT is
    // used because ASSERT cannot return from a function with a result.
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

fs::path largeFileIn(const fs::path& folder, const std::string& name) {
    const fs::path path = folder / name;
    std::ofstream(path).put('{');
    // 65 shifted left by 20 is 68,157,440 bytes, one MiB over the 64 MiB bound. Growing the file
    // leaves a hole instead of data, so it takes next to no disk space or time.
    fs::resize_file(path, (std::uintmax_t{65} << 20));  // 65 MiB, sparse
    return path;
}

fs::path deepBundleIn(const fs::path& folder) {
    const fs::path path = folder / "deep.json";
    std::ofstream(path) << deepArrays(100000);
    return path;
}

// Builds a case without setup messages and without a result check; such a case is judged by its
// error text and by the checks shared by all cases.
Prepared fileRead(const std::string& channel, const std::string& path, std::string errorStart) {
    return {{}, message("h", channel, {{"path", path}}), std::move(errorStart), std::nullopt};
}

// The channels that read a picked file whole, and what each hostile file answers.
std::vector<HostileCase> fileCases() {
    std::vector<HostileCase> cases;
    for (const char* channel :
         {"read_text_file_for_import", "read_migration_bundle_for_import", "commit_migration_bundle_to_database"}) {
        // Copied into a string that each lambda captures by value, since the lambdas run long
        // after this loop has ended. The channel also starts the case name, as names must be
        // unique within the suite.
        const std::string c = channel;
        cases.push_back({c + "_FIFO", [c](const fs::path& files) {
                             const auto fifo = fifoIn(files, "pipe.md");
                             return fileRead(c, fifo.string(), fileError(EINVAL, "Not a regular file: " + fifo.string()));
                         }});
        // The device never reaches an end, so a reader that waits for one would not return. It
        // must be refused by its kind before any reading.
        cases.push_back({c + "_DevZero", [c](const fs::path&) {
                             return fileRead(c, "/dev/zero", fileError(EINVAL, "Not a regular file: /dev/zero"));
                         }});
        // The kind is judged on what the link leads to, but the error names the link, which is the
        // path the page sent.
        cases.push_back({c + "_LinkToAFIFO", [c](const fs::path& files) {
                             const auto link = files / "link.md";
                             fs::create_symlink(fifoIn(files, "pipe"), link);
                             return fileRead(c, link.string(), fileError(EINVAL, "Not a regular file: " + link.string()));
                         }});
        // The target was never created, so following the link ends in ENOENT, again reported under
        // the link's own name.
        cases.push_back({c + "_DanglingLink", [c](const fs::path& files) {
                             const auto link = files / "gone.md";
                             fs::create_symlink(files / "nothing", link);
                             return fileRead(c, link.string(), fileError(ENOENT, "No such file or directory: " + link.string()));
                         }});
        // Size alone must decide here: the file's first byte opens a JSON object, and the answer
        // is still EFBIG and not a decoding error.
        cases.push_back({c + "_Over64MiB", [c](const fs::path& files) {
                             const auto big = largeFileIn(files, "big.json");
                             return fileRead(c, big.string(), fileError(EFBIG, "File too large: " + big.string()));
                         }});
        cases.push_back({c + "_Folder", [c](const fs::path& files) {
                             return fileRead(c, files.string(), fileError(EISDIR, "Is a directory: " + files.string()));
                         }});
        cases.push_back({c + "_NulInPath", [c](const fs::path& files) {
                             // The part before the NUL names a real file: it must not be read.
                             std::ofstream(files / "Notes.MD") << "secret";
                             // The length 6 is given because the text starts with a NUL: built
                             // from the literal alone, the string would end there and be empty. It
                             // counts the NUL and the five characters of .evil.
                             return fileRead(c, (files / "Notes.MD").string() + std::string("\0.evil", 6),
                                             "invalidField(\"path\")");
                         }});
    }
    // Just the two bundle channels get this case, because they parse the file as JSON; the text
    // channel returns the content as it is.
    for (const char* channel : {"read_migration_bundle_for_import", "commit_migration_bundle_to_database"}) {
        const std::string c = channel;
        // The file's outermost array is level one, so the first container past the limit lies
        // kMaxJSONNesting levels below it, and the path in the error has that many "[0]".
        cases.push_back({c + "_NestedWithoutEnd", [c](const fs::path& files) {
                             return fileRead(c, deepBundleIn(files).string(),
                                             JSONDecodingError::nestingTooDeep(indexPath("", kMaxJSONNesting))
                                                 .describe());
                         }});
    }
    return cases;
}

std::vector<HostileCase> otherCases() {
    // The message object and its payload already use two levels, so x's arrays have two fewer
    // before the limit. With a limit of 4, payload.x is level 3, payload.x[0] is level 4, and
    // payload.x[0][0] is the first one refused.
    const std::string payloadPath = indexPath("payload.x", kMaxJSONNesting - 2);
    return {
        {"MessageNestedWithoutEnd",
         [=](const fs::path&) {
             return Prepared{{},
                             R"({"id":"h","channel":"list_database_tasks","payload":{"x":)" + deepArrays(100000) +
                                 "}}",
                             JSONDecodingError::nestingTooDeep(payloadPath).describe(), json(nullptr)};
         }},
        {"MessageNestedWithTheIdLast",
         [=](const fs::path&) {
             // The id comes after the nested value, so the program has to find it beyond the point
             // where the nesting fails. Otherwise the error could not be matched to its message.
             return Prepared{{},
                             R"({"channel":"create_database_task","payload":{"x":)" + deepArrays(300) +
                                 R"(,"title":"T"},"id":"h"})",
                             JSONDecodingError::nestingTooDeep(payloadPath).describe(), json(nullptr)};
         }},
        {"NumberTooLargeForADouble",
         [](const fs::path&) {
             // 1e999 is above the largest double, about 1.8e308. The message is still answered,
             // with a null result and no error, so the number neither stops the program nor makes
             // the line unreadable.
             return Prepared{{}, R"({"id":"h","channel":"get_database_app_setting","payload":{"key":1e999}})",
                             std::nullopt, json(nullptr)};
         }},
        {"CreateWithAGarbageDate",
         [](const fs::path&) {
             // The title alone would make a valid task. The bad date must refuse the whole
             // message, and the equal snapshots show that no task was created without it.
             return Prepared{{}, message("h", "create_database_task", {{"title", "X"}, {"due_at", "garbage"}}),
                             "invalidField(\"due_at\")", json(nullptr)};
         }},
        {"CreateFromAMessageWithAGarbageDate",
         [](const fs::path&) {
             return Prepared{{}, message("h", "create_database_task_from_message", {{"start_at", "31/02"}}),
                             "invalidField(\"start_at\")", json(nullptr)};
         }},
        {"TagRenamedToTwoWords",
         [](const fs::path&) {
             // The tag has to exist first, or the rename could fail for lack of a tag instead of
             // for the new name. The second snapshot must still show the old name.
             return Prepared{{message("s", "create_database_tag", {{"name", "work"}})},
                             message("h", "rename_database_tag", {{"old_name", "work"}, {"new_name", "my work"}}),
                             "invalidField(\"new_name\")", json(nullptr)};
         }},
        {"TagRenamedToAHeading",
         [](const fs::path&) {
             // Here the name has blanks around a number sign, and it must be refused as it stands,
             // not trimmed down to "job".
             return Prepared{{message("s", "create_database_tag", {{"name", "work"}})},
                             message("h", "rename_database_tag", {{"old_name", "work"}, {"new_name", " # job"}}),
                             "invalidField(\"new_name\")", json(nullptr)};
         }},
        {"MarkdownFolderWithAFIFOADeviceLinkAndAFile",
         [](const fs::path& files) {
             fs::create_directory(files / "notes");
             std::ofstream(files / "notes" / "a.md") << "# A";
             fifoIn(files / "notes", "f.md");
             fs::create_symlink("/dev/zero", files / "notes" / "z.md");
             // Inside a folder the pipe and the link to a device are passed over without an error,
             // unlike a picked file of the same kind. Just a.md is returned.
             const json read = json::array(
                 {{{"path", (files / "notes" / "a.md").string()}, {"content", "# A"}, {"extension", "md"}}});
             return Prepared{{}, message("h", "read_markdown_directory_for_import", {{"path", (files / "notes").string()}}),
                             std::nullopt, read};
         }},
        {"MarkdownFolderWithAFileOver64MiB",
         [](const fs::path& files) {
             fs::create_directory(files / "notes");
             const auto big = largeFileIn(files / "notes", "big.md");
             // A file over the bound is not passed over like the pipe: it fails the whole folder
             // read, so the page does not take a partial result for a complete one.
             return Prepared{{}, message("h", "read_markdown_directory_for_import", {{"path", (files / "notes").string()}}),
                             fileError(EFBIG, "File too large: " + big.string()), json(nullptr)};
         }},
        {"MarkdownFolderPathWithANul",
         [](const fs::path& files) {
             return Prepared{{},
                             message("h", "read_markdown_directory_for_import",
                                     {{"path", files.string() + std::string("\0x", 2)}}),
                             "invalidField(\"path\")", json(nullptr)};
         }},
        {"MarkdownWriteWithANulInAnEntry",
         [](const fs::path& files) {
             // The first entry is valid on purpose. The file comparison after the run would show
             // a.md if it were written before the second entry's path is refused. The length 5
             // keeps the NUL inside the name.
             json entries = json::array({{{"path", "a.md"}, {"content", "a"}},
                                         {{"path", std::string("b\0.md", 5)}, {"content", "b"}}});
             return Prepared{{},
                             message("h", "write_markdown_export_to_directory",
                                     {{"target_dir", (files / "out").string()}, {"files", entries}}),
                             "invalidField(\"path\")", json(nullptr)};
         }},
        {"AttachmentNameWithANul",
         [](const fs::path&) {
             // The 14 characters include the NUL after the a. The name is refused as a whole,
             // neither cut at the NUL nor used with the folder steps that follow it.
             return Prepared{{},
                             message("h", "save_note_image_attachment",
                                     {{"data_url", "data:image/png;base64,AAAA"},
                                      {"file_name", std::string("a\0/../../x.png", 14)}}),
                             "invalidField(\"file_name\")", json(nullptr)};
         }},
    };
}

// Every entry but folders below `root`, with its kind; the program's own
// database and defaults files, and the run's input and output, left out.
std::map<std::string, fs::file_type> filesBelow(const fs::path& root) {
    std::map<std::string, fs::file_type> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Takes the kind of the entry itself without following links, so a dangling link or a link
        // to a device is recorded as a link and nothing is opened.
        const auto type = entry.symlink_status().type();
        const std::string name = entry.path().filename().string();
        // Compares the start of the name, so the files SQLite may keep beside replay.sqlite3, such
        // as its -wal and -shm files, are left out along with the database.
        if (type == fs::file_type::directory || name.rfind("replay", 0) == 0 ||
            name.rfind("user-defaults.json", 0) == 0) {
            continue;
        }
        found[entry.path().string()] = type;
    }
    return found;
}

class HostileInputReplay : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputReplay, ClearAnswerNothingWrittenNextMessageAnswered) {
    PrivateFolders folders;
    // Points the program at a database in this run's own folder, so cases share no data and can
    // run in any order.
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("replay.sqlite3"));
    const fs::path files = folders.dir().path() / "files";
    fs::create_directories(files);
    // Must come before the first listing of files; the case's own pipes, links and files would
    // otherwise look like something the program wrote.
    const Prepared prepared = GetParam().prepare(files);

    std::string input;
    // The program reads one message per line, so each text ends with a line break and must not
    // contain one.
    for (const auto& line : prepared.setup) input += line + "\n";
    input += message("before", "load_database_snapshot") + "\n" + prepared.hostile + "\n" +
             message("after", "load_database_snapshot") + "\n";
    const auto filesBefore = filesBelow(folders.dir().path());
    const ReplayRun run = runBridgeReplay(input, "", folders.dir(), 60);
    ASSERT_EQ(run.status, 0) << "the program did not end by itself: a read blocked or it crashed";
    // Replies are looked up by id, so the checks do not depend on the order in which they arrive.
    std::map<std::string, DecodedReply> byId;
    for (const auto& line : run.lines) {
        auto reply = decodeReply(line);
        ASSERT_TRUE(reply) << line.substr(0, 200);
        byId[reply->id] = *reply;
    }
    ASSERT_TRUE(byId.count("h")) << "the hostile message got no answer";
    const DecodedReply& hostile = byId["h"];
    if (prepared.errorStart) {
        ASSERT_TRUE(hostile.error.has_value());
        // rfind with position 0 matches at the start of the text only, so this is a prefix check
        // and the message may continue after the expected part.
        EXPECT_EQ(hostile.error->rfind(*prepared.errorStart, 0), 0u) << *hostile.error;
    } else {
        EXPECT_EQ(hostile.error, std::nullopt);
    }
    if (prepared.result) {
        EXPECT_EQ(hostile.result, *prepared.result);
    }

    // Needed before the comparison below: indexing a map with a missing id creates an empty reply,
    // and two empty replies would compare equal.
    ASSERT_TRUE(byId.count("before") && byId.count("after")) << "the message after it got no answer";
    EXPECT_EQ(byId["after"].error, std::nullopt);
    EXPECT_EQ(byId["after"].result, byId["before"].result) << "the store changed";
    EXPECT_EQ(filesBelow(folders.dir().path()), filesBefore) << "a file was written";
}

// The case lists are built while the tests are registered, before any test runs. The case name
// becomes part of the test name, which may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ImportFiles, HostileInputReplay, ::testing::ValuesIn(fileCases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Channels, HostileInputReplay, ::testing::ValuesIn(otherCases()),
                         [](const auto& info) { return info.param.name; });

// Links are followed for a picked file: a link to a regular file reads the
// file, under the name the page gave.
TEST(HostileInputReplayLinks, ALinkToARegularFileIsRead) {
    PrivateFolders folders;
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("replay.sqlite3"));
    const fs::path files = folders.dir().path() / "files";
    fs::create_directories(files / "real");
    std::ofstream(files / "real" / "Notes.MD") << "body";
    std::ofstream(files / "real" / "b.json") << R"({"entities":{}})";
    // The link's name ends in .MD and so does the target's, but the expected path is the link's,
    // as the page gave it. The extension keeps its upper case.
    fs::create_symlink(files / "real" / "Notes.MD", files / "link.MD");
    // This link has no .json ending, so the bundle channel must go by the content and not by the
    // name.
    fs::create_symlink(files / "real" / "b.json", files / "bundle");
    const ReplayRun run = runBridgeReplay(
        message("1", "read_text_file_for_import", {{"path", (files / "link.MD").string()}}) + "\n" +
            message("2", "read_migration_bundle_for_import", {{"path", (files / "bundle").string()}}) + "\n",
        "", folders.dir(), 60);
    ASSERT_EQ(run.status, 0);
    std::map<std::string, DecodedReply> byId;
    for (const auto& line : run.lines) {
        if (auto reply = decodeReply(line)) byId[reply->id] = *reply;
    }
    EXPECT_EQ(byId["1"].result,
              (json{{"path", (files / "link.MD").string()}, {"content", "body"}, {"extension", "MD"}}));
    EXPECT_EQ(byId["2"].result, (json{{"entities", json::object()}}));
}

// The page's settings live in the user defaults file: one that cannot be
// read is kept beside itself before the program writes a new one.
TEST(HostileInputReplayDefaults, ADamagedDefaultsFileIsKeptAndAFreshOneWritten) {
    PrivateFolders folders;
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", folders.dir().file("replay.sqlite3"));
    const fs::path config = folders.dir().path() / "config" / "app.corvelane.macos";
    fs::create_directories(config);
    // The outer object is never closed and a control byte follows, so the text cannot be parsed
    // although the settings at its start look complete. The last byte is a separate literal to
    // keep the raw string readable.
    const std::string damaged = R"({"corvelane.setting.theme":"\"dark\"","corvelane.agent.transcript.w":{"$data":"e30="})"
                                "\x01";
    std::ofstream(config / "user-defaults.json", std::ios::binary) << damaged;

    // The three messages run in order in one process: read a setting from the damaged file, save
    // another, and read that one back.
    const ReplayRun run = runBridgeReplay(
        message("1", "get_database_app_setting", {{"key", "theme"}}) + "\n" +
            message("2", "save_database_app_setting", {{"input", {{"key", "locale"}, {"value_json", "\"en\""}}}}) +
            "\n" + message("3", "get_database_app_setting", {{"key", "locale"}}) + "\n",
        "", folders.dir(), 60);
    ASSERT_EQ(run.status, 0);
    std::map<std::string, DecodedReply> byId;
    for (const auto& line : run.lines) {
        if (auto reply = decodeReply(line)) byId[reply->id] = *reply;
    }
    // Nothing is salvaged from the damaged text: the theme visible in it comes back as null.
    EXPECT_TRUE(byId["1"].result.is_null());
    EXPECT_EQ(byId["2"].error, std::nullopt);
    EXPECT_EQ(byId["3"].result.value("value_json", ""), "\"en\"");

    // The rest of the kept file's name is not known here, so it is found by its start. Exactly one
    // may exist, which also shows that the later save did not set a second copy aside.
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(config)) {
        if (entry.path().filename().string().rfind("user-defaults.json.damaged-", 0) == 0) kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream keptFile(kept[0], std::ios::binary);
    // Read in binary and compared byte for byte, control byte included, as the kept file is the
    // one copy of the old settings.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptFile), std::istreambuf_iterator<char>()), damaged);
    // The copy holds the user's settings, so its owner alone may read and write it, and no group
    // or other bits may be set.
    EXPECT_EQ(fs::status(kept[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The program's error output has to give the full path of the kept file, so that a user can
    // find it.
    EXPECT_NE(run.errors.find(kept[0].string()), std::string::npos) << run.errors;
    std::ifstream fresh(config / "user-defaults.json");
    // Parsing the new file proves it is valid JSON. It must hold the locale saved in this run and
    // no theme carried over from the damaged one.
    const json written = json::parse(fresh);
    EXPECT_EQ(written.value("corvelane.setting.locale", ""), "\"en\"");
    EXPECT_FALSE(written.contains("corvelane.setting.theme"));
}

}  // namespace
}  // namespace corvelane::test
