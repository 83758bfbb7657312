// WorkspaceModel: the application-wide model of the native shell, one per
// process. It owns its own store connection and write gateway and holds what
// the native features show and change: the active workspace's lists, the
// selected section and filter, the note and task being edited, the one
// user-facing error text, the account session and the sync state, the agent
// transcript. Each published field announces its changes (Published.h).
//
// Invariants:
// - Every store call is scoped by `workspaceId`; every write goes through the
//   gateway. The fallback model (start-up failed) has neither and loads
//   nothing; `ready` then stays false.
// - A capture's creation, due date and tags, and a recurring completion with
//   its next instance's tags and memberships, are each one transaction.
// - A model on an override database never reads the keychain or the session
//   text of the user defaults, so it is never joined to the real account.
// - A sync run does its network and store work on a worker thread over a
//   connection of its own; only its outcome comes back to the main context.
//   A cancelled run publishes nothing.
// - Widget snapshots are taken on the main context and written, in order,
//   by a writer thread of the model's own; the last one taken wins.
//
// Threads: main context only, for every member. The model is shared
// (std::shared_ptr) so that a sync run can hold it weakly.
#pragma once

#include "app/sources/calendar/EventKitSource.h"
#include "app/sources/calendar/SystemEventKitProvider.h"
#include "app/shell/Published.h"
#include "app/shell/ShellEnvironment.h"
#include "app/shell/WorkspacePreferenceStore.h"
#include "app/shell/WorkspaceSyncWorker.h"
#include "app/bridge/NoteDraftJournal.h"
#include "app/sources/agent/AgentTranscriptStore.h"
#include "core/account/AccountSession.h"
#include "core/account/AccountSessionStore.h"
#include "core/account/AuthService.h"
#include "core/store/Records.h"
#include "core/store/SmartListRecord.h"
#include "core/syncclient/SyncState.h"

#include <array>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvelane {

class SQLiteTaskStore;
class WriteGateway;

class WorkspaceModel : public std::enable_shared_from_this<WorkspaceModel> {
public:
    static constexpr const char* kLocalWorkspaceId = "wsp_macos_local";
    static constexpr const char* kSessionTextKey = "corvelane.setting.account.session";
    static constexpr std::int64_t kPushBatchSize = 200;
    static constexpr std::int64_t kMaxPullPages = 500;

    enum class Section { tasks, calendar, notes, writer, tags, settings, pomodoro, quadrant, table, agent, sources };
    enum class TaskFilter { all, open, today, completed, unscheduled, overdue, archived };
    enum class NoteFilter { active, archived };

    static const char* toRawValue(Section section);
    static const char* toRawValue(TaskFilter filter);
    static const char* toRawValue(NoteFilter filter);
    static std::optional<Section> sectionFromRawValue(const std::string& raw);
    static std::optional<TaskFilter> taskFilterFromRawValue(const std::string& raw);
    static std::optional<NoteFilter> noteFilterFromRawValue(const std::string& raw);
    static const std::array<Section, 11>& allSections();

    struct NoteConflict {
        std::string id;
        std::string localTitle;
        std::string localBody;
        NoteRecord remote;
        bool operator==(const NoteConflict&) const = default;
    };

    using AuthClientMaker = std::function<std::shared_ptr<AuthService>(const std::string& baseURL)>;

    // The designated initialiser's arguments.
    struct Collaborators {
        std::shared_ptr<SQLiteTaskStore> store;  // absent only for the fallback model
        std::shared_ptr<AccountSessionStore> sessionStore;
        std::shared_ptr<WorkspacePreferenceStore> workspacePreference;
        AuthClientMaker makeAuthClient;
        std::shared_ptr<EventKitSource> eventKitSource;
        // The calendar stores `eventKitSource` reads, for the program's
        // calendar channels; empty when there is no calendar folder.
        SystemEventKitProvider::StoreFactory calendarStores;
        std::shared_ptr<NoteDraftJournalStore> draftJournal;
        std::shared_ptr<AgentTranscriptStore> agentTranscriptStore;
        std::optional<std::string> bundleIdentifier;
    };

    // The application's model: on CORVELANE_NATIVE_DB_PATH (not empty) with
    // in-memory session and workspace stores, else on the channel's file
    // under the data folder with the keychain and the user defaults. Never
    // fails: a store that cannot be opened gives the fallback model.
    static std::shared_ptr<WorkspaceModel> openDefault(ShellEnvironment environment);
    // Runs the start-up sequence; failures end up in `errorMessage`.
    static std::shared_ptr<WorkspaceModel> make(Collaborators collaborators, ShellEnvironment environment);
    // The model of a failed start-up, reporting `error`.
    static std::shared_ptr<WorkspaceModel> makeFallback(std::exception_ptr error, ShellEnvironment environment);

    static std::string applicationSupportDirectoryName(const std::optional<std::string>& bundleIdentifier);
    // The window title: the bundle's display name, else its name, else
    // "Corvelane" (an empty text is kept). This build's bundle names neither.
    static std::string applicationDisplayName(const std::optional<std::string>& displayName = std::nullopt,
                                              const std::optional<std::string>& name = std::nullopt);

    ~WorkspaceModel();

    // ---- Published fields (start values: the start-up sequence) ------------
    Published<std::string> workspaceId{kLocalWorkspaceId};
    Published<Section> section{Section::tasks};
    Published<std::vector<TaskRecord>> tasks;
    Published<std::vector<SmartListRecord>> smartLists;
    Published<std::vector<NoteRecord>> notes;
    Published<std::vector<CustomerRecord>> customers;
    Published<std::vector<MessageRecord>> messages;
    Published<std::vector<AttachmentRecord>> attachments;
    Published<std::vector<LinkRecord>> links;
    Published<std::optional<std::string>> selectedNoteId;
    Published<std::optional<std::string>> selectedTaskId;
    Published<std::string> noteTitle;
    Published<std::string> noteBody;
    Published<bool> isDirty{false};
    Published<bool> isComposing{false};
    Published<bool> hasRecoveredDraft{false};
    Published<std::string> editorReloadToken;
    Published<bool> isTaskComposerPresented{false};
    Published<std::string> taskTitle;
    Published<std::optional<std::string>> errorMessage;
    Published<bool> ready{false};
    Published<SyncState> syncState{SyncState::idle()};
    Published<std::optional<AccountSession>> accountSession;
    Published<bool> authBusy{false};
    Published<bool> appleBusy{false};
    Published<bool> agentBusy{false};
    Published<std::string> agentAssistantMessage;
    Published<std::vector<AgentTranscriptEntry>> agentTranscript;
    Published<std::string> agentConversationId;
    Published<std::optional<std::filesystem::path>> discoveredLegacyDatabase;
    Published<std::optional<NoteConflict>> noteConflict;
    Published<std::string> accountEmail;
    Published<std::string> accountCode;
    Published<std::string> newTagName;
    Published<std::time_t> selectedCalendarDate{0};
    Published<std::string> taskQuery;
    Published<std::string> noteQuery;
    Published<TaskFilter> taskFilter{TaskFilter::open};
    Published<bool> taskSortAscending{true};
    Published<std::optional<std::string>> selectedSmartListId;
    Published<NoteFilter> noteFilter{NoteFilter::active};

    // Installed from outside: the editor's current body and whether an input
    // method composition is under way; called after every reload.
    std::function<std::pair<std::string, bool>()> editorSnapshot;
    std::function<void()> menuBarRefresh;

    // ---- Task and note operations -------------------------------------------
    void toggleTask(const TaskRecord& task);
    void createTask();
    // True when nothing is left unsaved.
    bool save();
    void switchSection(Section section);
    void openTaskFilter(TaskFilter filter);
    void discoverLegacyDatabase(const std::optional<std::filesystem::path>& supportDirectory,
                                const std::optional<std::string>& bundleIdentifier);
    // Puts a stored note into the editor: the base of the next save.
    void editNote(const NoteRecord& note);

    // ---- Account and sync ---------------------------------------------------
    void syncNow();
    // `done` runs on the main context once the run has ended (at once after
    // an early return).
    void syncInBackground(std::function<void()> done = nullptr);

    // ---- Read-only views for the shell and tests ------------------------------
    const std::shared_ptr<SQLiteTaskStore>& store() const { return store_; }
    bool devSandbox() const { return devSandbox_; }
    bool hasSyncCoordinator() const { return syncWorker_ != nullptr; }
    std::shared_ptr<SyncCoordinator> syncCoordinator() const;
    const std::optional<NoteRecord>& savedNote() const { return savedNote_; }
    const std::shared_ptr<EventKitSource>& eventKitSource() const { return eventKitSource_; }
    const SystemEventKitProvider::StoreFactory& calendarStores() const { return calendarStores_; }
    // Waits until every widget snapshot handed to the writer is on disk.
    void flushWidgetSnapshot();

private:
    using SyncWorker = WorkspaceSyncWorker;
    // One started run; cancelling it keeps its outcome from being published.
    struct SyncRun {
        bool cancelled = false;
        void cancel() { cancelled = true; }
    };

    explicit WorkspaceModel(ShellEnvironment environment);
    void giveStartValues();
    void start(Collaborators collaborators);
    // The stored active workspace, else the one with the most live tasks in
    // the model's database file, else the local one.
    std::string startWorkspaceId();

    void reloadWorkspace();
    void report(std::exception_ptr error);
    void restoreAgentTranscript();
    void writeWidgetSnapshot();
    bool ensureAccountSession();
    // Makes the sync client and the coordinator's worker; throws the client's
    // or the worker store's error.
    std::shared_ptr<SyncWorker> makeSyncWorker(const AccountSession& session);
    void runSync(std::shared_ptr<SyncWorker> worker, bool reportErrors, std::shared_ptr<SyncRun> run,
                 std::function<void()> done);
    std::time_t now() const;

    ShellEnvironment environment_;
    std::shared_ptr<AccountSessionStore> sessionStore_;
    std::shared_ptr<WorkspacePreferenceStore> workspacePreference_;
    AuthClientMaker makeAuthClient_;
    std::shared_ptr<EventKitSource> eventKitSource_;
    SystemEventKitProvider::StoreFactory calendarStores_;
    std::shared_ptr<SQLiteTaskStore> store_;
    std::shared_ptr<WriteGateway> gateway_;
    std::shared_ptr<NoteDraftJournalStore> draftJournal_;
    std::shared_ptr<AgentTranscriptStore> agentTranscriptStore_;
    std::optional<NoteRecord> savedNote_;
    std::shared_ptr<SyncRun> syncTask_;
    std::shared_ptr<SyncWorker> syncWorker_;
    bool devSandbox_ = false;
    // Whether the account lookup may go beyond the model's own session store.
    bool mayUseAccount_ = true;
    // Encodes and writes the widget snapshots in the order they were taken,
    // so a large list never holds the main context on the disk.
    std::unique_ptr<SerialQueue> snapshotWriter_;
};

}  // namespace corvelane
