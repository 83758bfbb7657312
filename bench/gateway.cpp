// The local gateway's HTTP throughput under load, against a bare responder
// that does the least such a server must: read head and body, commit one
// one-row update (as authenticating writes the credential's last use),
// write a fixed answer of the same length, close.
//
// Store: 1,000 tasks and 10 tags; the gateway on with authentication and a
// cli token. Both servers on 127.0.0.1 (any port) under
// `wrk -t2 -c32 -d5s`. Prints requests per second and latency of each,
// task.query over the 1,000 tasks for information, and last
// "ratio=<ours/bare req/s>". Exits non-zero when an answer of ours is not 2xx.
#include "BenchEngine.h"
#include "app/gateway-server/LocalGatewayHTTPServer.h"
#include "core/base/Clock.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "platform/SerialQueue.h"

#include <asio.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <atomic>

namespace {

using namespace corvelane;
namespace fs = std::filesystem;
using asio::ip::tcp;

// The tasks, the tags, the credential and the server all use this one id, so the queries run
// against the workspace that was filled.
constexpr const char* kWorkspace = "ws_bench";

// runWrk fills this from wrk's printed report, and a line that isn't found leaves its default.
// That is why bad starts at -1: a run whose script never reported can't pass for one with zero bad
// answers.
struct WrkFigures {
    double requestsPerSecond = 0;
    std::string latency;
    long bad = -1;  // answers that were not 2xx, from the script
    long socketErrors = 0;
};

// Returns what the command printed, or an empty string when it can't be started. The exit status
// is dropped, so callers judge success by the text.
std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    ::pclose(pipe);
    return output;
}

// A wrk script that POSTs `body` with the token and counts non-2xx answers
// across its threads.
fs::path writeScript(const fs::path& folder, const std::string& name, const std::string& body,
                     const std::string& token) {
    // The stream closes when the function returns, so the script is complete by the time its path
    // reaches wrk.
    const fs::path path = folder / (name + ".lua");
    std::ofstream out(path);
    // The body is pasted into a single-quoted Lua string and the token into a double-quoted one,
    // without escaping, so neither may hold its quote, a backslash or a line break. In wrk each
    // thread has its own Lua state, so `bad` is a separate global in each, and done() has to fetch
    // it with thread:get to add them up.
    out << "wrk.method = \"POST\"\n"
        << "wrk.body = '" << body << "'\n"
        << "wrk.headers[\"Authorization\"] = \"Bearer " << token << "\"\n"
        << "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
        << "local threads = {}\n"
        << "function setup(thread) table.insert(threads, thread) end\n"
        << "function init(args) bad = 0 end\n"
        << "function response(status, headers, body) if status < 200 or status > 299 then bad = bad + 1 end end\n"
        << "function done(summary, latency, requests)\n"
        << "  local total = 0\n"
        << "  for _, thread in ipairs(threads) do total = total + thread:get(\"bad\") end\n"
        << "  io.write(string.format(\"bad_answers=%d\\n\", total))\n"
        << "end\n";
    return path;
}

// Blocks for the five seconds of the run. Standard error is joined to the output so that a failure
// to start shows up in the text printed below.
WrkFigures runWrk(const std::string& url, const fs::path& script) {
    const std::string output = runCommand("wrk -t2 -c32 -d5s -s " + script.string() + " " + url + " 2>&1");
    WrkFigures figures;
    std::smatch match;
    if (std::regex_search(output, match, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) {
        figures.requestsPerSecond = std::stod(match[1]);
    }
    // The figures stay text because wrk picks the unit for each one. A row such as `Latency 2.10ms
    // 1.05ms 20.31ms` becomes `avg=2.10ms stdev=1.05ms max=20.31ms`.
    if (std::regex_search(output, match, std::regex(R"(Latency\s+(\S+)\s+(\S+)\s+(\S+))"))) {
        figures.latency = "avg=" + match[1].str() + " stdev=" + match[2].str() + " max=" + match[3].str();
    }
    if (std::regex_search(output, match, std::regex(R"(bad_answers=(\d+))"))) figures.bad = std::stol(match[1]);
    // wrk prints this line only when there were errors, so the default of 0 stands otherwise. The
    // sum takes connect, write and timeout; the read count, match[2], is not in it.
    if (std::regex_search(output, match, std::regex(R"(Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+))"))) {
        figures.socketErrors = std::stol(match[1]) + std::stol(match[3]) + std::stol(match[4]);
    }
    // Without a rate there is nothing to report, so the raw output is shown, for example the
    // shell's message that wrk was not found.
    if (figures.requestsPerSecond == 0) std::cerr << output;
    return figures;
}

// One thread: accept, read the whole request, commit the update, answer, close.
class BareResponder {
public:
    // Port 0 lets the system choose a free port, which is read back into port_ for callers. The
    // row 'c1' must exist before the first request because serve() only updates it. The thread
    // starts last, when everything it uses is set up.
    BareResponder(const std::string& databasePath, std::string answer)
        : database_(databasePath), answer_(std::move(answer)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        database_.execute("pragma foreign_keys = on;");
        database_.execute("pragma journal_mode = wal;");
        database_.execute("pragma busy_timeout = 5000;");
        database_.execute("create table if not exists credentials (id text primary key, last_used_at text);");
        database_.run("insert or replace into credentials values ('c1', null);");
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { serve(); });
    }
    ~BareResponder() {
        // The order matters: serve() blocks in accept, so the flag is set first and then a
        // connection to our own port wakes it. Without that connection, join() would wait forever.
        stopping_ = true;
        asio::error_code ignored;
        tcp::socket wake(io_);
        wake.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
        thread_.join();
    }
    std::uint16_t port() const { return port_; }

private:
    // Handles one connection at a time and one request on each; other clients wait in the listen
    // queue. The method and the path are never looked at, so every request gets the same answer.
    void serve() {
        while (!stopping_) {
            asio::error_code error;
            tcp::socket socket(io_);
            acceptor_.accept(socket, error);
            // After the wake-up connection this goes back to the loop condition, which then ends
            // the thread.
            if (error || stopping_) continue;
            std::string buffer;
            // headEnd counts the bytes up to and including the blank line. The read may have taken
            // in part of the body as well, so buffer can already be longer than that.
            std::size_t headEnd = asio::read_until(socket, asio::dynamic_buffer(buffer), "\r\n\r\n", error);
            if (error) continue;
            // Without a Content-Length header this stays 0 and no body is waited for.
            std::size_t length = 0;
            std::smatch match;
            const std::string head = buffer.substr(0, headEnd);
            if (std::regex_search(head, match, std::regex("Content-Length: (\\d+)", std::regex::icase))) {
                length = std::stoul(match[1]);
            }
            // With a head of 180 bytes and the 12-byte body {"limit":20}, reading goes on until
            // the buffer holds 192 bytes.
            while (buffer.size() < headEnd + length) {
                char chunk[4096];
                const std::size_t n = socket.read_some(asio::buffer(chunk), error);
                if (error) break;
                buffer.append(chunk, n);
            }
            // A client that hangs up in the middle of its body causes neither an update nor an
            // answer.
            if (error) continue;
            // The value authenticate writes: the time to the second.
            database_.run("update credentials set last_used_at=? where id='c1';", {SQLiteValue(clock_.nowISO8601())});
            // No transaction is open around the update, so SQLite has committed it by the time the
            // answer is sent.
            asio::write(socket, asio::buffer(answer_), error);
            socket.shutdown(tcp::socket::shutdown_send, error);
            socket.close(error);
        }
    }

    SQLiteDatabase database_;
    SystemClock clock_;
    std::string answer_;
    // Members are built in the order of declaration, and acceptor_ is constructed from io_, so io_
    // has to stay above it.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    // Set by the destroying thread and read by the serving one, hence atomic.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace

int main() {
    // The process id in the name keeps two runs at the same time out of each other's files.
    const fs::path folder = fs::temp_directory_path() / ("corvelane-bench-gateway-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    // The gateway is created, called and destroyed on this queue, so its store is used from one
    // place at a time.
    SerialQueue storeQueue("bench.gateway-store");
    std::optional<LocalToolGateway> gateway;
    std::string token;
    // sync waits for the block, so both the gateway and the token are set before the server starts
    // and curl needs them.
    storeQueue.sync([&] {
        auto store = std::make_shared<SQLiteTaskStore>((folder / "gateway.sqlite").string());
        auto clock = std::make_shared<SystemClock>();
        WriteGateway writer(store, clock, standardNoteWriteHooks(*bench::benchEngine()));
        for (int index = 0; index < 1000; ++index) writer.createTask("Task " + std::to_string(index), kWorkspace, "local");
        for (int index = 0; index < 10; ++index) writer.createTag("tag" + std::to_string(index), kWorkspace);
        gateway.emplace(store, clock, *bench::benchEngine());
        LocalToolGatewaySettings settings;
        settings.enabled = true;
        settings.cliEnabled = true;
        settings.authRequired = true;
        // Grants every permission the settings object comes with; the loop adds no new keys.
        for (auto& [key, granted] : settings.permissions) granted = true;
        gateway->updateSettings(settings);
        token = gateway->createCredential("cli", kWorkspace, std::nullopt).token;
    });

    LocalGatewayHTTPServer server(
        [&](LocalGatewayHTTPServer::GatewayCall call, std::function<void(HTTPAnswer)> done) {
            // The server's callback only queues the call, and done runs on the queue with the
            // result. gateway is captured by reference, so it must outlive the server's work: it
            // is reset only after server.stop().
            storeQueue.async([&gateway, call = std::move(call), done = std::move(done)] { done(call(*gateway)); });
        },
        kWorkspace, 0);
    server.start();
    if (!server.isRunning()) {
        std::cerr << "gateway server did not start\n";
        return 1;
    }
    // baseURL() is dereferenced without a check of its own, which is why this comes after the
    // isRunning() test.
    const std::string base = *server.baseURL() + "/api/local-gateway/v0/tools/";

    // One answer of ours, so the bare responder writes as many bytes.
    const std::string sample = runCommand("curl -s -i -X POST -H 'Authorization: Bearer " + token +
                                          "' -d '{\"limit\":20}' " + base + "tag.query");
    // rfind with position 0 tests only the start of the text. curl's -i puts the status line
    // there, so a refused token or a failed connection stops the run here.
    if (sample.rfind("HTTP/1.1 200", 0) != 0) {
        std::cerr << "unexpected answer: " << sample << "\n";
        return 1;
    }
    // The head is kept and the body replaced by as many x characters, so a Content-Length in the
    // head still fits. If the blank line starts at 150 in an answer of 400 bytes, the body is 400
    // - 150 - 4 = 246 bytes and the total is 400 again.
    std::string bareAnswer = sample;
    {
        const std::size_t end = bareAnswer.find("\r\n\r\n");
        const std::string body(bareAnswer.size() - end - 4, 'x');
        bareAnswer = bareAnswer.substr(0, end + 4) + body;
    }

    const fs::path tagScript = writeScript(folder, "tag", R"({"limit":20})", token);
    const fs::path taskScript = writeScript(folder, "task", R"({"limit":20})", token);
    const WrkFigures ours = runWrk(base + "tag.query", tagScript);
    const WrkFigures tasks = runWrk(base + "task.query", taskScript);
    // Stopped before the bare responder is measured, so the two servers don't share the machine.
    server.stop();

    WrkFigures bare;
    {
        // The inner scope ends the responder, joining its thread and closing its database before
        // the folder is removed.
        BareResponder responder((folder / "bare.sqlite").string(), bareAnswer);
        bare = runWrk("http://127.0.0.1:" + std::to_string(responder.port()) + "/", tagScript);
    }
    storeQueue.sync([&] { gateway.reset(); });
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    std::printf("ours tag.query: req/s=%.1f latency %s non2xx=%ld socket_errors=%ld\n", ours.requestsPerSecond,
                ours.latency.c_str(), ours.bad, ours.socketErrors);
    std::printf("ours task.query (information): req/s=%.1f latency %s non2xx=%ld\n", tasks.requestsPerSecond,
                tasks.latency.c_str(), tasks.bad);
    std::printf("bare responder: req/s=%.1f latency %s\n", bare.requestsPerSecond, bare.latency.c_str());
    // 4,000 requests per second against 10,000 give 0.400. A bare run without a figure gives 0
    // instead of a division by zero.
    const double ratio = bare.requestsPerSecond > 0 ? ours.requestsPerSecond / bare.requestsPerSecond : 0;
    std::printf("ratio=%.3f\n", ratio);
    std::fflush(stdout);
    // Comparing with 0 also fails the -1 of a run that never reported. Socket errors and the ratio
    // are printed but don't affect the exit code.
    const bool allGood = ours.bad == 0 && tasks.bad == 0 && ours.requestsPerSecond > 0;
    return allGood ? 0 : 1;
}
