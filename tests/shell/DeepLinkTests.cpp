#include "app/shell/DeepLinks.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvelane {
namespace {

using RouteKind = CorvelaneURLRoute::Kind;
using LinkKind = CorvelaneDeepLink::Kind;

struct LinkCase {
    const char* url;
    CorvelaneURLRoute route;
    std::optional<CorvelaneDeepLink> link;
};

// GCC 12 at -O3 reports the clean-up of this table's strings and optionals
// as reading uninitialised members, once per string (a false report: every
// member is built before it can be destroyed). The table is built inside a
// function so that the silencing covers this one table and nothing else.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
const std::vector<LinkCase>& linkCases() {
    static const std::vector<LinkCase> kCases = {
    {"corvelane://today", {RouteKind::today, ""}, CorvelaneDeepLink{LinkKind::today, ""}},
    {"CORVELANE://Today", {RouteKind::today, ""}, CorvelaneDeepLink{LinkKind::today, ""}},
    {"corvelane://today/anything", {RouteKind::today, ""}, CorvelaneDeepLink{LinkKind::today, ""}},
    {"corvelane://compose", {RouteKind::compose, ""}, CorvelaneDeepLink{LinkKind::compose, ""}},
    {"corvelane://notes", {RouteKind::unknown, ""}, CorvelaneDeepLink{LinkKind::notes, ""}},
    {"corvelane:///today", {RouteKind::unknown, ""}, CorvelaneDeepLink{LinkKind::today, ""}},
    {"corvelane:///notes", {RouteKind::unknown, ""}, CorvelaneDeepLink{LinkKind::notes, ""}},
    {"corvelane:///capture/voice?text=hi", {RouteKind::unknown, ""}, CorvelaneDeepLink{LinkKind::voiceCapture, "hi"}},
    {"corvelane:today", {RouteKind::unknown, ""}, CorvelaneDeepLink{LinkKind::today, ""}},
    {"corvelane://capture/voice?text=Buy%20milk", {RouteKind::captureTask, "Buy milk"},
     CorvelaneDeepLink{LinkKind::voiceCapture, "Buy milk"}},
    // "+" is no space outside a form body.
    {"corvelane://capture/voice?text=a+b", {RouteKind::captureTask, "a+b"},
     CorvelaneDeepLink{LinkKind::voiceCapture, "a+b"}},
    // The route keeps the text untrimmed; a blank one composes.
    {"corvelane://capture/voice?text=%20x%20", {RouteKind::captureTask, " x "},
     CorvelaneDeepLink{LinkKind::voiceCapture, " x "}},
    {"corvelane://capture/voice?text=%20%20", {RouteKind::compose, ""},
     CorvelaneDeepLink{LinkKind::voiceCapture, "  "}},
    {"corvelane://capture/VOICE?text=x", {RouteKind::captureTask, "x"}, std::nullopt},
    {"corvelane://capture/voice", {RouteKind::compose, ""}, CorvelaneDeepLink{LinkKind::voiceCapture, ""}},
    {"corvelane://capture/voice?other=1", {RouteKind::compose, ""}, CorvelaneDeepLink{LinkKind::voiceCapture, ""}},
    {"corvelane://capture/voice?text", {RouteKind::compose, ""}, CorvelaneDeepLink{LinkKind::voiceCapture, ""}},
    // The first "text" counts.
    {"corvelane://capture/voice?text=first&text=second", {RouteKind::captureTask, "first"},
     CorvelaneDeepLink{LinkKind::voiceCapture, "first"}},
    // A "%" sent as %25 reaches the route; the deep link's second decoding fails.
    {"corvelane://capture/voice?text=100%25", {RouteKind::captureTask, "100%"},
     CorvelaneDeepLink{LinkKind::voiceCapture, ""}},
    // Sent twice-encoded, the deep link decodes to the text itself.
    {"corvelane://capture/voice?text=a%2520b", {RouteKind::captureTask, "a%20b"},
     CorvelaneDeepLink{LinkKind::voiceCapture, "a b"}},
    // A lone "%" and an escape that is not UTF-8 are a missing value.
    {"corvelane://capture/voice?text=50%", {RouteKind::compose, ""}, CorvelaneDeepLink{LinkKind::voiceCapture, ""}},
    {"corvelane://capture/voice?text=%FF", {RouteKind::compose, ""}, CorvelaneDeepLink{LinkKind::voiceCapture, ""}},
    // A NUL in the text refuses the link, sent once or twice encoded;
    // every other control character stays as sent.
    {"corvelane://capture/voice?text=x%00y", {RouteKind::unknown, ""}, std::nullopt},
    {"corvelane://capture/voice?text=%00", {RouteKind::unknown, ""}, std::nullopt},
    {"corvelane:///capture/voice?text=x%00", {RouteKind::unknown, ""}, std::nullopt},
    {"corvelane://capture/voice?text=x%2500y", {RouteKind::captureTask, "x%00y"}, std::nullopt},
    {"corvelane://capture/voice?text=a%01%09b", {RouteKind::captureTask, "a\x01\tb"},
     CorvelaneDeepLink{LinkKind::voiceCapture, "a\x01\tb"}},
    {"corvelane://capture/voice?other=%00&text=fine", {RouteKind::captureTask, "fine"},
     CorvelaneDeepLink{LinkKind::voiceCapture, "fine"}},
    {"corvelane://capture", {RouteKind::unknown, ""}, std::nullopt},
    {"corvelane://capture/voice/extra", {RouteKind::unknown, ""}, std::nullopt},
    {"corvelane://elsewhere", {RouteKind::unknown, ""}, std::nullopt},
    {"corvelane:", {RouteKind::unknown, ""}, std::nullopt},
    {"https://today", {RouteKind::unknown, ""}, std::nullopt},
    {"today", {RouteKind::unknown, ""}, std::nullopt},
    {"", {RouteKind::unknown, ""}, std::nullopt},
    };
    return kCases;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(DeepLinkTable, BothParsersReadEachLinkAsTheTableSays) {
    for (const auto& entry : linkCases()) {
        SCOPED_TRACE(entry.url);
        EXPECT_EQ(CorvelaneURLRoute::fromURL(entry.url), entry.route);
        EXPECT_EQ(CorvelaneDeepLink::fromURL(entry.url), entry.link);
    }
}

TEST(DeepLinkRoute, RoutesCompareByCaseAndText) {
    EXPECT_EQ(CorvelaneURLRoute::fromURL("corvelane://capture/voice?text=a"), (CorvelaneURLRoute{RouteKind::captureTask, "a"}));
    EXPECT_NE(CorvelaneURLRoute::fromURL("corvelane://capture/voice?text=a"), (CorvelaneURLRoute{RouteKind::captureTask, "b"}));
    EXPECT_NE(CorvelaneURLRoute::fromURL("corvelane://today"), CorvelaneURLRoute::fromURL("corvelane://compose"));
}

}  // namespace
}  // namespace corvelane
