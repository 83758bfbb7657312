// The session store against a real gnome-keyring on a private session bus.
// Run only under the keyring command (ctest -L keyring, see the README):
// DISPLAY unset, a fresh HOME and XDG_RUNTIME_DIR, the login keyring created
// and unlocked with an empty password.
#include "core/account/KeychainAccountSessionStore.h"
#include "core/account/KeychainError.h"
#include "platform/secret/LibsecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace corvelane;

namespace {

constexpr const char* kService = "app.corvelane.account.dev";

struct CommandResult {
    int exitCode;
    std::string output;
};

// The command's standard output, its standard error dropped.
CommandResult run(const std::string& command) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return {-1, {}};
    std::string output;
    std::array<char, 4096> buffer{};
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), count);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

AccountSession session(std::string token, double loggedAt) {
    return AccountSession{std::move(token), "a@example.com", "usr_1", "ws_1", "Home", std::nullopt,
                          "https://account.example.test", loggedAt};
}

int itemCount() {
    const std::string found = run(std::string("secret-tool search --all service ") + kService +
                                  " account session").output;
    int count = 0;
    for (size_t at = found.find("\n["); at != std::string::npos; at = found.find("\n[", at + 1)) ++count;
    if (found.rfind("[", 0) == 0) ++count;
    return count;
}

class KeychainSessionStoreKeyring : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "a display lets the keyring's prompt hang the test";
        if (std::getenv("CORVELANE_KEYRING_CHILD") == nullptr) store.clear();
    }
    // A private keyring is thrown away whole, and may be left locked.
    void TearDown() override {
        if (std::getenv("CORVELANE_KEYRING_CHILD") == nullptr) store.clear();
    }

    KeychainAccountSessionStore store{kService};
};

TEST_F(KeychainSessionStoreKeyring, SaveLoadAndClearRoundTrip) {
    EXPECT_EQ(store.load(), std::nullopt);
    const AccountSession saved = session("tok-1", 791510400.125);
    store.save(saved);
    EXPECT_EQ(store.load(), saved);

    // A second store object and the keyring's own tool both see the item.
    EXPECT_EQ(KeychainAccountSessionStore(kService).load(), saved);
    const CommandResult looked = run(std::string("secret-tool lookup service ") + kService + " account session");
    EXPECT_EQ(looked.exitCode, 0);
    EXPECT_EQ(looked.output, saved.keyedFormText());
    // The release service's item is another one.
    EXPECT_EQ(KeychainAccountSessionStore(KeychainAccountSessionStore::kReleaseService).load(), std::nullopt);

    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_NE(run(std::string("secret-tool lookup service ") + kService + " account session").exitCode, 0);
    EXPECT_NO_THROW(store.clear());
}

TEST_F(KeychainSessionStoreKeyring, TwoSavesLeaveOneItemHoldingTheSecond) {
    store.save(session("tok-1", 1.5));
    store.save(session("tok-2", 2.5));
    EXPECT_EQ(itemCount(), 1);
    EXPECT_EQ(store.load(), session("tok-2", 2.5));
}

TEST_F(KeychainSessionStoreKeyring, AnItemThatIsNotASessionIsInvalidDataAndIsKept) {
    platform::LibsecretStore secrets(KeychainAccountSessionStore::kSchemaName);
    secrets.store({kService, "session"}, "Corvelane account session", R"({"token":"t"})");
    try {
        store.load();
        FAIL() << "loaded a broken item";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::invalidData());
    }
    EXPECT_EQ(secrets.lookup({kService, "session"}), std::optional<std::string>(R"({"token":"t"})"));
}

enum class PrivateBus {
    // gnome-keyring on the bus, its login keyring unlocked.
    keyring,
    // No service files: nothing provides the secret service.
    noProvider,
    // A bus whose policy lets no reply through, so every call waits.
    silent,
};

// Runs one test of this program again on a private bus (a fresh HOME), for
// cases that leave the keyring unusable afterwards or need another bus.
void runInPrivateSession(const std::string& testName, PrivateBus kind = PrivateBus::keyring) {
    test::TempDir home;
    test::TempDir runtime;
    std::string bus = "dbus-run-session";
    if (kind != PrivateBus::keyring) {
        const std::string config = home.file("session.conf");
        FILE* file = std::fopen(config.c_str(), "w");
        ASSERT_NE(file, nullptr);
        const char* receive = kind == PrivateBus::silent ? "" : "<allow eavesdrop=\"true\"/>";
        std::fprintf(file,
                     "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\"/>%s<allow own=\"*\"/>"
                     "</policy></busconfig>\n",
                     receive);
        std::fclose(file);
        bus += " --config-file=" + config;
    }
    const std::string start = kind == PrivateBus::keyring
                                  ? "printf '\\n' | gnome-keyring-daemon --unlock --components=secrets >/dev/null; "
                                  : "";
    const std::string command =
        "env -u DISPLAY CORVELANE_KEYRING_CHILD=1 HOME=" + home.path().string() +
        " XDG_RUNTIME_DIR=" + runtime.path().string() + " " + bus + " -- sh -c \"" + start +
        "exec /proc/" + std::to_string(getpid()) + "/exe --gtest_filter=KeychainSessionStoreKeyring." + testName + "\"";
    const CommandResult child = run(command);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

bool inPrivateKeyring() { return std::getenv("CORVELANE_KEYRING_CHILD") != nullptr; }

// The process id of this bus's secret service, asked of the bus itself, so
// another session's keyring on the same machine is never touched.
long secretServicePid() {
    const std::string reply =
        run("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
            "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets")
            .output;
    const auto at = reply.find("uint32 ");
    return at == std::string::npos ? -1 : std::stol(reply.substr(at + 7));
}

TEST_F(KeychainSessionStoreKeyring, LockedCollectionIsNotNothingStored) {
    if (!inPrivateKeyring()) return runInPrivateSession("LockedCollectionIsNotNothingStored");
    store.save(session("tok-1", 1.0));
    ASSERT_EQ(run("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                  "org.freedesktop.Secret.Service.Lock "
                  "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null")
                  .exitCode,
              0);
    try {
        store.load();
        FAIL() << "read a locked item";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::status(-25308));
    }
    try {
        store.save(session("tok-2", 2.0));
        FAIL() << "wrote into a locked collection";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::status(-25308));
    }
    // A locked item is not deleted behind a prompt, and the delete is not
    // reported done.
    try {
        store.clear();
        FAIL() << "cleared a locked item";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::status(-25308));
    }
}

// A secret service that stops answering: each call is cancelled at the
// store's time-out and counts as no secret service.
TEST_F(KeychainSessionStoreKeyring, AServiceThatStopsAnsweringIsUnreachable) {
    if (!inPrivateKeyring()) return runInPrivateSession("AServiceThatStopsAnsweringIsUnreachable");
    store.save(session("tok-1", 1.0));
    const long pid = secretServicePid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    KeychainAccountSessionStore stalled(
        kService, std::make_shared<platform::LibsecretStore>(KeychainAccountSessionStore::kSchemaName,
                                                             std::chrono::milliseconds(300)));
    testing::internal::CaptureStderr();
    const auto loaded = stalled.load();
    const std::string logged = testing::internal::GetCapturedStderr();
    std::optional<KeychainError> saveError;
    try {
        stalled.save(session("tok-2", 2.0));
    } catch (const KeychainError& error) {
        saveError = error;
    }
    kill(static_cast<pid_t>(pid), SIGCONT);
    EXPECT_EQ(loaded, std::nullopt);
    EXPECT_NE(logged.find("did not answer"), std::string::npos) << logged;
    EXPECT_EQ(saveError, std::optional<KeychainError>(KeychainError::status(-25291)));
    // Once it answers again, the first session is still there.
    EXPECT_EQ(store.load(), session("tok-1", 1.0));
}

// A bus on which nothing provides the secret service: start-up goes on
// without a session, and writes fail as not available.
TEST_F(KeychainSessionStoreKeyring, ABusWithoutASecretServiceIsUnreachable) {
    if (!inPrivateKeyring()) return runInPrivateSession("ABusWithoutASecretServiceIsUnreachable", PrivateBus::noProvider);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.load(), std::nullopt);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("org.freedesktop.secrets"), std::string::npos) << logged;
    try {
        store.save(session("tok-1", 1.0));
        FAIL() << "saved without a secret service";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::status(-25291));
    }
    try {
        store.clear();
        FAIL() << "cleared without a secret service";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::status(-25291));
    }
}

// A bus that never delivers a reply: some steps (the connection's set-up)
// wait out D-Bus's own 25 s whatever is cancelled, and the store still ends
// each call at its time-out.
TEST_F(KeychainSessionStoreKeyring, ABusThatNeverRepliesIsUnreachable) {
    if (!inPrivateKeyring()) return runInPrivateSession("ABusThatNeverRepliesIsUnreachable", PrivateBus::silent);
    KeychainAccountSessionStore stalled(
        kService, std::make_shared<platform::LibsecretStore>(KeychainAccountSessionStore::kSchemaName,
                                                             std::chrono::milliseconds(300)));
    testing::internal::CaptureStderr();
    EXPECT_EQ(stalled.load(), std::nullopt);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("did not answer within 300 ms"), std::string::npos) << logged;
    try {
        stalled.save(session("tok-1", 1.0));
        FAIL() << "saved on a bus that never replies";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::status(-25291));
    }
}

}  // namespace
