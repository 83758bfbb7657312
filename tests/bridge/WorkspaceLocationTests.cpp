// Where the bridge's database lives and which workspace it works in, over
// real files in a private data folder; detection must never create a file.
#include "BridgeFixture.h"
#include "StoreSeeding.h"

#include "app/bridge/NativeIntegrationStore.h"
#include "support/FixedSeconds.h"

#include <algorithm>
#include <fstream>

#include <ostream>

namespace corvelane::test {
namespace {

namespace N = NativeIntegrationStore;

// Every path below `root`, to show that a read created nothing. A read of a
// file in WAL mode leaves SQLite's shared-memory index and empty log beside
// it; those are SQLite's, not new files of the program.
std::vector<std::string> listing(const std::filesystem::path& root) {
    std::vector<std::string> paths;
    std::error_code error;
    // A root that does not exist lists as empty; the recursive iterator below would throw on it.
    if (!std::filesystem::exists(root, error)) return paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string path = entry.path().string();
        auto endsWith = [&](const std::string& suffix) {
            // The length check has to come first: the subtraction is unsigned, so for a path
            // shorter than the suffix it would wrap round and `compare` would throw.
            return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        if (!endsWith("-wal") && !endsWith("-shm")) paths.push_back(path);
    }
    // Directory iteration has no fixed order, so two listings of the same tree are sure to compare
    // equal only once sorted.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The identifier that contains both words fixes the precedence: "app.corvelane.internal.dev" gets
// the internal folder, so internal must win over dev. Matching is case-sensitive, which is why
// ".Dev" falls through to the plain folder, the same one a bundle without an identifier gets.
TEST(WorkspaceLocation, ChannelFolderByIdentifier) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> rows = {
        {"app.corvelane.macos.internal", "Corvelane Internal Native"},
        {"app.corvelane.macos.dev", "Corvelane Dev Native"},
        {"app.corvelane.internal.dev", "Corvelane Internal Native"},
        {"app.corvelane.devtools", "Corvelane Dev Native"},  // a plain substring test
        {"app.corvelane.macos", "Corvelane Native"},
        {"app.corvelane.macos.Dev", "Corvelane Native"},
        {std::nullopt, "Corvelane Native"},
    };
    for (const auto& [identifier, folder] : rows) {
        EXPECT_EQ(N::channelFolderName(identifier), folder) << identifier.value_or("(none)");
        // The bridge's own function must agree on each row, or it would name a different folder
        // than the store uses.
        EXPECT_EQ(ReactNativeBridge::applicationSupportDirectoryName(BundleInfo{identifier, std::nullopt}), folder);
    }
}

// An unset variable and an empty one both count as no override. An absolute value is kept as it
// is, while a relative one is joined to the current directory.
TEST(WorkspaceLocation, OverrideNeedsAValue) {
    EXPECT_EQ(N::databaseOverride({}), std::nullopt);
    EXPECT_EQ(N::databaseOverride({{"CORVELANE_NATIVE_DB_PATH", ""}}), std::nullopt);
    EXPECT_EQ(N::databaseOverride({{"CORVELANE_NATIVE_DB_PATH", "/tmp/x.sqlite3"}}),
              std::filesystem::path("/tmp/x.sqlite3"));
    EXPECT_EQ(N::databaseOverride({{"CORVELANE_NATIVE_DB_PATH", "rel/x.sqlite3"}}),
              std::filesystem::current_path() / "rel/x.sqlite3");
}

struct WorkspaceCase {
    const char* name;
    std::vector<SeedTask> channelTasks;   // written to the channel file (none: no file)
    std::vector<SeedTask> overrideTasks;  // written to an override file (none: no override)
    // `nullopt` means no id was stored and lets the channel file decide; an empty string is a
    // stored id and comes back unchanged.
    std::optional<std::string> stored;
    std::string expected;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const WorkspaceCase& row, std::ostream* out) { *out << row.name; }

class WorkspaceTable : public ::testing::TestWithParam<WorkspaceCase> {};

// The private folders must exist before the channel path is asked for, because that path lies in
// their data folder.
TEST_P(WorkspaceTable, Resolves) {
    const WorkspaceCase& row = GetParam();
    PrivateFolders folders;
    BundleInfo bundle{"app.corvelane.macos", std::nullopt};
    N::Environment environment;
    auto channelFile = *N::channelDatabasePath(bundle);
    if (!row.channelTasks.empty()) seedTasks(channelFile.string(), row.channelTasks);
    if (!row.overrideTasks.empty()) {
        std::string path = folders.dir().file("explicit.sqlite3");
        seedTasks(path, row.overrideTasks);
        environment[N::kDatabasePathVariable] = path;
    }
    // Taken after seeding, so the row's own files are in both listings and only a file made while
    // resolving could make them differ.
    auto before = listing(folders.dir().path());
    EXPECT_EQ(N::resolvedWorkspaceId(environment, row.stored, bundle), row.expected);
    EXPECT_EQ(listing(folders.dir().path()), before);
}

// The order shown is override file, stored id, channel file, default. Only live tasks count: in
// the tie case wsp_b has four rows but one is deleted, so it stands at three against three and
// wsp_a wins as the smaller id. With one task against two, wsp_b wins.
INSTANTIATE_TEST_SUITE_P(
    Files, WorkspaceTable,
    ::testing::Values(
        WorkspaceCase{"StoredIdWinsWithoutOverride", {{"tsk_1", "wsp_a"}}, {}, "wsp_w", "wsp_w"},
        WorkspaceCase{"EmptyStoredIdIsStillAnId", {{"tsk_1", "wsp_a"}}, {}, "", ""},
        WorkspaceCase{"TieGoesToTheSmallerId",
                      {{"a1", "wsp_a"}, {"a2", "wsp_a"}, {"a3", "wsp_a"}, {"b1", "wsp_b"}, {"b2", "wsp_b"},
                       {"b3", "wsp_b"}, {"b4", "wsp_b", true}},
                      {},
                      std::nullopt,
                      "wsp_a"},
        WorkspaceCase{"MostLiveTasksWins",
                      {{"a1", "wsp_a"}, {"b1", "wsp_b"}, {"b2", "wsp_b"}},
                      {},
                      std::nullopt,
                      "wsp_b"},
        WorkspaceCase{"NoFileGivesTheDefault", {}, {}, std::nullopt, "wsp_macos_local"},
        WorkspaceCase{"OnlyDeletedTasksGiveTheDefault", {{"a1", "wsp_a", true}}, {}, std::nullopt, "wsp_macos_local"},
        WorkspaceCase{"OverrideFileBeatsTheStoredId", {{"tsk_w", "wsp_w"}}, {{"x1", "wsp_x"}}, "wsp_w", "wsp_x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Four kinds of path must all give no workspace rather than an error: plain text, a file of zero
// bytes, a real database without a tasks table, and a path where nothing exists.
TEST(WorkspaceLocation, DetectionReadsNothingFromFilesThatAreNoDatabase) {
    PrivateFolders folders;
    BundleInfo bundle;
    std::string text = folders.dir().file("notes.txt");
    // Close to SQLite's header but not equal to it: the real one has a zero byte after the 3,
    // where this text has a space.
    std::ofstream(text) << "SQLite format 3 but not really";
    std::string empty = folders.dir().file("empty.sqlite3");
    std::ofstream(empty).flush();
    std::string noTasks = folders.dir().file("no-tasks.sqlite3");
    {
        // The inner scope closes the database before the first listing is taken.
        SQLiteDatabase database(noTasks);
        database.execute("create table notes (id text);");
    }
    auto before = listing(folders.dir().path());
    for (const auto& path : {text, empty, noTasks, folders.dir().file("missing.sqlite3")}) {
        EXPECT_EQ(N::detectPopulatedWorkspaceId(std::filesystem::path(path), {}, bundle), std::nullopt) << path;
    }
    EXPECT_EQ(listing(folders.dir().path()), before);
}

// The empty variable must not be taken for a path; the store falls back to the file in the
// channel's folder.
TEST(WorkspaceLocation, EmptyOverrideOpensTheChannelFile) {
    PrivateFolders folders;
    BundleInfo bundle{"app.corvelane.macos.internal", std::nullopt};
    auto store = N::open({{"CORVELANE_NATIVE_DB_PATH", ""}}, bundle);
    EXPECT_EQ(store->databasePath(), (folders.data() / "Corvelane Internal Native" / "corvelane.sqlite3").string());
}

TEST(WorkspaceLocation, ProcessWorkspaceReadsTheStoredIdAndTheEnvironment) {
    PrivateFolders folders;
    BundleInfo bundle;
    UserDefaults defaults(folders.dir().path() / "defaults.json", test::fixedSeconds());
    // Clears the variable for this test, since one inherited from the shell would beat the stored
    // id in the first two checks.
    ScopedEnvironment noOverride("CORVELANE_NATIVE_DB_PATH", std::nullopt);
    EXPECT_EQ(N::workspaceId(bundle, defaults), "wsp_macos_local");
    defaults.setString(N::kActiveWorkspaceKey, "wsp_stored");
    EXPECT_EQ(N::workspaceId(bundle, defaults), "wsp_stored");
    std::string path = folders.dir().file("explicit.sqlite3");
    seedTasks(path, {{"x1", "wsp_x"}});
    // The stored id is still set here, so the result shows that the override file's tasks outrank
    // it.
    ScopedEnvironment withOverride("CORVELANE_NATIVE_DB_PATH", path);
    EXPECT_EQ(N::workspaceId(bundle, defaults), "wsp_x");
}

}  // namespace
}  // namespace corvelane::test
