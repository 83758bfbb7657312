/*
 * Runs the session stores through loads, saves, clears and forced failures, with an in-memory
 * secret store standing in for the system keyring. The fixture shares one secret store between the
 * session store and the test, so a test acts through the former and inspects or plants the stored
 * item through the latter. The parameterized suite builds its own pair for each row, forces one
 * failure on one operation and compares the resulting KeychainError. The last two tests cover the
 * session store that keeps its session in memory, one of them with a second thread writing during
 * the reads.
 */
#include "core/account/InMemoryAccountSessionStore.h"
#include "core/account/KeychainAccountSessionStore.h"
#include "core/account/KeychainError.h"
#include "platform/secret/InMemorySecretStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace corvelane;
using platform::InMemorySecretStore;
using platform::SecretStoreError;

namespace {

// The service half must equal the name given to the fixture's store, or items read and planted
// directly would not be the ones the store uses.
const platform::SecretKey kKey{"app.corvelane.account.dev", "session"};

// Calls with the same arguments give equal sessions, so a test can rebuild the value it expects.
// The default time ends in .5, which a double holds exactly.
AccountSession session(std::string token, double loggedAt = 791510400.5) {
    return AccountSession{std::move(token), "a@example.com", "usr_1", "ws_1", std::nullopt, "+1",
                          "https://account.example.test", loggedAt};
}

class KeychainSessionStoreFake : public testing::Test {
protected:
    // Must stay declared before the store: members are initialized in declaration order, and the
    // store's initializer reads this pointer.
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    KeychainAccountSessionStore store{"app.corvelane.account.dev", secrets};
};

TEST_F(KeychainSessionStoreFake, EmptyStoreLoadsNothingAndClearsWithoutError) {
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_NO_THROW(store.clear());
    EXPECT_EQ(secrets->itemCount(), 0u);
}

TEST_F(KeychainSessionStoreFake, SavesTheKeyedFormUnderTheServiceAndSessionAccount) {
    const AccountSession first = session("tok-1");
    store.save(first);
    auto item = secrets->item(kKey);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->secret, first.keyedFormText());
    EXPECT_EQ(store.load(), first);

    // Another store object over the same secret store sees the same item.
    KeychainAccountSessionStore other("app.corvelane.account.dev", secrets);
    EXPECT_EQ(other.load(), first);
    // A store of the release service does not.
    KeychainAccountSessionStore release("app.corvelane.account", secrets);
    EXPECT_EQ(release.load(), std::nullopt);
}

TEST_F(KeychainSessionStoreFake, TwoSavesLeaveOneItemHoldingTheSecond) {
    store.save(session("tok-1"));
    store.save(session("tok-2", 791510401.25));
    // A load alone could return tok-2 while the tok-1 item stayed behind, so the items are counted
    // as well.
    EXPECT_EQ(secrets->itemCount(), 1u);
    EXPECT_EQ(store.load(), session("tok-2", 791510401.25));
    store.clear();
    EXPECT_EQ(secrets->itemCount(), 0u);
    EXPECT_EQ(store.load(), std::nullopt);
}

TEST_F(KeychainSessionStoreFake, ItemThatIsNotASessionIsInvalidDataAndStaysAsItIs) {
    // Text that is not JSON, an object with three keys, no bytes at all, and JSON that is not an
    // object. An empty item must be an error, not a missing session.
    for (const char* bytes : {"not json", R"({"token":"t","email":"","workspaceId":"w"})", "", "[]"}) {
        secrets->put(kKey, {"label", bytes});
        try {
            store.load();
            // Unlike FAIL, this does not return, so the remaining inputs are still tried.
            ADD_FAILURE() << "loaded " << bytes;
        } catch (const KeychainError& error) {
            EXPECT_EQ(error, KeychainError::invalidData()) << bytes;
            EXPECT_EQ(error.describe(), "invalidData");
        }
        ASSERT_TRUE(secrets->item(kKey).has_value());
        EXPECT_EQ(secrets->item(kKey)->secret, bytes);
    }
    // The next save replaces it.
    store.save(session("tok-3"));
    EXPECT_EQ(store.load(), session("tok-3"));
}

TEST_F(KeychainSessionStoreFake, ASessionThatCannotBeEncodedNeverReachesTheSecretStore) {
    store.save(session("tok-1"));
    // Counted after the first save, so an equal count later shows that the second save was refused
    // before any write.
    const int writesBefore = secrets->writes();
    // JSON has no number for infinity, so this time cannot be encoded.
    EXPECT_THROW(store.save(session("tok-2", std::numeric_limits<double>::infinity())), std::invalid_argument);
    EXPECT_EQ(secrets->writes(), writesBefore);
    EXPECT_EQ(store.load(), session("tok-1"));
}

struct StatusCase {
    const char* name;
    InMemorySecretStore::Operation operation;
    SecretStoreError::Case failure;
    // none: the call gives no session and does not throw.
    std::optional<std::int32_t> status;
};

class KeychainSessionStoreStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(KeychainSessionStoreStatus, MapsEachSecretStoreFailure) {
    const StatusCase& c = GetParam();
    auto secrets = std::make_shared<InMemorySecretStore>();
    KeychainAccountSessionStore store("app.corvelane.account", secrets);
    // Saved before the failure is set, because in the store rows this save would otherwise fail
    // too.
    store.save(session("tok-1"));
    secrets->failWith(c.operation, SecretStoreError(c.failure, "cause"));

    // The return type is deduced, so every return must be the same optional. After a save or clear
    // that does not throw, the result is a session, which a row expecting nothing would reject.
    auto call = [&] {
        switch (c.operation) {
            case InMemorySecretStore::Operation::lookup: return store.load();
            case InMemorySecretStore::Operation::store: store.save(session("tok-2")); break;
            case InMemorySecretStore::Operation::remove: store.clear(); break;
        }
        return std::optional<AccountSession>(session("not-thrown"));
    };
    if (!c.status) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(call(), std::nullopt);
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_NE(logged.find("cause"), std::string::npos) << logged;
        // The log line must give the cause but never the session's token.
        EXPECT_EQ(logged.find("tok-1"), std::string::npos) << logged;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        return;
    }
    try {
        call();
        FAIL() << "no error";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::status(*c.status));
        EXPECT_EQ(error.describe(), "status(" + std::to_string(*c.status) + ")");
    }
    // Nothing was changed by the failed call.
    secrets->failWith(c.operation, std::nullopt);
    // The failure has to be lifted first, or the lookup rows would fail here again.
    EXPECT_EQ(store.load(), session("tok-1"));
}

using Op = InMemorySecretStore::Operation;
using Failure = SecretStoreError::Case;
// Three operations crossed with three failures. Locked and failed give one status each whatever
// the operation; unavailable gives no session on load but -25291 on save and clear.
INSTANTIATE_TEST_SUITE_P(
    , KeychainSessionStoreStatus,
    testing::Values(StatusCase{"loadUnreachable", Op::lookup, Failure::unavailable, std::nullopt},
                    StatusCase{"loadLocked", Op::lookup, Failure::locked, -25308},
                    StatusCase{"loadOther", Op::lookup, Failure::failed, -26276},
                    StatusCase{"saveUnreachable", Op::store, Failure::unavailable, -25291},
                    StatusCase{"saveLocked", Op::store, Failure::locked, -25308},
                    StatusCase{"saveOther", Op::store, Failure::failed, -26276},
                    StatusCase{"clearUnreachable", Op::remove, Failure::unavailable, -25291},
                    StatusCase{"clearLocked", Op::remove, Failure::locked, -25308},
                    StatusCase{"clearOther", Op::remove, Failure::failed, -26276}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(KeychainSessionStoreError, EqualityIsByCaseAndCode) {
    EXPECT_EQ(KeychainError::status(-25300), KeychainError::status(-25300));
    EXPECT_NE(KeychainError::status(-25300), KeychainError::status(-25308));
    // Guards against comparing the number alone, where an error without a code could pass for
    // status 0.
    EXPECT_NE(KeychainError::status(0), KeychainError::invalidData());
    EXPECT_STREQ(KeychainError::status(-25300).what(), "status(-25300)");
}

TEST(KeychainSessionStoreInMemory, GivesItsSessionBackUntilCleared) {
    InMemoryAccountSessionStore store(session("tok-1"));
    EXPECT_EQ(store.load(), session("tok-1"));
    // Loaded twice to show that reading does not use the session up.
    EXPECT_EQ(store.load(), session("tok-1"));
    store.save(session("tok-2"));
    EXPECT_EQ(store.load(), session("tok-2"));
    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(InMemoryAccountSessionStore().load(), std::nullopt);
}

TEST(KeychainSessionStoreInMemory, ReadersNeverSeeAHalfWrittenSession) {
    // With 64 equal characters, any mixture of two writes matches neither accepted token.
    InMemoryAccountSessionStore store(session(std::string(64, 'a')));
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) store.save(session(std::string(64, i % 2 ? 'b' : 'a')));
    });
    for (int i = 0; i < 2000; ++i) {
        auto loaded = store.load();
        ASSERT_TRUE(loaded.has_value());
        ASSERT_TRUE(loaded->token == std::string(64, 'a') || loaded->token == std::string(64, 'b'));
    }
    writer.join();
}

}  // namespace
