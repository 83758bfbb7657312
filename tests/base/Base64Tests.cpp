// Base64 in both of the program's forms: strict decoding of the padded
// standard text, and encoding in the standard and the URL-safe unpadded form.
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvelane {
namespace {

// An absent value means the text must be refused. That differs from an empty string: the first row
// succeeds and yields no bytes.
struct DecodeCase {
    const char* text;
    std::optional<std::string> bytes;
};

TEST(StrictBase64Test, DecodesOnlyPaddedStandardText) {
    // In /+8= the characters stand for 63, 62 and 60, so the bits 111111 111110 1111 form the
    // bytes ff ef, and two zero bits are left over.
    const std::vector<DecodeCase> cases = {
        {"", std::string()},         {"QQ==", std::string("A")},  {"QUI=", std::string("AB")},
        {"QUJD", std::string("ABC")}, {"/+8=", std::string("\xff\xef", 2)},
        {"AAAA", std::string(3, '\0')}, {"QQ", std::nullopt},        {"QQ=", std::nullopt},
        {"Q===", std::nullopt},      {"====", std::nullopt},      {"QQ==QQ==", std::nullopt},
        {"QUJD\r\n", std::nullopt},  {"QU D", std::nullopt},      {"QUJ*", std::nullopt},
    };
    for (const auto& row : cases) EXPECT_EQ(Base64::decode(row.text), row.bytes) << row.text;
}

TEST(Base64Test, EncodesBothForms) {
    // These bytes split into 62, 63, 63, 62, the two values on which the alphabets differ: -__-
    // here, +//+ in the standard form.
    const unsigned char bytes[] = {0xfb, 0xff, 0xfe};
    EXPECT_EQ(Base64::encode(bytes, 3, Base64::Form::urlUnpadded), "-__-");
    EXPECT_EQ(Base64::encode(bytes, 1, Base64::Form::urlUnpadded), "-w");
    struct Case {
        std::string bytes;
        const char* standard;
        const char* urlUnpadded;
    };
    for (const Case& c : {Case{"", "", ""}, Case{"A", "QQ==", "QQ"}, Case{"AB", "QUI=", "QUI"},
                          Case{"ABC", "QUJD", "QUJD"}, Case{"\xff\xef", "/+8=", "_-8"}}) {
        EXPECT_EQ(Base64::encode(c.bytes), c.standard);
        EXPECT_EQ(Base64::encode(c.bytes, Base64::Form::urlUnpadded), c.urlUnpadded);
        // Only the standard text is decoded back, since the decoder refuses missing padding.
        EXPECT_EQ(Base64::decode(c.standard), c.bytes) << c.standard;
    }
}

}  // namespace
}  // namespace corvelane
