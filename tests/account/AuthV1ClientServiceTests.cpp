// The account client over real HTTP: libcurl against the fake account
// service on 127.0.0.1.
#include "core/account/AuthV1Client.h"
#include "core/account/AuthV1Error.h"
#include "platform/net/CurlURLSession.h"
#include "support/FakeAccountEndpoints.h"
#include "support/FakeAccountService.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

using namespace corvelane;
using corvelane::test::FakeAccount;
using corvelane::test::FakeAccountEndpoints;
using corvelane::test::FakeAccountService;
using corvelane::test::FakeReply;

namespace {

// A fixed clock for the client, so the time stored in a session can be compared for exact
// equality.
constexpr double kNow = 791510400.0;

// Passes only if the call throws an AuthV1Error equal to the expected one, payload included; a
// normal return is recorded as a failure. Any other exception type is not caught here and fails
// the test, so a transport error can't pass for an account error.
template <typename Call>
void expectAuthError(Call call, const AuthV1Error& expected) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << expected.describe();
    } catch (const AuthV1Error& error) {
        EXPECT_EQ(error, expected) << error.describe();
    }
}

class AuthV1ClientOverHTTP : public testing::Test {
protected:
    // Must stay the first member: members are built in declaration order, and both the endpoints
    // and the client are made from the service. GoogleTest builds a new fixture for each test, so
    // token numbering starts again at tok_fake_1.
    FakeAccountService service{"ws_fake"};
    FakeAccountEndpoints endpoints{service, FakeAccount{}};
    // The extra slash has to be dropped by the client: the sign-in test expects a session whose
    // base URL equals service.baseURL() without it.
    AuthV1Client client{service.baseURL() + "/", std::make_shared<platform::CurlURLSession>(),
                        [] { return kNow; }};
};

TEST_F(AuthV1ClientOverHTTP, SignsInReadsTheAccountAndSignsOut) {
    const auto devCode = client.sendCode(" alice@example.com ");
    ASSERT_EQ(devCode, std::optional<std::string>("246810"));

    // The code is typed with blanks around it and is still accepted, so the client trims it before
    // checking and sending it.
    const AccountSession session = client.verifyCode("alice@example.com", " 246810 ", std::string("device-1"));
    EXPECT_EQ(session, (AccountSession{"tok_fake_1", "alice@example.com", "usr_fake", "ws_fake", "Fake workspace",
                                       std::nullopt, service.baseURL(), kNow}));
    EXPECT_EQ(endpoints.deviceIds(), (std::vector<std::optional<std::string>>{"device-1"}));

    EXPECT_EQ(client.me(session.token),
              (AuthAccountSummary{AuthUser{"usr_fake", "alice@example.com", std::nullopt},
                                  AuthWorkspace{"ws_fake", "Fake workspace"}}));
    const auto asked = service.requestsTo("/api/account/me");
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_NE(asked[0].header("Authorization"), nullptr);
    EXPECT_EQ(*asked[0].header("Authorization"), "Bearer tok_fake_1");
    ASSERT_NE(asked[0].header("Accept"), nullptr);
    EXPECT_EQ(*asked[0].header("Accept"), "application/json");

    client.logout(session.token);
    EXPECT_TRUE(endpoints.liveTokens().empty());
    // The ended token now gets 401, which is invalidCode for every operation.
    expectAuthError([&] { client.me(session.token); }, AuthV1Error::invalidCode());
}

TEST_F(AuthV1ClientOverHTTP, AWrongCodeIsInvalidCodeAndANewCodeSignsIn) {
    client.sendCode("alice@example.com");
    expectAuthError([&] { client.verifyCode("alice@example.com", "135790", std::nullopt); },
                    AuthV1Error::invalidCode());
    const auto verify = service.requestsTo("/api/auth/verify-code");
    ASSERT_EQ(verify.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(verify[0].body),
              nlohmann::json({{"email", "alice@example.com"}, {"code", "135790"}}));
    ASSERT_NE(verify[0].header("Content-Type"), nullptr);
    EXPECT_EQ(*verify[0].header("Content-Type"), "application/json");
    // The refused attempt is recorded as well, and an absent device id arrives as absent, not as
    // an empty string.
    EXPECT_EQ(endpoints.deviceIds(), (std::vector<std::optional<std::string>>{std::nullopt}));
    // The wrong try neither used up the sent code nor took a token number: 246810 still works
    // without a second sendCode and gives tok_fake_1.
    EXPECT_EQ(client.verifyCode("alice@example.com", "246810", std::string()).token, "tok_fake_1");
}

TEST_F(AuthV1ClientOverHTTP, DeletingTheAccountEndsEveryToken) {
    client.sendCode("alice@example.com");
    const auto first = client.verifyCode("alice@example.com", "246810", std::nullopt);
    const auto second = client.verifyCode("alice@example.com", "246810", std::nullopt);
    EXPECT_NE(first.token, second.token);
    // Deleting with the second token must also end the first, which the logout below shows by
    // getting invalidCode. The address itself is then unknown, so even sendCode is refused.
    client.deleteAccount(second.token);
    EXPECT_TRUE(endpoints.deleted());
    expectAuthError([&] { client.logout(first.token); }, AuthV1Error::invalidCode());
    expectAuthError([&] { client.sendCode("alice@example.com"); }, AuthV1Error::rejected("unknown_account"));
}

TEST_F(AuthV1ClientOverHTTP, ScriptedAnswersBecomeTheirErrors) {
    // Each scripted reply replaces the endpoint's normal answer for one request. Here both keys
    // are strings, and "code" wins over "error".
    service.scriptNext("/api/auth/send-code", FakeReply::json(400, R"({"code":"c","error":"e"})"));
    expectAuthError([&] { client.sendCode("alice@example.com"); }, AuthV1Error::rejected("c"));
    // A body that isn't JSON has no error text to offer, so only the status is left: http(500).
    service.scriptNext("/api/auth/send-code", FakeReply::text(500, "oops"));
    expectAuthError([&] { client.sendCode("alice@example.com"); }, AuthV1Error::http(500));
    // Status 200 is not enough: an empty token is refused as malformed, and so is the logout
    // answer below, which lacks "ok".
    service.scriptNext("/api/auth/verify-code", FakeReply::json(200, R"({"token":"","workspace_id":"w"})"));
    expectAuthError([&] { client.verifyCode("alice@example.com", "246810", std::nullopt); },
                    AuthV1Error::malformedResponse());
    service.scriptNext("/api/account/logout", FakeReply::json(200, R"({})"));
    expectAuthError([&] { client.logout("tok"); }, AuthV1Error::malformedResponse());
    // libcurl sends again once when a kept-alive connection dies unanswered,
    // so the service drops both tries.
    service.scriptNext("/api/account/me", FakeReply::dropped());
    service.scriptNext("/api/account/me", FakeReply::dropped());
    // A dead connection surfaces as the transport's own error type and is not turned into an
    // AuthV1Error.
    EXPECT_THROW(client.me("tok"), platform::URLSessionError);
}

TEST_F(AuthV1ClientOverHTTP, RefusedInputNeverReachesTheService) {
    expectAuthError([&] { client.sendCode("a@b"); }, AuthV1Error::invalidEmail());
    expectAuthError([&] { client.verifyCode("alice@example.com", "12a456", std::nullopt); },
                    AuthV1Error::invalidCode());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(AuthV1ClientOverHTTP, APostWithoutABodyNamesNoContentType) {
    client.sendCode("alice@example.com");
    const auto first = client.verifyCode("alice@example.com", "246810", std::nullopt);
    const auto second = client.verifyCode("alice@example.com", "246810", std::nullopt);
    client.logout(first.token);
    client.deleteAccount(second.token);
    for (const char* path : {"/api/account/logout", "/api/account/delete"}) {
        const auto sent = service.requestsTo(path);
        ASSERT_EQ(sent.size(), 1u) << path;
        EXPECT_EQ(sent[0].method, "POST") << path;
        EXPECT_TRUE(sent[0].body.empty()) << path;
        // The streamed text is evaluated only when the check fails, that is, when the pointer is
        // not null, so the dereference never happens for a missing header.
        EXPECT_EQ(sent[0].header("Content-Type"), nullptr) << path << ": " << *sent[0].header("Content-Type");
    }
    // The counterpart: a POST that does carry a body must name its type, so the missing header
    // above is tied to the empty body and not to the method.
    const auto withBody = service.requestsTo("/api/auth/send-code");
    ASSERT_EQ(withBody.size(), 1u);
    ASSERT_NE(withBody[0].header("Content-Type"), nullptr);
    EXPECT_EQ(*withBody[0].header("Content-Type"), "application/json");
}

TEST_F(AuthV1ClientOverHTTP, AnAnswerOverOneMebibyteEndsTheRequestAsANetworkFailure) {
    struct Case {
        const char* what;
        FakeReply reply;
        // Absent: the transport error of a too large answer.
        std::optional<AuthV1Error> error;
    };
    // The limit is 1 MiB, 1048576 bytes. The second case announces 2097152, twice that; the others
    // just never stop. For 401 and 500 the status already decides the error, so it wins over the
    // size failure.
    const Case cases[] = {
        {"an answer without end", FakeReply::endless(200, R"({"user":{"id":")"), std::nullopt},
        {"an answer announcing 2 MiB", FakeReply::endless(200, "{", 2 * 1024 * 1024), std::nullopt},
        {"a 401 without end is still a wrong code", FakeReply::endless(401, "{"), AuthV1Error::invalidCode()},
        {"a 500 without end keeps its status", FakeReply::endless(500, "{"), AuthV1Error::http(500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.scriptNext("/api/account/me", c.reply);
        // Made anew for each case, after the reply is scripted, so the growth measured belongs to
        // this one call.
        test::PeakMemory memory;
        ASSERT_TRUE(memory.measuring());
        if (c.error) {
            expectAuthError([&] { client.me("tok"); }, *c.error);
        } else {
            // Written out by hand because expectAuthError catches only AuthV1Error, and this
            // failure is a URLSessionError.
            try {
                client.me("tok");
                ADD_FAILURE() << "the answer was read";
            } catch (const platform::URLSessionError& error) {
                EXPECT_EQ(error.errorCase(), platform::URLSessionError::Case::dataLengthExceedsMaximum);
                EXPECT_EQ(error.describe(), "dataLengthExceedsMaximum(\"The answer is larger than 1 MiB.\")");
            }
        }
        // An endless answer must not be collected in memory. The bound is 65 MiB, 68157440 bytes,
        // far above the 1 MiB limit, so ordinary allocation noise doesn't trip it.
        EXPECT_LT(memory.growthBytes(), std::int64_t{65} * 1024 * 1024);
    }
    // The next answer, of a normal size, is read as ever.
    client.sendCode("alice@example.com");
    // Uses the same client and session object as the aborted requests, so a transfer that was cut
    // off must leave nothing behind that spoils the next one.
    const auto session = client.verifyCode("alice@example.com", "246810", std::nullopt);
    EXPECT_EQ(client.me(session.token).workspace->id, "ws_fake");
}

}  // namespace
