// The store's recurrence rules (the next instance of a completed task) and
// the engine script's (the occurrences a calendar shows) are two
// implementations of one rule language; on the same rule texts and dates
// they must name the same days.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "support/TestEngine.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/CoreEngineError.h"
#include "core/store/RecurrencePolicy.h"

namespace corvelane {
namespace {

// Local noon of a day key, as the store's "today".
std::time_t localNoon(const std::string& key) {
    std::tm parts{};
    parts.tm_year = std::stoi(key.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(key.substr(5, 2)) - 1;
    parts.tm_mday = std::stoi(key.substr(8, 2));
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// The script's next occurrence after `due`: the second day of the expansion
// that starts on it (the first is `due` itself); absent when there is none
// or the script refuses the rule.
std::optional<std::string> scriptNext(const std::string& rule, const std::string& due) {
    try {
        // Twenty years hold a next day of every rule here and stay below the
        // script's bound on occurrences.
        const int lastYear = std::min(std::stoi(due.substr(0, 4)) + 20, 9999);
        auto keys = test::testEngine()->expandRecurrence(rule, due, due, std::to_string(lastYear) + "-12-31");
        if (keys.size() < 2) return std::nullopt;
        return keys[1];
    } catch (const CoreEngineError& error) {
        if (error.code() == CoreEngineErrorCode::invalidArgument) return std::nullopt;
        throw;
    }
}

std::optional<std::string> storeNext(const std::string& rule, const std::string& due) {
    TaskFields task;
    task.title = "Recurring";
    task.dueAt = due;
    task.recurrence = rule;
    // Today before the due day: the next instance is one step after it.
    auto next = RecurrencePolicy::nextInstanceFields(task, localNoon("2000-01-01"));
    if (!next) return std::nullopt;
    return next->dueAt;
}

TEST(RecurrenceAgreement, TheStoreAndTheScriptNameTheSameNextDay) {
    const char* const rules[] = {
        "FREQ=DAILY",
        "RRULE:FREQ=WEEKLY;INTERVAL=2",
        "FREQ=MONTHLY",
        "rrule:freq=monthly;interval=3;byday=mo",
        "FREQ=YEARLY",
        "repeat::🔁 FREQ=DAILY;INTERVAL=10",
        "FREQ=DAILY;INTERVAL=0",
        "FREQ=WEEKLY;INTERVAL=-2",
        "FREQ=MONTHLY;INTERVAL=two",
        "FREQ=DAILY;UNTIL=20250301",
        "FREQ=YEARLY;UNTIL=20300101T000000Z",
        "FREQ=HOURLY",
        "weekly",
        "",
    };
    const char* const dues[] = {"2025-01-31", "2024-02-29", "2025-02-28", "2025-03-30",
                                "2025-10-26", "2025-12-31", "9999-12-25"};
    int compared = 0;
    for (const char* rule : rules) {
        // The two agree on which texts are rules at all.
        const auto normalized = RecurrencePolicy::normalizedRule(std::string(rule));
        for (const char* due : dues) {
            SCOPED_TRACE(std::string(rule) + " from " + due);
            const auto fromStore = storeNext(rule, due);
            const auto fromScript = scriptNext(rule, due);
            EXPECT_EQ(fromStore, fromScript);
            if (!normalized) {
                EXPECT_EQ(fromStore, std::nullopt);
            }
            if (fromStore) ++compared;
        }
    }
    EXPECT_GT(compared, 40) << "most cases name a next day, so the comparison is not vacuous";
}

}  // namespace
}  // namespace corvelane
