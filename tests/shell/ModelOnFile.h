// A workspace model made with the designated initialiser over a store file of
// the test's own, with in-memory collaborators, and a second connection with
// a gateway for arranging rows beside the model.
#pragma once

#include "support/TestEngine.h"
#include "ShellFixture.h"
#include "core/store/StoreConnection.h"

#include "core/account/InMemoryAccountSessionStore.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"

namespace corvelane::test {

// Sets up one SQLite file with two users: the model under test, which gets its own store object
// from open, and a side connection whose gateway lets a test write or count rows without going
// through the model. The account session, workspace preference and draft journal live in this
// struct, so a second model opened from it finds what the first one left there.
struct ModelOnFile {
    explicit ModelOnFile(std::optional<AccountSession> session = std::nullopt)
        : path(home.dir.file("corvelane.sqlite3")),
          side(std::make_shared<SQLiteTaskStore>(path)),
          gateway(side, std::make_shared<FixedClock>(kNowText), standardNoteWriteHooks(*test::testEngine())),
          sessions(std::make_shared<InMemoryAccountSessionStore>(std::move(session))) {}

    // May be called repeatedly to imitate a restart: store and transcript store are new each time,
    // the other collaborators are shared. The bundle identifier equals the default one of
    // ShellHome::environment.
    std::shared_ptr<WorkspaceModel> open(ShellEnvironment environment) {
        WorkspaceModel::Collaborators collaborators;
        collaborators.store = std::make_shared<SQLiteTaskStore>(path);
        collaborators.sessionStore = sessions;
        collaborators.workspacePreference = preference;
        collaborators.draftJournal = journal;
        collaborators.agentTranscriptStore = std::make_shared<InMemoryAgentTranscriptStore>();
        collaborators.bundleIdentifier = "app.corvelane.macos";
        return WorkspaceModel::make(std::move(collaborators), std::move(environment));
    }
    std::shared_ptr<WorkspaceModel> open() { return open(home.environment()); }

    // Runs on the side connection, so it reads the file and not the model's memory. The query
    // should yield a single integer.
    std::int64_t count(const std::string& sql) { return StoreConnection::of(*side).int64(sql); }

    // Declaration order matters, because members are initialised in it: path needs home's folder,
    // side needs path, and gateway needs side. Moving one up would read an unconstructed member.
    ShellHome home;
    std::string path;
    std::shared_ptr<SQLiteTaskStore> side;
    WriteGateway gateway;
    std::shared_ptr<InMemoryAccountSessionStore> sessions;
    std::shared_ptr<InMemoryWorkspacePreferenceStore> preference = std::make_shared<InMemoryWorkspacePreferenceStore>();
    std::shared_ptr<InMemoryNoteDraftJournal> journal = std::make_shared<InMemoryNoteDraftJournal>();
};

}  // namespace corvelane::test
