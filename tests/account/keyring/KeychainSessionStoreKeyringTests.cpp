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
        store.clear();
    }
    void TearDown() override { store.clear(); }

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

// Locking cannot be undone without a prompt, so the locked case runs in a
// keyring of its own: this test starts the program again on a private bus
// and runs only the child below there.
TEST_F(KeychainSessionStoreKeyring, LockedCollectionIsNotNothingStored) {
    if (std::getenv("CORVELANE_KEYRING_LOCK_CHILD") != nullptr) {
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
        return;
    }
    test::TempDir home;
    test::TempDir runtime;
    const std::string command =
        "env -u DISPLAY CORVELANE_KEYRING_LOCK_CHILD=1 HOME=" + home.path().string() +
        " XDG_RUNTIME_DIR=" + runtime.path().string() +
        " dbus-run-session -- sh -c \"printf '\\n' | gnome-keyring-daemon --unlock --components=secrets >/dev/null; "
        "exec /proc/" + std::to_string(getpid()) + "/exe "
        "--gtest_filter=KeychainSessionStoreKeyring.LockedCollectionIsNotNothingStored\"";
    const CommandResult child = run(command);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

}  // namespace
