// The internal channel's diagnostics file.
#include "app/shell/WebInterfaceDiagnostics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace corvelane::test {
namespace {

// Reads the file as it stands, following links. A file that cannot be opened gives an empty
// string, not an error.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The reply is embedded as JSON, not as a quoted string, so text that does not parse becomes null
// and the record stays valid JSON.
TEST(WebInterfaceDiagnostics, TheRecordHoldsTheTimeAndThePageReplyOrNull) {
    EXPECT_EQ(WebInterfaceDiagnostics::record("2026-12-31T12:00:00Z", R"({"errs":["boom"],"chips":2})"),
              R"({"at":"2026-12-31T12:00:00Z","data":{"errs":["boom"],"chips":2}})");
    EXPECT_EQ(WebInterfaceDiagnostics::record("2026-12-31T12:00:00Z", std::nullopt),
              R"({"at":"2026-12-31T12:00:00Z","data":null})");
    EXPECT_EQ(WebInterfaceDiagnostics::record("t", "{not json"), R"({"at":"t","data":null})");
}

TEST(WebInterfaceDiagnostics, TheFileIsPrivateAndReplacesAPlantedLinkInsteadOfWritingThroughIt) {
    TempDir dir;
    const auto victim = dir.path() / "victim.txt";
    std::ofstream(victim) << "keep";
    const auto file = dir.path() / "cv-native-dom.json";
    // A plain open for writing would follow this link and truncate the victim, so the write has to
    // replace the directory entry itself.
    std::filesystem::create_symlink(victim, file);
    ASSERT_TRUE(WebInterfaceDiagnostics::write(file, "t", std::nullopt));
    EXPECT_EQ(contents(victim), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(contents(file), R"({"at":"t","data":null})");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask strips the file-type bits, leaving owner read and write with nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(WebInterfaceDiagnostics, AFolderThatCannotTakeTheFileIsReportedNotThrown) {
    // The parent folder does not exist. The result is false, and an escaping exception would fail
    // the test.
    EXPECT_FALSE(WebInterfaceDiagnostics::write("/nonexistent-folder/cv.json", "t", std::nullopt));
}

}  // namespace
}  // namespace corvelane::test
