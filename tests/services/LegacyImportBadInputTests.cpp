// A legacy file that is missing, cut short, damaged, not a database or
// without the expected tables is refused with a clear error before anything
// reaches the store: the store keeps every row count and stays intact.
#include "LegacyFixture.h"
#include "core/store/StoreConnection.h"
#include "LegacyStoreChecks.h"

#include "core/services/LegacyConnection.h"
#include "core/services/LegacyDatabaseImporter.h"
#include "core/store/LegacyImportError.h"
#include "core/store/LegacyMigrationGateway.h"
#include "core/store/SQLiteTaskStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

namespace corvelane {
namespace {

using test::LegacyFixture;
using test::TempDir;
using Case = LegacyImportError::Case;

constexpr std::size_t kPage = 4096;

// A legacy file big enough to span many pages of every table.
void writeSizeableLegacy(const std::string& path) {
    LegacyFixture fixture(path);
    fixture.createImportTables();
    fixture.execute("begin;");
    for (int i = 0; i < 400; ++i) {
        std::string n = std::to_string(i);
        fixture.addTask("tsk_bulk_" + n, {{"description", std::string(200, 'd')}});
        fixture.addNote("nte_bulk_" + n, {{"body_markdown", std::string(300, 'b')}});
    }
    fixture.addTag("tag_bulk", "Bulk");
    fixture.execute("commit;");
}

std::string damaged(const std::string& bytes, std::size_t from, std::size_t count, char fill) {
    std::string copy = bytes;
    for (std::size_t i = from; i < from + count && i < copy.size(); ++i) copy[i] = fill;
    return copy;
}

struct BadFile {
    const char* name;
    // Turns the bytes of a good legacy file into the bad file's bytes; an
    // empty function means "no file at all".
    std::function<std::string(const std::string&)> make;
    Case expected;
};

class LegacyImportBadInput : public ::testing::TestWithParam<BadFile> {
protected:
    void SetUp() override {
        store = std::make_unique<SQLiteTaskStore>(dir.file("store.db"));
        // The store already holds an earlier import.
        LegacyFixture earlier(dir.file("earlier.db"));
        earlier.createImportTables().addAwkwardRows().addNote("nte_earlier").close();
        MigrationGateway(*store).commit(LegacyDatabaseImporter::read(earlier.path()), "ws_1");
        writeSizeableLegacy(dir.file("good.db"));
    }

    TempDir dir;
    std::unique_ptr<SQLiteTaskStore> store;
};

TEST_P(LegacyImportBadInput, IsRefusedAndChangesNothingInTheStore) {
    const BadFile& bad = GetParam();
    std::string path = dir.file("bad.db");
    if (bad.make) test::writeFileBytes(path, bad.make(test::readFileBytes(dir.file("good.db"))));
    std::string legacyBefore = bad.make ? test::readFileBytes(path) : "";
    auto countsBefore = test::rowCounts(StoreConnection::of(*store));

    try {
        MigrationGateway(*store).commit(LegacyDatabaseImporter::read(path), "ws_1");
        FAIL() << "the import of " << bad.name << " succeeded";
    } catch (const LegacyImportError& error) {
        EXPECT_EQ(error.errorCase(), bad.expected) << error.describe();
        RecordProperty("error", error.describe());
    }

    auto countsAfter = test::rowCounts(StoreConnection::of(*store));
    EXPECT_EQ(countsAfter, countsBefore) << test::describeCounts(countsAfter);
    EXPECT_EQ(test::integrityCheck(StoreConnection::of(*store)), "ok");
    EXPECT_EQ(store->transactionDepth(), 0);
    if (bad.make) {
        EXPECT_EQ(test::readFileBytes(path), legacyBefore) << "the legacy file was written";
    } else {
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LegacyImportBadInput,
    ::testing::Values(
        BadFile{"Missing", nullptr, Case::unreadableSource},
        BadFile{"Empty", [](const std::string&) { return std::string(); }, Case::unsupportedSchema},
        BadFile{"PlainText", [](const std::string&) { return std::string(10000, 'z'); }, Case::unsupportedSchema},
        BadFile{"HeaderOnly", [](const std::string& good) { return good.substr(0, 100); }, Case::unreadableSource},
        BadFile{"CutAfterTheSchemaPage", [](const std::string& good) { return good.substr(0, kPage + 17); },
                Case::unreadableSource},
        BadFile{"CutInHalf", [](const std::string& good) { return good.substr(0, good.size() / 2); },
                Case::unreadableSource},
        BadFile{"CutOneByteShort", [](const std::string& good) { return good.substr(0, good.size() - 1); },
                Case::unreadableSource},
        BadFile{"SchemaPageOverwritten",
                [](const std::string& good) { return damaged(good, 100, kPage - 100, '\xA5'); },
                Case::unsupportedSchema},
        BadFile{"DataPagesOverwritten",
                [](const std::string& good) { return damaged(good, 3 * kPage, 4 * kPage, '\xFF'); },
                Case::unreadableSource},
        BadFile{"MagicHeaderBroken", [](const std::string& good) { return damaged(good, 0, 16, 'X'); },
                Case::unsupportedSchema},
        BadFile{"OtherTablesOnly",
                [&](const std::string&) {
                    TempDir scratch;
                    LegacyFixture other(scratch.file("other.db"));
                    other.execute("create table diary(day, text); insert into diary values('mon', 'x');");
                    other.close();
                    return test::readFileBytes(scratch.file("other.db"));
                },
                Case::unsupportedSchema},
        // A view where the tasks table belongs, which produces rows without
        // end: read, it would grow the reader's memory until it is killed.
        BadFile{"TasksAsARecursiveView",
                [&](const std::string&) {
                    TempDir scratch;
                    LegacyFixture other(scratch.file("view.db"));
                    other.createTable("notes");
                    other.execute(
                        "create view tasks(id, title, status, source, source_ref, created_at, updated_at, revision) as "
                        "with recursive r(n) as (select 1 union all select n + 1 from r) "
                        "select 'tsk_' || n, printf('%.*c', 1000, 'x'), 'open', 'local', '', 'c', 'u', 0 from r;");
                    other.close();
                    return test::readFileBytes(scratch.file("view.db"));
                },
                Case::unsupportedSchema}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// The connection itself: a statement that runs past its step budget fails
// as interrupted instead of running on, and the file's schema is not
// trusted to run functions with side effects.
TEST(LegacyConnectionHardening, WorkIsBoundedAndTheSchemaIsNotTrusted) {
    TempDir dir;
    LegacyFixture fixture(dir.file("legacy.db"));
    fixture.createTable("notes");
    fixture.execute("create view endless(n) as with recursive r(n) as (select 1 union all select n + 1 from r) "
                    "select n from r;");
    fixture.close();

    auto connection = LegacyConnection::openReadOnly(dir.file("legacy.db"), 100000);
    ASSERT_NE(connection, nullptr);
    auto endless = connection->prepare("select count(*) from endless;");
    ASSERT_TRUE(endless.has_value());
    EXPECT_EQ(endless->step(), LegacyStatement::Step::failed);
    EXPECT_EQ(connection->errorMessage(), "interrupted");
    // The budget is per statement: the next one starts afresh.
    auto small = connection->prepare("select count(*) from notes;");
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->step(), LegacyStatement::Step::row);

    int trusted = -1;
    sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    EXPECT_EQ(trusted, 0);
    int defensive = -1;
    sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(legacyTableColumns(*connection, "endless").names.size(), 0u) << "a view is not a table";
    EXPECT_TRUE(legacyTableColumns(*connection, "notes").has("id"));
}

}  // namespace
}  // namespace corvelane
