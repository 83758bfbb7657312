// Measures "load_database_snapshot", the bridge's largest reply, on a
// workspace of 10,000 tasks, 2,000 notes of about 1 KB with task mentions,
// 300 tags on 5,000 entities and 30 smart lists with 1,000 memberships:
// through the intake, the database queue, the reply's serialisation and the
// fake view, against the same store reads made directly on this thread on
// a second connection (no rows built, nothing written), alternating, in the
// same run. Prints snapshot_ms=<median of 10 round trips> and last
// ratio=<bridge/reads> of the medians. Targets: under 500 ms, ratio at most 3.
#include "BenchEngine.h"
#include "BenchFolder.h"
#include "core/store/StoreConnection.h"
#include "BenchStats.h"
#include "app/bridge/ReactNativeBridge.h"
#include "core/services/SmartListNoteMembers.h"
#include "core/services/SmartListWrites.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/services/TaskQuadrants.h"
#include "fakes/FakeWebView.h"
#include "fakes/ManualMainQueue.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace corvelane;
namespace fs = std::filesystem;

namespace {

// Seeding and reading both use this workspace id, as does the bridge made in main, so all three
// see the same rows.
constexpr const char* kWorkspace = "bench";
constexpr int kTasks = 10000;
constexpr int kNotes = 2000;
constexpr int kTags = 300;
// The first kNotes of these are the notes and the rest are tasks, so 5000 gives 2000 tagged notes
// and 3000 tagged tasks.
constexpr int kTaggedEntities = 5000;
constexpr int kLists = 30;
constexpr int kMemberships = 1000;

std::string taskId(int i) { return "tsk_bench_" + std::to_string(i); }

// Both links stay within the seeded ids through the modulo: note 1999 mentions tasks 1999 and
// 3993, since 13993 % 10000 is 3993. The filler sentence is 63 bytes and is added until the body
// reaches 1000, so a body ends between 1000 and 1062 bytes.
std::string noteBody(int i) {
    std::string body = "# Meeting " + std::to_string(i) + "\n\n";
    body += "Follow up on [the call](pavrone://task/" + taskId(i % kTasks) + ") and corvelane/task/" +
            taskId((i * 7) % kTasks) + ".\n";
    while (body.size() < 1000) body += "Notes about the quarterly plan, the budget and the next steps. ";
    return body;
}

// Fills the store in three steps that must keep their order: the workspace, tasks, notes and tags
// in one transaction, then the smart lists through the gateway, then the memberships, which need
// the ids the lists were given. The gateway must write to the same store as the one passed beside
// it.
void seed(SQLiteTaskStore& store, WriteGateway& gateway) {
    const std::string now = "2026-01-01T00:00:00Z";
    // One transaction holds all the plain rows, so SQLite commits once instead of once for each of
    // some 17,300 inserts.
    store.transaction([&] {
        store.ensureWorkspace(kWorkspace, now);
        for (int i = 0; i < kTasks; ++i) {
            TaskRecord task;
            task.id = taskId(i);
            task.workspaceId = kWorkspace;
            task.title = "Prepare the report " + std::to_string(i);
            task.source = "local";
            task.sourceRef = "Local";
            task.createdAt = now;
            task.updatedAt = now;
            // Due dates and descriptions fall on different strides, so the rows vary: task 15 has
            // both, task 3 only a due date, task 1 neither.
            if (i % 3 == 0) task.dueAt = "2026-02-01T09:00:00Z";
            if (i % 5 == 0) task.description = "Details of task " + std::to_string(i);
            store.insertTask(task);
        }
        for (int i = 0; i < kNotes; ++i) {
            NoteRecord note;
            note.id = "nte_bench_" + std::to_string(i);
            note.workspaceId = kWorkspace;
            note.title = "Meeting " + std::to_string(i);
            note.bodyMarkdown = noteBody(i);
            note.source = "local";
            note.createdAt = now;
            note.updatedAt = now;
            store.insertNote(note);
        }
        // Tags and their assignments are written as SQL on the store's own connection, so they
        // belong to the transaction that is open here.
        auto& db = StoreConnection::of(store);
        for (int i = 0; i < kTags; ++i) {
            db.run("insert into tags (id, workspace_id, name, created_at, updated_at, revision) values (?, ?, ?, ?, ?, 0);",
                   {"tag_bench_" + std::to_string(i), kWorkspace, "tag" + std::to_string(i), now, now});
        }
        for (int i = 0; i < kTaggedEntities; ++i) {
            // Numbers below kNotes stand for notes, the others for the task of the same number.
            // Each entity gets a single tag: entity 2000 is task 2000 with tag 200. Tags 0 to 199
            // end up with 17 entities, the rest with 16.
            const bool note = i < kNotes;
            db.run("insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at, revision) "
                   "values (?, ?, ?, ?, ?, ?, 0);",
                   {"etg_bench_" + std::to_string(i), kWorkspace, note ? "note" : "task",
                    note ? "nte_bench_" + std::to_string(i) : taskId(i), "tag_bench_" + std::to_string(i % kTags),
                    now});
        }
    });
    std::vector<SmartListRecord> lists;
    for (int i = 0; i < kLists; ++i) {
        // The returned records are kept because the membership loop needs the id of each list.
        lists.push_back(createSmartList(gateway, "List " + std::to_string(i), {}, std::nullopt,
                                        SmartListOperator::and_, i % 4 == 0, std::nullopt, i, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, kWorkspace));
    }
    store.transaction([&] {
        for (int i = 0; i < kMemberships; ++i) {
            // Steps of nine give distinct tasks from 0 to 8991, all of them seeded. As 30 is a
            // multiple of 10, the flag i % 10 == 0 follows the list: lists 0, 10 and 20 get it on
            // every call, 100 in total, and the other lists never do.
            setSmartListMembership(store, lists[i % kLists].id, taskId(i * 9), i % 10 == 0, std::nullopt, kWorkspace,
                                   now);
        }
    });
}

// What the snapshot asks of the store, without building a row.
std::size_t directReads(SQLiteTaskStore& store) {
    // The sum is printed as records_read. It mixes the sizes of the results with the archived task
    // count, which is added as a value and not as rows read.
    std::size_t count = 0;
    count += store.listTasks(kWorkspace, false).size();
    count += store.listNotes(kWorkspace, false).size();
    const auto lists = store.listSmartLists(kWorkspace, false);
    count += lists.size();
    // Memberships are asked for list by list, so this costs one call for each of the 30 lists.
    for (const auto& list : lists) count += smartListMemberships(store, list.id, kWorkspace).size();
    count += static_cast<std::size_t>(store.archivedCounts(kWorkspace).tasks);
    count += store.listTags(kWorkspace).size();
    count += store.listEntityTags(kWorkspace).size();
    count += store.listLinks(kWorkspace, std::nullopt, std::nullopt, false).size();
    count += listReactSmartListNoteMembers(store, kWorkspace).size();
    count += listReactSmartListNoteExclusions(store, kWorkspace).size();
    count += listReactSmartListAtomRefs(store, kWorkspace).size();
    count += listReactTaskQuadrants(store, kWorkspace).size();
    return count;
}

}  // namespace

int main() {
    const auto scratch = bench::scratchFolder("snapshot");
    if (!scratch) return 1;
    const fs::path folder = *scratch;
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    // Started before the engine and the store are made, so seed_s includes their setup as well as
    // the seeding.
    const auto started = std::chrono::steady_clock::now();

    // The benchmark's own engine and database queue, as the program's root
    // makes them; they go after the bridge.
    const std::shared_ptr<CoreEngine> engine = bench::benchEngine();
    auto databaseQueue = std::make_shared<SerialQueue>(ReactNativeBridge::kDatabaseQueueLabel);
    auto store = std::make_shared<SQLiteTaskStore>((folder / "bench.sqlite3").string());
    {
        // The gateway lives only in this block, so the seeding is finished and the gateway gone
        // before the bridge is made over the same store.
        WriteGateway gateway(store, std::make_shared<SystemClock>(), standardNoteWriteHooks(*engine));
        seed(*store, gateway);
    }
    const double seedSeconds = bench::secondsSince(started);
    // Opened after the seeding has committed, on the same file, so the direct reads find the same
    // rows without sharing the bridge's connection.
    auto directStore = std::make_shared<SQLiteTaskStore>((folder / "bench.sqlite3").string());

    auto queue = std::make_shared<test::ManualMainQueue>();
    auto view = std::make_shared<test::FakeWebView>();
    std::size_t delivered = 0;
    std::size_t replyBytes = 0;
    // Runs when a reply script reaches the view; the rise of the counter is what ends a round
    // trip.
    view->setSink([&](const std::string& script) {
        ++delivered;
        replyBytes = script.size();
    });
    BridgeServices services;
    services.mainQueue = queue;
    services.databaseQueue = databaseQueue;
    services.engine = engine;
    services.clock = std::make_shared<SystemClock>();
    auto bridge = ReactNativeBridge::create(store, std::string(kWorkspace), services);

    // Sends one request and drives the main queue by hand until its reply has arrived. Only one
    // request is under way at a time, so any rise of the counter belongs to it.
    auto roundTrip = [&] {
        const std::size_t before = delivered;
        const auto start = std::chrono::steady_clock::now();
        bridge->receive(R"({"id":"s","channel":"load_database_snapshot","payload":{}})", view);
        // A pump may run work that delivers nothing, so the loop tests the counter and not the
        // pump: with before at 3, it ends once the counter reads 4.
        while (delivered == before) {
            queue->waitForWork();
            queue->pump();
        }
        return bench::millisecondsSince(start);
    };

    // One unrecorded pass on each side, so that neither median includes the first use of its
    // connection.
    roundTrip();  // warm-up
    directReads(*directStore);
    std::vector<double> throughBridge, direct;
    std::size_t readCount = 0;
    // Taking the two sides in turn lets a change in the machine's load touch both. With ten
    // samples, each median is the mean of the fifth and sixth in order.
    for (int i = 0; i < 10; ++i) {
        throughBridge.push_back(roundTrip());
        const auto start = std::chrono::steady_clock::now();
        readCount = directReads(*directStore);
        direct.push_back(bench::millisecondsSince(start));
    }
    const double bridgeMedian = bench::median(throughBridge);
    const double directMedian = bench::median(direct);

    // The order matters: the bridge is released first, the empty task then waits for whatever the
    // serial queue still holds, and the pump runs what that work posted back. Only then are both
    // connections closed and the folder removed.
    bridge.reset();
    databaseQueue->sync([] {});
    queue->pump();
    directStore.reset();
    store.reset();
    // With an error code passed in, a failed removal does not throw and the figures are still
    // printed.
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    std::printf("tasks=%d notes=%d tags=%d tagged_entities=%d smart_lists=%d memberships=%d\n", kTasks, kNotes,
                kTags, kTaggedEntities, kLists, kMemberships);
    std::printf("seed_s=%.2f reply_bytes=%zu records_read=%zu\n", seedSeconds, replyBytes, readCount);
    std::printf("reads_ms=%.1f\n", directMedian);
    std::printf("elapsed_s=%.2f\n", bench::secondsSince(started));
    std::printf("snapshot_ms=%.1f\n", bridgeMedian);
    // The targets are not enforced: the program returns 0 whatever the figures. Medians of 240 ms
    // and 100 ms print 2.400.
    std::printf("ratio=%.3f\n", bridgeMedian / directMedian);
    return 0;
}
