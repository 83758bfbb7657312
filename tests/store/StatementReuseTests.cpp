/*
 * Checks that a connection runs a repeated SQL text on an already compiled statement without
 * carrying over bindings, rows or errors from the earlier run. The fixture asks SQLite itself how
 * many statements are alive, and the tests compare that count or the rows returned. The last test
 * has its own connection, because it destroys it while a statement is still held.
 */
#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace corvelane;

namespace {

class StatementReuseTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Declared after dir, so the database is closed before the directory object is destroyed.
    SQLiteDatabase db{dir.file("reuse.sqlite")};

    void SetUp() override {
        db.execute("create table t (k integer primary key, a text, b text);");
    }
    // Statements the connection has compiled and not finalized.
    int liveStatements() {
        int count = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s)) ++count;
        return count;
    }
};

TEST_F(StatementReuseTest, ARepeatedTextRunsOneCompiledStatementWithFreshBindings) {
    const std::string insert = "insert into t (k, a, b) values (?, ?, ?);";
    db.run(insert, {1, "x", "y"});
    const int afterFirst = liveStatements();
    // SQLite keeps bound values across a reset, so reuse must clear them. Otherwise this row would
    // read 2:z:y and the next 3:z:y.
    db.run(insert, {2, "z"});  // the third value was never given: NULL, not "y"
    db.run(insert, {3});
    EXPECT_EQ(liveStatements(), afterFirst) << "the second and third runs reuse the first statement";

    auto rows = db.prepare("select k, a, b from t order by k;");
    std::vector<std::string> seen;
    while (rows.step()) {
        seen.push_back(std::to_string(rows.int64(0)) + ":" + rows.optionalText(1).value_or("NULL") + ":" +
                       rows.optionalText(2).value_or("NULL"));
    }
    EXPECT_EQ(seen, std::vector<std::string>({"1:x:y", "2:z:NULL", "3:NULL:NULL"}));
}

TEST_F(StatementReuseTest, TheSameTextCanRunNestedAndAfterAFailure) {
    db.run("insert into t (k, a) values (1, 'one'), (2, 'two');");
    const std::string select = "select a from t where k >= ? order by k;";
    auto outer = db.prepare(select, {1});
    ASSERT_TRUE(outer.step());
    {
        // The outer statement is in the middle of its rows, so the same text needs a second
        // compiled statement here. Sharing one would rebind and restart the outer query.
        auto inner = db.prepare(select, {2});
        ASSERT_TRUE(inner.step());
        EXPECT_EQ(inner.text(0), "two");
    }
    EXPECT_EQ(outer.text(0), "one");
    ASSERT_TRUE(outer.step());
    EXPECT_EQ(outer.text(0), "two");

    const std::string insert = "insert into t (k, a) values (?, ?);";
    // Key 1 exists, so this run fails on the primary key. The next run of the same text must not
    // inherit that error.
    EXPECT_THROW(db.run(insert, {1, "dup"}), SQLiteTaskStoreError);
    db.run(insert, {3, "three"});
    EXPECT_EQ(db.int64("select count(*) from t;"), 3);
}

TEST_F(StatementReuseTest, ManyDistinctTextsAndCompoundTextsStayBounded) {
    // The number is part of the text, so these are 500 different statements and idle ones have to
    // be dropped.
    for (int i = 0; i < 500; ++i) db.run("insert into t (k, a) values (" + std::to_string(i) + ", 'v');");
    EXPECT_LE(liveStatements(), 64);
    for (int i = 0; i < 10; ++i) db.prepare("select 1; select 2;").step();
    EXPECT_LE(liveStatements(), 64);
    EXPECT_EQ(db.int64("select count(*) from t;"), 500);
}

TEST_F(StatementReuseTest, TableChangesAreSeenByAReusedStatement) {
    const std::string select = "select * from t where k = ?;";
    { db.prepare(select, {1}).step(); }
    db.execute("alter table t add column c text;");
    db.run("insert into t (k, a, b, c) values (1, 'a', 'b', 'c');");
    auto row = db.prepare(select, {1});
    // SQLite recompiles after a schema change during the step, so the column count is read only
    // afterwards.
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.columnCount(), 4);
    EXPECT_EQ(row.text(3), "c");
}

TEST(StatementReuse, AStatementThatOutlivesItsConnectionIsFinalizedNotReused) {
    test::TempDir dir;
    auto db = std::make_unique<SQLiteDatabase>(dir.file("gone.sqlite"));
    db->execute("create table t (k integer);");
    auto kept = db->prepare("select k from t;");
    { db->prepare("select count(*) from t;").step(); }  // one idle statement as well
    db.reset();
    EXPECT_FALSE(kept.step());
}

}  // namespace
