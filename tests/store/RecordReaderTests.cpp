/*
 * Checks how SQLite rows become task and attachment records: which values are refused, and when
 * NULL means empty text or an absent value. Rows are inserted with plain SQL, so a test can store
 * values such as an unknown status, and are then selected with the shared column lists and passed
 * to the readers.
 */
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreConnection.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

using namespace corvelane;

namespace {

class RecordReaderTest : public ::testing::Test {
protected:
    // Declared before the store, which opens a file in it; members are destroyed in reverse order,
    // so the store goes first.
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    // The task and attachment rows below name workspace 'w'.
    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
    }
    // The offset is a general SQLite value, so a test can bind text or NULL as well as a number.
    void insertTask(const std::string& id, const std::string& status, SQLiteValue offset) {
        db.run("insert into tasks (id, workspace_id, title, status, created_at, updated_at, reminder_offset_minutes) "
               "values (?, 'w', 'x', ?, 't', 'u', ?);",
               {id, status, offset});
    }
    TaskRecord readTask(const std::string& id) {
        // The reader takes its values from the current row, so the statement must select the
        // shared column list and be stepped first.
        auto statement = db.prepare(std::string("select ") + kTaskColumns + " from tasks where id = ?;", {id});
        EXPECT_TRUE(statement.step());
        return readTaskRecord(statement);
    }
};

TEST_F(RecordReaderTest, TaskStatusMustBeARawValue) {
    // The match is exact: case, a trailing space and empty text each make the status unknown.
    for (const char* status : {"Open", "done", "", "completed "}) {
        insertTask(std::string("t-") + status, status, nullptr);
        try {
            readTask(std::string("t-") + status);
            ADD_FAILURE() << "read status '" << status << "'";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error.describe(), "sqlite(\"Unknown task status.\")");
        }
    }
}

TEST_F(RecordReaderTest, TaskColumnsFollowTheReadingRule) {
    // The offset is bound as the text "15" and must still read as the number 15.
    insertTask("a", "open", "15");
    insertTask("b", "completed", nullptr);
    TaskRecord a = readTask("a");
    EXPECT_EQ(a.reminderOffsetMinutes, std::optional<std::int64_t>(15));
    EXPECT_EQ(a.sourceRef, "") << "NULL source_ref reads as empty text";
    EXPECT_EQ(a.source, "local");
    EXPECT_EQ(a.updatedAt, "u");
    EXPECT_EQ(a.manualOrder, std::nullopt);
    TaskRecord b = readTask("b");
    EXPECT_EQ(b.status, TaskStatus::completed);
    EXPECT_EQ(b.reminderOffsetMinutes, std::nullopt);

    TaskRecord copy = a;
    copy.manualOrder = 1.0;
    EXPECT_FALSE(copy == a) << "records differing only in manual order are not equal";
}

TEST_F(RecordReaderTest, AttachmentSizeNullIsAbsentZeroIsZero) {
    db.execute("insert into attachments (id, workspace_id, owner_type, owner_id, file_name, created_at, updated_at, "
               "size_bytes) values ('n', 'w', 'note', 'x', 'f', 't', 't', null), "
               "('z', 'w', 'note', 'x', 'f', 't', 't', 0);");
    // Ordering by id puts 'n', with the NULL size, before 'z', with size 0.
    auto statement = db.prepare(std::string("select ") + kAttachmentColumns + " from attachments order by id;");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(readAttachmentRecord(statement).sizeBytes, std::nullopt);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(readAttachmentRecord(statement).sizeBytes, std::optional<std::int64_t>(0));
    EXPECT_EQ(readAttachmentRecord(statement).source, "local");
}

}  // namespace
