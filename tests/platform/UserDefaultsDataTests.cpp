// Data values in the user defaults: bytes in, the same bytes out, never
// readable as text, and no structured value can pass for data.
#include "platform/UserDefaults.h"
#include "support/FixedSeconds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace corvelane {
namespace {

// Stores values through UserDefaults in a temporary JSON file, then checks them through the typed
// getters, through a second instance on the same file, or in the raw text. Data is written as an
// object whose single "$data" key holds base64, and the tests pin down that this form is told
// apart from strings and from ordinary objects.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(UserDefaultsData, KeepsAnyBytesExactly) {
    test::TempDir dir;
    auto file = dir.path() / "defaults.json";
    // Covers the empty value, a nul, bytes that are not UTF-8, and lengths 1, 2 and 3, which need
    // two, one and no base64 padding characters.
    const std::vector<std::vector<std::uint8_t>> rows = {
        {}, {0}, {0xFF, 0xFE, 0x00, 0x41}, {'a'}, {'a', 'b'}, {'a', 'b', 'c'}, {0xC3, 0x28, 0xA0, 0xA1},
    };
    // Each row gets its own short-lived instance, so earlier keys survive only if the next
    // instance picks them up from the file.
    for (std::size_t i = 0; i < rows.size(); ++i) UserDefaults(file, test::fixedSeconds()).setData("k" + std::to_string(i), rows[i]);
    UserDefaults reread(file, test::fixedSeconds());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(reread.dataForKey(key), rows[i]) << key;
        EXPECT_EQ(reread.stringForKey(key), std::nullopt) << key;
        EXPECT_TRUE(reread.value(key)->is_binary());
    }
    EXPECT_NE(contents(file).find(R"("k2": {)"), std::string::npos);
    // FF FE 00 encodes to "//4A" and the remaining 41 to "QQ==".
    EXPECT_NE(contents(file).find(R"("$data": "//4AQQ==")"), std::string::npos);
}

TEST(UserDefaultsData, TextAndDataNeverReadAsEachOther) {
    test::TempDir dir;
    UserDefaults defaults(dir.path() / "defaults.json", test::fixedSeconds());
    // This text is the base64 of "hi", the same bytes stored as data below, so only the stored
    // kind can tell the two apart.
    defaults.setString("text", "aGk=");
    defaults.setData("data", {'h', 'i'});
    EXPECT_EQ(defaults.dataForKey("text"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("data"), std::nullopt);
    EXPECT_EQ(defaults.dataForKey("missing"), std::nullopt);
    defaults.setString("data", "now text");  // a later write replaces the kind too
    EXPECT_EQ(defaults.dataForKey("data"), std::nullopt);
}

TEST(UserDefaultsData, RefusesStructuresThatCouldPassForData) {
    test::TempDir dir;
    UserDefaults defaults(dir.path() / "defaults.json", test::fixedSeconds());
    // A lone "$data" key is refused whatever its value's type, and so is binary nested in an
    // array. A second key makes the object distinguishable, so it is accepted and stays an
    // ordinary value.
    EXPECT_THROW(defaults.set("k", nlohmann::json{{"$data", "aGk="}}), std::invalid_argument);
    EXPECT_THROW(defaults.set("k", nlohmann::json{{"$data", 1}}), std::invalid_argument);
    EXPECT_THROW(defaults.set("k", nlohmann::json::array({nlohmann::json::binary({1})})), std::invalid_argument);
    EXPECT_NO_THROW(defaults.set("k", nlohmann::json{{"$data", "aGk="}, {"other", 1}}));
    EXPECT_FALSE(defaults.value("k")->is_binary());
}

TEST(UserDefaultsData, DamagedDataReadsAsNoData) {
    test::TempDir dir;
    auto file = dir.path() / "defaults.json";
    // "a=b=" has padding in the middle and "abc" is not a multiple of four characters; "aGk="
    // decodes to "hi". The damaged entries do not keep the good one from loading.
    std::ofstream(file) << R"({"bad":{"$data":"a=b="},"short":{"$data":"abc"},"good":{"$data":"aGk="}})";
    UserDefaults defaults(file, test::fixedSeconds());
    EXPECT_EQ(defaults.dataForKey("bad"), std::nullopt);
    EXPECT_EQ(defaults.dataForKey("short"), std::nullopt);
    EXPECT_EQ(defaults.dataForKey("good"), (std::vector<std::uint8_t>{'h', 'i'}));
    defaults.setBool("flag", true);  // a rewrite keeps the good value as data
    EXPECT_EQ(UserDefaults(file, test::fixedSeconds()).dataForKey("good"), (std::vector<std::uint8_t>{'h', 'i'}));
}

}  // namespace
}  // namespace corvelane
