// Helpers of the workspace model suites: a main queue the test pumps by hand,
// and a temporary home (data, config and app-group folders) with an
// environment over it: fixed bundle identifier and clock, an in-memory secret
// store behind the real keychain session store, the real libcurl session.
#pragma once

#include "app/shell/ShellEnvironment.h"
#include "support/FixedSeconds.h"
#include "support/TestEngine.h"
#include "app/shell/WorkspaceModel.h"
#include "core/account/KeychainAccountSessionStore.h"
#include "core/base/InternetDateTime.h"
#include "core/snapshot/WidgetSnapshotStore.h"
#include "platform/net/CurlURLSession.h"
#include "platform/secret/InMemorySecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace corvelane::test {

// Gives model tests a main thread they control and a throwaway home. Work posted from any thread
// waits in ManualMainQueue until the test pumps it, so callbacks run on the test's thread, in the
// order they came. ShellHome owns the folders and shared stores and hands out environments that
// point to them, including that queue.
class ManualMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        wake_.notify_all();
    }
    // Runs posted work until `done` holds; false when nothing came for 30 s.
    template <typename Done>
    bool pumpUntil(Done done) {
        // The condition is tested before waiting and after each item, so pumping stops as soon as
        // it holds and leaves later work queued. If it holds at the start, nothing runs.
        while (!done()) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                // The 30 seconds apply to each wait, not to the whole call: a steady stream of
                // work can keep it going longer.
                if (!wake_.wait_for(lock, std::chrono::seconds(30), [&] { return !work_.empty(); })) return false;
                next = std::move(work_.front());
                work_.pop_front();
            }
            // Runs after the lock is released, because the work may post again; with the mutex
            // still held that would deadlock.
            next();
        }
        return true;
    }
    std::size_t pending() {
        std::lock_guard lock(mutex_);
        return work_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
};

// One session is created on first use and shared by all environments in the process.
inline std::shared_ptr<platform::SyncURLSession> curlSession() {
    static auto session = std::make_shared<platform::CurlURLSession>();
    return session;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so check
// existence separately where that matters.
inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline constexpr const char* kNowText = "2026-03-01T09:00:00Z";

class ShellHome {
public:
    // The variables belong to the whole process and stay set after the home is gone. Create the
    // home before code that reads them, and do not use two at once: the later one wins for both.
    // Just the group folder is created here.
    ShellHome() {
        std::filesystem::create_directories(groupFolder());
        setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    }

    std::filesystem::path dataHome() const { return dir.path() / "data"; }
    std::filesystem::path groupFolder() const { return dir.path() / "group"; }
    std::filesystem::path snapshotFile() const { return groupFolder() / WidgetSnapshotStore::fileName; }

    ShellEnvironment environment(std::optional<std::string> bundleIdentifier = std::string("app.corvelane.macos")) {
        ShellEnvironment environment;
        environment.mainQueue = mainQueue;
        environment.engine = test::testEngine();
        environment.urlSession = curlSession();
        environment.appGroup = std::make_shared<FixedAppGroupContainer>(groupFolder());
        environment.bundle = [bundleIdentifier] { return BundleInfo{bundleIdentifier, std::nullopt}; };
        // The lambda keeps a pointer to this home, which must therefore outlive the environment.
        // Each call notes the service name and builds a new session store, but all of them share
        // one secret store, so a saved session is found again.
        environment.keychain = [this](const std::string& service) -> std::shared_ptr<AccountSessionStore> {
            keychainServices.push_back(service);
            return std::make_shared<KeychainAccountSessionStore>(service, secrets);
        };
        environment.standardDefaults = defaults;
        // The model's idea of now is fixed at kNowText, while writes are stamped by the separate
        // clock below. A test that needs fixed stamps must replace the clock member before calling
        // environment.
        environment.now = [] { return static_cast<std::time_t>(*parseInternetDateTime(kNowText)); };
        environment.clock = clock;
        environment.legacySupportDirectory = dir.path() / "legacy";
        return environment;
    }

    // Declared first because the defaults below build their path from it; it is also destroyed
    // last, after the members that use its files.
    TempDir dir;
    std::shared_ptr<ManualMainQueue> mainQueue = std::make_shared<ManualMainQueue>();
    // What the model's writes are stamped with.
    std::shared_ptr<const CorvelaneClock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<platform::InMemorySecretStore> secrets = std::make_shared<platform::InMemorySecretStore>();
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(dir.path() / "config" / "defaults.json", test::fixedSeconds());
    std::vector<std::string> keychainServices;
};

}  // namespace corvelane::test
