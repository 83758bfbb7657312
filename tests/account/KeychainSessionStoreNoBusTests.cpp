// The real secret store with no session bus to reach: the address names a
// socket that does not exist. Nothing else in this program opens the bus, so
// the address set here is the one GLib reads when the store first connects.
#include "core/account/KeychainAccountSessionStore.h"
#include "core/account/KeychainError.h"
#include "platform/secret/LibsecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace corvelane;

namespace {

class KeychainSessionStoreNoBus : public testing::Test {
protected:
    void SetUp() override {
        const std::string address = "unix:path=" + folder.file("missing-bus-socket");
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        unsetenv("DISPLAY");
    }

    test::TempDir folder;
    // A short bound: should connecting ever wait instead of failing at once,
    // the call still ends as "unreachable" within a second.
    KeychainAccountSessionStore store{
        "app.corvelane.account.dev",
        std::make_shared<platform::LibsecretStore>(KeychainAccountSessionStore::kSchemaName,
                                                   std::chrono::seconds(1))};
};

TEST_F(KeychainSessionStoreNoBus, LoadGivesNoSessionAndNamesTheCauseOnOneLineOnce) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.load(), std::nullopt);
    // Every activation and sync looks again, through a store of its own: the
    // notice is not repeated.
    EXPECT_EQ(store.load(), std::nullopt);
    KeychainAccountSessionStore another{"app.corvelane.account",
                                        std::make_shared<platform::LibsecretStore>(
                                            KeychainAccountSessionStore::kSchemaName, std::chrono::seconds(1))};
    EXPECT_EQ(another.load(), std::nullopt);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    EXPECT_NE(logged.find("secret service"), std::string::npos) << logged;
}

TEST_F(KeychainSessionStoreNoBus, SaveAndClearFailAsNotAvailable) {
    const AccountSession session{"tok", "", std::nullopt, "ws", std::nullopt, std::nullopt, "https://x.test", 1.0};
    try {
        store.save(session);
        FAIL() << "saved without a bus";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::status(-25291));
    }
    try {
        store.clear();
        FAIL() << "cleared without a bus";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::status(-25291));
    }
}

}  // namespace
