/*
 * Builds the application's model, runs its start-up and maps sections and filters to their raw
 * texts. openDefault opens the store and chooses the collaborators, and make constructs the model
 * and runs start on them; if the store does not open, makeFallback gives a model without store or
 * gateway. start settles the workspace, then reads the session, then loads the lists, because the
 * session can change the workspace the lists belong to. A failure it reports and returns on leaves
 * ready false, and the caller still gets a model.
 */
#include "app/shell/WorkspaceModel.h"

#include "app/bridge/NativeIntegrationStore.h"
#include "app/shell/ErrorReport.h"
#include "app/shell/WorkspaceSyncWorker.h"
#include "app/sources/agent/AgentTranscriptRestore.h"
#include "app/sources/calendar/MockEventKitProvider.h"
#include "app/sources/calendar/SystemEventKitProvider.h"
#include "core/account/AuthV1Client.h"
#include "core/account/AuthV1Error.h"
#include "core/account/InMemoryAccountSessionStore.h"
#include "core/account/KeychainAccountSessionStore.h"
#include "core/account/KeychainError.h"
#include "core/base/Clock.h"
#include "core/base/Identifiers.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"

#include <stdexcept>

namespace corvelane {

namespace {

// Compares the whole text exactly; an unknown text gives no value rather than a default, which
// leaves the choice to the caller.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<std::pair<Enum, const char*>, N>& table, const std::string& raw) {
    for (const auto& [value, text] : table) {
        if (raw == text) return value;
    }
    return std::nullopt;
}

// An enumerator without a table entry gives an empty text, so a new one must be added to its table
// as well.
template <typename Enum, std::size_t N>
const char* toRaw(const std::array<std::pair<Enum, const char*>, N>& table, Enum value) {
    for (const auto& [entry, text] : table) {
        if (entry == value) return text;
    }
    return "";
}

using S = WorkspaceModel::Section;
using TF = WorkspaceModel::TaskFilter;
using NF = WorkspaceModel::NoteFilter;

// These texts serve both directions, so changing one makes the former text unreadable to
// sectionFromRawValue. The order here is the order of allSections. The size must match the
// entries: a shortfall would be filled with null texts, which the comparison in fromRaw cannot
// take.
constexpr std::array<std::pair<S, const char*>, 11> kSections{{
    {S::tasks, "任务"}, {S::calendar, "日历"}, {S::notes, "笔记"}, {S::writer, "写作"},
    {S::tags, "标签"}, {S::settings, "设置"}, {S::pomodoro, "专注"}, {S::quadrant, "四象限"},
    {S::table, "表格"}, {S::agent, "捕捉"}, {S::sources, "来源"},
}};
constexpr std::array<std::pair<TF, const char*>, 7> kTaskFilters{{
    {TF::all, "全部"}, {TF::open, "进行中"}, {TF::today, "今天"}, {TF::completed, "已完成"},
    {TF::unscheduled, "未排期"}, {TF::overdue, "逾期"}, {TF::archived, "已归档"},
}};
// Both texts also occur among the task filters; separate tables keep one text from being read as
// the wrong enum.
constexpr std::array<std::pair<NF, const char*>, 2> kNoteFilters{{{NF::active, "进行中"}, {NF::archived, "已归档"}}};

// Rethrows the held error to learn its type, so the pointer must not be null. Only a KeychainError
// of the status case with the locked code counts; every other error gives false.
bool isLockedKeychain(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const KeychainError& failure) {
        return failure.errorCase() == KeychainError::Case::status && failure.code() == KeychainError::kLocked;
    } catch (...) {
        return false;
    }
}

}  // namespace

const char* WorkspaceModel::toRawValue(Section section) { return toRaw(kSections, section); }
const char* WorkspaceModel::toRawValue(TaskFilter filter) { return toRaw(kTaskFilters, filter); }
const char* WorkspaceModel::toRawValue(NoteFilter filter) { return toRaw(kNoteFilters, filter); }
std::optional<WorkspaceModel::Section> WorkspaceModel::sectionFromRawValue(const std::string& raw) {
    return fromRaw(kSections, raw);
}
std::optional<WorkspaceModel::TaskFilter> WorkspaceModel::taskFilterFromRawValue(const std::string& raw) {
    return fromRaw(kTaskFilters, raw);
}
std::optional<WorkspaceModel::NoteFilter> WorkspaceModel::noteFilterFromRawValue(const std::string& raw) {
    return fromRaw(kNoteFilters, raw);
}
const std::array<WorkspaceModel::Section, 11>& WorkspaceModel::allSections() {
    // Built from the table on the first call and kept for the process, so the returned reference
    // stays valid.
    static const std::array<Section, 11> all = [] {
        std::array<Section, 11> sections{};
        for (std::size_t i = 0; i < kSections.size(); ++i) sections[i] = kSections[i].first;
        return sections;
    }();
    return all;
}

std::string WorkspaceModel::applicationSupportDirectoryName(const std::optional<std::string>& bundleIdentifier) {
    return NativeIntegrationStore::channelFolderName(bundleIdentifier);
}

std::string WorkspaceModel::applicationDisplayName(const std::optional<std::string>& displayName,
                                                  const std::optional<std::string>& name) {
    if (displayName) return *displayName;
    if (name) return *name;
    return "Corvelane";
}

WorkspaceModel::WorkspaceModel(ShellEnvironment environment) : environment_(std::move(environment)) {
    // Checks the member, since the parameter has been moved from. It must come before
    // giveStartValues, which calls the environment's now.
    if (!environment_.clock || !environment_.now) throw std::invalid_argument("A workspace model needs a clock.");
    giveStartValues();
}

WorkspaceModel::~WorkspaceModel() {
    // Cancelled before the flush, which may wait; the run only gets a mark here and is not waited
    // for.
    if (syncTask_) syncTask_->cancel();
    // The last snapshot taken still reaches the disk.
    flushWidgetSnapshot();
}

// Called by the constructor, so the fallback model, which never passes through start, has these
// values too.
void WorkspaceModel::giveStartValues() {
    editorReloadToken.set(uuidLowercase());
    agentConversationId.set(newAgentConversationId());
    selectedCalendarDate.set(now());
}

std::time_t WorkspaceModel::now() const { return environment_.now(); }

std::shared_ptr<SyncCoordinator> WorkspaceModel::syncCoordinator() const {
    return syncWorker_ ? syncWorker_->coordinator() : nullptr;
}

std::shared_ptr<WorkspaceModel> WorkspaceModel::make(Collaborators collaborators, ShellEnvironment environment) {
    // The constructor is private, which rules out std::make_shared. start runs only once a
    // shared_ptr owns the model, as shared_from_this and weak_from_this do not work inside the
    // constructor.
    std::shared_ptr<WorkspaceModel> model(new WorkspaceModel(std::move(environment)));
    model->start(std::move(collaborators));
    return model;
}

// Fills the collaborators with in-memory and empty ones and skips start, so no store is set and
// ready stays false. The client maker throws on each call, so no account client can come from this
// model.
std::shared_ptr<WorkspaceModel> WorkspaceModel::makeFallback(std::exception_ptr error, ShellEnvironment environment) {
    std::shared_ptr<WorkspaceModel> model(new WorkspaceModel(std::move(environment)));
    model->sessionStore_ = std::make_shared<InMemoryAccountSessionStore>();
    model->workspacePreference_ = std::make_shared<InMemoryWorkspacePreferenceStore>();
    model->makeAuthClient_ = [](const std::string&) -> std::shared_ptr<AuthService> {
        throw AuthV1Error::invalidBaseURL();
    };
    model->draftJournal_ = std::make_shared<InMemoryNoteDraftJournal>();
    model->agentTranscriptStore_ = std::make_shared<InMemoryAgentTranscriptStore>();
    model->eventKitSource_ = std::make_shared<EventKitSource>(
        std::make_shared<MockEventKitProvider>(std::vector<AppleReminderRecord>{}, std::vector<AppleCalendarRecord>{}));
    model->mayUseAccount_ = false;
    model->report(error);
    return model;
}

void WorkspaceModel::start(Collaborators collaborators) {
    sessionStore_ = std::move(collaborators.sessionStore);
    workspacePreference_ = std::move(collaborators.workspacePreference);
    makeAuthClient_ = std::move(collaborators.makeAuthClient);
    eventKitSource_ = std::move(collaborators.eventKitSource);
    calendarStores_ = std::move(collaborators.calendarStores);
    store_ = std::move(collaborators.store);
    draftJournal_ = std::move(collaborators.draftJournal);
    agentTranscriptStore_ = std::move(collaborators.agentTranscriptStore);
    // openDefault clears the keychain maker for an override database, so such a model gets false
    // here.
    mayUseAccount_ = static_cast<bool>(environment_.keychain);

    const auto& bundleIdentifier = collaborators.bundleIdentifier;
    devSandbox_ = bundleIdentifier && bundleIdentifier->find(".dev") != std::string::npos;
    // Needs the preference and the store assigned above, as it asks both.
    workspaceId.set(startWorkspaceId());
    if (store_) {
        // This error is not reported on the model but leaves through make; the hooks below
        // dereference the engine.
        if (!environment_.engine) throw std::invalid_argument("A workspace model over a store needs a core engine.");
        gateway_ = std::make_shared<WriteGateway>(store_, environment_.clock,
                                                  standardNoteWriteHooks(*environment_.engine));
    }

    std::optional<AccountSession> session;
    try {
        session = sessionStore_->load();
    } catch (...) {
        // A locked keyring is told to the user but does not keep the local
        // workspace from loading; the next sync asks again.
        report(std::current_exception());
        // Any other load error ends the start-up here, before the lists are loaded. With a locked
        // keyring the session stays empty, so adoption and the sync worker are skipped and loading
        // goes on.
        if (!isLockedKeychain(std::current_exception())) return;
    }
    accountSession.set(session);
    // A development bundle publishes its session but keeps its own workspace and gets no sync
    // worker here.
    if (session && !devSandbox_ && store_) {
        try {
            store_->adoptWorkspace(kLocalWorkspaceId, session->workspaceId);
        } catch (...) {
            report(std::current_exception());
            return;
        }
        // Set only after the adoption succeeded; if that throws, the model keeps the workspace it
        // started with. If saving the preference or making the worker fails below, the new id
        // stays set although start-up ends.
        workspaceId.set(session->workspaceId);
        try {
            workspacePreference_->save(session->workspaceId);
            syncWorker_ = makeSyncWorker(*session);
        } catch (...) {
            report(std::current_exception());
            return;
        }
    }

    restoreAgentTranscript();
    try {
        reloadWorkspace();
    } catch (...) {
        report(std::current_exception());
        return;
    }
    const BundleInfo bundle = environment_.bundle ? environment_.bundle() : BundleInfo::main();
    discoverLegacyDatabase(environment_.legacySupportDirectory, bundle.identifier);
    // Comes last, so it tells that the lists were loaded; it does not promise a session or a sync
    // worker.
    ready.set(true);
}

std::string WorkspaceModel::startWorkspaceId() {
    // A stored choice wins without a look at the database, so detection runs only until a choice
    // has been saved.
    if (auto stored = workspacePreference_->load()) return *stored;
    // Nothing chosen yet: the workspace the program's other connections
    // (the bridge, the shortcuts) detect in the same file, so the window,
    // the menu and the widget all show one workspace.
    if (store_) {
        const BundleInfo bundle = environment_.bundle ? environment_.bundle() : BundleInfo::main();
        if (auto detected = NativeIntegrationStore::detectPopulatedWorkspaceId(store_->databasePath(), {}, bundle)) {
            return *detected;
        }
    }
    return kLocalWorkspaceId;
}

std::shared_ptr<WorkspaceModel> WorkspaceModel::openDefault(ShellEnvironment environment) {
    const BundleInfo bundle = environment.bundle ? environment.bundle() : BundleInfo::main();
    const auto override = NativeIntegrationStore::databaseOverride(environment.variables);
    std::shared_ptr<SQLiteTaskStore> store;
    // Only the opening is guarded. The environment is still whole in the handler, because nothing
    // has been moved out of it yet, and so can go to the fallback model.
    try {
        store = NativeIntegrationStore::open(environment.variables, bundle);
    } catch (...) {
        return makeFallback(std::current_exception(), std::move(environment));
    }

    // A copy of the pointer, taken before the override branch clears the environment's own: the
    // draft journal and the transcript store are still chosen by it.
    auto defaults = environment.standardDefaults;
    Collaborators collaborators;
    collaborators.store = store;
    // The calendar and reminder files beside the database (or where
    // CORVELANE_CALENDAR_DIR says).
    collaborators.calendarStores = SystemEventKitProvider::folderStores(store->databasePath(), environment.clock);
    collaborators.eventKitSource =
        std::make_shared<EventKitSource>(std::make_shared<SystemEventKitProvider>(collaborators.calendarStores));
    // Captures the URL session by value, since the maker is called after this function's
    // environment has been moved into the model.
    collaborators.makeAuthClient = [session = environment.urlSession](const std::string& baseURL) {
        return std::shared_ptr<AuthService>(std::make_shared<AuthV1Client>(baseURL, session));
    };
    collaborators.bundleIdentifier = bundle.identifier;
    if (defaults) {
        collaborators.draftJournal = std::make_shared<UserDefaultsNoteDraftJournal>(defaults);
        collaborators.agentTranscriptStore =
            std::make_shared<UserDefaultsAgentTranscriptStore>(*defaults, agentTranscriptKeyPrefix);
    } else {
        collaborators.draftJournal = std::make_shared<InMemoryNoteDraftJournal>();
        collaborators.agentTranscriptStore = std::make_shared<InMemoryAgentTranscriptStore>();
    }
    if (override) {
        // An override database is a test or scripted run: it keeps its own
        // empty session and workspace choice and never meets the real account.
        collaborators.sessionStore = std::make_shared<InMemoryAccountSessionStore>();
        collaborators.workspacePreference = std::make_shared<InMemoryWorkspacePreferenceStore>();
        // Both must be cleared before make takes the environment, because the model later consults
        // its own copy.
        environment.keychain = nullptr;
        environment.standardDefaults = nullptr;
    } else {
        // The same ".dev" test as in start, so a development bundle reads its session from a
        // separate keychain service. Without a keychain maker the session lives in memory and
        // starts empty.
        const bool development = bundle.identifier && bundle.identifier->find(".dev") != std::string::npos;
        const std::string service = development ? KeychainAccountSessionStore::kDevelopmentService
                                                : KeychainAccountSessionStore::kReleaseService;
        collaborators.sessionStore = environment.keychain ? environment.keychain(service)
                                                          : std::make_shared<InMemoryAccountSessionStore>();
        if (defaults) {
            collaborators.workspacePreference = std::make_shared<UserDefaultsWorkspacePreferenceStore>(defaults);
        } else {
            collaborators.workspacePreference = std::make_shared<InMemoryWorkspacePreferenceStore>();
        }
    }
    return make(std::move(collaborators), std::move(environment));
}

}  // namespace corvelane
