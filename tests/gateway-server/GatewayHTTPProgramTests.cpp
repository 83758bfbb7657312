// The headless program as a tool author runs it: the first line names the
// base URL once it listens, it serves, and a stop signal ends it cleanly.
#include "support/TempDir.h"
#include "platform/net/CurlURLSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace corvelane::test {
namespace {

TEST(GatewayHTTPProgram, printsTheBaseURLFirstServesAndStopsOnSIGTERM) {
    TempDir dir;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string database = dir.file("program.sqlite");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::execl(CORVELANE_GATEWAY_PROGRAM, CORVELANE_GATEWAY_PROGRAM, "--database", database.c_str(), "--workspace",
                "ws_program", "--port", "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* lines = ::fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr);
    const std::string first(line);
    ASSERT_EQ(first.rfind("base_url=http://127.0.0.1:", 0), 0u) << first;
    const std::string baseURL = first.substr(9, first.size() - 10);

    platform::CurlURLSession session;
    platform::HTTPRequest request;
    request.url = baseURL + "/api/local-gateway/v0/health";
    auto response = session.data(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_NE(response.body.find("\"auth_required\":true"), std::string::npos);

    // A body nested beyond the program's bound is refused before anything
    // reads it, and the program goes on serving.
    platform::HTTPRequest deep;
    deep.method = "POST";
    deep.url = baseURL + "/api/local-gateway/v0/tools/task.query";
    deep.headers = {{"Content-Type", "application/json"}};
    deep.body = "{\"input\":" + std::string(20000, '[') + std::string(20000, ']') + "}";
    auto refused = session.data(deep);
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("nests deeper than 256 levels"), std::string::npos) << refused.body;
    EXPECT_EQ(session.data(request).status, 200);

    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(lines);
}

// What the program prints and how it ends, with nothing to serve.
TEST(GatewayHTTPProgram, HelpPrintsTheUsageAndBadArgumentsFail) {
    const struct {
        const char* arguments;
        int status;
        const char* firstLine;  // of standard output
    } rows[] = {
        {"--help", 0, "usage: corvelane-gateway-server --database PATH --workspace ID [--port N]"},
        {"--database x.sqlite --help", 0, "usage: corvelane-gateway-server --database PATH --workspace ID [--port N]"},
        {"", 2, ""},
        {"--database x.sqlite", 2, ""},
        {"--database x.sqlite --workspace ws --port 70000", 2, ""},
        {"--frobnicate 1", 2, ""},
    };
    TempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        const std::string command = "cd '" + dir.path().string() + "' && '" CORVELANE_GATEWAY_PROGRAM "' " +
                                    row.arguments + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, count);
        const int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), row.status);
        EXPECT_EQ(out.substr(0, out.find('\n')), row.firstLine);
        if (row.status == 0) {
            EXPECT_NE(out.find("/api/local-gateway/v0/"), std::string::npos) << out;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.sqlite")) << "no database is opened";
}

}  // namespace
}  // namespace corvelane::test
