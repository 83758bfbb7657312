/*
 * Checks how a recurring task's rule is normalized and how the dates of its next instance are
 * worked out. A table of cases is run once in each of three time zones, with the same expected
 * dates, because steps are made on calendar days and not in seconds. The policy reads "today" from
 * an instant through the process time zone, so ProcessTimeZone must be in place before localTime
 * or the policy is called. That zone is state of the whole process, so these tests must not run
 * side by side in threads of one process. Further tests cover rule text, unusable rules and the
 * fields copied to the next instance.
 */
#include "core/store/RecurrencePolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace corvelane;

namespace {

using Text = std::optional<std::string>;

// Sets the process time zone for one test and puts the previous one back.
class ProcessTimeZone {
public:
    explicit ProcessTimeZone(const char* zone) {
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be valid after setenv.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ProcessTimeZone() {
        // An unset TZ and an empty one mean different things to the C library, so a variable that
        // was not there is removed again and not set to empty text.
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // Empty when TZ was not set before.
    std::optional<std::string> previous_;
};

// "yyyy-MM-dd HH:mm" as a wall-clock time of the process time zone.
std::time_t localTime(const std::string& text) {
    // Zeroes the fields that are not filled in below, seconds among them.
    std::tm parts{};
    // The tm structure counts years from 1900 and months from 0, so "2025-03" becomes 125 and 2.
    parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    parts.tm_mday = std::stoi(text.substr(8, 2));
    parts.tm_hour = std::stoi(text.substr(11, 2));
    parts.tm_min = std::stoi(text.substr(14, 2));
    // A negative value lets mktime find out whether summer time applies on that day. A fixed 0 or
    // 1 could shift the result by an hour, and near midnight that can change the day.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// One row of the table: the task's dates and rule, the moment of asking, and the dates and rule
// expected next. When expectNext is false the last four fields are left empty and not compared.
struct NextCase {
    const char* name;
    Text startAt;
    Text scheduledAt;
    Text dueAt;
    Text recurrence;
    // Kept as text and converted inside the test, because the same wall-clock time is a different
    // instant in each zone.
    const char* today;  // local wall-clock time
    bool expectNext;
    Text nextStartAt;
    Text nextScheduledAt;
    Text nextDueAt;
    // The expected rule is the normalized one, with the RRULE: prefix and in upper case, even when
    // the input had neither.
    Text nextRecurrence;
};

// The due date is the anchor, or the scheduled date without one. It moves at least one step and on
// until it is after today; the other dates shift by the same number of days. For example,
// 2025-01-31 monthly, asked on 15 March, goes to 28 February and then 28 March, as each step
// starts from the clamped date. That is 56 days, so a scheduled 20 January becomes 17 March. An
// anchor in words gives no next instance, while another date in words is just dropped.
const NextCase kNextCases[] = {
    {"monthly on the 31st clamps to February", {}, {}, "2025-01-31", "FREQ=MONTHLY", "2025-01-31 10:00", true, {},
     {}, "2025-02-28", "RRULE:FREQ=MONTHLY"},
    {"overdue monthly keeps the spacing of its dates", {}, "2025-01-20", "2025-01-31", "FREQ=MONTHLY",
     "2025-03-15 10:00", true, {}, "2025-03-17", "2025-03-28", "RRULE:FREQ=MONTHLY"},
    {"monthly on the 31st steps from the clamped date", {}, {}, "2025-02-28", "FREQ=MONTHLY", "2025-03-15 10:00",
     true, {}, {}, "2025-03-28", "RRULE:FREQ=MONTHLY"},
    {"every second week keeps time parts", "2025-03-03T09:00:00", {}, "2025-03-05T18:00",
     "rrule:freq=weekly;interval=2;byday=we", "2025-03-20 10:00", true, "2025-03-31T09:00:00", {},
     "2025-04-02T18:00", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=WE"},
    {"weekly on given days steps a whole week", {}, {}, "2025-03-05", "FREQ=WEEKLY;BYDAY=MO,WE,FR",
     "2025-03-05 10:00", true, {}, {}, "2025-03-12", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR"},
    {"yearly on 29 February", {}, {}, "2024-02-29", "FREQ=YEARLY", "2024-02-29 10:00", true, {}, {}, "2025-02-28",
     "RRULE:FREQ=YEARLY"},
    {"yearly from 29 February never comes back to the 29th", {}, {}, "2024-02-29", "FREQ=YEARLY",
     "2027-03-01 10:00", true, {}, {}, "2028-02-28", "RRULE:FREQ=YEARLY"},
    {"three-monthly across a year end", {}, {}, "2025-11-30", "FREQ=MONTHLY;INTERVAL=3", "2025-12-01 10:00", true,
     {}, {}, "2026-02-28", "RRULE:FREQ=MONTHLY;INTERVAL=3"},
    {"no dates: due from today", {}, {}, {}, "\xF0\x9F\x94\x81 FREQ=DAILY;INTERVAL=3", "2025-06-10 10:00", true, {},
     {}, "2025-06-13", "RRULE:FREQ=DAILY;INTERVAL=3"},
    {"future occurrence moves one step", {}, {}, "2025-07-01", "FREQ=DAILY", "2025-06-10 10:00", true, {}, {},
     "2025-07-02", "RRULE:FREQ=DAILY"},
    {"overdue daily skips today", {}, {}, "2025-06-01", "FREQ=DAILY", "2025-06-10 23:59", true, {}, {},
     "2025-06-11", "RRULE:FREQ=DAILY"},
    {"UNTIL before the next day ends the series", {}, {}, "2025-06-10", "FREQ=DAILY;UNTIL=20250610",
     "2025-06-10 10:00", false, {}, {}, {}, {}},
    {"UNTIL on the next day itself", {}, {}, "2025-06-10", "FREQ=DAILY;UNTIL=2025-06-11", "2025-06-10 10:00", true,
     {}, {}, "2025-06-11", "RRULE:FREQ=DAILY;UNTIL=2025-06-11"},
    {"UNTIL in the past", {}, {}, "2025-06-01", "FREQ=DAILY;UNTIL=20250605", "2025-06-10 10:00", false, {}, {}, {},
     {}},
    {"UNTIL as date-time allows its own year", {}, {}, "2025-12-30", "FREQ=DAILY;UNTIL=20251231T235959Z",
     "2025-12-30 10:00", true, {}, {}, "2025-12-31", "RRULE:FREQ=DAILY;UNTIL=20251231T235959Z"},
    {"UNTIL as date-time stops at the year end", {}, {}, "2025-12-31", "FREQ=DAILY;UNTIL=20251231T235959Z",
     "2025-12-31 10:00", false, {}, {}, {}, {}},
    {"lower case with extra spaces", {}, {}, "2025-06-10", "  freq=daily ;  interval=2  ;", "2025-06-10 10:00", true,
     {}, {}, "2025-06-12", "RRULE:FREQ=DAILY;INTERVAL=2"},
    {"repeat prefix, sign and lower-case rrule", {}, {}, "2025-01-15", "repeat:: \xF0\x9F\x94\x81 rrule:FREQ=monthly",
     "2025-01-15 10:00", true, {}, {}, "2025-02-15", "RRULE:FREQ=MONTHLY"},
    {"INTERVAL=0 is one", {}, {}, "2025-06-10", "FREQ=DAILY;INTERVAL=0", "2025-06-10 10:00", true, {}, {},
     "2025-06-11", "RRULE:FREQ=DAILY;INTERVAL=0"},
    {"INTERVAL=-2 is one", {}, {}, "2025-06-10", "FREQ=DAILY;INTERVAL=-2", "2025-06-10 10:00", true, {}, {},
     "2025-06-11", "RRULE:FREQ=DAILY;INTERVAL=-2"},
    {"INTERVAL=two is one", {}, {}, "2025-06-10", "FREQ=DAILY;INTERVAL=two", "2025-06-10 10:00", true, {}, {},
     "2025-06-11", "RRULE:FREQ=DAILY;INTERVAL=TWO"},
    {"empty INTERVAL is one", {}, {}, "2025-06-10", "FREQ=DAILY;INTERVAL=", "2025-06-10 10:00", true, {}, {},
     "2025-06-11", "RRULE:FREQ=DAILY;INTERVAL="},
    {"INTERVAL=+3 is three", {}, {}, "2025-06-10", "FREQ=DAILY;INTERVAL=+3", "2025-06-10 10:00", true, {}, {},
     "2025-06-13", "RRULE:FREQ=DAILY;INTERVAL=+3"},
    {"a later INTERVAL wins", {}, {}, "2025-06-10", "FREQ=DAILY;INTERVAL=5;INTERVAL=2", "2025-06-10 10:00", true,
     {}, {}, "2025-06-12", "RRULE:FREQ=DAILY;INTERVAL=5;INTERVAL=2"},
    {"a due date in words has no next instance", {}, {}, "next week", "FREQ=DAILY", "2025-06-10 10:00", false, {},
     {}, {}, {}},
    {"a start date in words is dropped", "soon", {}, "2025-06-10", "FREQ=DAILY", "2025-06-10 10:00", true, {}, {},
     "2025-06-11", "RRULE:FREQ=DAILY"},
    {"scheduled date is the anchor without a due date", "2025-06-01", "2025-06-05T08:00", {}, "FREQ=WEEKLY",
     "2025-06-05 10:00", true, "2025-06-08", "2025-06-12T08:00", {}, "RRULE:FREQ=WEEKLY"},
    {"a later FREQ that is not a frequency", {}, {}, "2025-06-10", "FREQ=DAILY;FREQ=HOURLY", "2025-06-10 10:00",
     false, {}, {}, {}, {}},
    {"FREQ=DAILYX", {}, {}, "2025-06-10", "FREQ=DAILYX", "2025-06-10 10:00", false, {}, {}, {}, {}},
    {"a huge daily interval leaves the calendar", {}, {}, "2025-06-10", "FREQ=DAILY;INTERVAL=9223372036854775807",
     "2025-06-10 10:00", false, {}, {}, {}, {}},
    {"a huge weekly interval leaves the calendar", {}, {}, "2025-06-10", "FREQ=WEEKLY;INTERVAL=9223372036854775807",
     "2025-06-10 10:00", false, {}, {}, {}, {}},
    {"a huge yearly interval leaves the calendar", {}, {}, "2025-06-10", "FREQ=YEARLY;INTERVAL=9223372036854775807",
     "2025-06-10 10:00", false, {}, {}, {}, {}},
    // Days on which the clocks change in Berlin (30 March, 26 October 2025)
    // and New York (9 March, 2 November 2025). A step counted in seconds
    // lands on the wrong day on these; a civil step never does.
    {"weekly into the Berlin autumn change", {}, {}, "2025-10-20", "FREQ=WEEKLY", "2025-10-20 23:30", true, {}, {},
     "2025-10-27", "RRULE:FREQ=WEEKLY"},
    {"weekly across the New York autumn change", {}, {}, "2025-10-27", "FREQ=WEEKLY", "2025-10-27 23:30", true, {},
     {}, "2025-11-03", "RRULE:FREQ=WEEKLY"},
    {"daily from the Berlin spring change", {}, {}, "2025-03-30", "FREQ=DAILY", "2025-03-30 23:30", true, {}, {},
     "2025-03-31", "RRULE:FREQ=DAILY"},
    {"daily from the New York spring change", {}, {}, "2025-03-09", "FREQ=DAILY", "2025-03-09 23:30", true, {}, {},
     "2025-03-10", "RRULE:FREQ=DAILY"},
    {"overdue daily run through the Berlin autumn change", {}, {}, "2025-10-24", "FREQ=DAILY", "2025-10-26 23:30",
     true, {}, {}, "2025-10-27", "RRULE:FREQ=DAILY"},
    {"overdue daily run through the New York autumn change", {}, {}, "2025-10-31", "FREQ=DAILY",
     "2025-11-02 23:30", true, {}, {}, "2025-11-03", "RRULE:FREQ=DAILY"},
    {"today just after midnight of a change day", {}, {}, "2025-03-29", "FREQ=DAILY", "2025-03-30 00:30", true, {},
     {}, "2025-03-31", "RRULE:FREQ=DAILY"},
    {"a missing wall-clock time is carried as text", {}, {}, "2025-03-30T02:30:00", "FREQ=DAILY", "2025-03-30 12:00",
     true, {}, {}, "2025-03-31T02:30:00", "RRULE:FREQ=DAILY"},
    {"no dates on a change day", {}, {}, {}, "FREQ=DAILY", "2025-11-02 23:30", true, {}, {}, "2025-11-03",
     "RRULE:FREQ=DAILY"},
};

// The parameter is the name of the time zone in which the whole table is run.
class RecurrenceInTimeZone : public ::testing::TestWithParam<const char*> {};

TEST_P(RecurrenceInTimeZone, NextInstanceDatesFollowTheTable) {
    // Has to come before the loop, since localTime and the policy both read the process time zone.
    ProcessTimeZone zone(GetParam());
    for (const auto& c : kNextCases) {
        TaskFields fields;
        fields.title = "Water plants";
        fields.startAt = c.startAt;
        fields.scheduledAt = c.scheduledAt;
        fields.dueAt = c.dueAt;
        fields.recurrence = c.recurrence;
        auto next = RecurrencePolicy::nextInstanceFields(fields, localTime(c.today));
        // Fatal, so that a missing result is never dereferenced; the first mismatch therefore also
        // ends the run for this zone, and later rows are not tried.
        ASSERT_EQ(next.has_value(), c.expectNext) << c.name;
        // Reached without a value only when the row expects the series to end, so there is nothing
        // more to compare.
        if (!next) continue;
        EXPECT_EQ(next->startAt, c.nextStartAt) << c.name;
        EXPECT_EQ(next->scheduledAt, c.nextScheduledAt) << c.name;
        EXPECT_EQ(next->dueAt, c.nextDueAt) << c.name;
        // An INTERVAL that cannot be used counts as one for the dates but stays in the rule text:
        // INTERVAL=two steps one day and comes out as INTERVAL=TWO.
        EXPECT_EQ(next->recurrence, c.nextRecurrence) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(TimeZones, RecurrenceInTimeZone,
                         ::testing::Values("Europe/Berlin", "America/New_York", "UTC"),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "Europe/Berlin" becomes "Europe_Berlin".
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '/') c = '_';
                             }
                             return name;
                         });

TEST(RecurrencePolicy, TodayIsTheDayOfTheProcessTimeZone) {
    // 2025-06-10T23:30:00Z is still the 10th in New York and already the 11th
    // in Berlin, so a daily task due on the 10th next falls on the 11th only
    // in New York.
    const std::time_t instant = 1749598200;
    // The same fields and the same instant serve both blocks, so the zone is the only thing that
    // can change the answer.
    TaskFields fields;
    fields.title = "t";
    fields.dueAt = "2025-06-10";
    fields.recurrence = "FREQ=DAILY";
    {
        // Local time is 19:30 on the 10th. One step from the due date gives the 11th, which is
        // already after today.
        ProcessTimeZone zone("America/New_York");
        EXPECT_EQ(RecurrencePolicy::nextInstanceFields(fields, instant)->dueAt, Text("2025-06-11"));
    }
    {
        // Local time is 01:30 on the 11th. One step gives the 11th, which is today and not after
        // it, so a second step leads to the 12th.
        ProcessTimeZone zone("Europe/Berlin");
        EXPECT_EQ(RecurrencePolicy::nextInstanceFields(fields, instant)->dueAt, Text("2025-06-12"));
    }
}

TEST(RecurrencePolicy, NormalizedRules) {
    // Pairs of input and normalized rule. Parts keep their order and unknown ones are kept. Empty
    // parts are dropped, but one holding only a space survives as an empty part, so "; ;" becomes
    // ";;". FREQ=DAILYX passes here although nextInstanceFields refuses it, so a normalized rule
    // is no promise of a next date. Upper-casing follows Unicode, turning the German sharp s into
    // SS. The last input is split into two literals because the "e" would otherwise be read as
    // part of the hex escape.
    const std::pair<Text, Text> cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        {"weekly", std::nullopt},
        {"every day", std::nullopt},
        {"FREQ=HOURLY", std::nullopt},
        // "repeat::" is only recognised before the sign.
        {"\xF0\x9F\x94\x81 repeat::FREQ=DAILY", std::nullopt},
        {"FREQ=DAILY", "RRULE:FREQ=DAILY"},
        {"RRULE:FREQ=DAILY", "RRULE:FREQ=DAILY"},
        {"\n rRule:freq=daily \n", "RRULE:FREQ=DAILY"},
        {"repeat::FREQ=WEEKLY", "RRULE:FREQ=WEEKLY"},
        {"repeat::  \xF0\x9F\x94\x81  freq=weekly", "RRULE:FREQ=WEEKLY"},
        {"interval=2;freq=yearly", "RRULE:INTERVAL=2;FREQ=YEARLY"},
        {"FREQ=DAILY; ;INTERVAL=2", "RRULE:FREQ=DAILY;;INTERVAL=2"},
        {"FREQ=DAILY;;INTERVAL=2", "RRULE:FREQ=DAILY;INTERVAL=2"},
        {";;FREQ=MONTHLY;;", "RRULE:FREQ=MONTHLY"},
        {"FREQ=DAILY;FREQ=HOURLY", "RRULE:FREQ=DAILY;FREQ=HOURLY"},
        {"FREQ=DAILYX", "RRULE:FREQ=DAILYX"},
        {"FREQ=DAILY;x-name=stra\xC3\x9F" "e", "RRULE:FREQ=DAILY;X-NAME=STRASSE"},
    };
    for (const auto& [input, expected] : cases) {
        // Comparing optionals keeps "no rule" apart from an empty rule.
        EXPECT_EQ(RecurrencePolicy::normalizedRule(input), expected) << input.value_or("<absent>");
    }
}

TEST(RecurrencePolicy, TasksWithoutAUsableRuleDoNotRecur) {
    ProcessTimeZone zone("UTC");
    // No rule, empty text, blanks, plain words and a FREQ without a value. The due date is a good
    // one each time, so only the rule can be the reason for having no next instance.
    for (Text rule : {Text(), Text(""), Text("   "), Text("weekly"), Text("every day"), Text("FREQ=")}) {
        TaskFields fields;
        fields.title = "t";
        fields.dueAt = "2025-06-10";
        fields.recurrence = rule;
        EXPECT_FALSE(RecurrencePolicy::nextInstanceFields(fields, localTime("2025-06-10 10:00")))
            << rule.value_or("<absent>");
    }
}

TEST(RecurrencePolicy, NextInstanceCopiesFieldsAndUnchecksTopLevelItems) {
    ProcessTimeZone zone("UTC");
    TaskFields fields;
    fields.title = "Trip";
    fields.priority = "high";
    fields.parentId = "tsk_parent";
    fields.location = "Station";
    fields.dueAt = "2025-06-10";
    fields.recurrence = "FREQ=WEEKLY";
    // Covers both spellings of a ticked box, an indented ticked item and one that is already open.
    fields.description = "Pack:\n- [x] passport\n- [X] charger\n  - [x] cable\n- [ ] snacks";
    auto next = RecurrencePolicy::nextInstanceFields(fields, localTime("2025-06-10 10:00"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title, "Trip");
    EXPECT_EQ(next->priority, Text("high"));
    EXPECT_EQ(next->parentId, Text("tsk_parent"));
    EXPECT_EQ(next->location, Text("Station"));
    // Only items at the start of a line are unticked; the indented cable keeps its tick, and the
    // other text is unchanged.
    EXPECT_EQ(next->description, Text("Pack:\n- [ ] passport\n- [ ] charger\n  - [x] cable\n- [ ] snacks"));
    // One week after 10 June. The task was due today, so a single step is enough.
    EXPECT_EQ(next->dueAt, Text("2025-06-17"));

    // Every newline character ends a line; a CR LF pair is two of them.
    fields.description = "- [x] a\r\n- [x] b\r- [X] c\xE2\x80\xA8- [x] d\xC2\x85" "end";
    next = RecurrencePolicy::nextInstanceFields(fields, localTime("2025-06-10 10:00"));
    ASSERT_TRUE(next);
    // The input ends its lines with CR LF, CR, U+2028 and U+0085, and each comes out as a plain
    // newline. CR LF counts twice, hence the blank line after "a". An item after any of these
    // separators counts as starting a line, so all four are unticked.
    EXPECT_EQ(next->description, Text("- [ ] a\n\n- [ ] b\n- [ ] c\n- [ ] d\nend"));

    fields.description.reset();
    next = RecurrencePolicy::nextInstanceFields(fields, localTime("2025-06-10 10:00"));
    ASSERT_TRUE(next);
    // An absent description stays absent and does not turn into empty text.
    EXPECT_FALSE(next->description);
}

}  // namespace
