// Finding the older version's database: the candidate order per channel,
// which backups count, and which files pass as such a database.
#include "app/bridge/LegacyDatabaseDiscovery.h"
#include "core/store/SQLiteDatabase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <fstream>

namespace corvelane {
namespace {

namespace D = LegacyDatabaseDiscovery;
namespace fs = std::filesystem;

// What a candidate file can hold. `legacy` has both a tasks and a notes table, and the table below
// accepts it; `tasksOnly` is a real SQLite database without notes; `empty` has no bytes;
// `fakeHeader` begins with the words of SQLite's header but is plain text. The last three must be
// passed over.
enum class Kind { legacy, tasksOnly, empty, fakeHeader };

void makeFile(const fs::path& path, Kind kind) {
    fs::create_directories(path.parent_path());
    switch (kind) {
        case Kind::legacy:
        // The braces give `database` a scope of its own. Without them the later case labels would
        // jump past its initialization, which C++ does not allow.
        case Kind::tasksOnly: {
            SQLiteDatabase database(path.string());
            database.execute("create table tasks (id text primary key);");
            if (kind == Kind::legacy) database.execute("create table notes (id text primary key);");
            break;
        }
        case Kind::empty: std::ofstream(path).flush(); break;
        case Kind::fakeHeader: std::ofstream(path) << "SQLite format 3 and then plain text"; break;
    }
}

// One row of the table: `files` are made below a fresh support folder, by paths relative to it,
// and `found` is the one discovery has to return. No `found` means that discovery must come back
// empty; no `bundleIdentifier` means that it is called without one.
struct DiscoveryCase {
    const char* name;
    std::optional<std::string> bundleIdentifier;
    std::vector<std::pair<std::string, Kind>> files;
    std::optional<std::string> found;  // relative to the support folder
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const DiscoveryCase& row, std::ostream* out) { *out << row.name; }

class DiscoveryTable : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryTable, FindsTheFirstRealCandidate) {
    const DiscoveryCase& row = GetParam();
    test::TempDir dir;
    for (const auto& [path, kind] : row.files) makeFile(dir.path() / path, kind);
    // Listed after the files are made and before discovery runs, so a difference later can only
    // come from the search itself, such as a database created by opening a path that did not
    // exist.
    std::vector<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) before.push_back(entry.path());

    auto found = D::discover(dir.path(), row.bundleIdentifier);
    if (row.found) {
        EXPECT_EQ(found, dir.path() / *row.found);
    } else {
        EXPECT_EQ(found, std::nullopt);
    }
    std::vector<fs::path> after;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) after.push_back(entry.path());
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);  // nothing created or removed (the files are not in WAL mode)
}

// Two rows show the order. In BackupSortingLastWins the release file is absent, so its backups
// come next, the last name first: "2024-02" beats "2024-01", and both stand before the desktop
// folder. In FilesThatAreNoLegacyDatabaseAreSkipped the search passes a database without notes, an
// empty file and plain text, and goes on to the Dev folder. The backup suffix is matched by case
// and at the end of the name, so ".BAK" and ".bak.gz" do not count. GoogleTest builds test names
// from `name`, which must stay unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Channels, DiscoveryTable,
    ::testing::Values(
        DiscoveryCase{"ReleaseFindsTheDesktopFolder",
                      "app.corvelane.macos",
                      {{"app.corvelane.desktop/corvelane.sqlite3", Kind::legacy}},
                      "app.corvelane.desktop/corvelane.sqlite3"},
        DiscoveryCase{"BackupSortingLastWins",
                      "app.corvelane.macos",
                      {{"Corvelane/corvelane.sqlite3.pre-electron-2024-01.bak", Kind::legacy},
                       {"Corvelane/corvelane.sqlite3.pre-electron-2024-02.bak", Kind::legacy},
                       {"app.corvelane.desktop/corvelane.sqlite3", Kind::legacy}},
                      "Corvelane/corvelane.sqlite3.pre-electron-2024-02.bak"},
        DiscoveryCase{"ChannelFileBeforeBackups",
                      std::nullopt,
                      {{"Corvelane/corvelane.sqlite3", Kind::legacy},
                       {"Corvelane/corvelane.sqlite3.pre-electron-z.bak", Kind::legacy}},
                      "Corvelane/corvelane.sqlite3"},
        DiscoveryCase{"OtherExtensionsAreNoBackups",
                      "app.corvelane.macos",
                      {{"Corvelane/corvelane.sqlite3.pre-electron-a.BAK", Kind::legacy},
                       {"Corvelane/corvelane.sqlite3.pre-electron-b.bak.gz", Kind::legacy}},
                      std::nullopt},
        DiscoveryCase{"FilesThatAreNoLegacyDatabaseAreSkipped",
                      "app.corvelane.macos",
                      {{"Corvelane/corvelane.sqlite3", Kind::tasksOnly},
                       {"Corvelane/corvelane.sqlite3.pre-electron-b.bak", Kind::empty},
                       {"Corvelane/corvelane.sqlite3.pre-electron-a.bak", Kind::fakeHeader},
                       {"Corvelane Dev/corvelane-dev.sqlite3", Kind::legacy}},
                      "Corvelane Dev/corvelane-dev.sqlite3"},
        DiscoveryCase{"InternalStartsInItsOwnFolder",
                      "app.corvelane.macos.internal",
                      {{"Corvelane/corvelane.sqlite3", Kind::legacy},
                       {"Corvelane Internal/corvelane-internal.sqlite3", Kind::legacy}},
                      "Corvelane Internal/corvelane-internal.sqlite3"},
        DiscoveryCase{"NothingThere", "app.corvelane.macos.dev", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegacyDiscovery, DevelopmentCandidatesInOrderWithoutRepeats) {
    test::TempDir dir;
    // Empty files will do: `candidates` lists paths without judging their content, which is left
    // to `discover`.
    makeFile(dir.path() / "Corvelane Dev/corvelane-dev.sqlite3.pre-electron-1.bak", Kind::empty);
    makeFile(dir.path() / "Corvelane Dev/corvelane-dev.sqlite3.pre-electron-2.bak", Kind::empty);
    makeFile(dir.path() / "Corvelane Dev/corvelane.sqlite3.pre-electron-3.bak", Kind::empty);  // another channel's
    // The channel's own file leads although it does not exist here, so the fixed places are listed
    // without a look at the disk. Its backups follow in descending order of name, then the files
    // of the other channels. "corvelane.sqlite3.pre-electron-3.bak" is left out because its name
    // does not start with this channel's file name.
    const std::vector<fs::path> expected = {
        dir.path() / "Corvelane Dev/corvelane-dev.sqlite3",
        dir.path() / "Corvelane Dev/corvelane-dev.sqlite3.pre-electron-2.bak",
        dir.path() / "Corvelane Dev/corvelane-dev.sqlite3.pre-electron-1.bak",
        dir.path() / "app.corvelane.desktop/corvelane.sqlite3",
        dir.path() / "Corvelane/corvelane.sqlite3",
        dir.path() / "Corvelane Internal/corvelane-internal.sqlite3",
    };
    EXPECT_EQ(D::candidates(dir.path(), "app.corvelane.macos.dev"), expected);
    // The two Dev backups are still on disk and do not add to the count: backups are gathered for
    // the channel's own file, not for the other places.
    EXPECT_EQ(D::candidates(dir.path(), std::nullopt).size(), 4u);  // the release file is listed once
}

}  // namespace
}  // namespace corvelane
