// The workspace model against a real gnome-keyring on a private session bus.
// Run only under the keyring command (ctest -L keyring, see the README):
// DISPLAY unset, a fresh HOME and XDG_RUNTIME_DIR, the login keyring
// unlocked with an empty password.
#include "../ShellFixture.h"

#include "support/FakeAccountService.h"

#include <nlohmann/json.hpp>

namespace corvelane {
namespace {

TEST(WorkspaceModelKeyring, ASessionTextGoesIntoTheKeyringAndTheNextStartAdoptsIt) {
    test::ShellHome home;
    test::FakeAccountService service("wsp_account");
    home.defaults->setString(WorkspaceModel::kSessionTextKey,
                             nlohmann::json{{"token", "tok_keyring"}, {"workspaceId", "wsp_account"},
                                            {"baseUrl", service.baseURL()}}
                                 .dump());
    auto environment = home.environment();
    environment.keychain = [](const std::string& service) -> std::shared_ptr<AccountSessionStore> {
        return std::make_shared<KeychainAccountSessionStore>(service);
    };
    KeychainAccountSessionStore(KeychainAccountSessionStore::kReleaseService).clear();

    auto first = WorkspaceModel::openDefault(environment);
    ASSERT_TRUE(first->ready());
    EXPECT_EQ(first->errorMessage(), std::nullopt);
    first->taskTitle.set("From the keyring run");
    first->createTask();
    bool done = false;
    first->syncInBackground([&] { done = true; });
    ASSERT_TRUE(home.mainQueue->pumpUntil([&] { return done; }));
    EXPECT_EQ(first->syncState(), SyncState::succeeded());
    const auto stored = KeychainAccountSessionStore(KeychainAccountSessionStore::kReleaseService).load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->token, "tok_keyring");
    EXPECT_EQ(service.requestsTo("/api/v1/sync/push").size(), 1u);
    first.reset();

    // The next start finds the session in the keyring alone.
    home.defaults->remove(WorkspaceModel::kSessionTextKey);
    auto second = WorkspaceModel::openDefault(environment);
    ASSERT_TRUE(second->ready());
    ASSERT_TRUE(second->accountSession());
    EXPECT_EQ(second->workspaceId(), "wsp_account");
    EXPECT_TRUE(second->hasSyncCoordinator());
    EXPECT_EQ(second->tasks().size(), 1u);
    KeychainAccountSessionStore(KeychainAccountSessionStore::kReleaseService).clear();
}

}  // namespace
}  // namespace corvelane
