// What the bridge suites share: a private config and data folder per test
// (XDG_CONFIG_HOME, XDG_DATA_HOME), a manual main queue, the app's page in a
// fake view, and a bridge over a real database file whose channel handlers
// record their calls.
#pragma once

#include "app/bridge/ReactNativeBridge.h"
#include "fakes/FakeWebView.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/ReplyDecoder.h"
#include "fakes/TestBridgeRoot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::test {

// Sets (or clears) an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// Private XDG folders for one test.
class PrivateFolders {
public:
    PrivateFolders()
        : config_("XDG_CONFIG_HOME", (dir_.path() / "config").string()),
          data_("XDG_DATA_HOME", (dir_.path() / "data").string()) {}
    const TempDir& dir() const { return dir_; }
    std::filesystem::path data() const { return dir_.path() / "data"; }

private:
    TempDir dir_;
    ScopedEnvironment config_;
    ScopedEnvironment data_;
};

// Waits for every database message queued so far, then runs the main-thread
// work they posted.
inline void drain(ManualMainQueue& queue) {
    test::testDatabaseQueue()->sync([] {});
    queue.pump();
}

inline std::vector<DecodedReply> decodedReplies(const FakeWebView& view) {
    std::vector<DecodedReply> replies;
    for (const auto& script : view.scripts()) {
        auto reply = decodeReply(script);
        EXPECT_TRUE(reply.has_value()) << script;
        if (reply) replies.push_back(*reply);
    }
    return replies;
}

inline std::string message(const std::string& id, const std::string& channel,
                           const nlohmann::json& payload = nlohmann::json::object()) {
    return nlohmann::json{{"id", id}, {"channel", channel}, {"payload", payload}}.dump();
}

#ifdef BRIDGE_REPLAY_PATH
struct ReplayRun {
    int status = -1;  // the exit status; -1 when it did not exit (killed by the time-out too)
    std::vector<std::string> lines;
    std::string errors;  // standard error
};

// Runs the bridge-replay program with `input` on standard input (written to
// a file in `dir`: the program reads it to the end before it answers the
// database lines), in the current environment, for at most `seconds`.
ReplayRun runBridgeReplay(const std::string& input, const std::string& arguments, const TempDir& dir,
                          int seconds = 120);
#endif

}  // namespace corvelane::test
