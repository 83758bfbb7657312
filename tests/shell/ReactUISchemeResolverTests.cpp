// The interface scheme's resolver over a real folder on disk: what it serves,
// with which MIME type and encoding, and every way a request is refused.
#include "app/shell/ReactUISchemeResolver.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace corvelane {
namespace {

// Serves requests from a small interface folder on disk and compares body, MIME type, encoding and
// length, then goes through the URLs that must be refused. The folder is rebuilt for each fixture
// test, and some files are there just to show that a refusal comes from the URL and not from a
// missing file. The MIME table is also tested by itself, without a folder.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class ReactUISchemeResolverTest : public ::testing::Test {
protected:
    // Needs a case-sensitive file system: index.html and INDEX.HTML are two files with different
    // contents, and elsewhere the second would overwrite the first.
    void SetUp() override {
        root = temp.path() / "ReactUI";
        writeFile(root / "index.html", "<html>root</html>");
        writeFile(root / "assets" / "main.js", "console.log(1)");
        writeFile(root / "LOGO.PNG", "png-bytes");
        writeFile(root / "INDEX.HTML", "upper");
        writeFile(root / "page.htm", "htm");
        // Exists on disk, so its refusal further down can come only from the two dots in its name.
        writeFile(root / "a..b.js", "dots");
        writeFile(root / "empty.css", "");
        // The length is given because a plain literal would end at the zero byte and lose the "b".
        writeFile(root / "data.bin", std::string("a\0b", 3));
        // Lies beside the root, where a path climbing one level would reach it.
        writeFile(temp.path() / "secret.txt", "outside");
        writeFile(temp.path() / "shared" / "font.woff2", "font");
        // A link inside the root to a folder outside it; the resolver follows it, as the font row
        // expects.
        std::filesystem::create_directory_symlink(temp.path() / "shared", root / "fonts");
    }

    test::TempDir temp;
    std::filesystem::path root;
};

TEST_F(ReactUISchemeResolverTest, ServesFilesWithTheirTypeAndEncoding) {
    struct Row {
        const char* url;
        const char* body;
        const char* mimeType;
        bool utf8;
    };
    // Query and fragment are cut off, the host is ignored, surplus slashes at either end of the
    // path are dropped, and %61 is decoded to "a". The MIME type ignores the case of the extension
    // but the encoding does not: INDEX.HTML is text/html without utf-8. The extension htm is not
    // in the table and falls back to the general type.
    const Row rows[] = {
        {"corvelane://app/index.html", "<html>root</html>", "text/html", true},
        {"corvelane://app/index.html?capture=1", "<html>root</html>", "text/html", true},
        {"corvelane://app/index.html#top", "<html>root</html>", "text/html", true},
        {"corvelane://app/assets/main.js", "console.log(1)", "text/javascript", false},
        {"corvelane://other-host/assets/main.js", "console.log(1)", "text/javascript", false},
        {"corvelane://app//assets/main.js//", "console.log(1)", "text/javascript", false},
        {"corvelane://app/%61ssets/main.js", "console.log(1)", "text/javascript", false},
        {"corvelane://app/LOGO.PNG", "png-bytes", "image/png", false},
        {"corvelane://app/INDEX.HTML", "upper", "text/html", false},
        {"corvelane://app/page.htm", "htm", "application/octet-stream", false},
        {"corvelane://app/fonts/font.woff2", "font", "font/woff2", false},
    };
    const ReactUISchemeResolver resolver(root);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const ReactUISchemeResponse response = resolver.answer(row.url);
        // The answer repeats the URL as requested, query and fragment included, not the cleaned
        // path.
        EXPECT_EQ(response.url, row.url);
        EXPECT_EQ(response.data, row.body);
        EXPECT_EQ(response.mimeType, row.mimeType);
        EXPECT_EQ(response.expectedContentLength(), std::string(row.body).size());
        if (row.utf8) {
            EXPECT_EQ(response.textEncodingName, std::optional<std::string>("utf-8"));
        } else {
            EXPECT_FALSE(response.textEncodingName.has_value());
        }
    }
}

TEST_F(ReactUISchemeResolverTest, EmptyAndBinaryFilesKeepTheirExactBytes) {
    const ReactUISchemeResolver resolver(root);
    const auto empty = resolver.answer("corvelane://app/empty.css");
    // An empty file is a valid answer with length 0, not a refusal.
    EXPECT_EQ(empty.expectedContentLength(), 0u);
    EXPECT_TRUE(empty.data.empty());
    EXPECT_EQ(empty.mimeType, "text/css");
    const auto binary = resolver.answer("corvelane://app/data.bin");
    EXPECT_EQ(binary.data, std::string("a\0b", 3));
    EXPECT_EQ(binary.mimeType, "application/octet-stream");
}

TEST_F(ReactUISchemeResolverTest, RefusesWithFileDoesNotExist) {
    // Beyond empty, missing and folder paths, the list covers dots and bad escapes. Any ".."
    // refuses, even in assets/../index.html, which would end inside the root, and in the existing
    // a..b.js. The check must see the decoded path, or %2E%2E would pass. A decoded zero byte
    // would cut index.html%00.png down to index.html in C file calls; %ZZ is not hexadecimal and
    // %FF alone is not valid UTF-8.
    const char* urls[] = {
        "",
        "no scheme at all",
        "corvelane://app/",
        "corvelane://app",
        "corvelane://app/assets",
        "corvelane://app/missing.js",
        "corvelane://app/../secret.txt",
        "corvelane://app/assets/../index.html",
        "corvelane://app/a..b.js",
        "corvelane://app/%2E%2E/secret.txt",
        "corvelane://app/%2e%2e/secret.txt",
        "corvelane://app/index.html%00.png",
        "corvelane://app/%ZZ.js",
        "corvelane://app/%FF.js",
    };
    const ReactUISchemeResolver resolver(root);
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        try {
            resolver.answer(url);
            // Records the failure without leaving the loop, so the remaining URLs are still tried.
            ADD_FAILURE() << "served";
        } catch (const ReactUISchemeError& error) {
            // All refusals share one code and description; a caller cannot tell a missing file
            // from a rejected path.
            EXPECT_EQ(error.code(), -1100);
            EXPECT_EQ(error.describe(), "fileDoesNotExist");
        }
    }
}

TEST(ReactUISchemeMimeType, FollowsTheExtensionTableCaseInsensitively) {
    const std::pair<const char*, const char*> rows[] = {
        {"html", "text/html"},        {"HTML", "text/html"},          {"js", "text/javascript"},
        {"mjs", "text/javascript"},   {"css", "text/css"},            {"json", "application/json"},
        {"svg", "image/svg+xml"},     {"png", "image/png"},           {"jpg", "image/jpeg"},
        {"JPEG", "image/jpeg"},       {"gif", "image/gif"},           {"woff", "font/woff"},
        {"woff2", "font/woff2"},      {"ttf", "font/ttf"},            {"htm", "application/octet-stream"},
        {"", "application/octet-stream"}, {"txt", "application/octet-stream"},
    };
    // Extensions are passed without the dot; an empty or unknown one gives the general binary
    // type.
    for (const auto& [extension, mime] : rows) {
        EXPECT_EQ(ReactUISchemeResolver::mimeType(extension), mime) << extension;
    }
}

}  // namespace
}  // namespace corvelane
