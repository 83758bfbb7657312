/*
 * Takes task records through a writer into a JSON file and back through a reader, and checks both
 * ends. The writer creates missing folders and throws when it cannot finish, leaving the earlier
 * document in place. The reader never throws in the cases here: a missing or malformed document
 * gives an empty result. The tests also parse the file directly, so that a mistake shared by
 * writer and reader would still show.
 */
#include "app/shell/AppGroupTaskSnapshot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

namespace corvelane {
namespace {

// A file that cannot be opened reads as an empty string.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Builds a record with just the fields these tests vary; the title is derived from the id, so
// "tsk_1" is titled "Title tsk_1".
TaskRecord record(std::string id, TaskStatus status, std::optional<std::string> due,
                  std::optional<std::string> deleted = std::nullopt) {
    TaskRecord task;
    task.id = id;
    task.title = "Title " + id;
    task.status = status;
    task.dueAt = std::move(due);
    task.deletedAt = std::move(deleted);
    return task;
}

TEST(AppGroupSnapshot, WritesEveryRecordUnfilteredAndReadsItBack) {
    test::TempDir dir;
    const auto file = dir.path() / "new" / "folder" / "tasks.json";
    // The three records cover no due time, a completed task with a full timestamp, and a deleted
    // task with a bare date.
    const std::vector<TaskRecord> tasks{record("tsk_1", TaskStatus::open, std::nullopt),
                                        record("tsk_2", TaskStatus::completed, std::string("2024-03-05T09:00:00Z")),
                                        record("tsk_3", TaskStatus::open, std::string("2024-03-06"), "2024-03-01T00:00:00Z")};
    AppGroupSnapshotWriter{file}.write(tasks, "wsp_1", "2024-03-05T10:00:00Z");

    const auto document = nlohmann::json::parse(contents(file));
    ASSERT_EQ(document.at("tasks").size(), 3u);
    std::vector<std::string> keys;
    // The first task has no due time, and its key is left out altogether rather than written as
    // null.
    for (const auto& [key, value] : document.at("tasks")[0].items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "status", "title"}));
    EXPECT_EQ(document.at("tasks")[1].at("status"), "completed");

    const auto read = AppGroupSnapshotReader{file}.read();
    ASSERT_TRUE(read);
    // The deleted task comes back as a plain open one: the snapshot carries no mark of deletion.
    // Due texts pass through unchanged, whether date or timestamp.
    EXPECT_EQ(*read, (AppGroupTaskSnapshot{"2024-03-05T10:00:00Z", "wsp_1",
                                           {{"tsk_1", "Title tsk_1", TaskStatus::open, std::nullopt},
                                            {"tsk_2", "Title tsk_2", TaskStatus::completed, "2024-03-05T09:00:00Z"},
                                            {"tsk_3", "Title tsk_3", TaskStatus::open, "2024-03-06"}}}));
    // Writing the same records again decodes to the same snapshot.
    AppGroupSnapshotWriter{file}.write(tasks, "wsp_1", "2024-03-05T10:00:00Z");
    EXPECT_EQ(AppGroupSnapshotReader{file}.read(), read);
}

TEST(AppGroupSnapshot, AnEmptyListGivesAnEmptyArray) {
    test::TempDir dir;
    const auto file = dir.path() / "tasks.json";
    AppGroupSnapshotWriter{file}.write({}, "wsp_1", "t");
    // Comparing with an array matters, since a JSON value that was never filled would be written
    // as null.
    EXPECT_EQ(nlohmann::json::parse(contents(file)).at("tasks"), nlohmann::json::array());
    const auto read = AppGroupSnapshotReader{file}.read();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->tasks.empty());
}

TEST(AppGroupSnapshot, UnreadableDocumentsGiveNothing) {
    test::TempDir dir;
    const auto file = dir.path() / "tasks.json";
    // One fault anywhere refuses the whole document: no tasks list, a status outside the known
    // ones, a task without a title, or a number where text belongs. No partial list is returned.
    const char* documents[] = {
        "",
        "not json",
        R"({"generatedAt":"t","workspaceId":"w"})",
        R"({"generatedAt":"t","workspaceId":"w","tasks":[{"id":"a","title":"b","status":"archived"}]})",
        R"({"generatedAt":"t","workspaceId":"w","tasks":[{"id":"a","status":"open"}]})",
        R"({"generatedAt":"t","workspaceId":"w","tasks":[{"id":"a","title":"b","status":"open","dueAt":5}]})",
        R"({"generatedAt":1,"workspaceId":"w","tasks":[]})",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(AppGroupSnapshotReader{file}.read());
    }
    // The tolerated differences: an unknown key is ignored, and a null due time reads the same as
    // an absent one.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << R"({"extra":1,"generatedAt":"t","workspaceId":"w","tasks":[{"id":"a","title":"b","status":"open","dueAt":null}]})";
    const auto read = AppGroupSnapshotReader{file}.read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tasks.at(0).dueAt, std::nullopt);
    EXPECT_FALSE(AppGroupSnapshotReader{dir.path() / "missing.json"}.read());
}

TEST(AppGroupSnapshot, FailuresPassOnAndLeaveTheOldDocument) {
    test::TempDir dir;
    const auto file = dir.path() / "tasks.json";
    AppGroupSnapshotWriter{file}.write({record("tsk_1", TaskStatus::open, std::nullopt)}, "wsp_1", "t1");
    const std::string before = contents(file);

    TaskRecord bad = record("tsk_2", TaskStatus::open, std::nullopt);
    // These bytes are not UTF-8, so the JSON library throws while turning the document into text.
    // The old file must still be whole afterwards.
    bad.title = "\xff\xfe";
    EXPECT_THROW(AppGroupSnapshotWriter{file}.write({bad}, "wsp_1", "t2"), nlohmann::json::exception);
    EXPECT_EQ(contents(file), before);

    // A file where the folder would be.
    std::ofstream(dir.path() / "blocker") << "x";
    EXPECT_THROW(AppGroupSnapshotWriter{dir.path() / "blocker" / "tasks.json"}.write({}, "w", "t"),
                 std::filesystem::filesystem_error);
    // Root is not held back by permission bits, so the check would fail for it and is skipped.
    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0500);
        // Mode 0500 on the folder forbids new entries but not writing into the existing file. The
        // throw therefore shows that the writer needs to create something beside it instead of
        // overwriting in place. The mode is put back afterwards so the folder's entries can be
        // removed again.
        EXPECT_THROW(AppGroupSnapshotWriter{file}.write({}, "w", "t3"), std::filesystem::filesystem_error);
        ::chmod(dir.path().c_str(), 0700);
    }
    EXPECT_EQ(contents(file), before);
}

}  // namespace
}  // namespace corvelane
