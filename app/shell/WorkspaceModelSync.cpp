// The workspace model's account session and sync runs.
#include "app/shell/WorkspaceModel.h"

#include "app/shell/ErrorReport.h"
#include "core/account/KeychainAccountSessionStore.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/syncclient/SyncV1Client.h"

namespace corvelane {

std::shared_ptr<WorkspaceModel::SyncWorker> WorkspaceModel::makeSyncWorker(const AccountSession& session) {
    auto client = std::make_shared<SyncV1Client>(session.baseURL, session.token, environment_.urlSession);
    return std::make_shared<SyncWorker>(store_->databasePath(), std::move(client), workspaceId(), kPushBatchSize,
                                        kMaxPullPages, environment_.clock);
}

bool WorkspaceModel::ensureAccountSession() {
    if (devSandbox_) return false;
    if (accountSession() && syncWorker_) return true;
    if (!store_) return false;

    // A model that may not meet the real account looks only in its own store.
    std::shared_ptr<AccountSessionStore> sessions = sessionStore_;
    if (mayUseAccount_ && environment_.keychain) {
        const BundleInfo bundle = environment_.bundle ? environment_.bundle() : BundleInfo::main();
        const bool development = bundle.identifier && bundle.identifier->find(".dev") != std::string::npos;
        sessions = environment_.keychain(development ? KeychainAccountSessionStore::kDevelopmentService
                                                     : KeychainAccountSessionStore::kReleaseService);
    }
    std::optional<AccountSession> session;
    try {
        session = sessions->load();
    } catch (...) {
        // A keychain that cannot be read (locked, no service) holds no
        // session for this run; the saved session text below may still.
    }
    if (!session && mayUseAccount_ && environment_.standardDefaults) {
        if (auto text = environment_.standardDefaults->stringForKey(kSessionTextKey)) {
            session = AccountSession::fromDesktopSessionJSON(*text);
            if (session) {
                try {
                    sessions->save(*session);
                } catch (...) {
                    // The session is used from the text this run; the next
                    // start tries to keep it in the keychain again.
                }
            }
        }
    }
    if (!session) return false;

    try {
        store_->adoptWorkspace(workspaceId(), session->workspaceId);
    } catch (...) {
        errorMessage.set(ErrorReport::kAdoptionFailedPrefix + ErrorReport::describeError(std::current_exception()));
        return false;
    }
    workspaceId.set(session->workspaceId);
    try {
        workspacePreference_->save(session->workspaceId);
    } catch (...) {
        // The choice is kept for this run; the next adoption stores it again.
    }
    accountSession.set(session);
    try {
        syncWorker_ = makeSyncWorker(*session);
    } catch (...) {
        errorMessage.set(ErrorReport::kAdoptionFailedPrefix + ErrorReport::describeError(std::current_exception()));
        return false;
    }
    try {
        reloadWorkspace();
    } catch (...) {
        // The adoption is made; lists that cannot be read again now are
        // read by the next reload.
    }
    return true;
}

void WorkspaceModel::syncNow() {
    if (syncState().kind() == SyncState::Kind::syncing) return;
    if (devSandbox_) {
        errorMessage.set(std::string(ErrorReport::kDevSandbox));
        return;
    }
    ensureAccountSession();
    if (!syncWorker_) {
        errorMessage.set(std::string(ErrorReport::kSyncNotConfigured));
        return;
    }
    if (syncTask_) syncTask_->cancel();
    auto run = std::make_shared<SyncRun>();
    syncTask_ = run;
    std::weak_ptr<WorkspaceModel> weak = weak_from_this();
    auto worker = syncWorker_;
    environment_.mainQueue->post([weak, worker, run] {
        if (auto model = weak.lock(); model && !run->cancelled) model->runSync(worker, true, run, nullptr);
    });
}

void WorkspaceModel::syncInBackground(std::function<void()> done) {
    auto finish = [&done] {
        if (done) done();
    };
    if (devSandbox_) return finish();
    ensureAccountSession();
    if (!syncWorker_) return finish();
    if (syncState().kind() == SyncState::Kind::syncing) return finish();
    runSync(syncWorker_, false, std::make_shared<SyncRun>(), std::move(done));
}

void WorkspaceModel::runSync(std::shared_ptr<SyncWorker> worker, bool reportErrors, std::shared_ptr<SyncRun> run,
                             std::function<void()> done) {
    syncState.set(SyncState::syncing());
    std::weak_ptr<WorkspaceModel> weak = weak_from_this();
    auto mainQueue = environment_.mainQueue;
    worker->run([weak, mainQueue, run, reportErrors, done = std::move(done)](SyncState outcome) {
        mainQueue->post([weak, run, reportErrors, done, outcome = std::move(outcome)] {
            auto model = weak.lock();
            if (model && !run->cancelled) {
                model->syncState.set(outcome);
                if (outcome.kind() != SyncState::Kind::failed) {
                    if (reportErrors) model->errorMessage.set(std::nullopt);
                    try {
                        model->reloadWorkspace();
                    } catch (...) {
                        // The sync succeeded; lists that cannot be read again
                        // now are read by the next reload.
                    }
                } else if (reportErrors) {
                    model->errorMessage.set(outcome.message());
                }
            }
            if (done) done();
        });
    });
}

}  // namespace corvelane
