/*
 * Checks which tasks the Today and Inbox lists show, using a fixed moment and fixed-offset
 * calendars so the results do not depend on the machine's time zone. Today is decided from the due
 * value alone, first for single strings and then for whole lists, while Inbox looks at due date,
 * scheduled date and creation time. The small task and ids helpers keep the list tests readable by
 * comparing identifiers.
 */
#include "app/shell/TaskFilters.h"
#include "core/base/InternetDateTime.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

// UTC+8 with no daylight saving: days start at 16:00 UTC the day before.
const FixedOffsetCalendar kShanghai(8 * 3600);
// 2024-03-05 10:00 in UTC+8.
const std::time_t kNow = static_cast<std::time_t>(*parseInternetDateTime("2024-03-05T02:00:00Z"));

// An absent due value is a case of its own, next to the empty string.
struct DateCase {
    std::optional<std::string> due;
    bool today;
};

TEST(TaskFilterToday, TodayOrOverdueFollowsTheDayInTheCalendar) {
    // At kNow it is 10:00 on the 5th in UTC+8, and that day ends at 16:00 UTC. So 23:30+08:00,
    // which is 15:30 UTC, still counts, while 16:30Z and half a second past local midnight do not.
    // A missing or empty date counts as today; one that cannot be read does not, so it never
    // passes for undated.
    const DateCase cases[] = {
        {std::nullopt, true},
        {std::string(""), true},
        {std::string("2024-03-04"), true},   // yesterday
        {std::string("2024-03-05"), true},
        {std::string("2024-03-06"), false},  // tomorrow
        {std::string("2024-3-5"), false},    // not ten characters, not a date-time
        {std::string("2024-03-05T23:30:00+08:00"), true},  // later today
        {std::string("2024-03-05T16:30:00Z"), false},      // 00:30 tomorrow in UTC+8
        {std::string("2024-03-04T16:30:00Z"), true},
        {std::string("2024-03-05T23:30:00.250+08:00"), true},  // with a fraction
        {std::string("2024-03-06T00:00:00.5+08:00"), false},
        {std::string("2024-13-01"), false},  // no plain day, no date-time
        {std::string("2024-00-10"), false},
        {std::string("2024-02-32"), false},
        {std::string("tomorrow"), false},
        {std::string("2024-03-05T"), false},  // cut short: read as date-time and refused
        {std::string("2024-03-0"), false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.due.value_or("<absent>"));
        EXPECT_EQ(TodayTaskFilter::isTodayOrOverdue(entry.due, kNow, kShanghai), entry.today);
    }
}

TEST(TaskFilterToday, PlainDaysGoToTheCalendarLeniently) {
    // 2024-02-30 passes the range check and rolls over to 2024-03-01.
    EXPECT_EQ(TodayTaskFilter::dateOnly("2024-02-30", kShanghai), TodayTaskFilter::dateOnly("2024-03-01", kShanghai));
    // Rolled over to 1 March, the date lies before the 5th and is therefore overdue.
    EXPECT_TRUE(TodayTaskFilter::isTodayOrOverdue(std::string("2024-02-30"), kNow, kShanghai));
    // At kNow it is still the 4th in UTC-5: the 5th is tomorrow there.
    EXPECT_FALSE(TodayTaskFilter::isTodayOrOverdue(std::string("2024-03-05"), kNow, FixedOffsetCalendar(-5 * 3600)));
    // The instant is the same but the local day there is the 4th, so the 4th is today and not yet
    // overdue.
    EXPECT_TRUE(TodayTaskFilter::isTodayOrOverdue(std::string("2024-03-04"), kNow, FixedOffsetCalendar(-5 * 3600)));
    // 05:00 UTC is exactly 00:00 on the 5th in UTC-5: the new day counts from its first second.
    EXPECT_TRUE(TodayTaskFilter::isTodayOrOverdue(std::string("2024-03-05"),
                                                  static_cast<std::time_t>(*parseInternetDateTime("2024-03-05T05:00:00Z")),
                                                  FixedOffsetCalendar(-5 * 3600)));
    // Leniency covers the day of the month, not the shape: a year of 0, a missing part or a fourth
    // part gives no date at all.
    EXPECT_FALSE(TodayTaskFilter::dateOnly("0-03-05", kShanghai));
    EXPECT_FALSE(TodayTaskFilter::dateOnly("2024-03", kShanghai));
    EXPECT_FALSE(TodayTaskFilter::dateOnly("2024-03-05-01", kShanghai));
}

// The title repeats the id. The default creation time is for tests that do not sort by it.
TaskRecord task(std::string id, TaskStatus status, std::optional<std::string> due,
                std::optional<std::string> scheduled = std::nullopt, std::string created = "2024-03-01T00:00:00Z") {
    TaskRecord record;
    record.id = std::move(id);
    record.title = record.id;
    record.status = status;
    record.dueAt = std::move(due);
    record.scheduledAt = std::move(scheduled);
    record.createdAt = std::move(created);
    return record;
}

std::vector<std::string> ids(const std::vector<TaskRecord>& tasks) {
    std::vector<std::string> out;
    for (const auto& t : tasks) out.push_back(t.id);
    return out;
}

TEST(TaskFilterToday, OpenTasksKeepOrderAndLookOnlyAtTheDueDate) {
    // The completed task is dropped although it is overdue, and the one with an unreadable due
    // date is dropped as well. The one scheduled for April stays, since its due date is absent and
    // Today ignores the schedule.
    const std::vector<TaskRecord> tasks{
        task("undated", TaskStatus::open, std::nullopt),
        task("done", TaskStatus::completed, std::string("2024-03-01")),
        task("future", TaskStatus::open, std::string("2024-04-01")),
        task("scheduledOnly", TaskStatus::open, std::nullopt, std::string("2024-04-01")),
        task("overdue", TaskStatus::open, std::string("2024-03-01")),
        task("bad", TaskStatus::open, std::string("2024-13-01")),
    };
    EXPECT_EQ(ids(TodayTaskFilter::openTasks(tasks, kNow, kShanghai)),
              (std::vector<std::string>{"undated", "scheduledOnly", "overdue"}));

    // The same tasks as snapshot entries, which are filled with just id, title, status and due
    // date; both overloads must agree on the result.
    std::vector<AppGroupTaskSnapshot::TaskSnapshot> entries;
    for (const auto& t : tasks) entries.push_back({t.id, t.title, t.status, t.dueAt});
    std::vector<std::string> kept;
    for (const auto& e : TodayTaskFilter::openTasks(entries, kNow, kShanghai)) kept.push_back(e.id);
    EXPECT_EQ(kept, (std::vector<std::string>{"undated", "scheduledOnly", "overdue"}));
}

TEST(TaskFilterInbox, OpenUndatedTasksNewestFirstStably) {
    // An empty string counts as no date, so tieA belongs in the list, while either a due or a
    // scheduled date keeps a task out, however new it is. tieA and tieB share a creation time and
    // must keep their input order, which an unstable sort would not guarantee.
    const std::vector<TaskRecord> tasks{
        task("old", TaskStatus::open, std::nullopt, std::nullopt, "2024-01-01T00:00:00Z"),
        task("tieA", TaskStatus::open, std::string(""), std::string(""), "2024-02-01T00:00:00Z"),
        task("due", TaskStatus::open, std::string("2024-03-01"), std::nullopt, "2024-05-01T00:00:00Z"),
        task("scheduled", TaskStatus::open, std::nullopt, std::string("2024-03-01"), "2024-05-01T00:00:00Z"),
        task("done", TaskStatus::completed, std::nullopt, std::nullopt, "2024-05-01T00:00:00Z"),
        task("tieB", TaskStatus::open, std::nullopt, std::nullopt, "2024-02-01T00:00:00Z"),
        task("new", TaskStatus::open, std::nullopt, std::nullopt, "2024-03-01T00:00:00Z"),
    };
    EXPECT_EQ(ids(InboxTaskFilter::tasks(tasks)), (std::vector<std::string>{"new", "tieA", "tieB", "old"}));
}

}  // namespace
}  // namespace corvelane
