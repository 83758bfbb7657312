// Payload texts written without a JSON object must be the very texts the
// canonical writer gives the object: they go into the same outbox and audit
// columns and onto the wire.
#include "core/base/CanonicalJSON.h"
#include "core/base/CanonicalObjectWriter.h"
#include "core/store/SyncPayloads.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace corvelane {
namespace {

TEST(CanonicalObjectWriter, WritesWhatTheCanonicalWriterWritesForTheSameObject) {
    CanonicalObjectWriter out;
    // Members are added in ascending key order, as the writer demands. "é" goes last because its
    // first byte, 0xC3, is above every ASCII letter.
    out.null("a");
    out.text("b", std::string("q\"\\/\n\x01 任务"));
    // An empty optional must still produce its member, with null as the value, and not be left
    // out.
    out.text("c", std::optional<std::string>());
    out.text("d", std::optional<std::string>("x"));
    out.integer("e", -42);
    out.integer("f", std::optional<std::int64_t>());
    out.number("g", 2.0);
    out.number("h", 0.1);
    out.number("i", std::optional<double>());
    out.text("é", std::string_view(""));
    nlohmann::json same = {{"a", nullptr}, {"b", "q\"\\/\n\x01 任务"}, {"c", nullptr}, {"d", "x"},
                           {"e", -42},     {"f", nullptr},              {"g", 2.0},    {"h", 0.1},
                           {"i", nullptr}, {"é", ""}};
    EXPECT_EQ(out.finish(), canonicalJSON(same));
    // The writer starts over after finishing.
    out.integer("z", 1);
    EXPECT_EQ(out.finish(), R"({"z":1})");
    // Finishing with nothing added gives an empty object, not the previous text again.
    EXPECT_EQ(out.finish(), "{}");
}

TEST(CanonicalObjectWriter, RefusesKeysOutOfByteOrderAndNumbersJSONCannotHold) {
    CanonicalObjectWriter out;
    // Keys must strictly ascend, so after "b" both "a" and another "b" are refused.
    out.integer("b", 1);
    EXPECT_THROW(out.integer("a", 2), std::logic_error);
    EXPECT_THROW(out.integer("b", 2), std::logic_error) << "a repeated key";
    // Upper case sorts before lower case, and multi-byte text after both.
    CanonicalObjectWriter bytes;
    // The first bytes are 0x5A, 0x7A and 0xC3. "zz" starts with 0x7A and so comes too late after
    // "é", and the refused call leaves the three earlier members intact.
    bytes.integer("Z", 1);
    bytes.integer("z", 2);
    bytes.integer("é", 3);
    EXPECT_THROW(bytes.integer("zz", 4), std::logic_error);
    EXPECT_EQ(bytes.finish(), R"({"Z":1,"z":2,"é":3})");

    CanonicalObjectWriter numbers;
    numbers.integer("a", 1);
    // JSON has no form for infinity or NaN.
    EXPECT_THROW(numbers.number("b", std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(numbers.number("c", std::nan("")), std::invalid_argument);
    // A refused number leaves no half-written member behind.
    numbers.integer("d", 4);
    EXPECT_EQ(numbers.finish(), R"({"a":1,"d":4})");
}

// Sets just the ids and the two timestamps, so everything else keeps the defaults of TaskRecord.
TaskRecord sparseTask() {
    TaskRecord task;
    task.id = "tsk_sparse";
    task.workspaceId = "ws_1";
    task.createdAt = "2024-01-01T00:00:00Z";
    task.updatedAt = "2024-01-01T00:00:00Z";
    return task;
}

// Starts from the sparse task and fills in the rest. The quotes, slashes, tab, newline, 0x1F and
// multi-byte text are there to exercise escaping, and 1.5 gives a fractional order.
TaskRecord fullTask() {
    TaskRecord task = sparseTask();
    task.id = "tsk_full";
    task.title = "Call \"Ann\" / Bob\tnow 任务 ✅";
    task.status = TaskStatus::completed;
    task.source = "local";
    task.sourceRef = "Legacy\\ref";
    task.completedAt = "2024-01-03T00:00:00Z";
    task.revision = 7;
    task.description = "line one\nline two\x1f";
    task.location = "Room 1";
    task.priority = "high";
    task.startAt = "2024-01-02";
    task.scheduledAt = "2024-01-02";
    task.dueAt = "2024-01-05";
    task.recurrence = "FREQ=DAILY";
    task.parentId = "tsk_parent";
    task.externalId = "ext-1";
    task.deletedAt = "2024-02-01T00:00:00Z";
    task.reminderEnabled = 1;
    task.reminderAnchor = "due";
    task.reminderOffsetMinutes = -30;
    task.manualOrder = 1.5;
    return task;
}

TEST(SyncPayloadText, IsTheCanonicalTextOfTheTaskPayload) {
    TaskRecord wholeOrder = fullTask();
    // Covers values that fullTask does not: a whole number held in a double, a zero flag and an
    // open status.
    wholeOrder.manualOrder = 3.0;
    wholeOrder.reminderEnabled = 0;
    wholeOrder.status = TaskStatus::open;
    for (const TaskRecord& task : {sparseTask(), fullTask(), wholeOrder}) {
        SCOPED_TRACE(task.id);
        EXPECT_EQ(syncPayloadText(task), canonicalJSON(syncPayload(task)));
    }
    // The comparison above would still pass if both sides dropped the same field; the fixed count
    // of 24 members catches that.
    EXPECT_EQ(nlohmann::json::parse(syncPayloadText(fullTask())).size(), 24u);
}

}  // namespace
}  // namespace corvelane
