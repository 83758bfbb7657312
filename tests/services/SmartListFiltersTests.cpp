/*
 * Checks how smart list criteria are written, read and applied to tasks. The first tests turn
 * filters into JSON text and back, and settle which text a record uses when it also carries raw
 * text. The later ones run a table of tasks, filters, tags and operators through the matcher. A
 * distinction runs through the whole: a criterion that is present but empty is not the same as one
 * that is absent.
 */
#include "core/services/SmartListMatcher.h"
#include "core/store/SmartListFilters.h"
#include "core/store/SmartListRecord.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace corvelane;

namespace {

TEST(SmartListOperator, OnlyTheExactLowerCaseWordsAreOperators) {
    EXPECT_EQ(smartListOperatorFromRawValue("and"), SmartListOperator::and_);
    EXPECT_EQ(smartListOperatorFromRawValue("or"), SmartListOperator::or_);
    // Different case, surrounding space and the empty string are refused rather than normalised or
    // given a default.
    for (const char* raw : {"AND", "Or", "", " and", "xor"}) {
        EXPECT_FALSE(smartListOperatorFromRawValue(raw)) << raw;
    }
    EXPECT_STREQ(toRawValue(SmartListOperator::and_), "and");
    EXPECT_STREQ(toRawValue(SmartListOperator::or_), "or");
}

TEST(SmartListFiltersDocument, WritesPresentMembersInFieldOrderWithEscapedSolidus) {
    SmartListFilters filters;
    EXPECT_TRUE(filters.isEmpty());
    EXPECT_EQ(smartListFiltersJSON(filters), "{}");

    // Tag is set before status on purpose: the text below still has status first, so the order
    // comes from the writer and not from the assignments.
    filters.tag = "work";
    filters.status = "open";
    const std::string statusAndTag = smartListFiltersJSON(filters);
    // Once another member is present, excludeTaskIds is written even when empty, whereas filters
    // with nothing in them give a bare {}.
    EXPECT_EQ(statusAndTag, R"({"status":"open","tag":"work","excludeTaskIds":[]})");
    EXPECT_EQ(statusAndTag.size(), 50u);

    SmartListFilters onlyExcluded;
    onlyExcluded.excludeTaskIds = {"tsk_1"};
    EXPECT_FALSE(onlyExcluded.isEmpty());
    EXPECT_EQ(smartListFiltersJSON(onlyExcluded), R"({"excludeTaskIds":["tsk_1"]})");

    SmartListFilters emptyStatus;
    // A present empty string counts as a criterion, so the filters are not empty and the member is
    // written.
    emptyStatus.status = "";
    EXPECT_FALSE(emptyStatus.isEmpty());
    EXPECT_EQ(smartListFiltersJSON(emptyStatus), R"({"status":"","excludeTaskIds":[]})");

    SmartListFilters all;
    all.status = "completed";
    all.dueBefore = "2025-03-01";
    all.dueAfter = "2025-02-01";
    // Covers the characters that need care: the solidus, quotes and newline come out escaped,
    // while the UTF-8 bytes are written unchanged.
    all.text = "a/b \"q\"\n\xE6\x97\xA5";
    all.priority = "high";
    all.tag = "t";
    all.source = "local";
    all.excludeTaskIds = {"x/1", "y"};
    EXPECT_EQ(smartListFiltersJSON(all),
              "{\"status\":\"completed\",\"dueBefore\":\"2025-03-01\",\"dueAfter\":\"2025-02-01\","
              "\"text\":\"a\\/b \\\"q\\\"\\n\xE6\x97\xA5\",\"priority\":\"high\",\"tag\":\"t\","
              "\"source\":\"local\",\"excludeTaskIds\":[\"x\\/1\",\"y\"]}");
    // Reading back what was written must give equal filters, including the empty but present
    // status in the last of these lines.
    EXPECT_EQ(readSmartListFilters(smartListFiltersJSON(all)), all);
    EXPECT_EQ(readSmartListFilters(statusAndTag), filters);
    EXPECT_EQ(readSmartListFilters(smartListFiltersJSON(emptyStatus)), emptyStatus);
}

TEST(SmartListFiltersDocument, ReaderIsStrictAboutShapeAndLenientAboutNullsAndOtherMembers) {
    SmartListFilters statusOnly;
    statusOnly.status = "open";
    // An expected nullopt means that the text is refused as a whole. Null stands for an absent
    // member, but a null inside excludeTaskIds is refused. Unknown members are skipped, and so is
    // Status, since member names are case-sensitive; that row therefore yields empty filters and
    // not an error.
    const std::pair<const char*, std::optional<SmartListFilters>> cases[] = {
        {"{}", SmartListFilters{}},
        {R"({"status":null,"excludeTaskIds":null})", SmartListFilters{}},
        {R"({"status":"open","color":"red","nested":{"a":[1]}})", statusOnly},
        {R"( { "status" : "open" } )", statusOnly},
        {R"({"status":"open","excludeTaskIds":[]})", statusOnly},
        {R"({"Status":"open"})", SmartListFilters{}},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"not json", std::nullopt},
        {"[]", std::nullopt},
        {"\"open\"", std::nullopt},
        {"null", std::nullopt},
        {R"({"status":1})", std::nullopt},
        {R"({"tag":true})", std::nullopt},
        {R"({"dueBefore":["2025-01-01"]})", std::nullopt},
        {R"({"excludeTaskIds":"tsk_1"})", std::nullopt},
        {R"({"excludeTaskIds":["tsk_1",2]})", std::nullopt},
        {R"({"excludeTaskIds":["tsk_1",null]})", std::nullopt},
        {R"({"status":"open"} {})", std::nullopt},
        {R"({"status":"open")", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(readSmartListFilters(text), expected) << text;
    }
    auto escaped = readSmartListFilters(R"({"text":"a\/b","excludeTaskIds":["t\u0031"]})");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->text, std::optional<std::string>("a/b"));
    EXPECT_EQ(escaped->excludeTaskIds, std::vector<std::string>{"t1"});
}

// Raw text takes over as soon as it is set, even if it is empty or not JSON, and its spacing is
// kept. The structured filters serve only while no raw text is present.
TEST(SmartListRecordCriteria, EffectiveTextIsTheRawTextWheneverPresent) {
    SmartListRecord record;
    record.filters.status = "open";
    EXPECT_EQ(record.effectiveFiltersJSON(), R"({"status":"open","excludeTaskIds":[]})");
    record.filtersRaw = "";
    EXPECT_EQ(record.effectiveFiltersJSON(), "");
    record.filtersRaw = "{\"status\" : \"open\"}";
    EXPECT_EQ(record.effectiveFiltersJSON(), "{\"status\" : \"open\"}");
    record.filtersRaw = "garbage";
    EXPECT_EQ(record.effectiveFiltersJSON(), "garbage");
}

// Leaves status, priority, description and dates at their defaults. The table relies on this: a
// plain task counts as open, without a priority and without dates.
TaskRecord makeTask(const std::string& id) {
    TaskRecord task;
    task.id = id;
    task.workspaceId = "w";
    task.title = "Write the report";
    task.source = "local";
    return task;
}

// Filled by position in the table, so reordering these fields means reordering every row.
struct MatchCase {
    const char* name;
    TaskRecord task;
    SmartListFilters filters;
    std::set<std::string> tags;
    SmartListOperator op;
    bool expected;
};

std::vector<MatchCase> matchCases() {
    const auto AND = SmartListOperator::and_;
    const auto OR = SmartListOperator::or_;
    TaskRecord plain = makeTask("tsk_a");
    TaskRecord done = plain;
    done.status = TaskStatus::completed;
    TaskRecord high = plain;
    high.priority = "high";
    // Priority none has to match both a task with no priority and one whose priority is literally
    // the text none; this is the second kind.
    TaskRecord literalNone = plain;
    literalNone.priority = "none";
    TaskRecord described = plain;
    described.title = "Groceries";
    described.description = "buy MILK and eggs";
    // Takes both dates because the scheduled date is used only when the due date is missing.
    auto due = [&](std::optional<std::string> dueAt, std::optional<std::string> scheduledAt) {
        TaskRecord t = plain;
        t.dueAt = std::move(dueAt);
        t.scheduledAt = std::move(scheduledAt);
        return t;
    };
    // Builds filters from a setter, so that a row names only the criteria it uses and the rest
    // stay absent.
    auto f = [](auto setter) {
        SmartListFilters filters;
        setter(filters);
        return filters;
    };
    auto status = [&](const char* s) { return f([&](SmartListFilters& x) { x.status = s; }); };
    auto priority = [&](const char* s) { return f([&](SmartListFilters& x) { x.priority = s; }); };
    auto text = [&](const char* s) { return f([&](SmartListFilters& x) { x.text = s; }); };
    auto before = [&](const char* s) { return f([&](SmartListFilters& x) { x.dueBefore = s; }); };
    auto after = [&](const char* s) { return f([&](SmartListFilters& x) { x.dueAfter = s; }); };
    auto openWithTag = f([](SmartListFilters& x) {
        x.status = "open";
        x.tag = "work";
    });
    // The plain task's id is second in the list, so checking just the first entry would not be
    // enough.
    auto excludedA = f([](SmartListFilters& x) { x.excludeTaskIds = {"tsk_other", "tsk_a"}; });
    // The status criterion holds for the plain task, so under or it would match if exclusion were
    // treated as one more criterion. Exclusion has to win before the operator counts.
    auto excludedWithStatus = f([](SmartListFilters& x) {
        x.status = "open";
        x.excludeTaskIds = {"tsk_a"};
    });
    // "e" followed by a combining acute accent and the precomposed "é" are
    // canonically equivalent.
    auto decomposedTag = f([](SmartListFilters& x) { x.tag = "cafe\xCC\x81"; });
    auto decomposedSource = f([](SmartListFilters& x) { x.source = "cafe\xCC\x81"; });
    TaskRecord composedSource = plain;
    composedSource.source = "caf\xC3\xA9";

    // Dates are compared as text. A due value with a time of day begins with its day key and is
    // longer, so it sorts after the bare day: it fails dueBefore for that day but meets dueAfter.
    // Empty status and empty text are tested under or, where a single satisfied criterion would be
    // enough, and still match nothing.
    return {
        {"empty filters take every task under and", plain, {}, {}, AND, true},
        {"empty filters take every task under or", done, {}, {}, OR, true},
        {"an excluded task never matches", plain, excludedA, {}, OR, false},
        {"an excluded task never matches, other criteria aside", plain, excludedWithStatus, {}, OR, false},
        {"another task is not excluded", makeTask("tsk_b"), excludedA, {}, AND, true},
        {"open matches an open task", plain, status("open"), {}, AND, true},
        {"open does not match a completed task", done, status("open"), {}, AND, false},
        {"completed matches a completed task", done, status("completed"), {}, AND, true},
        {"status in capitals matches nothing", plain, status("Open"), {}, AND, false},
        {"present empty status matches nothing", plain, status(""), {}, OR, false},
        {"none matches a task without priority", plain, priority("none"), {}, AND, true},
        {"none matches the priority text none", literalNone, priority("none"), {}, AND, true},
        {"high does not match a task without priority", plain, priority("high"), {}, AND, false},
        {"high matches high", high, priority("high"), {}, AND, true},
        {"text in capitals matches a lower-case title", plain, text("REPORT"), {}, AND, true},
        {"text found only in the description", described, text("milk"), {}, AND, true},
        {"text found nowhere", described, text("bread"), {}, AND, false},
        {"present empty text matches nothing", plain, text(""), {}, OR, false},
        {"text with non-ASCII letters ignores case", [&] {
             TaskRecord t = plain;
             // The title has the capital letter and the filter the small one, so folding ASCII
             // case alone would not match them. The hex escape ends at P because that is not a hex
             // digit.
             t.title = "\xC3\x84PFEL kaufen";  // ÄPFEL
             return t;
         }(), text("\xC3\xA4pfel"), {}, AND, true},
        {"dueBefore includes its own day", due("2025-03-01", {}), before("2025-03-01"), {}, AND, true},
        {"dueBefore includes the day before", due("2025-02-28", {}), before("2025-03-01"), {}, AND, true},
        {"dueBefore excludes the day after", due("2025-03-02", {}), before("2025-03-01"), {}, AND, false},
        {"dueAfter includes its own day", due("2025-03-01", {}), after("2025-03-01"), {}, AND, true},
        {"dueAfter includes the day after", due("2025-03-02", {}), after("2025-03-01"), {}, AND, true},
        {"dueAfter excludes the day before", due("2025-02-28", {}), after("2025-03-01"), {}, AND, false},
        {"a time of day sorts after its day key for dueBefore", due("2025-03-01T09:00", {}), before("2025-03-01"),
         {}, AND, false},
        {"a time of day meets dueAfter of its day", due("2025-03-01T09:00", {}), after("2025-03-01"), {}, AND, true},
        {"scheduled date stands in for a missing due date", due({}, "2025-02-01"), before("2025-03-01"), {}, AND,
         true},
        {"the due date wins over the scheduled date", due("2025-04-01", "2025-02-01"), before("2025-03-01"), {},
         AND, false},
        {"a task without dates meets no dueBefore", due({}, {}), before("2025-03-01"), {}, AND, false},
        {"a task without dates meets no dueAfter", due({}, {}), after("2025-03-01"), {}, AND, false},
        {"open and tag: open task without the tag fails under and", plain, openWithTag, {"home"}, AND, false},
        {"open and tag: open task without the tag matches under or", plain, openWithTag, {"home"}, OR, true},
        {"open and tag: both hold under and", plain, openWithTag, {"home", "work"}, AND, true},
        {"open and tag: neither holds under or", done, openWithTag, {}, OR, false},
        {"tags compare as Unicode text", plain, decomposedTag, {"caf\xC3\xA9"}, AND, true},
        {"sources compare as Unicode text", composedSource, decomposedSource, {}, AND, true},
    };
}

TEST(SmartListMatcher, DecidesByTheTable) {
    for (const auto& c : matchCases()) {
        // The case name is added to the failure message, and a failing row does not stop the ones
        // after it.
        EXPECT_EQ(SmartListMatcher::matches(c.task, c.filters, c.tags, c.op), c.expected) << c.name;
    }
}

}  // namespace
