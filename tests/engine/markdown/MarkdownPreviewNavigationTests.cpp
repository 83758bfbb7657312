// Which navigations the markdown preview may follow.
#include "core/engine/markdown/MarkdownPreviewNavigation.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

TEST(MarkdownPreviewNavigation, OnlyWithinTheShownDocument) {
    const std::string doc = "file:///home/u/notes/plan.md";
    struct Case {
        std::optional<std::string> url;
        bool link;
        bool allowed;
    } cases[] = {
        {"file:///home/u/notes/plan.md#todo", true, true},
        {"file:///home/u/notes/plan.md#", true, true},
        {"file:///home/u/notes/plan.md#todo", false, true},
        {"file:///home/u/notes/plan.md", false, true},   // initial load, reload
        {"file:///home/u/notes/plan.md", true, false},   // a link needs a fragment
        {"file:///home/u/notes/other.md", false, false},
        {"file:///home/u/notes/other.md#todo", true, false},
        {"file:///home/u/notes/plan.md?x=1#todo", true, false},
        {"file:///home/u/notes/plan.md?#todo", true, false},
        {"file://host/home/u/notes/plan.md#todo", true, false},
        {"https://example.com/#todo", true, false},
        {"https://example.com/", false, false},
        {"FILE:///home/u/notes/plan.md#a", true, true},  // schemes are case-insensitive
        {"file:///home/u/notes/plan%20x.md#a", true, false},
        {"file:///home/u/notes/plan md#a", true, false},  // not a URL
        {"/home/u/notes/plan.md#todo", true, false},       // no scheme
        {std::nullopt, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownPreviewNavigation::allows(c.url, doc, c.link), c.allowed) << c.url.value_or("(none)");
}

TEST(MarkdownPreviewNavigation, TheDocumentMustBeAKnownLocalFile) {
    // With no document there is nothing to compare against, so even a well-formed file link is
    // refused.
    EXPECT_FALSE(MarkdownPreviewNavigation::allows("file:///a.md#x", std::nullopt, true));
    EXPECT_FALSE(MarkdownPreviewNavigation::allows("https://e.com/a.md#x", "https://e.com/a.md", true));
    EXPECT_TRUE(MarkdownPreviewNavigation::allows("file:///a%20b.md#x", "file:///a%20b.md", true));
    // The document's own fragment is left out of the comparison but its query is not: q=1 stands
    // on both sides, top on one.
    EXPECT_TRUE(MarkdownPreviewNavigation::allows("file:///a.md?q=1", "file:///a.md?q=1#top", false));
    // An invalid percent escape rejects the whole URL, even in the fragment and with a matching
    // path.
    EXPECT_FALSE(MarkdownPreviewNavigation::allows("file:///a.md#%zz", "file:///a.md", true));
}

}  // namespace
}  // namespace corvelane
