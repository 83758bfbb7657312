/*
 * Checks the base helpers for canonical JSON, UTC time text, Unicode text, identifiers and clock
 * seconds against literal expected results. The tests share no state, so they can run in any
 * order. The identifier tests draw many values to judge their form and spread, and one of them
 * forks to compare what parent and child draw. The clock test changes a fixed clock between calls
 * to show when its text is read.
 */
#include "core/base/CanonicalJSON.h"
#include "core/base/Clock.h"
#include "core/base/Identifiers.h"
#include "core/base/Text.h"
#include "core/base/TimeText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <regex>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

using namespace corvelane;

TEST(CanonicalJSON, WritesTheSharedForm) {
    struct Case {
        nlohmann::json value;
        const char* text;
    };
    // Object keys come out in byte order: "Z" (0x5A), "z" (0x7A), then "é", whose UTF-8 starts
    // with 0xC3. A slash is escaped, other non-ASCII text is left as it is, and a whole double
    // loses its fraction. 9007199254740993 is 2^53 + 1, which no double can hold, so the literal
    // itself is already 9007199254740992.
    const Case cases[] = {
        {{{"b", 1}, {"a", nullptr}, {"c", true}}, R"({"a":null,"b":1,"c":true})"},
        {"a/b", R"("a\/b")"},
        {"q\"\\\b\f\n\r\t", R"("q\"\\\b\f\n\r\t")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {"任务 ✅", "\"任务 ✅\""},
        {2.0, "2"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {1e300, "1e+300"},
        {9007199254740993.0, "9007199254740992"},
        {nlohmann::json::array({1, "x", false}), R"([1,"x",false])"},
        {{{"é", 1}, {"z", 2}, {"Z", 3}}, R"({"Z":3,"z":2,"é":1})"},
    };
    for (const auto& c : cases) EXPECT_EQ(canonicalJSON(c.value), c.text);
    // Whatever the writer produces reads back to the same value.
    for (const auto& c : cases) EXPECT_EQ(nlohmann::json::parse(canonicalJSON(c.value)), nlohmann::json::parse(c.text));
}

TEST(CanonicalJSON, OrderedObjectsKeepTheirOrderAndNonFiniteNumbersAreRefused) {
    // A plain nlohmann::json object would sort these keys. The ordered type keeps insertion order,
    // and the writer must not sort it again.
    nlohmann::ordered_json ordered = {{"z", 1}, {"a", 2}};
    EXPECT_EQ(canonicalJSON(ordered), R"({"z":1,"a":2})");
    // JSON has no spelling for NaN, and the library's own dump would turn it into null, so the
    // writer has to throw instead.
    EXPECT_THROW(canonicalJSON(nlohmann::json(std::nan(""))), std::invalid_argument);
}

TEST(TimeText, FormatsAndParsesUTC) {
    EXPECT_EQ(utcTimeText(1714552200), "2024-05-01T08:30:00Z");
    EXPECT_EQ(parseUTCTimeText("2024-05-01T08:30:00Z"), std::optional<std::time_t>(1714552200));
    // In turn: no Z, a day February lacks, a space for the T, hour 24, a letter in the year, and
    // empty text. The parser answers nullopt and neither throws nor rolls a date over.
    for (const char* bad : {"2024-05-01T08:30:00", "2024-02-30T00:00:00Z", "2024-05-01 08:30:00Z",
                            "2024-05-01T24:00:00Z", "x024-05-01T08:30:00Z", ""}) {
        EXPECT_EQ(parseUTCTimeText(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(parseDayKey("2024-02-29"), (std::optional<CivilDate>(CivilDate{2024, 2, 29})));
    EXPECT_EQ(parseDayKey("2023-02-29"), std::nullopt);
    EXPECT_EQ(formatDayKey({987, 3, 4}), "0987-03-04");
}

TEST(TextHelpers, TrimUsesTheUnicodeWhiteSpaceSet) {
    EXPECT_EQ(trimmed("  \t\n任务\u3000"), "任务");
    // The no-break space and the line separator take several bytes in UTF-8, so a byte-wise
    // isspace would miss them. The space between a and b is inside the text and stays.
    EXPECT_EQ(trimmed("\u00a0a b\u2028"), "a b");
    EXPECT_EQ(trimmed(" \n "), "");
    EXPECT_EQ(trimmed("x"), "x");
}

TEST(TextHelpers, NormalisationAndGraphemes) {
    EXPECT_TRUE(unicodeEquals("e\u0301", "\u00e9"));
    EXPECT_FALSE(unicodeEquals("e", "\u00e9"));
    // Five code points make three clusters: the thumb with its skin tone, the a, and the e with
    // its combining accent.
    EXPECT_EQ(graphemeCount("👍🏽a\u0065\u0301"), 3u);
    // A lead byte with no continuation becomes one U+FFFD. In the next check the three bytes of an
    // encoded surrogate are replaced one by one, giving three.
    EXPECT_EQ(repairUTF8("ok\xC3"), "ok\xEF\xBF\xBD");
    EXPECT_EQ(repairUTF8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "surrogates are not UTF-8";
    EXPECT_TRUE(isValidUTF8("任务"));
}

TEST(TextHelpers, OneEqualityForEveryLayer) {
    const struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"same bytes", "任务", "任务", true},
        {"different ASCII", "Open", "open", false},
        {"composed and decomposed", "Caf\u00e9", "Cafe\u0301", true},
        {"Hangul syllable and jamo", "\uAC00", "\u1100\u1161", true},
        {"two different texts in NFC", "\u00e9", "\u00e8", false},
        {"compatibility forms stay apart", "\uFB01", "fi", false},
        {"ill-formed bytes read as U+FFFD", "a\xFF", "a\uFFFD", true},
        {"an ill-formed text and another", "a\xFF", "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unicodeEquals(c.a, c.b), c.equal);
        EXPECT_EQ(unicodeEquals(c.b, c.a), c.equal);
        EXPECT_EQ(nfcKey(c.a) == nfcKey(c.b), c.equal) << "keys and equality agree";
    }
    EXPECT_TRUE(isNFC("\u00e9"));
    EXPECT_FALSE(isNFC("e\u0301"));
    EXPECT_FALSE(isNFC("a\xFF")) << "ill-formed text is not NFC";
    EXPECT_EQ(nfcKey("e\u0301"), "\u00e9");
}

TEST(Identifiers, PrefixedLowerCaseUUIDsAreUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string id = newIdentifier("tsk_");
        ASSERT_EQ(id.size(), 40u);
        ASSERT_EQ(id.substr(0, 4), "tsk_");
        // The version digit is at index 14 of the UUID (8 + 1 + 4 + 1), after the four characters
        // of the prefix.
        ASSERT_EQ(id[4 + 14], '4');
        ASSERT_TRUE(seen.insert(id).second);
    }
    // The version 4 form: hex digits in 8-4-4-4-12 groups, the variant bits
    // 10, lower case for identifiers and upper case for audit rows.
    const std::regex lower("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::regex upper("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<char> firstDigits;
    for (int i = 0; i < 200; ++i) {
        std::string a = uuidLowercase();
        std::string b = uuidUppercase();
        EXPECT_TRUE(std::regex_match(a, lower)) << a;
        EXPECT_TRUE(std::regex_match(b, upper)) << b;
        firstDigits.insert(a[0]);
    }
    // With 200 draws over 16 possible digits, nearly all should turn up, so the bound leaves wide
    // room for chance. A counter or a timestamp in front would show very few.
    EXPECT_GT(firstDigits.size(), 8u) << "the digits come from random bytes";
    for (int i = 0; i < 100; ++i) EXPECT_LT(secureRandomBelow(1000000), 1000000u);
}

// Identifiers are drawn ahead in batches; a forked child that went on from
// its parent's batch would repeat the parent's next identifiers.
TEST(Identifiers, ForkedChildDrawsItsOwn) {
    (void)uuidLowercase();  // the batch is filled before the fork
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it neither returns into the test runner nor flushes
    // output buffers copied from the parent. Its 4 * 36 = 144 bytes fit in the pipe before anyone
    // reads.
    if (child == 0) {
        std::string ids;
        for (int i = 0; i < 4; ++i) ids += uuidLowercase();
        const ssize_t written = ::write(pipeEnds[1], ids.data(), ids.size());
        ::_exit(written == static_cast<ssize_t>(ids.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::set<std::string> parent;
    for (int i = 0; i < 4; ++i) parent.insert(uuidLowercase());
    std::string received(4 * 36, '\0');
    std::size_t got = 0;
    // A read may return only part of the data, so the loop collects it. The parent has closed its
    // own write end, so a child that dies early gives end of file and not a hang.
    while (got < received.size()) {
        const ssize_t n = ::read(pipeEnds[0], received.data() + got, received.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, received.size());
    for (int i = 0; i < 4; ++i) {
        const std::string id = received.substr(static_cast<std::size_t>(i) * 36, 36);
        EXPECT_EQ(parent.count(id), 0u) << "the child repeated its parent's identifier " << id;
    }
}

TEST(TextHelpers, PrefixGraphemesKeepsWholeClusters) {
    EXPECT_EQ(prefixGraphemes("abc", 2), "ab");
    EXPECT_EQ(prefixGraphemes("ab", 5), "ab");
    EXPECT_EQ(prefixGraphemes("e\u0301x", 1), "e\u0301");
    EXPECT_EQ(prefixGraphemes("任务同步", 3), "任务同");
    EXPECT_EQ(prefixGraphemes("", 3), "");
}

TEST(ClockSeconds, ReadsTheClocksTextAsUnixSeconds) {
    FixedClock clock("2026-01-01T00:00:00Z");
    EXPECT_EQ(unixSecondsNow(clock), 1767225600);
    // The temporary shared_ptr is gone by the time now() runs, so the returned function must
    // itself keep the clock alive.
    auto now = unixSecondsOf(std::make_shared<FixedClock>("1970-01-02T00:00:01Z"));
    EXPECT_EQ(now(), 86401);
    // The now-function reads the clock at each call, not once.
    auto moving = std::make_shared<FixedClock>("2026-01-01T00:00:00Z");
    auto reading = unixSecondsOf(moving);
    moving->set("2026-01-01T00:01:00Z");
    EXPECT_EQ(reading(), 1767225660);
    // With a space for the T the clock's text no longer parses, which is reported as a
    // logic_error. A null clock is refused when the function is made, before any call.
    clock.set("2026-01-01 00:00:00");
    EXPECT_THROW(unixSecondsNow(clock), std::logic_error);
    EXPECT_THROW(unixSecondsOf(nullptr), std::invalid_argument);
}
