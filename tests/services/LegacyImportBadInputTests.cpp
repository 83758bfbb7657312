// A legacy file that is missing, cut short, damaged, not a database or
// without the expected tables is refused with a clear error before anything
// reaches the store: the store keeps every row count and stays intact.
#include "LegacyFixture.h"
#include "LegacyStoreChecks.h"

#include "core/services/LegacyDatabaseImporter.h"
#include "core/store/LegacyImportError.h"
#include "core/store/LegacyMigrationGateway.h"
#include "core/store/SQLiteTaskStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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
    auto countsBefore = test::rowCounts(store->database());

    try {
        MigrationGateway(*store).commit(LegacyDatabaseImporter::read(path), "ws_1");
        FAIL() << "the import of " << bad.name << " succeeded";
    } catch (const LegacyImportError& error) {
        EXPECT_EQ(error.errorCase(), bad.expected) << error.describe();
        RecordProperty("error", error.describe());
    }

    auto countsAfter = test::rowCounts(store->database());
    EXPECT_EQ(countsAfter, countsBefore) << test::describeCounts(countsAfter);
    EXPECT_EQ(test::integrityCheck(store->database()), "ok");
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
                Case::unsupportedSchema}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvelane
