/*
 * Checks the account client without a network, by giving it a session that replays queued answers
 * and records what it was asked to send. A test queues an answer, calls the client, then looks at
 * the result or error and at the recorded requests; the answer has to be queued before the call.
 * Tables of cases cover base URL clean-up, the mapping from status and body to errors, and how a
 * verified session is put together from an answer. The last tests check the JSON form of the
 * records and the text and equality of errors.
 */
#include "core/account/AuthV1Client.h"
#include "core/account/AuthV1Error.h"
#include "platform/net/SyncURLSession.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvelane;
using platform::HTTPHeader;
using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::URLSessionError;

namespace {

// Answers each request with the next scripted response and keeps every
// request it was given.
class ScriptedSession final : public platform::SyncURLSession {
public:
    // The request is recorded before anything can fail, so a test can inspect it even when the
    // call throws. An unscripted request fails the test but still returns status 599, which lets
    // the client finish with an error instead of reading an empty queue.
    HTTPResponse data(const HTTPRequest& request) override {
        requests.push_back(request);
        // Stays set after the throw, so once a test assigns it, every later request fails the same
        // way and queued answers are left untouched.
        if (failure) throw *failure;
        if (answers.empty()) {
            ADD_FAILURE() << "unscripted request to " << request.url;
            return HTTPResponse{599, {}, ""};
        }
        HTTPResponse answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Answers are used in the order they were queued, one per request.
    void answer(long status, std::string body) { answers.push_back(HTTPResponse{status, {}, std::move(body)}); }

    // Grows for as long as the session lives. Tests that make several calls either index into it
    // by call order or clear it between calls.
    std::vector<HTTPRequest> requests;
    std::deque<HTTPResponse> answers;
    std::optional<URLSessionError> failure;
};

// The fraction shows that the client keeps sub-second time. Three quarters is exact in binary, so
// comparing with equality is sound.
constexpr double kNow = 791510400.75;

// Compares names exactly, including case, and returns the first match or null. The pointer refers
// into the given request, so it must not be used after that request is moved or destroyed; callers
// check for null before reading it.
const std::string* header(const HTTPRequest& request, const std::string& name) {
    for (const HTTPHeader& header : request.headers) {
        if (header.name == name) return &header.value;
    }
    return nullptr;
}

// The call's result is discarded; only the error counts. An exception of another type leaves this
// function and fails the test, so std::invalid_argument or URLSessionError can't be mistaken for
// an expected AuthV1Error.
template <typename Call>
void expectAuthError(Call call, const AuthV1Error& expected) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << expected.describe();
    } catch (const AuthV1Error& error) {
        EXPECT_EQ(error, expected) << error.describe();
    }
}

class AuthV1ClientTest : public testing::Test {
protected:
    // Declared before the client because the client's initialiser reads it. The test keeps its own
    // reference so that it can queue answers and read requests while the client uses the same
    // object.
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    AuthV1Client client{" https://account.example.test/base// \n", session, [] { return kNow; }};
};

// ---- construction

struct BaseCase {
    const char* text;
    // The base URL the client must report, or absent when the constructor must throw
    // invalidBaseURL.
    std::optional<std::string> normalised;
};

class AuthV1ClientBaseURL : public testing::TestWithParam<BaseCase> {};

// A refusal has to come from the constructor itself, so no client with an unusable address can
// exist. No clock is passed, as nothing here creates a session.
TEST_P(AuthV1ClientBaseURL, NormalisesOrRefuses) {
    const BaseCase& c = GetParam();
    auto session = std::make_shared<ScriptedSession>();
    if (c.normalised) {
        EXPECT_EQ(AuthV1Client(c.text, session).baseURL(), *c.normalised);
    } else {
        expectAuthError([&] { AuthV1Client(c.text, session); }, AuthV1Error::invalidBaseURL());
    }
}

INSTANTIATE_TEST_SUITE_P(
    , AuthV1ClientBaseURL,
    testing::Values(BaseCase{" https://x.test/base// \n", "https://x.test/base"},
                    BaseCase{"\xE3\x80\x80https://x.test\t", "https://x.test"},
                    BaseCase{"/https://x.test/", "https://x.test"},
                    BaseCase{"https://x.test:8443/a%20b", "https://x.test:8443/a%20b"},
                    BaseCase{"https://user@x.test", std::nullopt},
                    BaseCase{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                    BaseCase{"http://127.1.2.3", "http://127.1.2.3"},
                    BaseCase{"http://localhost:9/", "http://localhost:9"},
                    BaseCase{"http://[::1]:9", "http://[::1]:9"},
                    BaseCase{"HTTPS://x", std::nullopt},
                    BaseCase{"Https://x", std::nullopt},
                    BaseCase{"ftp://x", std::nullopt},
                    BaseCase{"http://example.com", std::nullopt},
                    BaseCase{"http://127.0.0.1@example.com", std::nullopt},
                    BaseCase{"http://127.0.0.1.example.com", std::nullopt},
                    BaseCase{"http://128.0.0.1", std::nullopt},
                    BaseCase{"https://", std::nullopt},
                    BaseCase{"https:///path", std::nullopt},
                    BaseCase{"https:x.test", std::nullopt},
                    BaseCase{"x.test", std::nullopt},
                    BaseCase{"", std::nullopt},
                    BaseCase{"https://x test", std::nullopt},
                    BaseCase{"https://x.test?q=1", std::nullopt},
                    BaseCase{"https://x.test#top", std::nullopt},
                    BaseCase{"https://x.test:99999", std::nullopt},
                    BaseCase{"https://x.test:", std::nullopt}));

// Only the scheme, the first eight characters, and acceptance by the constructor are checked, so
// the addresses themselves can change without touching this test.
TEST(AuthV1ClientConstants, BaseURLsAreTheBuildSettings) {
    EXPECT_EQ(AuthV1Client::defaultBaseURL().substr(0, 8), "https://");
    EXPECT_EQ(AuthV1Client::stagingBaseURL().substr(0, 8), "https://");
    EXPECT_NO_THROW(AuthV1Client(AuthV1Client::defaultBaseURL(), std::make_shared<ScriptedSession>()));
    EXPECT_NO_THROW(AuthV1Client(AuthV1Client::stagingBaseURL(), std::make_shared<ScriptedSession>()));
}

// ---- requests

TEST_F(AuthV1ClientTest, SendCodePostsTheTrimmedAddressUnderTheBasePath) {
    session->answer(200, R"({"ok":true,"dev_code":"123456"})");
    // Trimming removes the outer blanks and the newline but leaves the letter case alone, as the
    // body check below shows.
    EXPECT_EQ(client.sendCode("  Alice@Example.COM\n"), std::optional<std::string>("123456"));
    ASSERT_EQ(session->requests.size(), 1u);
    const HTTPRequest& request = session->requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://account.example.test/base/api/auth/send-code");
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));
    // The body is parsed before comparing, so spacing in the written JSON doesn't matter, but an
    // additional key would fail.
    EXPECT_EQ(nlohmann::json::parse(request.body), nlohmann::json({{"email", "Alice@Example.COM"}}));
    ASSERT_NE(header(request, "Accept"), nullptr);
    EXPECT_EQ(*header(request, "Accept"), "application/json");
    ASSERT_NE(header(request, "Content-Type"), nullptr);
    EXPECT_EQ(*header(request, "Content-Type"), "application/json");
    EXPECT_EQ(header(request, "Authorization"), nullptr);

    // "ok" being false is no error here, and without "dev_code" the result is simply absent. The
    // call adds to the requests vector, which may move its elements, so the reference taken above
    // must not be read after this point.
    session->answer(200, R"({"ok":false})");
    EXPECT_EQ(client.sendCode("a@b.co"), std::nullopt);
}

// In order: no dot in the domain, an inner blank, an inner U+3000, two at signs, and a byte that
// is not valid UTF-8. No answer is queued, so a request that slipped through would also be
// reported by the scripted session.
TEST_F(AuthV1ClientTest, BadInputIsRefusedBeforeAnythingIsSent) {
    expectAuthError([&] { client.sendCode("a@b"); }, AuthV1Error::invalidEmail());
    expectAuthError([&] { client.sendCode("a b@c.d"); }, AuthV1Error::invalidEmail());
    expectAuthError([&] { client.sendCode("a\xE3\x80\x80x@c.d"); }, AuthV1Error::invalidEmail());
    expectAuthError([&] { client.sendCode("a@@c.d"); }, AuthV1Error::invalidEmail());
    expectAuthError([&] { client.sendCode("\xff@c.d"); }, AuthV1Error::invalidEmail());
    // A code needs exactly six digits after trimming. In "123456\n7" the first six characters
    // would do, so this catches a check that stops at the line break.
    for (const char* code : {"12345", "1234567", "12a456", "", "12 456", "123456\n7"}) {
        expectAuthError([&] { client.verifyCode("a@b.co", code, std::nullopt); }, AuthV1Error::invalidCode());
    }
    // The e-mail is checked first.
    expectAuthError([&] { client.verifyCode("a@b", "1", std::nullopt); }, AuthV1Error::invalidEmail());
    EXPECT_TRUE(session->requests.empty());
}

// The smallest answer that verifyCode accepts: a token that isn't empty and a workspace id.
const char* kVerified = R"({"token":"tok","workspace_id":"ws"})";

TEST_F(AuthV1ClientTest, VerifySendsTheTrimmedCodeAndADeviceIdOnlyWhenGiven) {
    struct Case {
        std::string code;
        std::optional<std::string> deviceId;
        nlohmann::json body;
    };
    // An empty device id is treated like an absent one and leaves the key out, while " dev-1 " is
    // sent with its blanks. The code, in contrast, is trimmed. The Arabic-Indic code is twelve
    // bytes long but six digits, so digits are counted as characters, and they are sent as typed,
    // not converted to ASCII.
    const std::vector<Case> cases = {
        {" 123456\t", std::nullopt, {{"email", "a@b.co"}, {"code", "123456"}}},
        {"123456", std::string(), {{"email", "a@b.co"}, {"code", "123456"}}},
        {"123456", std::string(" dev-1 "), {{"email", "a@b.co"}, {"code", "123456"}, {"device_id", " dev-1 "}}},
        // Any Unicode decimal digit counts (Arabic-Indic digits here).
        {"\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6", std::nullopt,
         {{"email", "a@b.co"}, {"code", "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6"}}},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the request under test is at index 0 and the count below
        // is exactly one.
        session->requests.clear();
        session->answer(200, kVerified);
        client.verifyCode(" a@b.co ", c.code, c.deviceId);
        ASSERT_EQ(session->requests.size(), 1u);
        EXPECT_EQ(session->requests[0].url, "https://account.example.test/base/api/auth/verify-code");
        EXPECT_EQ(session->requests[0].method, "POST");
        EXPECT_EQ(nlohmann::json::parse(session->requests[0].body), c.body);
    }
}

// The blank in "tok " must survive into the header, because a token is passed on as given. An
// empty token sends no Authorization header at all, rather than a bare "Bearer ".
TEST_F(AuthV1ClientTest, TokenOperationsSendTheBearerTokenUntrimmedAndNoBody) {
    session->answer(200, R"({"ok":true})");
    client.logout("tok ");
    session->answer(200, R"({"ok":true})");
    client.deleteAccount("tok-2");
    session->answer(200, R"({})");
    client.me("");
    ASSERT_EQ(session->requests.size(), 3u);

    // Taking references into the vector is fine here because all three calls are already done and
    // nothing is added afterwards.
    const HTTPRequest& logout = session->requests[0];
    EXPECT_EQ(logout.method, "POST");
    EXPECT_EQ(logout.url, "https://account.example.test/base/api/account/logout");
    ASSERT_NE(header(logout, "Authorization"), nullptr);
    EXPECT_EQ(*header(logout, "Authorization"), "Bearer tok ");
    EXPECT_TRUE(logout.body.empty());
    EXPECT_EQ(header(logout, "Content-Type"), nullptr);

    EXPECT_EQ(session->requests[1].url, "https://account.example.test/base/api/account/delete");
    EXPECT_EQ(session->requests[1].method, "POST");
    EXPECT_EQ(*header(session->requests[1], "Authorization"), "Bearer tok-2");

    const HTTPRequest& me = session->requests[2];
    EXPECT_EQ(me.method, "GET");
    EXPECT_EQ(me.url, "https://account.example.test/base/api/account/me");
    EXPECT_EQ(header(me, "Authorization"), nullptr);
    EXPECT_NE(header(me, "Accept"), nullptr);
}

// A carriage return and line feed would end the header line and start another one. The client
// throws std::invalid_argument, not an AuthV1Error, before the session is called.
TEST_F(AuthV1ClientTest, ATokenThatWouldBreakTheHeaderIsNeverSent) {
    EXPECT_THROW(client.me("tok\r\nX-Other: 1"), std::invalid_argument);
    // The explicit length of 4 keeps the NUL as part of the string; built from the literal alone,
    // it would stop at "tok" and be accepted.
    EXPECT_THROW(client.logout(std::string("tok\0", 4)), std::invalid_argument);
    EXPECT_TRUE(session->requests.empty());
}

TEST_F(AuthV1ClientTest, MeReadsTheSummary) {
    // Unknown keys such as "extra" are ignored, and a null phone reads the same as a missing one.
    session->answer(200, R"({"user":{"id":"u","email":"a@b.co","phone":null,"extra":1},"workspace":{"id":"w"}})");
    EXPECT_EQ(client.me("tok"),
              (AuthAccountSummary{AuthUser{"u", "a@b.co", std::nullopt}, AuthWorkspace{"w", std::nullopt}}));
    // A null user counts as absent, so the summary is empty but valid. A user object that is
    // present must have an id, or the whole answer is malformed, as the next case shows.
    session->answer(200, R"({"user":null})");
    EXPECT_EQ(client.me("tok"), AuthAccountSummary{});
    session->answer(200, R"({"user":{"email":"a@b.co"}})");
    expectAuthError([&] { client.me("tok"); }, AuthV1Error::malformedResponse());
}

// Both the case and the message must come through, since the caught error is compared as a whole.
TEST_F(AuthV1ClientTest, ATransportFailurePassesOnUnchanged) {
    session->failure = URLSessionError(URLSessionError::Case::timedOut, "after 60 s");
    try {
        client.me("tok");
        FAIL() << "no error";
    } catch (const URLSessionError& error) {
        EXPECT_EQ(error, URLSessionError(URLSessionError::Case::timedOut, "after 60 s"));
    }
}

// ---- answers

struct AnswerCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    long status;
    const char* body;
    std::optional<AuthV1Error> error;  // none: the call succeeds
};

class AuthV1ClientAnswer : public testing::TestWithParam<AnswerCase> {};

// A row runs against logout and verifyCode alike, so a successful body has to satisfy both: "ok"
// for the first, a token and a workspace id for the second.
TEST_P(AuthV1ClientAnswer, BecomesTheResultOrItsError) {
    const AnswerCase& c = GetParam();
    // Each answer is tried on a token operation and on verify, which both
    // share the one request path.
    for (int operation = 0; operation < 2; ++operation) {
        // A new session and client for each operation, so that the single queued answer is used by
        // this call alone.
        auto session = std::make_shared<ScriptedSession>();
        AuthV1Client client("https://x.test", session);
        session->answer(c.status, c.body);
        auto call = [&] {
            if (operation == 0) {
                client.logout("tok");
            } else {
                client.verifyCode("a@b.co", "123456", std::nullopt);
            }
        };
        if (c.error) {
            expectAuthError(call, *c.error);
        } else {
            EXPECT_NO_THROW(call());
        }
    }
}

// The status is looked at first: 401 is invalidCode whatever the body says. For other failures a
// string "code" wins, even an empty one; a null code falls through to "error", so 429 gives
// rejected("slow down"). A code of another type, such as 5, makes the body unusable and leaves
// http(403), although "error" is a string. 204 with a full body succeeds, so success is not
// limited to 200, while 302 is a failure.
INSTANTIATE_TEST_SUITE_P(
    , AuthV1ClientAnswer,
    testing::Values(
        AnswerCase{"okBoth", 200, R"({"ok":false,"token":"t","workspace_id":"w"})", std::nullopt},
        AnswerCase{"status204", 204, R"({"ok":true,"token":"t","workspace_id":"w"})", std::nullopt},
        AnswerCase{"unauthorised", 401, R"({"error":"x"})", AuthV1Error::invalidCode()},
        AnswerCase{"unauthorisedWithCode", 401, R"({"code":"expired"})", AuthV1Error::invalidCode()},
        AnswerCase{"unauthorisedNotJSON", 401, "no", AuthV1Error::invalidCode()},
        AnswerCase{"codeWins", 400, R"({"code":"c","error":"e"})", AuthV1Error::rejected("c")},
        AnswerCase{"errorOnly", 429, R"({"code":null,"error":"slow down"})", AuthV1Error::rejected("slow down")},
        AnswerCase{"emptyCodeCounts", 400, R"({"code":"","error":"e"})", AuthV1Error::rejected("")},
        AnswerCase{"notJSON", 500, "oops", AuthV1Error::http(500)},
        AnswerCase{"noErrorText", 404, R"({"message":"gone"})", AuthV1Error::http(404)},
        AnswerCase{"codeOfAnotherType", 403, R"({"code":5,"error":"e"})", AuthV1Error::http(403)},
        AnswerCase{"redirect", 302, "", AuthV1Error::http(302)},
        AnswerCase{"successNotJSON", 200, "ok", AuthV1Error::malformedResponse()},
        AnswerCase{"successArray", 200, "[]", AuthV1Error::malformedResponse()},
        AnswerCase{"successEmpty", 200, "", AuthV1Error::malformedResponse()}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// "ok" must be there and be a boolean: a missing key or the string "yes" is malformed, while false
// is accepted. An optional field is checked too once present, so a numeric "dev_code" spoils an
// otherwise good sendCode answer.
TEST_F(AuthV1ClientTest, LogoutAndDeleteNeedOkButNotItsValue) {
    session->answer(200, R"({"done":true})");
    expectAuthError([&] { client.logout("tok"); }, AuthV1Error::malformedResponse());
    session->answer(200, R"({"ok":"yes"})");
    expectAuthError([&] { client.deleteAccount("tok"); }, AuthV1Error::malformedResponse());
    session->answer(200, R"({"ok":false})");
    EXPECT_NO_THROW(client.deleteAccount("tok"));
    session->answer(200, R"({"ok":true,"dev_code":7})");
    expectAuthError([&] { client.sendCode("a@b.co"); }, AuthV1Error::malformedResponse());
}

// ---- the verified session

struct VerifyCase {
    const char* name;
    const char* answer;
    std::optional<AccountSession> session;  // none: malformedResponse
};

// Builds the expected session. Only the fields that depend on the answer are parameters; the
// token, the base URL without its closing slash and the time are the same in each row.
AccountSession verified(std::string email, std::optional<std::string> userId, std::string workspaceId,
                        std::optional<std::string> workspaceName, std::optional<std::string> phone) {
    return AccountSession{"tok", std::move(email), std::move(userId), std::move(workspaceId), std::move(workspaceName),
                          std::move(phone), "https://account.example.test/base", kNow};
}

class AuthV1ClientVerify : public testing::TestWithParam<VerifyCase> {};

// The address is typed with blanks around it, so rows that fall back to it also prove that the
// trimmed form is stored.
TEST_P(AuthV1ClientVerify, BuildsTheSessionFromTheAnswer) {
    const VerifyCase& c = GetParam();
    auto session = std::make_shared<ScriptedSession>();
    AuthV1Client client("https://account.example.test/base/", session, [] { return kNow; });
    session->answer(200, c.answer);
    if (c.session) {
        EXPECT_EQ(client.verifyCode(" typed@b.co ", "123456", std::nullopt), *c.session);
    } else {
        expectAuthError([&] { client.verifyCode("typed@b.co", "123456", std::nullopt); },
                        AuthV1Error::malformedResponse());
    }
}

INSTANTIATE_TEST_SUITE_P(
    , AuthV1ClientVerify,
    testing::Values(
        VerifyCase{"everything",
                   R"({"token":"tok","email":"a@b.co","phone":"+1","workspace_id":"ws",)"
                   R"("user":{"id":"u","email":"u@b.co","phone":"+2"},"workspace":{"id":"w2","name":"Home"}})",
                   verified("a@b.co", "u", "ws", "Home", "+1")},
        VerifyCase{"minimal", R"({"token":"tok","workspace_id":"ws"})",
                   verified("typed@b.co", std::nullopt, "ws", std::nullopt, std::nullopt)},
        VerifyCase{"userFillsEmailAndPhone",
                   R"({"token":"tok","workspace_id":"ws","user":{"id":"u","email":"u@b.co","phone":"+2"}})",
                   verified("u@b.co", "u", "ws", std::nullopt, "+2")},
        VerifyCase{"emptyEmailCountsAsPresent",
                   R"({"token":"tok","email":"","workspace_id":"ws","user":{"id":"u","email":"u@b.co"}})",
                   verified("", "u", "ws", std::nullopt, std::nullopt)},
        VerifyCase{"userWithoutEmail", R"({"token":"tok","workspace_id":"ws","user":{"id":"u"}})",
                   verified("typed@b.co", "u", "ws", std::nullopt, std::nullopt)},
        VerifyCase{"onlyWorkspaceObject", R"({"token":"tok","workspace":{"id":"w2","name":null}})",
                   verified("typed@b.co", std::nullopt, "w2", std::nullopt, std::nullopt)},
        VerifyCase{"nullWorkspaceIdFallsBack", R"({"token":"tok","workspace_id":null,"workspace":{"id":"w2"}})",
                   verified("typed@b.co", std::nullopt, "w2", std::nullopt, std::nullopt)},
        VerifyCase{"emptyToken", R"({"token":"","workspace_id":"ws"})", std::nullopt},
        VerifyCase{"noToken", R"({"workspace_id":"ws"})", std::nullopt},
        VerifyCase{"noWorkspace", R"({"token":"tok"})", std::nullopt},
        VerifyCase{"emptyWorkspaceIdNotReplaced", R"({"token":"tok","workspace_id":"","workspace":{"id":"w2"}})",
                   std::nullopt},
        VerifyCase{"emptyWorkspaceObjectId", R"({"token":"tok","workspace":{"id":""}})", std::nullopt},
        VerifyCase{"workspaceWithoutId", R"({"token":"tok","workspace":{"name":"n"}})", std::nullopt}),
    [](const testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// ---- records and the error's text

TEST(AuthV1ClientRecords, WriteRequiredKeysAndOnlyPresentOptionals) {
    // Absent optionals are left out of the JSON instead of being written as null. The exact text
    // can be compared because nlohmann::json keeps object keys sorted.
    EXPECT_EQ(AuthUser({"u", std::nullopt, "+1"}).toJSON().dump(), R"({"id":"u","phone":"+1"})");
    EXPECT_EQ(AuthWorkspace({"w", "n"}).toJSON().dump(), R"({"id":"w","name":"n"})");
    EXPECT_EQ(AuthAccountSummary({std::nullopt, AuthWorkspace{"w", std::nullopt}}).toJSON().dump(),
              R"({"workspace":{"id":"w"}})");
    const AuthAccountSummary summary{AuthUser{"u", "e", std::nullopt}, AuthWorkspace{"w", "n"}};
    // A round trip through text: writing and reading back must give an equal record, including the
    // phone that was left out.
    EXPECT_EQ(AuthAccountSummary::fromJSON(nlohmann::json::parse(summary.toJSON().dump()), ""), summary);
}

TEST(AuthV1ClientErrors, TextFormAndEquality) {
    EXPECT_EQ(AuthV1Error::http(500).describe(), "http(500)");
    // Quotes and the line feed come out escaped, so the description of a server's text stays on
    // one line. The raw string holds a backslash and an n, not a real line break.
    EXPECT_EQ(AuthV1Error::rejected("c \"x\"\n").describe(), R"(rejected("c \"x\"\n"))");
    EXPECT_STREQ(AuthV1Error::invalidBaseURL().what(), "invalidBaseURL");
    EXPECT_EQ(AuthV1Error::malformedResponse().caseName(), "malformedResponse");
    // Equality covers the payload as well as the case. The expectAuthError checks rely on this to
    // tell http(500) from http(501).
    EXPECT_NE(AuthV1Error::http(500), AuthV1Error::http(501));
    EXPECT_NE(AuthV1Error::rejected("a"), AuthV1Error::rejected("b"));
    EXPECT_NE(AuthV1Error::invalidCode(), AuthV1Error::invalidEmail());
}

}  // namespace
