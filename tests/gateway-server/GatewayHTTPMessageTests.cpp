// The request rules without sockets: framing across reads, parsing, the
// caller refusals and the written answer.
#include "app/gateway-server/GatewayHTTPMessage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace corvelane::test {
namespace {

using Kind = GatewayFrame::Kind;

std::string post(const std::string& body, const std::string& extraHeaders = "") {
    return "POST /api/local-gateway/v0/tools/task.query HTTP/1.1\r\nHost: 127.0.0.1:8794\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct FrameCase {
    const char* name;
    std::string bytes;
    bool peerEnded;
    Kind kind;
    int status;           // when an answer
    const char* code;     // when an answer
    const char* message;  // when an answer
    friend void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }
};

class GatewayHTTPFrameTable : public ::testing::TestWithParam<FrameCase> {};

TEST_P(GatewayHTTPFrameTable, decidesAsTheRulesSay) {
    const FrameCase& c = GetParam();
    const GatewayFrame frame = GatewayHTTP::frame(c.bytes, c.peerEnded);
    ASSERT_EQ(frame.kind, c.kind);
    if (c.kind == Kind::answer) {
        EXPECT_EQ(frame.answer.status, c.status);
        EXPECT_EQ(frame.answer.body.value("code", ""), c.code);
        EXPECT_EQ(frame.answer.body.value("message", ""), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GatewayHTTPFrameTable,
    ::testing::Values(
        FrameCase{"halfHead", "GET /api/local-gateway/v0/health HTTP/1.1\r\nHost: x", false, Kind::readMore, 0, "", ""},
        FrameCase{"halfHeadThenEnd", "GET / HTTP/1.1\r\n", true, Kind::answer, 400, "invalid_request",
                  "Malformed HTTP request."},
        FrameCase{"oneWordLine", "X\r\n\r\n", false, Kind::answer, 400, "invalid_request", "Malformed request line."},
        FrameCase{"notUTF8", "GET /\xff HTTP/1.1\r\n\r\n", false, Kind::answer, 400, "invalid_request",
                  "Malformed HTTP request."},
        FrameCase{"bodyNotUTF8", post("\xc3"), false, Kind::answer, 400, "invalid_request", "Malformed HTTP request."},
        FrameCase{"duplicateHeader", post("{}", "X-A: 1\r\nx-a: 2\r\n"), false, Kind::answer, 400, "invalid_request",
                  "Duplicate header."},
        FrameCase{"headTooLarge", "GET / HTTP/1.1\r\nX: " + std::string(17 * 1024, 'a') + "\r\n\r\n", false,
                  Kind::answer, 431, "invalid_request", "Request head too large."},
        FrameCase{"endlessHeadTooLarge", "GET / HTTP/1.1\r\nX: " + std::string(17 * 1024, 'a'), false, Kind::answer,
                  431, "invalid_request", "Request head too large."},
        FrameCase{"declaredTooLarge", "POST /x HTTP/1.1\r\nContent-Length: 10000000\r\n\r\n0123456789", false,
                  Kind::answer, 413, "payload_too_large", "Request body exceeds 65536 bytes."},
        FrameCase{"declaredBeyond64Bits", "POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", false,
                  Kind::answer, 413, "payload_too_large", "Request body exceeds 65536 bytes."},
        FrameCase{"undeclaredTooLarge", "POST /x HTTP/1.1\r\n\r\n" + std::string(65537, ' '), false, Kind::answer, 413,
                  "payload_too_large", "Request body exceeds 65536 bytes."},
        FrameCase{"bodyShort", "POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\n{}", false, Kind::readMore, 0, "", ""},
        FrameCase{"bodyShortThenEnd", "POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\n{}", true, Kind::closeUnanswered,
                  0, "", ""},
        FrameCase{"spaceBeforeColonIsNoLength", "POST /x HTTP/1.1\r\nContent-Length : 10\r\n\r\n{}", false,
                  Kind::request, 0, "", ""},
        FrameCase{"bodyNestedToTheBound", post(std::string(256, '[') + std::string(256, ']')), false, Kind::request,
                  0, "", ""},
        FrameCase{"bodyNestedBeyondTheBound", post("{\"a\":" + std::string(256, '[') + std::string(256, ']') + "}"),
                  false, Kind::answer, 400, "invalid_request", "The request body nests deeper than 256 levels."},
        FrameCase{"exactLimit", post(std::string(65536, ' ')), false, Kind::request, 0, "", ""},
        FrameCase{"overLimit", post(std::string(65537, ' ')), false, Kind::answer, 413, "payload_too_large",
                  "Request body exceeds 65536 bytes."}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(GatewayHTTPParse, takesMethodPathHeadersAndObjectPayload) {
    const GatewayFrame frame = GatewayHTTP::frame(
        "post /api/local-gateway/v0/health??x=1?y HTTP/1.1\r\nAUTHORIZATION:  Bearer  cvt_a:b \t\r\n"
        "::odd: v\r\nnovalue:\r\nContent-Length: 13\r\n\r\n{\"limit\": 20}",
        false);
    ASSERT_EQ(frame.kind, Kind::request);
    EXPECT_EQ(frame.request.method, "post");
    EXPECT_EQ(frame.request.path, "/api/local-gateway/v0/health");
    EXPECT_EQ(frame.request.header("authorization"), "Bearer  cvt_a:b");
    EXPECT_EQ(frame.request.header("::odd"), "v");
    EXPECT_FALSE(frame.request.header("novalue"));
    EXPECT_EQ(frame.request.payload, (nlohmann::json{{"limit", 20}}));
}

TEST(GatewayHTTPParse, nonObjectBodiesGiveAnEmptyPayload) {
    for (const std::string body : {"[1]", "\"text\"", "{oops", "", "5\r\n{}\r\n0\r\n\r\n"}) {
        const GatewayFrame frame = GatewayHTTP::frame(post(body), false);
        ASSERT_EQ(frame.kind, Kind::request) << body;
        EXPECT_EQ(frame.request.payload, nlohmann::json::object()) << body;
    }
}

TEST(GatewayHTTPParse, questionMarksOnlyTargetIsRoot) {
    EXPECT_EQ(GatewayHTTP::frame("GET ??? HTTP/1.1\r\n\r\n", false).request.path, "/");
    EXPECT_EQ(GatewayHTTP::frame("GET ?a?b HTTP/1.1\r\n\r\n", false).request.path, "?a");
}

TEST(GatewayHTTPParse, declaredLengthReadsSignedDigitsOnly) {
    EXPECT_EQ(GatewayHTTP::declaredLength("12"), 12);
    EXPECT_EQ(GatewayHTTP::declaredLength("+3"), 3);
    EXPECT_EQ(GatewayHTTP::declaredLength("-4"), -4);
    EXPECT_FALSE(GatewayHTTP::declaredLength("1.5"));
    EXPECT_FALSE(GatewayHTTP::declaredLength("0x10"));
    EXPECT_FALSE(GatewayHTTP::declaredLength("+"));
}

TEST(GatewayHTTPRefusal, allowsOnlyLoopbackHostsAndNoOrigin) {
    auto withHeaders = [](const std::string& headers) {
        return GatewayHTTP::frame("GET /api/local-gateway/v0/health HTTP/1.1\r\n" + headers + "\r\n", false).request;
    };
    for (const char* host : {"127.0.0.1:8794", "LOCALHOST:8794", "[::1]:8794"}) {
        EXPECT_FALSE(GatewayHTTP::refusal(withHeaders(std::string("Host: ") + host + "\r\n"), 8794)) << host;
    }
    EXPECT_FALSE(GatewayHTTP::refusal(withHeaders(""), 8794));
    for (const char* host : {"evil.example:8794", "127.0.0.1:8795", "127.0.0.1", "localhost.:8794"}) {
        auto refused = GatewayHTTP::refusal(withHeaders(std::string("Host: ") + host + "\r\n"), 8794);
        ASSERT_TRUE(refused) << host;
        EXPECT_EQ(refused->status, 403);
        EXPECT_EQ(refused->body, (GatewayDocument{{"code", "forbidden_host"}, {"message", "Unknown Host header."}}));
    }
    auto origin = GatewayHTTP::refusal(withHeaders("Host: 127.0.0.1:8794\r\nOrigin: http://127.0.0.1:8794\r\n"), 8794);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->status, 403);
    EXPECT_EQ(origin->body.value("code", ""), "forbidden_origin");
}

TEST(GatewayHTTPAnswer, writesTheFixedHeadAndCompactBody) {
    EXPECT_EQ(GatewayHTTP::answerBytes(GatewayHTTP::plainError(404, "not_found", "Unknown gateway endpoint.")),
              "HTTP/1.1 404 Corvelane\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 58\r\n"
              "Connection: close\r\n\r\n{\"code\":\"not_found\",\"message\":\"Unknown gateway endpoint.\"}");
    HTTPAnswer unwritable{200, GatewayDocument{{"bad", std::string("\xff")}}};
    const std::string bytes = GatewayHTTP::answerBytes(unwritable);
    EXPECT_EQ(bytes.substr(0, 22), "HTTP/1.1 200 Corvelane");
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "\r\n\r\n{}");
}

TEST(GatewayHTTPAnswer, loopbackAddressesAreExact) {
    EXPECT_TRUE(GatewayHTTP::isLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(GatewayHTTP::isLoopbackAddress("::1"));
    EXPECT_TRUE(GatewayHTTP::isLoopbackAddress("::ffff:127.0.0.1"));
    EXPECT_FALSE(GatewayHTTP::isLoopbackAddress("127.0.0.2"));
    EXPECT_FALSE(GatewayHTTP::isLoopbackAddress("localhost"));
}

}  // namespace
}  // namespace corvelane::test
