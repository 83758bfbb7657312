// The URL fetch over the real libcurl session against a loopback server:
// validation, statuses, the size cap while receiving, text repair, redirects
// and stalled or trickling servers; and the channel's replies.
#include "BridgeFixture.h"
#include "LoopbackHTTPServer.h"
#include "app/sources/channels/FetchURL.h"
#include "app/sources/channels/FetchURLError.h"
#include "platform/net/CurlURLSession.h"
#include "fakes/TestBridgeRoot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace corvelane {
namespace {

using Case = FetchURLError::Case;
using test::LoopbackHTTPServer;

// The caller's extra headers must each end with their own line break, because the blank line that
// closes the headers follows them directly.
std::string ok(const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

std::string gzipped(const std::string& plain) {
    z_stream stream{};
    // The window size of 31 is zlib's 15 bits plus 16, which asks for a gzip wrapper instead of
    // the zlib one, to match the Content-Encoding: gzip header.
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can have, so one deflate call with Z_FINISH
    // is enough and no loop is needed. The string is cut to the real length afterwards.
    std::string out(deflateBound(&stream, plain.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Runs fetchText against a local server whose path picks the behaviour to test, so a test only
// names a path and checks the text or the error.
class FetchURLChannelFetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // libcurl takes proxies from the environment, and one set on the test machine could draw
        // the loopback requests away from the server.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
            ::unsetenv(name);
        }
    }
    // Returns the error, or nothing if the fetch succeeded. Other exception types pass through and
    // fail the test. The default stall limit is far longer than the pauses in serve, so only tests
    // that pass a shorter one depend on it.
    std::optional<FetchURLError> failure(const std::string& url, std::chrono::seconds stall = std::chrono::seconds(30)) {
        try {
            fetchText(session, url, stall);
        } catch (const FetchURLError& error) {
            return error;
        }
        return std::nullopt;
    }
    platform::CurlURLSession session;
    LoopbackHTTPServer server{[this](const std::string& path, const LoopbackHTTPServer::Send& send) {
        serve(path, send);
    }};
    bool sawBodyRequest = false;

    // A path without a branch sends nothing at all, so a new test needs a branch here first.
    void serve(const std::string& path, const LoopbackHTTPServer::Send& send) {
        using namespace std::chrono_literals;
        if (path == "/empty") {
            send("HTTP/1.1 204 No Content\r\n\r\n");
        } else if (path == "/missing") {
            // The body after a refusal is never read.
            send("HTTP/1.1 404 Not Found\r\nContent-Length: 10485760\r\n\r\n");
            // The pause lets the client act on the 404 before the body starts to arrive.
            std::this_thread::sleep_for(200ms);
            send(std::string(1024 * 1024, 'x'));
        } else if (path == "/exact") {
            send(ok(std::string(kFetchURLMaxBytes, 'a')));
        } else if (path == "/announced") {
            // Announces one byte too many and sends no body, so the refusal has to come from the
            // header alone.
            send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kFetchURLMaxBytes + 1) + "\r\n\r\n");
            std::this_thread::sleep_for(200ms);
        } else if (path == "/unannounced") {
            // Without a length the body ends when the connection closes, so only counting the
            // received bytes can find the one that goes over.
            send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            send(std::string(kFetchURLMaxBytes, 'a'));
            send("b");
        } else if (path == "/bomb") {
            // The zeros shrink to a small fraction on the wire; only the decoded size is over the
            // cap, by one byte.
            send(ok(gzipped(std::string(kFetchURLMaxBytes + 1, '\0')), "Content-Encoding: gzip\r\n"));
        } else if (path == "/zipped") {
            send(ok(gzipped("hello"), "Content-Encoding: gzip\r\n"));
        } else if (path == "/bytes") {
            // Two kinds of broken UTF-8: a lone Latin-1 byte, and a four-byte character cut off
            // after three.
            send(ok("caf\xE9 \xF0\x9F\x98"));
        } else if (path == "/hop") {
            send("HTTP/1.1 302 Found\r\nLocation: /zipped\r\nContent-Length: 0\r\n\r\n");
        } else if (path == "/loop") {
            send("HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
        } else if (path == "/file") {
            // Sends the client from http to a local file; the fetch must fail instead of reading
            // it.
            send("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
        } else if (path == "/stall") {
            send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
            std::this_thread::sleep_for(3s);
        } else if (path == "/trickle") {
            send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
            // Sends a byte every tenth of a second for at most three seconds, so it is never quiet
            // for long but never reaches the promised 100. It stops early once a send fails.
            for (int i = 0; i < 30 && send("x"); ++i) std::this_thread::sleep_for(100ms);
        }
    }
};

TEST_F(FetchURLChannelFetch, ValidationTable) {
    // Blanks and line ends around the address are cut off, but the rest comes back as it was
    // given: an upper-case scheme is accepted and not lowered.
    EXPECT_EQ(validateFetchURL("  https://example.com/a.ics\n"), "https://example.com/a.ics");
    EXPECT_EQ(validateFetchURL("HTTPS://EXAMPLE.com"), "HTTPS://EXAMPLE.com");
    // Covers other schemes, missing hosts, and a blank or line break inside the address. The line
    // break matters because it could otherwise add a header line to the request.
    for (const char* bad : {"ftp://example.com/a", "mailto:a@example.com", "https://", "file:///etc/passwd", "5",
                            "", "http://exa mple.com", "http://a.com/\r\nHost: b", "http:///path"}) {
        try {
            validateFetchURL(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const FetchURLError& error) {
            EXPECT_EQ(error.describe(), "invalid-url: 仅支持 http(s) 订阅地址");
        }
    }
}

TEST_F(FetchURLChannelFetch, StatusesAndBodies) {
    EXPECT_EQ(fetchText(session, server.url("/empty")), "");
    EXPECT_EQ(failure(server.url("/missing")), FetchURLError::httpStatus(404));
    EXPECT_EQ(FetchURLError::httpStatus(404).describe(), "http-404: 订阅地址返回非 2xx");
    // The cut-off character becomes one replacement mark, not one for each of its three bytes.
    EXPECT_EQ(fetchText(session, server.url("/bytes")), "caf\xEF\xBF\xBD \xEF\xBF\xBD");
    // Covers two things at once: a relative Location is followed, and the gzip body behind it is
    // decoded.
    EXPECT_EQ(fetchText(session, server.url("/hop")), "hello");
}

TEST_F(FetchURLChannelFetch, SizeCapCountsDecodedBytesWhileReceiving) {
    // The cap itself is still allowed; the three paths below each go one byte over it in a
    // different way.
    EXPECT_EQ(fetchText(session, server.url("/exact")).size(), kFetchURLMaxBytes);
    for (const char* path : {"/announced", "/unannounced", "/bomb"}) {
        auto error = failure(server.url(path));
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->errorCase(), Case::payloadTooLarge) << path << ": " << error->describe();
    }
}

TEST_F(FetchURLChannelFetch, RedirectLoopsForeignSchemesAndStallsAreNetworkFailures) {
    for (const char* path : {"/loop", "/file"}) {
        auto error = failure(server.url(path));
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->errorCase(), Case::network) << path;
        EXPECT_EQ(error->describe().rfind("network: ", 0), 0u);
    }
    // Has to stand before the next loop, whose requests would count too. The limit is 13 in all;
    // /file takes one of them, which leaves at most 12 for /loop.
    EXPECT_LE(server.requests(), 1 + 11 + 1) << "a redirect loop was followed without bound";
    for (const char* path : {"/stall", "/trickle"}) {
        auto error = failure(server.url(path), std::chrono::seconds(1));
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->errorCase(), Case::network) << path;
    }
}

// The whole way of a page's fetch: the bridge takes the message, the channel fetches, and the
// reply reaches the web view as a script once the test pumps the main queue.
class FetchURLChannel : public ::testing::Test {
protected:
    void SetUp() override {
        auto channels = std::make_shared<TaskChannels>();
        addFetchURLChannel(*channels, std::make_shared<platform::CurlURLSession>());
        services.mainQueue = queue;
        test::lendTestRoot(services);
        services.taskChannels = channels;
        bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(folders.dir().file("bridge.sqlite3")),
                                           "wsp_fetch", services);
    }
    // The bridge goes first and the queue is then run empty, so blocks still waiting in it run
    // while the fixture's members exist.
    void TearDown() override {
        bridge.reset();
        test::drain(*queue);
    }
    // Clears the view first so that only this message's reply is counted, then pumps for up to 200
    // rounds of 50 ms, about ten seconds. It checks with EXPECT because an ASSERT cannot be used
    // in a function that returns a value.
    test::DecodedReply send(const nlohmann::json& payload) {
        view->clear();
        bridge->receive(test::message("7", "fetch_url", payload), view);
        for (int round = 0; round < 200 && view->scripts().empty(); ++round) {
            queue->waitAndPump(std::chrono::milliseconds(50));
        }
        auto replies = test::decodedReplies(*view);
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? test::DecodedReply{} : replies.front();
    }

    LoopbackHTTPServer server{[](const std::string&, const LoopbackHTTPServer::Send& send) {
        send("HTTP/1.1 201 Created\r\nContent-Length: 5\r\n\r\nBEGIN");
    }};
    test::PrivateFolders folders;
    std::shared_ptr<test::ManualMainQueue> queue = std::make_shared<test::ManualMainQueue>();
    std::shared_ptr<test::FakeWebView> view = std::make_shared<test::FakeWebView>();
    BridgeServices services;
    std::shared_ptr<ReactNativeBridge> bridge;
};

TEST_F(FetchURLChannel, RepliesStatus200WithTheBodyOrTheErrorText) {
    auto fetched = send({{"input", {{"url", " " + server.url("/cal.ics") + "\n"}}}});
    EXPECT_EQ(fetched.error, std::nullopt);
    // The server answered 201, but the reply says 200: the page learns that the fetch succeeded,
    // not the exact status.
    EXPECT_EQ(fetched.result, (nlohmann::json{{"status", 200}, {"body", "BEGIN"}}));

    // Here url stands at the top of the payload and not under input. A number in its place gives
    // the same error text as a bad address, and so does a payload with no url.
    auto number = send({{"url", 5}});
    EXPECT_EQ(number.error, "invalid-url: 仅支持 http(s) 订阅地址");
    EXPECT_TRUE(number.result.is_null());
    EXPECT_EQ(send(nlohmann::json::object()).error, "invalid-url: 仅支持 http(s) 订阅地址");
}

// The threads of this process, as the kernel counts them.
std::size_t threadCount() {
    std::size_t count = 0;
    // Linux keeps one directory here for each thread of the process, and the iterator leaves out
    // the dot entries, so the number of entries is the number of threads.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Fetches that each wait on a server holding every answer until all of them
// have arrived: the page's fetches are all in flight at once, on the
// session's one transfer thread, and each is answered.
class FetchURLChannelInFlight : public FetchURLChannel {
protected:
    static constexpr int kFetches = 8;
    std::mutex lock;
    std::condition_variable arrived;
    int waiting = 0;
    std::size_t threadsWhileAllWait = 0;
    std::size_t threadsBefore = 0;
    // Declared last, so it is destroyed before the mutex and the condition that its handlers use.
    LoopbackHTTPServer gate{[this](const std::string& path, const LoopbackHTTPServer::Send& send) {
        std::unique_lock guard(lock);
        // The last request to arrive counts the threads while the others are still held, which is
        // the moment when all eight fetches are open.
        if (++waiting == kFetches) {
            threadsWhileAllWait = threadCount();
            arrived.notify_all();
        }
        // If the fetches ran one after another, the first would wait here in vain; after 20
        // seconds it answers "alone", so the test fails on the text instead of hanging.
        const bool all = arrived.wait_for(guard, std::chrono::seconds(20), [&] { return waiting >= kFetches; });
        guard.unlock();
        send(ok(all ? "together" + path : "alone" + path));
    }};
};

TEST_F(FetchURLChannelInFlight, AnyNumberOfFetchesRunAtOnceOnOneThread) {
    threadsBefore = threadCount();
    view->clear();
    for (int i = 0; i < kFetches; ++i) {
        // The number serves as both message id and path, so each reply can be matched to its own
        // fetch whatever the order of arrival.
        bridge->receive(test::message(std::to_string(i), "fetch_url", {{"url", gate.url("/" + std::to_string(i))}}),
                        view);
    }
    // Waits up to 30 seconds, longer than the server's 20, so that "alone" answers still arrive
    // and show what went wrong.
    for (int round = 0; round < 600 && view->scripts().size() < kFetches; ++round) {
        queue->waitAndPump(std::chrono::milliseconds(50));
    }
    auto replies = test::decodedReplies(*view);
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(kFetches));
    for (const auto& reply : replies) {
        EXPECT_EQ(reply.error, std::nullopt);
        EXPECT_EQ(reply.result, (nlohmann::json{{"status", 200}, {"body", "together/" + reply.id}}));
    }
    // The server holds one thread per connection; the fetches add one of
    // their own at most, not one each.
    EXPECT_LE(threadsWhileAllWait, threadsBefore + kFetches + 1) << threadsBefore << " before";
}

// A session that goes with exchanges in flight joins its thread at once and
// answers each of them, instead of leaving a thread behind that still waits.
TEST(CurlURLSessionInBackground, ClosingTheSessionAnswersWhatIsInFlight) {
    // Drips for about five seconds, so a session that waited for its transfers would go past the
    // three-second limit checked below.
    LoopbackHTTPServer slow{[](const std::string&, const LoopbackHTTPServer::Send& send) {
        send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        for (int i = 0; i < 50 && send("x"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }};
    // The lock and the answers are declared outside the inner block because closing the session
    // still calls the callbacks that use them.
    std::mutex lock;
    std::vector<std::string> answers;
    const auto started = std::chrono::steady_clock::now();
    {
        platform::CurlURLSession session;
        for (int i = 0; i < 3; ++i) {
            platform::HTTPRequest request;
            request.url = slow.url("/slow");
            session.start(request, [&](platform::HTTPResponse, std::exception_ptr failure) {
                std::string text = "no failure";
                try {
                    if (failure) std::rethrow_exception(failure);
                } catch (const platform::URLSessionError& error) {
                    text = error.describe();
                }
                std::lock_guard guard(lock);
                answers.push_back(text);
            });
        }
        // Gives the three requests time to get under way, so that the end of the block meets
        // running transfers.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << "the session waited the fetches out";
    // Read without the lock: the session's thread has been joined by now, so no callback can still
    // be adding to the list.
    ASSERT_EQ(answers.size(), 3u);
    for (const auto& answer : answers) EXPECT_EQ(answer.rfind("other(", 0), 0u) << answer;
}

}  // namespace
}  // namespace corvelane
