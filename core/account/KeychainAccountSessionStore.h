// The session store of a real run: one item of the desktop's secret store
// under the schema "app.corvelane.AccountSession" with the attributes
// service = `service` and account = "session", its secret the session's
// keyed form. Storing replaces that item, so there is at most one per
// service; the service names keep release and development sessions apart.
//
// Failures are KeychainError: a locked item or collection is status(-25308),
// no reachable secret service status(-25291) (for `load` that is no session
// and one line on standard error instead, so start-up never fails for want of
// a keyring), any other refusal status(-26276), and an item that does not
// read as a session invalidData (the item is left as it is). An encoding
// failure of the session passes on before the store is touched.
//
// The token and the keyed form never reach a log or an error text.
// Holds no mutable state; any thread. Each call may block for up to the
// secret store's time-out (5 s).
#pragma once

#include "core/account/AccountSessionStore.h"

#include <memory>
#include <string>

namespace corvelane::platform {
class SecretStore;
}

namespace corvelane {

class KeychainAccountSessionStore final : public AccountSessionStore {
public:
    static constexpr const char* kSchemaName = "app.corvelane.AccountSession";
    static constexpr const char* kAccount = "session";
    static constexpr const char* kReleaseService = "app.corvelane.account";
    static constexpr const char* kDevelopmentService = "app.corvelane.account.dev";

    // Over the desktop's secret store (libsecret).
    explicit KeychainAccountSessionStore(std::string service);
    // Over the given secret store; tests pass an in-memory one.
    KeychainAccountSessionStore(std::string service, std::shared_ptr<platform::SecretStore> secrets);

    const std::string& service() const { return service_; }

    std::optional<AccountSession> load() override;
    void save(const AccountSession& session) override;
    void clear() override;

private:
    std::string service_;
    std::shared_ptr<platform::SecretStore> secrets_;
};

}  // namespace corvelane
