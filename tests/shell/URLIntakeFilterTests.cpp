// The 3-second de-duplication of incoming deep links at its boundaries.
#include "app/shell/URLIntakeFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace corvelane {
namespace {

// The window runs from the accepted arrival, not from the latest repeat. After the accept at 10,
// the arrival at 12.999 is 2.999 s old and dropped, while 13.0 is exactly 3 s old and accepted. If
// drops restarted the window, 13.0 would come 1 ms after the last one and be refused.
TEST(URLIntakeFilter, RepeatsWithinThreeSecondsOfTheFirstArrivalAreDropped) {
    URLIntakeFilter filter;
    const std::string url = "corvelane://capture/voice?text=Buy%20milk";
    const struct {
        double at;
        bool accepted;
        const char* log;
    } rows[] = {
        {10.0, true, "入队 path=app-open-delegate url=corvelane://capture/voice?text=Buy%20milk t=10"},
        {12.0, false, "丢弃重复到达 path=app-open-delegate url=corvelane://capture/voice?text=Buy%20milk 首次距今 2.000s"},
        {12.999, false, "丢弃重复到达 path=app-open-delegate url=corvelane://capture/voice?text=Buy%20milk 首次距今 2.999s"},
        {13.0, true, "入队 path=app-open-delegate url=corvelane://capture/voice?text=Buy%20milk t=13"},
    };
    // One filter serves all rows, so their order matters: each result depends on the arrivals
    // before it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        const auto outcome = filter.intake(url, "app-open-delegate", row.at);
        EXPECT_EQ(outcome.accepted, row.accepted);
        EXPECT_EQ(outcome.logLine, row.log);
    }
}

TEST(URLIntakeFilter, LogTimesAreTheShortestExactDecimal) {
    const struct {
        double seconds;
        const char* text;
    } rows[] = {
        {1767182400.0, "1767182400"},  // whole seconds: no exponent, no fraction
        {1767182400.25, "1767182400.25"},
        {1767182400.123456, "1767182400.123456"},
        {0.1, "0.1"},
        {1e-7, "0.0000001"},
        {1e21, "1000000000000000000000"},
    };
    // Both checks are needed: the text pins the format, and parsing it back shows that no digit
    // was lost.
    for (const auto& row : rows) {
        EXPECT_EQ(logTimeText(row.seconds), row.text);
        EXPECT_EQ(std::stod(logTimeText(row.seconds)), row.seconds) << "reads back exactly";
    }
}

TEST(URLIntakeFilter, OtherURLsPassAndOldEntriesArePrunedOnIntake) {
    URLIntakeFilter filter;
    EXPECT_TRUE(filter.intake("corvelane://today", "a", 0.0).accepted);
    EXPECT_TRUE(filter.intake("corvelane://inbox", "a", 1.0).accepted);
    EXPECT_EQ(filter.rememberedCount(), 2u);
    EXPECT_TRUE(filter.intake("corvelane://upcoming", "a", 3.5).accepted);
    // At 3.5 "today" is 3.5 s old and goes, while "inbox" is 2.5 s old and stays, so with
    // "upcoming" the count is again 2.
    EXPECT_EQ(filter.rememberedCount(), 2u);  // "today" aged out
    // Still refused 2.9 s after its first arrival, so pruning left the live entry alone.
    EXPECT_FALSE(filter.intake("corvelane://inbox", "a", 3.9).accepted);
}

}  // namespace
}  // namespace corvelane
