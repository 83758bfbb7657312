/*
 * Starts the workspace model over throwaway homes and checks what it has settled by the time the
 * call returns: database file, workspace, account session, sync coordinator and error text.
 * Preferences, secrets and files are seeded into a ShellHome first, because start-up reads them
 * while the model is being opened. The start-up tests go through openDefault, except the one on
 * early endings, which hands its own collaborators to make. The widget snapshot is read from disk
 * only after flushWidgetSnapshot, so that a pending write has landed. The last test opens no model
 * and pins the raw texts of the enumerations.
 */
#include "support/TestEngine.h"
#include "ShellFixture.h"

#include "app/bridge/NativeIntegrationStore.h"
#include "app/shell/ErrorReport.h"
#include "core/base/Clock.h"
#include "core/account/InMemoryAccountSessionStore.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace corvelane {
namespace {

using test::ShellHome;

// The base URL has a default so that a test names one only when the URL itself is under test, as
// with the "not a url" session below.
AccountSession sessionFor(const std::string& workspace, const std::string& baseURL = "https://account.corvelane.app") {
    AccountSession session;
    session.token = "tok_1";
    session.email = "a@example.com";
    session.workspaceId = workspace;
    session.baseURL = baseURL;
    session.loggedAt = 1000;
    return session;
}

// Writes through the same store class the model loads with, so the item has the form start-up
// expects. It must run before the model is opened, since the session is loaded during start-up.
void saveInKeychain(ShellHome& home, const std::string& service, const AccountSession& session) {
    KeychainAccountSessionStore(service, home.secrets).save(session);
}

// rfind with position 0 can match only at the very start, so this is a prefix test and not a
// search. An empty optional gives false, so a missing error message fails the expectation instead
// of being dereferenced.
bool startsWith(const std::optional<std::string>& text, const std::string& prefix) {
    return text && text->rfind(prefix, 0) == 0;
}

TEST(WorkspaceModelStartup, TheDefaultModelOpensTheChannelFileAndLoads) {
    ShellHome home;
    home.defaults->setString("corvelane.activeWorkspaceId", "wsp_chosen");
    auto model = WorkspaceModel::openDefault(home.environment());
    ASSERT_TRUE(model->store());
    const auto folder = home.dataHome() / "Corvelane Native";
    EXPECT_EQ(model->store()->databasePath(), (folder / "corvelane.sqlite3").string());
    // The braces zero the struct, and the status is asserted before the mode is read, so a missing
    // folder is reported as such and not as a wrong mode.
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits that stat puts in the same field. What remains must be
    // read, write and search for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(model->ready());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->workspaceId(), "wsp_chosen");
    EXPECT_EQ(model->accountSession(), std::nullopt);
    EXPECT_FALSE(model->hasSyncCoordinator());
    // Compares the whole list, so a second lookup or another service name would fail here as well
    // as a missing one.
    EXPECT_EQ(home.keychainServices, (std::vector<std::string>{"app.corvelane.account"}));
    EXPECT_EQ(model->section(), WorkspaceModel::Section::tasks);
    EXPECT_EQ(model->taskFilter(), WorkspaceModel::TaskFilter::open);
    EXPECT_EQ(model->agentConversationId().size(), 36u);
    // The first reload wrote the widget snapshot.
    model->flushWidgetSnapshot();
    EXPECT_NE(test::fileText(home.snapshotFile()).find("\"workspaceId\":\"wsp_chosen\""), std::string::npos);
}

TEST(WorkspaceModelStartup, TheCalendarSourceReadsTheFilesBesideTheDatabase) {
    ShellHome home;
    ::unsetenv("CORVELANE_CALENDAR_DIR");
    const auto file = home.dir.path() / "override.sqlite3";
    std::filesystem::create_directories(home.dir.path() / "calendars");
    // The stream is a temporary, destroyed at the end of this statement, so the calendar is
    // flushed and closed before the model opens.
    std::ofstream(home.dir.path() / "calendars" / "home.ics", std::ios::binary) <<
                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Home\r\n"
                    "BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Buy milk\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    auto environment = home.environment();
    // With the calendar folder variable unset and only the database path given, the folder has to
    // be derived from the database's parent: override.sqlite3 leads to the calendars folder next
    // to it.
    environment.variables = {{"CORVELANE_NATIVE_DB_PATH", file.string()}};
    auto model = WorkspaceModel::openDefault(environment);
    ASSERT_TRUE(model->eventKitSource());
    const auto reminders = model->eventKitSource()->pullReminders();
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders.front().title, "Buy milk");
    // The list name comes from X-WR-CALNAME, which is "Home", and not from the file name, which is
    // "home".
    EXPECT_EQ(reminders.front().list, "Home");
    // The program's calendar channels get the same folder from the model.
    ASSERT_TRUE(model->calendarStores());
    EXPECT_EQ(SystemEventKitProvider(model->calendarStores()).reminders(), reminders);
}

// Tasks that all live in another workspace than the local one, and no
// workspace chosen yet: the model shows the workspace the program's other
// connections detect in the same file (the one with the most live tasks),
// so the window, the menu and the widget agree.
TEST(WorkspaceModelStartup, WithNoWorkspaceChosenTheModelTakesTheDetectedOne) {
    // Runs the same check for both places a database can come from, the override variable and the
    // channel's folder, each with a home of its own so that no choice or file carries over.
    for (const bool override : {true, false}) {
        SCOPED_TRACE(override ? "override database" : "channel database");
        ShellHome home;
        auto environment = home.environment();
        const auto file = override ? home.dir.path() / "override.sqlite3"
                                   : home.dataHome() / "Corvelane Native" / "corvelane.sqlite3";
        if (override) environment.variables = {{"CORVELANE_NATIVE_DB_PATH", file.string()}};
        {
            // The channel folder does not exist yet, as no model has been opened in this home. The
            // enclosing block ends before the model starts, so the seeding store and gateway are
            // gone by then.
            std::filesystem::create_directories(file.parent_path());
            auto store = std::make_shared<SQLiteTaskStore>(file.string());
            WriteGateway gateway(store, std::make_shared<SystemClock>(), standardNoteWriteHooks(*test::testEngine()));
            // Two tasks against one gives the detection a clear winner: wsp_elsewhere has 2 live
            // tasks and wsp_other has 1. Equal counts would make the expected workspace depend on
            // a tie rule this test does not cover.
            gateway.createTask("Elsewhere one", "wsp_elsewhere", "local");
            gateway.createTask("Elsewhere two", "wsp_elsewhere", "local");
            gateway.createTask("Other", "wsp_other", "local");
        }
        const BundleInfo bundle = environment.bundle();
        // Asks the detection directly, before any model has touched the file, so the model is
        // compared with an independent answer.
        const std::string detected = NativeIntegrationStore::resolvedWorkspaceId(environment.variables, std::nullopt, bundle);
        ASSERT_EQ(detected, "wsp_elsewhere");

        auto model = WorkspaceModel::openDefault(environment);
        ASSERT_TRUE(model->ready()) << model->errorMessage().value_or("");
        EXPECT_EQ(model->workspaceId(), detected);
        // Three tasks are in the file; two show that the list is limited to the detected
        // workspace.
        ASSERT_EQ(model->tasks().size(), 2u);
        model->flushWidgetSnapshot();
        const std::string snapshot = test::fileText(home.snapshotFile());
        EXPECT_NE(snapshot.find("\"workspaceId\":\"wsp_elsewhere\""), std::string::npos) << snapshot;
        EXPECT_NE(snapshot.find("Elsewhere two"), std::string::npos) << snapshot;
        // Checked for the channel database alone, because an override database ignores the stored
        // choice, as the next test shows.
        if (!override) {
            // A choice once stored wins over the detection.
            home.defaults->setString("corvelane.activeWorkspaceId", "wsp_other");
            EXPECT_EQ(WorkspaceModel::openDefault(home.environment())->workspaceId(), "wsp_other");
        }
    }
}

// Everything that could lead to the account is in place here, a stored workspace and a session
// text, and the override must leave all of it unread and unchanged.
TEST(WorkspaceModelStartup, AnOverrideDatabaseNeverMeetsTheAccount) {
    ShellHome home;
    const auto file = home.dir.path() / "override.sqlite3";
    home.defaults->setString("corvelane.activeWorkspaceId", "wsp_chosen");
    home.defaults->setString(WorkspaceModel::kSessionTextKey, R"({"token":"t","workspaceId":"wsp_real"})");
    auto environment = home.environment();
    // Fails the test the moment a keychain is requested. It still returns an empty store, so that
    // the remaining expectations can run and report too.
    environment.keychain = [](const std::string& service) -> std::shared_ptr<AccountSessionStore> {
        ADD_FAILURE() << "the keychain was asked for " << service;
        return std::make_shared<InMemoryAccountSessionStore>();
    };
    environment.variables = {{"CORVELANE_NATIVE_DB_PATH", file.string()}};
    auto model = WorkspaceModel::openDefault(environment);
    ASSERT_TRUE(model->store());
    EXPECT_EQ(model->store()->databasePath(), file.string());
    EXPECT_TRUE(model->ready());
    // Neither wsp_chosen nor wsp_real: a new override file holds no tasks to detect a workspace
    // from, so the model settles on the local one.
    EXPECT_EQ(model->workspaceId(), "wsp_macos_local");
    EXPECT_EQ(model->accountSession(), std::nullopt);

    model->syncInBackground();
    model->syncNow();
    EXPECT_EQ(model->errorMessage(), std::string(ErrorReport::kSyncNotConfigured));
    EXPECT_FALSE(model->hasSyncCoordinator());
    // The override run must not write its own workspace back, or the next ordinary start would
    // open the wrong one.
    EXPECT_EQ(home.defaults->stringForKey("corvelane.activeWorkspaceId"), "wsp_chosen");
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "Corvelane Native"));
}

TEST(WorkspaceModelStartup, ChannelsChooseFolderAndKeychainService) {
    struct Case {
        const char* identifier;
        const char* folder;
        const char* service;
        bool sandbox;
    };
    // Folder and service vary independently. The internal build has its own folder but shares the
    // release service, while internal.dev shares the internal folder but uses the dev service. The
    // sandbox flag goes with the .dev ending.
    const Case cases[] = {
        {"app.corvelane.macos", "Corvelane Native", "app.corvelane.account", false},
        {"app.corvelane.macos.dev", "Corvelane Dev Native", "app.corvelane.account.dev", true},
        {"app.corvelane.macos.internal", "Corvelane Internal Native", "app.corvelane.account", false},
        {"app.corvelane.macos.internal.dev", "Corvelane Internal Native", "app.corvelane.account.dev", true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.identifier);
        ShellHome home;
        // The stored workspace differs from the session's on purpose, so the workspace the model
        // ends up with tells whether the session was adopted.
        home.defaults->setString("corvelane.activeWorkspaceId", "wsp_loaded");
        saveInKeychain(home, entry.service, sessionFor("wsp_account"));
        auto model = WorkspaceModel::openDefault(home.environment(std::string(entry.identifier)));
        ASSERT_TRUE(model->store());
        EXPECT_EQ(model->store()->databasePath(),
                  (home.dataHome() / entry.folder / "corvelane.sqlite3").string());
        EXPECT_EQ(home.keychainServices.at(0), entry.service);
        EXPECT_EQ(model->devSandbox(), entry.sandbox);
        EXPECT_TRUE(model->ready());
        // The saved session shows in every channel; only release-like ones adopt it.
        ASSERT_TRUE(model->accountSession());
        EXPECT_EQ(model->accountSession()->workspaceId, "wsp_account");
        EXPECT_EQ(model->hasSyncCoordinator(), !entry.sandbox);
        // With app.corvelane.macos the session's wsp_account replaces wsp_loaded. With
        // app.corvelane.macos.dev the session is visible but wsp_loaded stays, and no coordinator
        // is made.
        EXPECT_EQ(model->workspaceId(), entry.sandbox ? "wsp_loaded" : "wsp_account");
        if (entry.sandbox) {
            model->syncNow();
            EXPECT_EQ(model->errorMessage(), std::string(ErrorReport::kDevSandbox));
        }
    }
}

TEST(WorkspaceModelStartup, AnUnusableDataHomeGivesTheFallbackModel) {
    ShellHome home;
    // A plain file at this path keeps the data folder from being created, so the store cannot be
    // opened.
    std::ofstream(home.dataHome()) << "a file where the data folder should be";
    auto model = WorkspaceModel::openDefault(home.environment());
    EXPECT_EQ(model->store(), nullptr);
    EXPECT_FALSE(model->ready());
    // Only the prefix is compared, because the rest of the message carries the text of the
    // underlying error.
    EXPECT_TRUE(startsWith(model->errorMessage(), "本地读写失败："));
    EXPECT_EQ(model->workspaceId(), "wsp_macos_local");
    EXPECT_TRUE(model->tasks().empty());
    // Operations of a model without a store do nothing.
    model->taskTitle.set("Something");
    model->createTask();
    // The typed title is still there, so createTask gave up before clearing the input and the
    // user's text is not lost.
    EXPECT_EQ(model->taskTitle(), "Something");
    model->syncNow();
    // The sync message has taken the place of the storage error from start-up; the model holds one
    // message at a time.
    EXPECT_EQ(model->errorMessage(), std::string(ErrorReport::kSyncNotConfigured));
    model->flushWidgetSnapshot();
    EXPECT_FALSE(std::filesystem::exists(home.snapshotFile()));
}

// Two ways for the lookup to fail, with different outcomes. An unavailable store counts as having
// no session and is silent, while a locked one is reported. Both leave the model ready on local
// data.
TEST(WorkspaceModelStartup, AKeychainThatCannotAnswerNeverStopsTheLocalWorkspace) {
    {
        ShellHome home;
        home.secrets->failWith(platform::InMemorySecretStore::Operation::lookup,
                               platform::SecretStoreError(platform::SecretStoreError::Case::unavailable, "no bus"));
        auto model = WorkspaceModel::openDefault(home.environment());
        EXPECT_TRUE(model->ready());
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_EQ(model->accountSession(), std::nullopt);
    }
    {
        ShellHome home;
        home.secrets->failWith(platform::InMemorySecretStore::Operation::lookup,
                               platform::SecretStoreError(platform::SecretStoreError::Case::locked, "locked"));
        auto model = WorkspaceModel::openDefault(home.environment());
        EXPECT_TRUE(model->ready());
        // The locked case reaches the user as a status number inside the storage message, and the
        // whole text is compared, number included.
        EXPECT_EQ(model->errorMessage(), std::string("本地读写失败：status(-25308)。未保存的草稿会保留，请重试。"));
        EXPECT_EQ(model->accountSession(), std::nullopt);
        model->flushWidgetSnapshot();
        EXPECT_TRUE(std::filesystem::exists(home.snapshotFile()));
    }
}

// Start-up runs in order: load the session, adopt it, then build sync. The two halves stop it at
// different points, and what has changed by then shows how far it got.
TEST(WorkspaceModelStartup, AFailedSessionLoadOrAdoptionEndsStartUpEarly) {
    ShellHome home;
    const auto file = home.dir.path() / "db.sqlite3";
    auto store = std::make_shared<SQLiteTaskStore>(file.string());
    WriteGateway gateway(store, std::make_shared<SystemClock>(), standardNoteWriteHooks(*test::testEngine()));
    // Gives the file something to load, so the empty task list below means that loading was
    // skipped and not that there was nothing to show.
    gateway.createTask("Local", "wsp_macos_local", "local");

    // A stored item that is no session: reported, nothing loaded.
    home.secrets->put({"app.corvelane.account", "session"}, {"label", "not a session"});
    WorkspaceModel::Collaborators collaborators;
    collaborators.store = store;
    collaborators.sessionStore = std::make_shared<KeychainAccountSessionStore>("app.corvelane.account", home.secrets);
    collaborators.workspacePreference = std::make_shared<InMemoryWorkspacePreferenceStore>();
    collaborators.draftJournal = std::make_shared<InMemoryNoteDraftJournal>();
    collaborators.agentTranscriptStore = std::make_shared<InMemoryAgentTranscriptStore>();
    collaborators.bundleIdentifier = "app.corvelane.macos";
    // Built from explicit collaborators so that both halves share one database and differ in the
    // session store alone.
    auto model = WorkspaceModel::make(collaborators, home.environment());
    EXPECT_FALSE(model->ready());
    EXPECT_EQ(model->errorMessage(), std::string("本地读写失败：invalidData。未保存的草稿会保留，请重试。"));
    EXPECT_TRUE(model->tasks().empty());

    // A session whose base URL the sync client refuses: adopted, then stopped.
    collaborators.sessionStore = std::make_shared<InMemoryAccountSessionStore>(sessionFor("wsp_w", "not a url"));
    model = WorkspaceModel::make(collaborators, home.environment());
    EXPECT_FALSE(model->ready());
    EXPECT_TRUE(startsWith(model->errorMessage(), "本地读写失败：invalidBaseURL"));
    // The workspace has already switched although start-up then failed, because adoption comes
    // before the base URL is checked.
    EXPECT_EQ(model->workspaceId(), "wsp_w");
    EXPECT_FALSE(model->hasSyncCoordinator());
    // The task created under wsp_macos_local is now listed under wsp_w, so adoption moved the
    // local rows in the database and the later failure did not undo it.
    EXPECT_EQ(store->listTasks("wsp_w", true).size(), 1u);
}

TEST(WorkspaceModelStartup, EnumerationsReadTheirRawTexts) {
    // The same raw text stands for open among task filters and for active among note filters, so
    // each enumeration needs its own reader.
    EXPECT_EQ(WorkspaceModel::taskFilterFromRawValue("进行中"), WorkspaceModel::TaskFilter::open);
    EXPECT_EQ(WorkspaceModel::noteFilterFromRawValue("进行中"), WorkspaceModel::NoteFilter::active);
    EXPECT_EQ(WorkspaceModel::sectionFromRawValue(""), std::nullopt);
    EXPECT_EQ(WorkspaceModel::sectionFromRawValue("四象限"), WorkspaceModel::Section::quadrant);
    const auto& all = WorkspaceModel::allSections();
    EXPECT_EQ(all.size(), 11u);
    EXPECT_EQ(all.front(), WorkspaceModel::Section::tasks);
    EXPECT_EQ(all.back(), WorkspaceModel::Section::sources);
    // Round trip for each section: a section whose text was changed in one direction only would
    // fail here.
    for (auto section : all) EXPECT_EQ(WorkspaceModel::sectionFromRawValue(WorkspaceModel::toRawValue(section)), section);
    EXPECT_EQ(WorkspaceModel::applicationDisplayName(), "Corvelane");
    // An empty first name counts as present and wins. Only a missing one falls through to the
    // second, and with neither the result is "Corvelane".
    EXPECT_EQ(WorkspaceModel::applicationDisplayName(std::string(""), std::string("Name")), "");
    EXPECT_EQ(WorkspaceModel::applicationDisplayName(std::nullopt, std::string("Name")), "Name");
}

}  // namespace
}  // namespace corvelane
