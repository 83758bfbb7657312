/*
 * Pins the exact text of store errors: describe() and what() must agree, and payloads appear
 * quoted and escaped. Equality is checked on both the kind of error and its payload. The last test
 * exercises quotedErrorValue directly on control characters, quotes and Unicode.
 */
#include "base/ErrorText.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

using namespace corvelane;

TEST(SQLiteTaskStoreErrorText, CasesDescribeThemselves) {
    using E = SQLiteTaskStoreError;
    struct Case {
        E error;
        const char* text;
    };
    const Case cases[] = {
        {E::invalidNoteTitle(), "invalidNoteTitle"},
        {E::readOnlySource(), "readOnlySource"},
        {E::invalidTaskTitle(), "invalidTaskTitle"},
        {E::taskNotFound("x"), "taskNotFound(\"x\")"},
        {E::sqlite("SQLite error."), "sqlite(\"SQLite error.\")"},
        {E::sqlite("near \"x\": syntax error"), "sqlite(\"near \\\"x\\\": syntax error\")"},
        {E::invalidField("note_id"), "invalidField(\"note_id\")"},
        {E::revisionConflict("tsk_1"), "revisionConflict(\"tsk_1\")"},
        {E::noteRevisionConflict("n"), "noteRevisionConflict(\"n\")"},
        {E::noteNotFound("n"), "noteNotFound(\"n\")"},
        {E::workspaceAdoptionConflict("w"), "workspaceAdoptionConflict(\"w\")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.describe(), c.text);
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

TEST(SQLiteTaskStoreErrorText, EqualityIsCaseAndPayload) {
    using E = SQLiteTaskStoreError;
    EXPECT_EQ(E::taskNotFound("a"), E::taskNotFound("a"));
    EXPECT_FALSE(E::taskNotFound("a") == E::taskNotFound("b"));
    // The payloads match here, so the kind alone must make them differ.
    EXPECT_FALSE(E::taskNotFound("a") == E::noteNotFound("a"));
}

TEST(ErrorTextQuoting, EscapesControlCharactersAndKeepsUnicode) {
    EXPECT_EQ(quotedErrorValue("a\nb\tc\r"), "\"a\\nb\\tc\\r\"");
    // The explicit length is needed, because a string built from "\0" alone would be empty.
    EXPECT_EQ(quotedErrorValue(std::string("\0", 1)), "\"\\0\"");
    // Control characters without a short escape become lower-case hex without padding: 0x07 gives
    // 7 and 0x1B gives 1b.
    EXPECT_EQ(quotedErrorValue("\x07"), "\"\\u{7}\"");
    EXPECT_EQ(quotedErrorValue("\x1b"), "\"\\u{1b}\"");
    EXPECT_EQ(quotedErrorValue("it's \\ 任务"), "\"it\\'s \\\\ 任务\"");
}
