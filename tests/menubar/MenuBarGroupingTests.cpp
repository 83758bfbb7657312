// Which tasks the menu-bar menu lists: the grouping by day against a fixed
// calendar (UTC and an offset zone), the five-per-group cut with the full
// counts, and the date texts that read or do not.
#include "app/shell/menubar/MenuBarTaskGrouping.h"
#include "core/base/InternetDateTime.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

// Builds task records in memory and checks which menu group each falls into at a given moment. The
// day comes from the first date text a task has, read in the zone of the calendar, and is compared
// with the day of that moment. Tasks then pass through MenuBarTaskGrouping::group, which gives
// short lists and full totals, while parse is also tested alone. No store or model is involved.
std::time_t at(const char* text) { return static_cast<std::time_t>(*parseInternetDateTime(text)); }

// The source is local because a task from a feed or an unknown source is left out whatever its
// date.
TaskRecord task(std::string id, std::optional<std::string> dueAt, std::optional<std::string> scheduledAt = {},
                std::optional<std::string> startAt = {}) {
    TaskRecord record;
    record.id = id;
    record.title = "title " + id;
    record.source = "local";
    record.dueAt = std::move(dueAt);
    record.scheduledAt = std::move(scheduledAt);
    record.startAt = std::move(startAt);
    return record;
}

enum class Group { overdue, today, neither };

// Groups a single record, so the totals can add up to at most one. More would mean that the task
// was counted in both groups.
Group groupOf(const TaskRecord& record, const char* now, long offset = 0) {
    FixedOffsetCalendar calendar(offset);
    const auto groups = MenuBarTaskGrouping::group({record}, at(now), calendar);
    EXPECT_LE(groups.overdueTotal + groups.todayTotal, 1);
    if (groups.overdueTotal == 1) return Group::overdue;
    if (groups.todayTotal == 1) return Group::today;
    return Group::neither;
}

struct GroupingCase {
    const char* name;
    TaskRecord record;
    const char* now;
    // Seconds east of UTC: with 3600, 23:30 UTC on 28 February is already 00:30 on 1 March.
    long offset;
    Group expected;
};

TEST(MenuBarGrouping, PutsEachTaskInTheGroupOfItsDay) {
    // This record and the three after it are due on 20 February and would be overdue on 1 March,
    // but for the one thing changed in each.
    TaskRecord completed = task("c", "2026-02-20");
    completed.status = TaskStatus::completed;
    TaskRecord deleted = task("d", "2026-02-20");
    deleted.deletedAt = "2026-02-21T00:00:00Z";
    TaskRecord calendarFeed = task("i", "2026-02-20");
    calendarFeed.source = "ics";
    TaskRecord unknownSource = task("u", "2026-02-20");
    unknownSource.source = "somewhere";

    // Due comes before scheduled, and scheduled before start. A date that is present but empty or
    // unreadable still ends the search, so the task lands in no group. The time of day is ignored:
    // 23:30 at -05:00 is 04:30 UTC on 2 March, yet the text says 1 March and that day counts.
    const GroupingCase cases[] = {
        {"due 18:00 on its day", task("a", "2026-03-01T18:00:00Z"), "2026-03-01T09:00:00Z", 0, Group::today},
        {"due 18:00, the next day", task("a", "2026-03-01T18:00:00Z"), "2026-03-02T00:00:01Z", 0, Group::overdue},
        {"due 18:00, the day before", task("a", "2026-03-01T18:00:00Z"), "2026-02-28T23:59:59Z", 0, Group::neither},
        {"a plain day", task("a", "2026-03-01"), "2026-03-01T23:59:59Z", 0, Group::today},
        {"only the day of a timestamp counts", task("a", "2026-03-01T23:30:00-05:00"), "2026-03-01T01:00:00Z", 0,
         Group::today},
        {"the day is read in the calendar's zone", task("a", "2026-03-01"), "2026-02-28T23:30:00Z", 3600, Group::today},
        {"unparsable due hides a valid scheduled day", task("a", "soon", "2026-02-01"), "2026-03-01T09:00:00Z", 0,
         Group::neither},
        {"empty due hides a valid scheduled day", task("a", "", "2026-02-01"), "2026-03-01T09:00:00Z", 0, Group::neither},
        {"scheduled when there is no due", task("a", std::nullopt, "2026-02-01", "2026-03-01"), "2026-03-01T09:00:00Z", 0,
         Group::overdue},
        {"start when nothing else", task("a", std::nullopt, std::nullopt, "2026-03-01"), "2026-03-01T09:00:00Z", 0,
         Group::today},
        {"no date at all", task("a", std::nullopt), "2026-03-01T09:00:00Z", 0, Group::neither},
        {"a day the month lacks", task("a", "2026-02-30"), "2026-03-05T09:00:00Z", 0, Group::neither},
        {"month 13", task("a", "2026-13-01"), "2027-03-05T09:00:00Z", 0, Group::neither},
        {"later this year", task("a", "2026-12-24"), "2026-03-01T09:00:00Z", 0, Group::neither},
        {"completed", completed, "2026-03-01T09:00:00Z", 0, Group::neither},
        {"deleted", deleted, "2026-03-01T09:00:00Z", 0, Group::neither},
        {"a calendar feed's task", calendarFeed, "2026-03-01T09:00:00Z", 0, Group::neither},
        {"an unknown source", unknownSource, "2026-03-01T09:00:00Z", 0, Group::neither},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groupOf(c.record, c.now, c.offset), c.expected);
    }
}

TEST(MenuBarGrouping, ShowsTheFirstFiveOfEachGroupInModelOrderWithFullCounts) {
    std::vector<TaskRecord> tasks;
    // Due days run from 1 to 7 February. The digit is appended to a fixed zero, so the loop must
    // stay below nine.
    for (int i = 0; i < 7; ++i) tasks.push_back(task("o" + std::to_string(i), "2026-02-0" + std::to_string(i + 1)));
    // Puts a task of today between o2 and o3, so the overdue list has to skip it and keep its
    // order.
    tasks.insert(tasks.begin() + 3, task("t0", "2026-03-01T07:00:00Z"));
    tasks.push_back(task("t1", std::nullopt, "2026-03-01"));
    // Belongs to neither group, so the totals cover nine of the ten tasks.
    tasks.push_back(task("future", "2026-03-02"));

    FixedOffsetCalendar utc(0);
    const auto groups = MenuBarTaskGrouping::group(tasks, at("2026-03-01T09:00:00Z"), utc);
    // The total counts all seven, though only five are listed.
    EXPECT_EQ(groups.overdueTotal, 7);
    ASSERT_EQ(groups.overdueTasks.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(groups.overdueTasks[i].id, "o" + std::to_string(i));
    EXPECT_EQ(groups.todayTotal, 2);
    ASSERT_EQ(groups.todayTasks.size(), 2u);
    EXPECT_EQ(groups.todayTasks[0].id, "t0");
    EXPECT_EQ(groups.todayTasks[1].id, "t1");
}

TEST(MenuBarGrouping, ParsesOnlyTheFirstTenCharactersAsADay) {
    FixedOffsetCalendar utc(0);
    const struct {
        const char* text;
        // No value marks a text that must not parse; otherwise the instant is midnight of that
        // day.
        std::optional<const char*> day;
    } cases[] = {
        {"2026-03-01", "2026-03-01T00:00:00Z"},
        {"2026-03-01 anything after", "2026-03-01T00:00:00Z"},
        {"2024-02-29", "2024-02-29T00:00:00Z"},
        {"2026-3-1", "2026-03-01T00:00:00Z"},
        {"2023-02-29", std::nullopt},
        {"2026-03", std::nullopt},
        {"2026/03/01", std::nullopt},
        {"20260301", std::nullopt},
        {"", std::nullopt},
        {"２０２６-03-01", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = MenuBarTaskGrouping::parse(c.text, utc);
        // Asserted, because the next step dereferences the parsed value.
        ASSERT_EQ(parsed.has_value(), c.day.has_value());
        if (c.day) {
            EXPECT_EQ(*parsed, at(*c.day));
        }
    }
}

}  // namespace
}  // namespace corvelane
