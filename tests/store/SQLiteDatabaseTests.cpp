/*
 * Exercises the SQLite wrapper on a small database file: running and preparing statements,
 * binding, reading columns, repairing text that is not valid UTF-8, and filtering rows through a
 * C++ callback. The fixture's table has columns without a declared type, so a value keeps the type
 * it was inserted with. Most failures go through errorOf, which turns the thrown store error into
 * its message for comparison. The last test stands outside the fixture because opening the
 * database is itself what it checks.
 */
#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteRowFilter.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvelane;

namespace {

class SQLiteDatabaseTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteDatabase db{dir.file("plain.sqlite")};

    void SetUp() override { db.execute("create table t (a, b);"); }

    // When nothing is thrown, the failure is recorded and an empty string returned. ADD_FAILURE is
    // used because FAIL only works in functions that return void.
    std::string errorOf(const std::function<void()>& body) {
        try {
            body();
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error.errorCase(), SQLiteTaskStoreError::Case::sqlite);
            return error.payload();
        }
        ADD_FAILURE() << "no error thrown";
        return {};
    }
};

// Zero stands for no row, NULL and text that is not a number alike, so a caller cannot tell these
// from a stored 0.
TEST_F(SQLiteDatabaseTest, IntReadsFirstRowOrZero) {
    EXPECT_EQ(db.int64("select a from t;"), 0);
    db.run("insert into t values (?, ?);", {7, "x"});
    db.run("insert into t values (?, ?);", {9, "y"});
    EXPECT_EQ(db.int64("select a from t order by a;"), 7);
    EXPECT_EQ(db.int64("select b from t where a = ?;", {7}), 0) << "text that is not a number reads 0";
    EXPECT_EQ(db.int64("select null;"), 0);
}

TEST_F(SQLiteDatabaseTest, RunRefusesAStatementThatYieldsARow) {
    db.run("insert into t values (1, 2);");
    std::string message = errorOf([&] { db.run("select a from t;"); });
    EXPECT_FALSE(message.empty());
    // The connection stays usable after the failure.
    db.run("insert into t values (3, 4);");
    EXPECT_EQ(db.int64("select count(*) from t;"), 2);
}

// Too many values are an error, but too few are not: one value for two placeholders leaves the
// second NULL.
TEST_F(SQLiteDatabaseTest, BindingErrors) {
    EXPECT_EQ(errorOf([&] { db.run("insert into t values (?, ?);", {1, 2, 3}); }), "Failed to bind SQLite value.");
    db.run("insert into t values (?, ?);", {5});
    EXPECT_EQ(db.int64("select count(*) from t where a = 5 and b is null;"), 1) << "missing values stay NULL";
}

TEST_F(SQLiteDatabaseTest, PrepareOfNoStatementFails) {
    // SQLite itself reports success for blank or comment-only text and hands back no statement, so
    // the wrapper has to raise this error.
    for (const char* sql : {"   ", "-- only a comment", ""}) {
        EXPECT_THROW(db.prepare(sql), SQLiteTaskStoreError) << "sql: '" << sql << "'";
    }
    EXPECT_EQ(errorOf([&] { db.prepare("selec nothing"); }), "near \"selec\": syntax error");
}

TEST_F(SQLiteDatabaseTest, TextKeepsEmbeddedNulAndRepairsInvalidUTF8) {
    // The length is needed: without it the string would end at the NUL and hold only "a".
    std::string withNul("a\0b", 3);
    db.run("insert into t values (1, ?);", {withNul});
    // Casting a blob to text is how bytes that are not valid UTF-8 get into the column; here 0xFF
    // sits between "a" and "b".
    db.execute("insert into t values (2, cast(x'61ff62' as text));");
    db.execute("insert into t values (3, cast(x'e4b8' as text));");
    auto statement = db.prepare("select b from t order by a;");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.text(0), withNul);
    ASSERT_TRUE(statement.step());
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(statement.text(0), "a\xEF\xBF\xBD" "b");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.text(0), "\xEF\xBF\xBD") << "a truncated sequence is one replacement";
    EXPECT_FALSE(statement.step());
}

// Long ASCII runs are checked a word at a time, so the cases put the first
// broken byte before, on and after the word edges, and whole characters
// across them.
TEST_F(SQLiteDatabaseTest, TextRepairsWhereverTheFirstBrokenByteFalls) {
    // U+FFFD, the replacement character, as UTF-8.
    const std::string fix = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string stored;
        std::string read;
    };
    // A word is eight bytes, so in "abcdefg" plus 0xFF the broken byte is the last of the first
    // word, and after "abcdefgh" it is the first of the second. The overlong form and the
    // surrogate give one replacement per byte, unlike a truncated character, which gives one in
    // total.
    const std::vector<Case> cases = {
        {"ASCII of two words", "abcdefghijklmnop", "abcdefghijklmnop"},
        {"ASCII with a tail", "abcdefghijk", "abcdefghijk"},
        {"a broken first byte", "\xFF" "bcdefghij", fix + "bcdefghij"},
        {"broken at the word's last byte", "abcdefg\xFF" "ij", "abcdefg" + fix + "ij"},
        {"broken at the second word", "abcdefgh\xFF" "j", "abcdefgh" + fix + "j"},
        {"broken in the tail", "abcdefghij\xC3", "abcdefghij" + fix},
        {"a character across the word edge", "abcdefg\xE4\xBB\xBBxyz", "abcdefg\xE4\xBB\xBBxyz"},
        {"characters then a broken byte", "abcdefgh\xE4\xBB\xBB\x80", "abcdefgh\xE4\xBB\xBB" + fix},
        {"an overlong form after ASCII", "abcdefghijklmnop\xC0\xAF", "abcdefghijklmnop" + fix + fix},
        {"an encoded surrogate after ASCII", "abcdefgh\xED\xA0\x80", "abcdefgh" + fix + fix + fix},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        db.run("insert into t values (?, ?);", {static_cast<std::int64_t>(i), cases[i].stored});
    }
    // Numbered after the last case, so the NULL row is read at the end.
    db.run("insert into t values (?, ?);", {static_cast<std::int64_t>(cases.size()), nullptr});
    auto statement = db.prepare("select b from t order by a;");
    for (const auto& c : cases) {
        ASSERT_TRUE(statement.step()) << c.name;
        EXPECT_EQ(statement.text(0), c.read) << c.name;
        // The view is present only when the stored bytes can be used unchanged. It is compared
        // before the next step, since SQLite does not keep column text beyond that.
        const std::optional<std::string_view> view = statement.wellFormedText(0);
        if (c.stored == c.read) {
            EXPECT_EQ(view, std::optional<std::string_view>(c.stored)) << c.name << ": well formed, uncopied";
        } else {
            EXPECT_EQ(view, std::nullopt) << c.name << ": needs repair";
        }
    }
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.wellFormedText(0), std::optional<std::string_view>("")) << "NULL reads as empty";
    EXPECT_FALSE(statement.step());
}

// The plain readers turn NULL into "" or 0, while the optional ones keep it apart from a real
// empty string. Numeric text such as '15' is converted.
TEST_F(SQLiteDatabaseTest, ColumnReadingRule) {
    db.run("insert into t values (?, ?);", {nullptr, ""});
    auto statement = db.prepare("select a, b, a, '15' from t;");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.text(0), "");
    EXPECT_EQ(statement.optionalText(0), std::nullopt);
    EXPECT_EQ(statement.optionalText(1), std::optional<std::string>(""));
    EXPECT_EQ(statement.int64(2), 0);
    EXPECT_EQ(statement.optionalInt64(2), std::nullopt);
    EXPECT_EQ(statement.optionalInt64(3), std::optional<std::int64_t>(15));
}

// Six columns give five keys, because the two named d share one and the later value replaces the
// earlier.
TEST_F(SQLiteDatabaseTest, DictionaryMapsTypesAndLastDuplicateWins) {
    auto statement = db.prepare("select null as n, 1.5 as f, 42 as i, 'x' as s, 'first' as d, 'second' as d;");
    ASSERT_TRUE(statement.step());
    auto row = statement.dictionary();
    EXPECT_TRUE(row["n"].is_null());
    EXPECT_DOUBLE_EQ(row["f"].get<double>(), 1.5);
    EXPECT_TRUE(row["i"].is_number_integer());
    EXPECT_EQ(row["i"].get<std::int64_t>(), 42);
    EXPECT_EQ(row["s"], "x");
    EXPECT_EQ(row["d"], "second");
    EXPECT_EQ(row.size(), 5u);
}

TEST_F(SQLiteDatabaseTest, ExecuteReportsSQLiteMessage) {
    EXPECT_EQ(errorOf([&] { db.execute("create table t (x);"); }), "table t already exists");
}

TEST_F(SQLiteDatabaseTest, RowFilterAnswersOnlyWhileInScopeAndTheInnerOneWins) {
    // The second text is "y" followed by a lone lead byte, so the callback should receive it
    // already repaired.
    db.run("insert into t values (1, 'x'), (2, cast(x'79c3' as text)), (3, null);");
    const std::string sql = "select a from t where corvelane_row_filter(a, b) order by a;";
    auto selected = [&] {
        std::vector<std::int64_t> out;
        auto statement = db.prepare(sql);
        while (statement.step()) out.push_back(statement.int64(0));
        return out;
    };
    // The SQL function exists even without a filter; calling it then fails with its own message.
    EXPECT_EQ(errorOf([&] { selected(); }), "No row filter is in scope.");

    std::vector<std::string> texts;
    {
        SQLiteRowFilter outer(db, [&](const SQLiteArguments& row) {
            texts.push_back(row.text(1));
            EXPECT_EQ(row.count(), 2);
            return row.optionalText(1).has_value();
        });
        EXPECT_EQ(selected(), (std::vector<std::int64_t>{1, 2}));
        // Checked before the outer filter runs again, as the later selection adds to the same
        // list. The NULL in row 3 reads as "" here, yet optionalText still rejects that row.
        EXPECT_EQ(texts, (std::vector<std::string>{"x", "y\xEF\xBF\xBD", ""}));
        {
            SQLiteRowFilter inner(db, [](const SQLiteArguments& row) { return row.int64(0) == 3; });
            EXPECT_EQ(selected(), (std::vector<std::int64_t>{3}));
        }
        // Once the inner filter is gone, the outer one answers again without being set up anew.
        EXPECT_EQ(selected(), (std::vector<std::int64_t>{1, 2}));
    }
    EXPECT_EQ(errorOf([&] { selected(); }), "No row filter is in scope.");
}

TEST_F(SQLiteDatabaseTest, RowFilterCannotBeCalledFromTheFilesOwnViewsOrTriggers) {
    db.execute("create view v as select a from t where corvelane_row_filter(a);");
    // A filter that accepts every row is in scope, so the refusal can only come from the call
    // being made inside a view.
    SQLiteRowFilter filter(db, [](const SQLiteArguments&) { return true; });
    EXPECT_NE(errorOf([&] { db.prepare("select * from v;").step(); }).find("unsafe use of corvelane_row_filter"),
              std::string::npos);
}

TEST(SQLiteDatabaseOpen, UnwritableFolderFailsWithSQLiteMessage) {
    test::TempDir dir;
    // Mode 0500 lets the owner enter and list the folder but not create the database file in it.
    auto locked = dir.path() / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    if (::geteuid() == 0) {
        // root ignores permission bits; use a path under a regular file instead.
        std::string file = dir.file("regular");
        FILE* f = std::fopen(file.c_str(), "w");
        std::fclose(f);
        EXPECT_THROW(SQLiteDatabase(file + "/db.sqlite"), SQLiteTaskStoreError);
        return;
    }
    try {
        SQLiteDatabase database((locked / "db.sqlite").string());
        FAIL() << "opened a file in a read-only folder";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error.errorCase(), SQLiteTaskStoreError::Case::sqlite);
        EXPECT_FALSE(error.payload().empty());
    }
}

}  // namespace
