// The provider over a stepping clock and a private folder, the text form of
// an entry, and the program's arguments.
#include "core/snapshot/WidgetSnapshotStore.h"
#include "support/TempDir.h"
#include "widget/CorvelaneTodayProvider.h"
#include "widget/TodayCommandLine.h"
#include "widget/TodayPrint.h"
#include "widget/TodayWidgetFakes.h"

#include "widget/TodayWidgetPrinters.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

using namespace std::chrono_literals;

// The provider shares its clock and container with the fixture, so a test can tell from them how
// often the time was read and the folder looked up. The order of the members matters: the
// container needs the folder's path, and the provider needs both pointers.
struct TodayWidgetProvider : ::testing::Test {
    test::TempDir folder;
    // Every reading moves this clock on by 5 seconds, so the dates reveal the number and order of
    // readings: 0, 5, 10 and so on.
    std::shared_ptr<test::SteppingClock> clock = std::make_shared<test::SteppingClock>(test::fixedDate(), 5s);
    std::shared_ptr<test::CountingContainer> container = std::make_shared<test::CountingContainer>(folder.path());
    CorvelaneTodayProvider provider{clock, container};

    // Goes through the same container as the provider, so both use the same folder.
    void write(const TodaySnapshot& snapshot) { WidgetSnapshotStore::write(snapshot, *container); }
};

const TodaySnapshot first{"wsp_a", "2026-03-01T08:00:00Z", {{"1", "早会", false}, {"2", "done", true}}};
const TodaySnapshot second{"wsp_a", "2026-03-01T08:05:00Z", {{"3", "new", false}}};

TEST_F(TodayWidgetProvider, PlaceholderHasNoSnapshotAndReadsNothing) {
    write(first);
    // Taken after the write, so that only lookups made by placeholder() can change the count.
    const int lookupsBefore = container->lookups;
    CorvelaneTodayEntry entry = provider.placeholder();
    EXPECT_EQ(test::secondsAfterStart(entry.date), 0);
    EXPECT_FALSE(entry.snapshot.has_value());
    EXPECT_EQ(container->lookups, lookupsBefore);
}

TEST_F(TodayWidgetProvider, SnapshotReadsTheFileNowEachTime) {
    write(first);
    CorvelaneTodayEntry entry = provider.snapshot();
    EXPECT_EQ(test::secondsAfterStart(entry.date), 0);
    EXPECT_EQ(entry.snapshot, first);

    write(second);
    // The same provider must return the new content, so a snapshot kept from the first call would
    // fail here.
    EXPECT_EQ(provider.snapshot().snapshot, second);
    std::filesystem::remove(folder.path() / "today-snapshot.json");
    // A failed read is the empty snapshot, never the placeholder.
    EXPECT_EQ(provider.snapshot().snapshot, TodaySnapshot::empty());
}

TEST_F(TodayWidgetProvider, TimelineHasOneEntryAndReloadsFifteenMinutesAfterTheRead) {
    write(first);
    CorvelaneTodayTimeline timeline = provider.timeline();
    ASSERT_EQ(timeline.entries.size(), 1u);
    EXPECT_EQ(timeline.entries[0], (CorvelaneTodayEntry{test::fixedDate(), first}));
    // The clock was read once for the entry, then again after the read.
    EXPECT_EQ(test::secondsAfterStart(timeline.reloadAfter), 5 + 900);

    write(second);
    CorvelaneTodayTimeline next = provider.timeline();
    ASSERT_EQ(next.entries.size(), 1u);
    EXPECT_EQ(next.entries[0].snapshot, second);
    // The first timeline took the readings 0 and 5. This one takes 10 for its entry and 15 after
    // the read, and 15 + 900 gives 915 seconds.
    EXPECT_EQ(test::secondsAfterStart(next.reloadAfter), 15 + 900);
}

TEST(TodayWidgetPrint, WritesTheHeadingThenOneTitlePerLine) {
    const TodayDate date = test::fixedDate();
    TodaySnapshot snapshot{"w", "g",
                           {{"1", "<b>bold</b> & %s", false},
                            {"2", "two\nlines", true},
                            {"3", "", false},
                            {"4", "crlf\r\nend", false}}};
    // An empty title still takes up a line, which is the blank one before "crlf end". The
    // completed task is listed like the others.
    EXPECT_EQ(todayPrintText({date, snapshot}), "今日任务\n<b>bold</b> & %s\ntwo lines\n\ncrlf end\n");
    EXPECT_EQ(todayPrintText({date, TodaySnapshot::empty()}), "今日任务\n");
    // An entry without a snapshot prints the invitation to open the application, whereas the empty
    // snapshot above prints the heading alone.
    EXPECT_EQ(todayPrintText({date, std::nullopt}), "今日任务\n打开 Corvelane 查看\n");
}

TEST(TodayWidgetPrint, TurnsEachLineBreakIntoOneSpace) {
    // Only "\r\n" counts as a single break; "\n\r" is two and gives two spaces. Some literals are
    // split, as in "\x85" "b", because the hex escape would otherwise take in the "b" as another
    // digit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb", "a b"},
        {"a\rb", "a b"},
        {"a\r\nb", "a b"},
        {"a\n\rb", "a  b"},
        {"a\v\fb", "a  b"},
        {"a\xC2\x85" "b", "a b"},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "a b "},
        {"\n", " "},
        {"tab\tstays", "tab\tstays"},
        {"中\xE2\x80\xA6文", "中\xE2\x80\xA6文"},  // an ellipsis shares the separators' lead bytes
    };
    for (const auto& [title, line] : cases) {
        EXPECT_EQ(todayOneLine(title), line) << title;
    }
}

TEST(TodayWidgetPrint, ReadsTheProgramArguments) {
    struct Case {
        std::vector<std::string> arguments;
        TodayLaunchMode mode;
        bool error;
    };
    // Repeating one mode is accepted, but two different modes are an error. Errors also select the
    // help mode, so the mode alone does not tell them from a plain "--help", and each row states
    // both.
    const std::vector<Case> cases = {
        {{}, TodayLaunchMode::window, false},
        {{"--print"}, TodayLaunchMode::print, false},
        {{"--placeholder"}, TodayLaunchMode::placeholder, false},
        {{"--help"}, TodayLaunchMode::help, false},
        {{"--print", "--print"}, TodayLaunchMode::print, false},
        {{"--print", "--placeholder"}, TodayLaunchMode::help, true},
        {{"--prin"}, TodayLaunchMode::help, true},
        {{"today.json"}, TodayLaunchMode::help, true},
    };
    for (const auto& c : cases) {
        TodayLaunch launch = parseTodayArguments(c.arguments);
        EXPECT_EQ(launch.mode, c.mode) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(launch.error.has_value(), c.error) << ::testing::PrintToString(c.arguments);
    }
}

}  // namespace
}  // namespace corvelane
