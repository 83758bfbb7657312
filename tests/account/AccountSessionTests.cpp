/*
 * Checks how an account session is written to and read from JSON in two forms of different
 * strictness. The keyed form must read back equal to what was written, and a missing or mistyped
 * required field throws a JSONDecodingError of a definite case. The web interface's document is
 * read leniently: an unusable time or a mistyped email falls back to a default, and a document
 * without a usable token or workspace gives no session. A table of cases drives each reader
 * through one parameterised test.
 */
#include "core/account/AccountServiceBaseURL.h"
#include "core/account/AccountSession.h"
#include "core/sync/JSONDecodingError.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

// 2026-01-31T00:00:00Z in seconds since 2001-01-01.
constexpr double kJan31 = 791510400.0;

// Fills every field, and gives the time a fraction so that a writer that cut it to whole seconds
// would fail.
AccountSession fullSession() {
    return AccountSession{"tok-1", "a@example.com", "usr_1", "ws_1", "Home", "+8613800000000",
                          "https://account.example.test", kJan31 + 0.123456};
}

TEST(AccountSessionKeyedForm, WritesEveryFieldInOrderAndReadsItBack) {
    const AccountSession session = fullSession();
    // Compares the exact text, so field order counts too. The strings are raw: the backslashes in
    // the base URL are part of the output, where each slash is written as \/.
    EXPECT_EQ(session.keyedFormText(),
              R"({"token":"tok-1","email":"a@example.com","userId":"usr_1","workspaceId":"ws_1",)"
              R"("workspaceName":"Home","phone":"+8613800000000","baseURL":"https:\/\/account.example.test",)"
              R"("loggedAt":791510400.123456})");
    EXPECT_EQ(AccountSession::fromKeyedFormText(session.keyedFormText()), session);
}

TEST(AccountSessionKeyedForm, LeavesAbsentOptionalsOutAndKeepsEmptyOnes) {
    AccountSession session = fullSession();
    session.phone.reset();
    session.userId.reset();
    session.workspaceName = "";
    const auto keyed = session.toKeyedJSON();
    EXPECT_FALSE(keyed.contains("phone"));
    EXPECT_FALSE(keyed.contains("userId"));
    // An empty string is a value and must keep its key, unlike an absent optional. The assertion
    // ends the test here if the key is missing, before the lookup below.
    ASSERT_TRUE(keyed.contains("workspaceName"));
    EXPECT_EQ(keyed["workspaceName"], "");
    EXPECT_EQ(AccountSession::fromKeyedFormText(session.keyedFormText()), session);
}

TEST(AccountSessionKeyedForm, LoggedAtSurvivesTheRoundTripExactly) {
    // Compared with ==, so a single lost bit fails. The values cover zero, a time before the
    // epoch, and fractions with no exact binary form. 7.0e15 + 1 lies below 2^53, so the double
    // holds it exactly, but it needs 16 digits: a writer that stops at 15 would lose the final 1.
    for (double loggedAt : {0.0, -1.5, kJan31, kJan31 + 0.1, 1.0 / 3.0, 7.0e15 + 1.0}) {
        AccountSession session = fullSession();
        session.loggedAt = loggedAt;
        const AccountSession back = AccountSession::fromKeyedFormText(session.keyedFormText());
        EXPECT_EQ(back.loggedAt, loggedAt) << session.keyedFormText();
    }
}

TEST(AccountSessionKeyedForm, RefusesToWriteATimeJSONCannotHold) {
    AccountSession session = fullSession();
    // JSON has no notation for NaN, so the writer must throw before it produces a text that no
    // reader accepts.
    session.loggedAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(session.keyedFormText(), std::invalid_argument);
}

// One text for the keyed reader; an absent `failure` means that the read must succeed.
struct KeyedReadCase {
    const char* name;
    const char* text;
    std::optional<JSONDecodingError::Case> failure;
};

class AccountSessionKeyedRead : public testing::TestWithParam<KeyedReadCase> {};

TEST_P(AccountSessionKeyedRead, AcceptsOrRefuses) {
    const KeyedReadCase& c = GetParam();
    if (!c.failure) {
        EXPECT_NO_THROW(AccountSession::fromKeyedFormText(c.text));
        return;
    }
    try {
        AccountSession::fromKeyedFormText(c.text);
        // Reached when nothing was thrown. An exception of another type is not caught here, and
        // the test framework reports it as a failure.
        FAIL() << "read " << c.text;
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.errorCase(), *c.failure) << error.describe();
    }
}

// The required fields except the time, without braces, so that each case can add its own fields
// and close the object. Its empty email also shows that an empty string is accepted there.
#define BASE R"("token":"t","email":"","workspaceId":"w")"
// The cases separate three kinds of failure: no loggedAt key is keyNotFound, a null one is
// valueNotFound, and a text or boolean is typeMismatch. Optional fields may be null, but a number
// in userId or baseURL is still a typeMismatch. The names become part of the test names, so they
// must be unique and use letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    , AccountSessionKeyedRead,
    testing::Values(
        KeyedReadCase{"minimal", "{" BASE R"(,"loggedAt":1})", std::nullopt},
        KeyedReadCase{"nullOptionals", "{" BASE R"(,"userId":null,"phone":null,"baseURL":null,"loggedAt":1.5})",
                      std::nullopt},
        KeyedReadCase{"notJSON", "session", JSONDecodingError::Case::dataCorrupted},
        KeyedReadCase{"array", "[]", JSONDecodingError::Case::typeMismatch},
        KeyedReadCase{"noLoggedAt", "{" BASE "}", JSONDecodingError::Case::keyNotFound},
        KeyedReadCase{"nullLoggedAt", "{" BASE R"(,"loggedAt":null})", JSONDecodingError::Case::valueNotFound},
        KeyedReadCase{"textLoggedAt", "{" BASE R"(,"loggedAt":"2026-01-31T00:00:00Z"})",
                      JSONDecodingError::Case::typeMismatch},
        KeyedReadCase{"booleanLoggedAt", "{" BASE R"(,"loggedAt":true})", JSONDecodingError::Case::typeMismatch},
        KeyedReadCase{"noToken", R"({"email":"","workspaceId":"w","loggedAt":1})",
                      JSONDecodingError::Case::keyNotFound},
        KeyedReadCase{"noEmail", R"({"token":"t","workspaceId":"w","loggedAt":1})",
                      JSONDecodingError::Case::keyNotFound},
        KeyedReadCase{"numberWorkspace", R"({"token":"t","email":"","workspaceId":7,"loggedAt":1})",
                      JSONDecodingError::Case::typeMismatch},
        KeyedReadCase{"numberUserId", "{" BASE R"(,"userId":7,"loggedAt":1})", JSONDecodingError::Case::typeMismatch},
        KeyedReadCase{"numberBaseURL", "{" BASE R"(,"baseURL":7,"loggedAt":1})",
                      JSONDecodingError::Case::typeMismatch}),
    [](const testing::TestParamInfo<KeyedReadCase>& info) { return std::string(info.param.name); });
#undef BASE

TEST(AccountSessionKeyedForm, ReadsMissingOrNullOptionalsAsAbsentAndTheProductionBaseURL) {
    // userId is null here while workspaceName, phone and baseURL are missing, so one text covers
    // both ways of being absent. The last check repeats the base URL with an explicit null.
    const AccountSession session = AccountSession::fromKeyedFormText(
        R"({"token":"t","email":"e","userId":null,"workspaceId":"w","loggedAt":12})");
    EXPECT_EQ(session.userId, std::nullopt);
    EXPECT_EQ(session.workspaceName, std::nullopt);
    EXPECT_EQ(session.phone, std::nullopt);
    EXPECT_EQ(session.baseURL, accountServiceDefaultBaseURL());
    EXPECT_EQ(session.loggedAt, 12.0);
    EXPECT_EQ(AccountSession::fromKeyedFormText(
                  R"({"token":"t","email":"e","workspaceId":"w","baseURL":null,"loggedAt":12})")
                  .baseURL,
              accountServiceDefaultBaseURL());
}

TEST(AccountSessionBaseURL, BuildSettingsAreHTTPSWithoutAPath) {
    for (std::string_view url : {accountServiceDefaultBaseURL(), accountServiceStagingBaseURL()}) {
        ASSERT_EQ(url.substr(0, 8), "https://") << url;
        EXPECT_EQ(url.find('/', 8), std::string_view::npos) << url;
        EXPECT_GT(url.size(), 8u);
    }
    EXPECT_NE(accountServiceDefaultBaseURL(), accountServiceStagingBaseURL());
}

// ---- the web interface's session document

constexpr double kNow = 800000000.25;

struct DocumentCase {
    const char* name;
    const char* document;
    std::optional<AccountSession> expected;
};

// What the minimal document must give: an empty email, no optionals and the default base URL. The
// time defaults to kNow, whose quarter second tells it apart from a parsed stamp.
AccountSession documentSession(double loggedAt = kNow) {
    return AccountSession{"tok", "", std::nullopt, "ws", std::nullopt, std::nullopt,
                          std::string(accountServiceDefaultBaseURL()), loggedAt};
}

AccountSession withEmail(AccountSession session, std::string email) {
    session.email = std::move(email);
    return session;
}

AccountSession withBase(AccountSession session, std::string base) {
    session.baseURL = std::move(base);
    return session;
}

class AccountSessionDocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(AccountSessionDocument, GivesTheSessionOrNone) {
    const DocumentCase& c = GetParam();
    // Passing kNow fixes the clock, so a fallback time can be compared exactly.
    EXPECT_EQ(AccountSession::fromDesktopSessionJSON(c.document, kNow), c.expected) << c.document;
}

#define TW R"("token":"tok","workspaceId":"ws")"
// 08:00 at +08:00 is midnight UTC, so offsetZone expects kJan31. Stamps with a fraction, without a
// zone or of number type fall back to kNow and do not reject the document. This form spells the
// key baseUrl, so baseURL is ignored, and the value is kept as given, spaces included. The badUTF8
// case is an ordinary literal and not a raw one, because it needs the escape for byte 0xff.
INSTANTIATE_TEST_SUITE_P(
    , AccountSessionDocument,
    testing::Values(
        DocumentCase{"minimal", "{" TW "}", documentSession()},
        DocumentCase{"allFields",
                     R"({"token":"tok","workspaceId":"ws","email":"a@b.c","userId":"u","workspaceName":"n",)"
                     R"("phone":"p","baseUrl":" http://127.0.0.1:9/x/ ","loggedAt":"2026-01-31T00:00:00Z","other":1})",
                     AccountSession{"tok", "a@b.c", "u", "ws", "n", "p", " http://127.0.0.1:9/x/ ", kJan31}},
        DocumentCase{"offsetZone", "{" TW R"(,"loggedAt":"2026-01-31T08:00:00+08:00"})", documentSession(kJan31)},
        DocumentCase{"fractionGivesNow", "{" TW R"(,"loggedAt":"2026-01-31T00:00:00.5Z"})", documentSession()},
        DocumentCase{"noZoneGivesNow", "{" TW R"(,"loggedAt":"2026-01-31T00:00:00"})", documentSession()},
        DocumentCase{"numberLoggedAtGivesNow", "{" TW R"(,"loggedAt":791510400})", documentSession()},
        DocumentCase{"emptyToken", R"({"token":"","workspaceId":"ws"})", std::nullopt},
        DocumentCase{"numberToken", R"({"token":5,"workspaceId":"ws"})", std::nullopt},
        DocumentCase{"noWorkspace", R"({"token":"tok"})", std::nullopt},
        DocumentCase{"emptyWorkspace", R"({"token":"tok","workspaceId":""})", std::nullopt},
        DocumentCase{"emailOfAnotherType", "{" TW R"(,"email":7,"userId":false})", documentSession()},
        DocumentCase{"emptyEmailKept", "{" TW R"(,"email":""})", withEmail(documentSession(), "")},
        DocumentCase{"keyedSpellingOfBaseIgnored", "{" TW R"(,"baseURL":"https://other.test"})", documentSession()},
        DocumentCase{"baseTakenUnchecked", "{" TW R"(,"baseUrl":"ftp://x"})",
                     withBase(documentSession(), "ftp://x")},
        DocumentCase{"null", "null", std::nullopt},
        DocumentCase{"array", R"([{"token":"tok","workspaceId":"ws"}])", std::nullopt},
        DocumentCase{"fragment", R"("tok")", std::nullopt},
        DocumentCase{"empty", "", std::nullopt},
        DocumentCase{"truncated", "{" TW, std::nullopt},
        DocumentCase{"badUTF8", "{" TW ",\"email\":\"\xff\"}", std::nullopt}),
    [](const testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });
#undef TW

TEST(AccountSessionDocumentClock, WithoutAGivenTimeTakesTheSystemClock) {
    const auto session = AccountSession::fromDesktopSessionJSON(R"({"token":"t","workspaceId":"w"})");
    // Stops the test when there is no session, since reading through an empty optional is
    // undefined.
    ASSERT_TRUE(session.has_value());
    // Any time after this test was written and before the year 2100.
    EXPECT_GT(session->loggedAt, 788918400.0);
    EXPECT_LT(session->loggedAt, 3124137600.0);
}

}  // namespace
