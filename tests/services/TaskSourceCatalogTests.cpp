/*
 * Checks the task source catalog through three views of it: the row a key looks up, the label
 * derived from that row, and two fixed sets of source keys. Rows are compared as whole values, so
 * a change to a name, icon or flag has to be made here too. The last test calls the set accessors
 * from eight threads and compares the copies after all have joined.
 */
#include "core/services/TaskSourceCatalog.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace corvelane;

namespace {

TEST(TaskSourceCatalog, EveryKnownSourceHasItsRow) {
    // The first flag is the read-only one, which the label test below turns into words. The last
    // three keys share a name, an icon and flags, yet each row must carry the key that was asked
    // for.
    const TaskSourceCapabilities expected[] = {
        {"local", "岚序笺 · 本地", "square.and.pencil", false, true, true, true},
        {"local-event", "本地日程", "calendar", false, false, true, false},
        {"md-calendar", "笔记日历", "calendar", false, false, true, true},
        {"apple-reminders", "Apple 提醒事项", "checklist", true, false, false, false},
        {"apple-calendar", "Apple 日历", "calendar", true, false, false, false},
        {"ics", "ICS 日历", "calendar.badge.clock", true, false, false, false},
        {"wecom", "企业微信会话存档", "message.badge", true, false, false, false},
        {"wecom-archive", "企业微信会话存档", "message.badge", true, false, false, false},
        {"message", "企业微信会话存档", "message.badge", true, false, false, false},
    };
    for (const auto& row : expected) EXPECT_EQ(TaskSourceCatalog::capabilities(row.key), row) << row.key;
}

// Keys match exactly: a capital letter or a trailing space makes "local" unknown. The empty key
// has no text to show, so it gets a fixed name instead of itself.
TEST(TaskSourceCatalog, UnknownKeysAreReadOnlyAndNamedByThemselves) {
    const TaskSourceCapabilities expected[] = {
        {"Local", "Local", "arrow.triangle.2.circlepath", true, false, false, false},
        {"obsidian", "obsidian", "arrow.triangle.2.circlepath", true, false, false, false},
        {"local ", "local ", "arrow.triangle.2.circlepath", true, false, false, false},
        {"", "未知来源", "arrow.triangle.2.circlepath", true, false, false, false},
    };
    for (const auto& row : expected) EXPECT_EQ(TaskSourceCatalog::capabilities(row.key), row) << row.key;
}

TEST(TaskSourceCatalog, CapabilityLabelFollowsReadOnly) {
    EXPECT_EQ(TaskSourceCatalog::capabilities("md-calendar").capabilityLabel(), "可编辑");
    EXPECT_EQ(TaskSourceCatalog::capabilities("apple-calendar").capabilityLabel(), "只读");
    EXPECT_EQ(TaskSourceCatalog::capabilities("").capabilityLabel(), "只读");
}

// A key can be in a set without having a row: "obsidian" is archivable here, while the test above
// gets the unknown-source row for it. Neither set contains the other, as "local-event" and "flomo"
// show.
TEST(TaskSourceCatalog, TheTwoSetsAreExactAndIndependentOfTheTable) {
    EXPECT_EQ(TaskSourceCatalog::locallyArchivableSources(),
              (std::set<std::string>{"local", "obsidian", "obsidian-thino", "flomo", "task-context", "md-calendar"}));
    EXPECT_EQ(TaskSourceCatalog::fieldEditableSources(), (std::set<std::string>{"local", "local-event", "md-calendar"}));
    EXPECT_EQ(TaskSourceCatalog::locallyArchivableSources().count("local-event"), 0u);
    EXPECT_EQ(TaskSourceCatalog::fieldEditableSources().count("flomo"), 0u);
}

// Readers on several threads at once each see both whole sets (a set built
// lazily without care would show a thread a half-filled one); comparing the
// sets' addresses instead could never fail, since a function's static object
// has one address by the language's rules.
TEST(TaskSourceCatalog, ConcurrentReadersSeeTheWholeSets) {
    const std::set<std::string> archivable = {"local",        "obsidian",    "obsidian-thino",
                                              "flomo",        "task-context", "md-calendar"};
    const std::set<std::string> editable = {"local", "local-event", "md-calendar"};
    // Sized before any thread starts, so each thread writes only its own slot and no reallocation
    // moves the slots; no lock is needed.
    std::vector<std::pair<std::set<std::string>, std::set<std::string>>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&seen, i] {
            seen[i] = {TaskSourceCatalog::fieldEditableSources(), TaskSourceCatalog::locallyArchivableSources()};
        });
    }
    // Joining comes before the reads below, which would otherwise race with the writes, and a
    // thread destroyed while still joinable would end the process.
    for (auto& t : threads) t.join();
    for (const auto& [fieldEditable, locallyArchivable] : seen) {
        EXPECT_EQ(fieldEditable, editable);
        EXPECT_EQ(locallyArchivable, archivable);
    }
}

}  // namespace
