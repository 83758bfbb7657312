// The sync client against the loopback fake account service over the real
// libcurl session: base URL rules, what goes onto the wire, and how every
// status, body and transport failure comes back.
#include "SyncFixture.h"

#include "core/base/JSONText.h"
#include "core/syncclient/SyncBaseURL.h"
#include "core/syncclient/SyncV1Error.h"

#include <gtest/gtest.h>

#include <thread>

using namespace corvelane;
using namespace corvelane::test;

namespace {

// Makes single client calls against a fake service and compares two things: the requests the
// service recorded, and the value or exception the caller got back. A test scripts a reply or adds
// a route first, then makes the call, then reads the request list. Failures arrive as two
// unrelated exception types: SyncV1Error for a base URL, status or body the client refuses, and
// URLSessionError when the transport brought no complete answer. The helpers below turn a thrown
// error into a value so that tables of cases can compare it.
const char* const kPushAnswer =
    R"({"protocol_version":1,"accepted":[{"outbox_id":"out_1"}],"rejected":[],"server_time":"2026-03-01T12:00:00Z"})";

// The outbox id matches the accepted entry in kPushAnswer, and the slash in the title lets the
// push test see how the JSON writer escapes it.
SyncV1PushBatch oneItemBatch() {
    return SyncV1PushBatch::withItems(
        "2026-03-01T12:00:00Z",
        {{"out_1", kSyncWorkspace, "task", "tsk_1", "create", "2026-03-01T11:00:00Z",
          {{"id", JSONValue::string("tsk_1")}, {"title", JSONValue::string("a / b")}}}});
}

// Runs the call and returns the SyncV1Error it threw, so that a test can compare the whole error
// or just its code. An exception of another type is not caught here and fails the test through
// gtest.
template <typename Call>
SyncV1Error syncErrorOf(Call&& call) {
    try {
        call();
    } catch (const SyncV1Error& error) {
        return error;
    }
    ADD_FAILURE() << "no SyncV1Error";
    // A return value is needed even when nothing was thrown. A case that expects invalidBaseURL
    // cannot pass by accident through it, because the line above has already recorded a failure.
    return SyncV1Error::invalidBaseURL();
}

TEST(SyncClientBaseURL, AcceptsOnlyUsableURLs) {
    struct Case {
        const char* text;
        std::optional<std::string> normalised;
    };
    const Case cases[] = {
        {"  https://sync.example.com/base/// \n", "https://sync.example.com/base"},
        {"https://sync.example.com:8443", "https://sync.example.com:8443"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"http://127.9.0.3", "http://127.9.0.3"},
        {"http://localhost:1/x", "http://localhost:1/x"},
        {"http://[::1]:9/", "http://[::1]:9"},
        {"ftp://x", std::nullopt},
        {"HTTPS://x", std::nullopt},
        {"Http://127.0.0.1", std::nullopt},
        {"https://", std::nullopt},
        {"https:///path", std::nullopt},
        {"sync.example.com", std::nullopt},
        {"http://sync.example.com", std::nullopt},
        {"http://10.0.0.1", std::nullopt},
        {"http://127.0.0.1.example.com", std::nullopt},
        {"http://localhost.example.com", std::nullopt},
        {"https://user:pw@sync.example.com", std::nullopt},
        {"https://sync.example.com/?q=1", std::nullopt},
        {"https://sync.example.com:99999", std::nullopt},
        {"https://sync example.com", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalisedSyncBaseURL(c.text), c.normalised);
        // The function reports a refusal as an absent value; the constructor must turn the same
        // refusal into an exception.
        if (!c.normalised) {
            EXPECT_EQ(syncErrorOf([&] { SyncV1Client(c.text, kToken, sharedCurlSession()); }),
                      SyncV1Error::invalidBaseURL());
        }
    }
}

// The constructor throws, so there is never an object that could send the token to such a URL.
TEST(SyncClientBaseURL, ARefusedURLSendsNothing) {
    FakeAccountService service(kSyncWorkspace);
    const std::string remoteHTTP = "http://sync.example.com:" + std::to_string(service.port());
    for (const std::string& url : {std::string("ftp://127.0.0.1"), remoteHTTP, std::string("HTTP://127.0.0.1")}) {
        EXPECT_THROW(SyncV1Client(url, kToken, sharedCurlSession()), SyncV1Error) << url;
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST(SyncClientRequests, PushJoinsPathsWithOneSlashAndSendsJSON) {
    FakeAccountService service(kSyncWorkspace);
    service.addRoute("POST", "/base/api/v1/sync/push", true,
                     [](const RecordedRequest&) { return FakeReply::json(200, kPushAnswer); });
    // Once trimmed, this base ends in "/base". If its slashes stayed, the target would be
    // "/base///api/v1/sync/push" and would miss the route added above.
    SyncV1Client client(" " + service.baseURL() + "/base// ", kToken, sharedCurlSession());
    EXPECT_EQ(client.baseURL(), service.baseURL() + "/base");

    const SyncV1PushResponse answer = client.push(oneItemBatch());
    ASSERT_EQ(answer.accepted.size(), 1u);
    EXPECT_EQ(answer.accepted[0].outboxId, "out_1");

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/base/api/v1/sync/push");
    // Must be an ASSERT: the next line dereferences the pointer, which is null for an absent
    // header.
    ASSERT_NE(requests[0].header("Content-Type"), nullptr);
    EXPECT_EQ(*requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(*requests[0].header("Accept"), "application/json");
    EXPECT_EQ(decodeJSONText<SyncV1PushBatch>(requests[0].body), oneItemBatch());
    // "a / b" travels as "a \/ b". Both spellings decode to the same string, so the comparison
    // above cannot tell which writer produced the body; only the raw text can.
    EXPECT_NE(requests[0].body.find("a \\/ b"), std::string::npos) << "the system's one JSON writer is used";
}

TEST(SyncClientRequests, AuthorizationOnlyForATokenThatIsNotBlank) {
    struct Case {
        const char* what;
        std::optional<std::string> token;
        const char* expected;  // nullptr: no header
    };
    // A token made of white space counts as no token at all. From any other token the outer white
    // space is cut, since it would otherwise end up inside the header, line break included.
    const Case cases[] = {
        {"no token", std::nullopt, nullptr},
        {"blank token", std::string(" \t\n "), nullptr},
        {"token with spaces", std::string("  tok_1 \n"), "Bearer tok_1"},
    };
    FakeAccountService service(kSyncWorkspace);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fake, so without this the second case would find two requests and
        // fail the size check.
        service.clearRequests();
        SyncV1Client client(service.baseURL(), c.token, sharedCurlSession());
        if (c.expected == nullptr) {
            // The fake refuses requests without a bearer token, as the service does.
            EXPECT_EQ(syncErrorOf([&] { client.pull(kSyncWorkspace, std::nullopt); }).code(), 401);
        } else {
            EXPECT_NO_THROW(client.pull(kSyncWorkspace, std::nullopt));
        }
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string* header = requests[0].header("Authorization");
        // No token means no header, not a "Bearer" with nothing after it.
        if (c.expected == nullptr) {
            EXPECT_EQ(header, nullptr);
        } else {
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(*header, c.expected);
        }
        EXPECT_EQ(requests[0].header("Content-Type"), nullptr) << "a pull has no body";
    }
}

TEST(SyncClientRequests, PullQueryKeepsItsOrderAndItsValuesIntact) {
    // A space, a plus and an ampersand each change meaning in a query when sent raw: an unescaped
    // & would cut the workspace id short and start another item.
    FakeAccountService service("ws a+b&c");
    SyncV1Client client(service.baseURL() + "/", kToken, sharedCurlSession());
    client.pull("ws a+b&c", std::nullopt);
    // The fake's cursors are numbers, so it refuses this one; the query it read is what counts.
    EXPECT_EQ(syncErrorOf([&] { client.pull("ws a+b&c", std::string("c+1 &x=y/z")); }).code(), 400);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/v1/sync/pull");
    using Items = std::vector<std::pair<std::string, std::string>>;
    // The fake has already decoded these pairs, so equality shows that escaping and decoding
    // cancel out. The cursor comes last and is left out entirely when absent, and 500 is the limit
    // sent when the caller names none.
    EXPECT_EQ(requests[0].query, (Items{{"workspace_id", "ws a+b&c"}, {"limit", "500"}}));
    EXPECT_EQ(requests[1].query, (Items{{"workspace_id", "ws a+b&c"}, {"limit", "500"}, {"cursor", "c+1 &x=y/z"}}));
}

TEST(SyncClientAnswers, EachStatusAndBodyGivesItsResult) {
    struct Case {
        const char* what;
        FakeReply reply;
        std::optional<SyncV1Error> error;  // absent: the page decodes
    };
    const std::string page = R"({"protocol_version":1,"server_time":"t","changes":[]})";
    // The status is judged before the body. Outside 2xx the error carries the status and the body
    // text, with an empty string in place of bytes that are not UTF-8. Within 2xx the body
    // decides, so 204 without a body is malformed while 201 with a page is fine. The version 2
    // page is otherwise complete, so the version alone causes its refusal.
    const Case cases[] = {
        {"429 with a text body", FakeReply::text(429, "slow down"), SyncV1Error::http(429, "slow down")},
        {"500 with a JSON body", FakeReply::json(500, R"({"error":"x"})"), SyncV1Error::http(500, R"({"error":"x"})")},
        {"not UTF-8 body", FakeReply::text(503, "\xff\xfe"), SyncV1Error::http(503, "")},
        {"redirect is not followed", FakeReply::withHeaders(302, "", {{"Location", "/elsewhere"}}),
         SyncV1Error::http(302, "")},
        {"204 without body", FakeReply::json(204, ""), SyncV1Error::malformedResponse()},
        {"not JSON", FakeReply::json(200, "<html>"), SyncV1Error::malformedResponse()},
        {"a JSON array", FakeReply::json(200, "[]"), SyncV1Error::malformedResponse()},
        {"missing changes", FakeReply::json(200, R"({"protocol_version":1,"server_time":"t"})"),
         SyncV1Error::malformedResponse()},
        {"version 2", FakeReply::json(200, R"({"protocol_version":2,"server_time":"t","changes":[]})"),
         SyncV1Error::unsupportedProtocol(2)},
        {"a decodable page", FakeReply::json(200, page), std::nullopt},
        {"201 is success", FakeReply::json(201, page), std::nullopt},
    };
    FakeAccountService service(kSyncWorkspace);
    // One client serves every case, so an error must leave it fit for the next pull.
    SyncV1Client client(service.baseURL(), kToken, sharedCurlSession());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.clearRequests();
        service.scriptNext("/api/v1/sync/pull", c.reply);
        if (c.error) {
            EXPECT_EQ(syncErrorOf([&] { client.pull(kSyncWorkspace, std::nullopt); }), *c.error);
        } else {
            EXPECT_TRUE(client.pull(kSyncWorkspace, std::nullopt).changes.empty());
        }
        EXPECT_EQ(service.requests().size(), 1u) << "one request, no retry and no redirect";
    }
    // The quote inside the body is escaped, so it cannot be taken for the end of the text.
    EXPECT_EQ(SyncV1Error::http(429, "a\"b").describe(), "http(429, \"a\\\"b\")");
    EXPECT_EQ(SyncV1Error::unsupportedProtocol(2).describe(), "unsupportedProtocol(2)");
}

// The version 2 answer has all its keys, which leaves the version as the reason. The second answer
// has the right version but no server_time, and one missing key makes the whole answer malformed.
TEST(SyncClientAnswers, PushAnswerVersionAndShapeAreChecked) {
    FakeAccountService service(kSyncWorkspace);
    SyncV1Client client(service.baseURL(), kToken, sharedCurlSession());
    service.scriptNext("/api/v1/sync/push",
                       FakeReply::json(200, R"({"protocol_version":2,"accepted":[],"rejected":[],"server_time":"t"})"));
    EXPECT_EQ(syncErrorOf([&] { client.push(oneItemBatch()); }), SyncV1Error::unsupportedProtocol(2));
    service.scriptNext("/api/v1/sync/push", FakeReply::json(200, R"({"protocol_version":1,"accepted":[],"rejected":[]})"));
    EXPECT_EQ(syncErrorOf([&] { client.push(oneItemBatch()); }), SyncV1Error::malformedResponse());
}

TEST(SyncClientTransport, FailuresComeBackAsTheSessionsErrors) {
    using platform::URLSessionError;
    // Reduces the error to its case, so its detail text is not compared. A SyncV1Error is not
    // caught here: transport failures must pass through the client unwrapped.
    auto caseOf = [](auto&& call) {
        try {
            call();
        } catch (const URLSessionError& error) {
            return error.errorCase();
        }
        ADD_FAILURE() << "no transport error";
        return URLSessionError::Case::other;
    };
    FakeAccountService service(kSyncWorkspace);
    SyncV1Client client(service.baseURL(), kToken, sharedCurlSession());
    // This is the first request to this service, so it opens a new connection. libcurl repeats a
    // request only on a reused one, which makes a single drop enough.
    service.scriptNext("/api/v1/sync/pull", FakeReply::dropped());
    EXPECT_EQ(caseOf([&] { client.pull(kSyncWorkspace, std::nullopt); }), URLSessionError::Case::connectionLost);

    // The time-out is the request's own; the client's is 60 s.
    FakeReply slow = FakeReply::json(200, "{}");
    // Twenty times the 100 ms the request allows, so the time-out ends the call well before the
    // reply is due.
    slow.delay = std::chrono::milliseconds(2000);
    service.scriptNext("/slow", slow);
    service.addRoute("GET", "/slow", false, [](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
    platform::HTTPRequest request;
    request.url = service.baseURL() + "/slow";
    request.timeout = std::chrono::milliseconds(100);
    EXPECT_EQ(caseOf([&] { sharedCurlSession()->data(request); }), URLSessionError::Case::timedOut);

    std::uint16_t closedPort;
    {
        // Leaving this block destroys the service and frees its port, so the client built next
        // dials a port with no listener.
        FakeAccountService gone(kSyncWorkspace);
        closedPort = gone.port();
    }
    SyncV1Client nobody("http://127.0.0.1:" + std::to_string(closedPort), kToken, sharedCurlSession());
    EXPECT_EQ(caseOf([&] { nobody.pull(kSyncWorkspace, std::nullopt); }), URLSessionError::Case::cannotConnect);
    EXPECT_EQ(URLSessionError(URLSessionError::Case::tls, "bad \"cert\"").describe(), "tls(\"bad \\\"cert\\\"\")");
}

TEST(SyncClientTransport, OneSessionServesManyThreadsAtOnce) {
    FakeAccountService service(kSyncWorkspace);
    SyncV1Client client(service.baseURL(), kToken, sharedCurlSession());
    std::vector<std::thread> threads;
    std::atomic<int> pages{0};
    // Six threads with twenty pulls each give the 120 expected below. The counter is atomic
    // because the threads raise it at the same time, and a pull counts only if its answer carried
    // the cursor "0".
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                if (client.pull(kSyncWorkspace, std::to_string(0)).remoteCursor == "0") ++pages;
            }
        });
    }
    // The threads use the client and the counter by reference, so they must end before the totals
    // are read and before those locals go away.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(pages.load(), 120);
    EXPECT_EQ(service.requests().size(), 120u);
}

TEST(SyncClientTransport, ConnectionsAreKeptAliveBetweenRequests) {
    FakeAccountService service(kSyncWorkspace);
    // A session of its own has no open connections yet, so the number accepted by the service
    // comes from this test alone.
    auto session = std::make_shared<platform::CurlURLSession>();
    SyncV1Client client(service.baseURL(), kToken, session);
    for (int i = 0; i < 10; ++i) client.pull(kSyncWorkspace, std::nullopt);
    client.push(oneItemBatch());
    EXPECT_EQ(service.requests().size(), 11u);
    EXPECT_EQ(service.acceptedConnections(), 1);
}

TEST(SyncClientTransport, ResponseHeadersAreReadCaselessly) {
    FakeAccountService service(kSyncWorkspace);
    service.addRoute("GET", "/h", false, [](const RecordedRequest&) {
        return FakeReply::withHeaders(200, "x", {{"X-Custom", " v 1 "}, {"Content-Type", "text/plain"}});
    });
    platform::HTTPRequest request;
    request.url = service.baseURL() + "/h";
    const platform::HTTPResponse response = sharedCurlSession()->data(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "x");
    ASSERT_NE(response.header("x-custom"), nullptr);
    // Outer white space is dropped from a header value and inner white space kept, so " v 1 "
    // reads as "v 1".
    EXPECT_EQ(*response.header("x-custom"), "v 1");
    EXPECT_EQ(response.header("X-Missing"), nullptr);
}

}  // namespace
