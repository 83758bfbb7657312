// Where navigations of our views may go.
#include "app/shell/NavigationPolicy.h"

#include <gtest/gtest.h>

namespace corvelane::test {
namespace {

// Pins down the table that maps a navigation request to load, drop or open in the browser, plus
// the scheme reader such decisions depend on. The functions take all they need as arguments, so no
// web view is involved.
TEST(NavigationPolicy, MainFrameNavigationsStayOnOurPages) {
    using D = NavigationDecision;
    // The test does not create this folder, so the expected results cannot rest on its files being
    // there.
    const std::filesystem::path folder = "/opt/corvelane/ui";
    struct Row {
        const char* name;
        NavigationRequest request;
        D expected;
    };
    // A request holds the URL, the file path decoded from it if there is one, and whether a new
    // window is wanted. File rows turn on the decoded path: ui/../secret starts with the folder
    // but leaves it, and uix shares its letters but not its path component, so a plain prefix
    // comparison would load both. Without a decoded path a file URL is dropped, however right it
    // looks. A new window may lead to the browser, never to our own page.
    const Row rows[] = {
        {"Scheme", {"corvelane://app/index.html", std::nullopt, false}, D::load},
        {"SchemeCapitals", {"CORVELANE://app/x.js", std::nullopt, false}, D::load},
        {"ErrorPage", {"about:blank", std::nullopt, false}, D::load},
        {"OtherAbout", {"about:config", std::nullopt, false}, D::drop},
        {"Http", {"http://127.0.0.1:8080/", std::nullopt, false}, D::openInBrowser},
        {"Https", {"HTTPS://example.org/a", std::nullopt, false}, D::openInBrowser},
        {"NewWindowHttp", {"https://example.org/", std::nullopt, true}, D::openInBrowser},
        {"NewWindowOurs", {"corvelane://app/index.html", std::nullopt, true}, D::drop},
        {"InterfaceFile", {"file:///opt/corvelane/ui/index.html", folder / "index.html", false}, D::load},
        {"FileClimbingOut", {"file:///opt/corvelane/ui/../secret", folder / ".." / "secret", false}, D::drop},
        {"FileElsewhere", {"file:///etc/passwd", std::filesystem::path("/etc/passwd"), false}, D::drop},
        {"FileSiblingPrefix", {"file:///opt/corvelane/uix/a", std::filesystem::path("/opt/corvelane/uix/a"), false},
         D::drop},
        {"FileUndecoded", {"file:///opt/corvelane/ui/index.html", std::nullopt, false}, D::drop},
        {"Data", {"data:text/html,<p>x", std::nullopt, false}, D::drop},
        {"JavaScript", {"javascript:alert(1)", std::nullopt, false}, D::drop},
        {"NotAURL", {"::::", std::nullopt, false}, D::drop},
        {"Empty", {"", std::nullopt, false}, D::drop},
    };
    for (const auto& row : rows) EXPECT_EQ(decideNavigation(row.request, folder), row.expected) << row.name;
}

TEST(NavigationPolicy, WithoutAnInterfaceFolderNoFileLoads) {
    // The same kind of request loads in the table above when its folder is given; here there is
    // nothing to compare it with.
    NavigationRequest request{"file:///opt/ui/index.html", std::filesystem::path("/opt/ui/index.html"), false};
    EXPECT_EQ(decideNavigation(request, std::nullopt), NavigationDecision::drop);
}

TEST(NavigationPolicy, SchemesAreReadOnlyWhenWellFormed) {
    // The scheme comes back in lower case. Empty means none: a scheme must start with a letter,
    // have at least one character and end at a colon.
    EXPECT_EQ(uriScheme("Corvelane://x"), "corvelane");
    EXPECT_EQ(uriScheme("web+app:x"), "web+app");
    EXPECT_EQ(uriScheme("1http://x"), "");
    EXPECT_EQ(uriScheme("/local/path"), "");
    EXPECT_EQ(uriScheme(":x"), "");
}

}  // namespace
}  // namespace corvelane::test
