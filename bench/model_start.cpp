// How long the workspace model takes from openDefault() to `ready` over a
// channel database of 10,000 tasks and 2,000 notes, against reading the same
// seven lists through a plain store on the same file in the same run (the
// floor: start-up adds the gateway, the transcript, the widget snapshot and
// the legacy search). Each side runs a few times; the medians are printed,
// `ratio=` last. Everything lives in a temporary data home, removed at the
// end; no keyring or network is touched.
#include "BenchEngine.h"
#include "BenchFolder.h"
#include "BenchStats.h"

#include "app/shell/WorkspaceModel.h"
#include "core/account/InMemoryAccountSessionStore.h"
#include "core/base/Clock.h"
#include "core/base/TimeText.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace corvelane;

namespace {

// Seeds a database once, then lets WorkspaceModel::openDefault and readSevenLists take turns on
// that same file. The seeding store and gateway live in a scope of their own, so they are gone
// before the first timing. The environment given to the model has fixed clocks, in-memory sessions
// and this queue, which discards what is posted to it, so posted work never runs or adds to the
// time. A failure in either side is thrown to the one handler, and the cleanup after it runs in
// both cases.
class DroppingMainQueue final : public MainQueue {
public:
    void post(std::function<void()>) override {}
};

// Seeding and the plain reads both use this id, and the model must open the same workspace: with
// another one it would not show the 10,000 tasks checked at the end.
constexpr const char* kWorkspace = "wsp_macos_local";

// Returns the sum of the list sizes, which lets the caller verify the reads. With this seed that
// is 10,000 tasks plus 2,000 notes, the other five lists being empty.
std::size_t readSevenLists(SQLiteTaskStore& store) {
    std::size_t rows = store.listTasks(kWorkspace, true).size();
    rows += store.listSmartLists(kWorkspace, false).size();
    rows += store.listNotes(kWorkspace, true).size();
    rows += store.listCustomers(kWorkspace, true).size();
    rows += store.listMessages(kWorkspace, std::nullopt, true).size();
    rows += store.listAttachments(kWorkspace, std::nullopt, true).size();
    rows += store.listLinks(kWorkspace, std::nullopt, std::nullopt, true).size();
    return rows;
}

}  // namespace

int main() {
    const auto scratch = bench::scratchFolder("model-start");
    if (!scratch) return 1;
    const fs::path home = *scratch;
    int status = 0;
    try {
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        // The environment below carries no database path, so the file has to lie where openDefault
        // looks for it under XDG_DATA_HOME.
        const fs::path databasePath = home / "data" / "Corvelane Native" / "corvelane.sqlite3";
        fs::create_directories(databasePath.parent_path());
        {
            auto store = std::make_shared<SQLiteTaskStore>(databasePath.string());
            WriteGateway gateway(store, std::make_shared<FixedClock>("2026-03-01T09:00:00Z"), standardNoteWriteHooks(*bench::benchEngine()));
            // One transaction around all 12,000 creations spares the seeding a commit for each
            // record.
            store->transaction([&] {
                for (int i = 0; i < 10000; ++i) gateway.createTask("Task " + std::to_string(i), kWorkspace, "local");
                for (int i = 0; i < 2000; ++i) {
                    // The bodies are plain sentences without checklist lines, in keeping with the
                    // exact task count expected later.
                    gateway.createNote("Note " + std::to_string(i), "Body of note " + std::to_string(i), kWorkspace,
                                       false, false);
                }
            });
        }

        ShellEnvironment environment;
        environment.mainQueue = std::make_shared<DroppingMainQueue>();
        environment.engine = bench::benchEngine();
        environment.appGroup = std::make_shared<FixedAppGroupContainer>(home / "group");
        fs::create_directories(home / "group");
        environment.bundle = [] { return BundleInfo{std::string("app.corvelane.macos"), std::nullopt}; };
        // Every call hands out a new, empty session store, so no run finds a session left by an
        // earlier one.
        environment.keychain = [](const std::string&) -> std::shared_ptr<AccountSessionStore> {
            return std::make_shared<InMemoryAccountSessionStore>();
        };
        environment.clock = std::make_shared<FixedClock>("2026-03-01T09:00:00Z");
        environment.standardDefaults =
            std::make_shared<UserDefaults>(home / "config" / "defaults.json", unixSecondsOf(environment.clock));
        environment.legacySupportDirectory = home / "legacy";
        // The same instant as the clock above and the seeding clock, so results do not depend on
        // the day the benchmark runs.
        environment.now = [] { return static_cast<std::time_t>(*parseUTCTimeText("2026-03-01T09:00:00Z")); };

        constexpr int kRuns = 5;
        std::vector<double> modelTimes;
        std::vector<double> listTimes;
        std::size_t modelTasks = 0;
        std::size_t listRows = 0;
        for (int run = 0; run < kRuns; ++run) {
            auto start = std::chrono::steady_clock::now();
            auto model = WorkspaceModel::openDefault(environment);
            // Checked within the timed span: an opening that failed early must not pass for a fast
            // one.
            if (!model->ready()) throw std::runtime_error(model->errorMessage().value_or("the model is not ready"));
            modelTimes.push_back(bench::millisecondsSince(start));
            modelTasks = model->tasks().size();
            // Released before the other side starts, so that the model's teardown is in neither
            // figure.
            model.reset();

            start = std::chrono::steady_clock::now();
            // Opening the store is part of the measurement, as the model has to open the file too.
            // The object closes at the end of each round.
            SQLiteTaskStore store(databasePath.string());
            listRows = readSevenLists(store);
            listTimes.push_back(bench::millisecondsSince(start));
        }
        if (modelTasks != 10000 || listRows != 12000) throw std::runtime_error("the lists are not the ones written");
        const double model = bench::median(modelTimes);
        const double lists = bench::median(listTimes);
        std::printf("openDefault() to ready (10000 tasks, 2000 notes): %8.1f ms\n", model);
        std::printf("store open + seven lists on the same file:       %8.1f ms\n", lists);
        // 300 ms for the model against 200 ms for the lists would print 1.500.
        std::printf("ratio=%.3f\n", model / lists);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "model_start failed: %s\n", error.what());
        status = 1;
    }
    // Placed after the handler so the folder goes on success and on failure alike; by then the
    // stores and the model of the try block are destroyed.
    fs::remove_all(home);
    return status;
}
