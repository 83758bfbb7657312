// Measures importing an older version's database: a generated legacy file of
// tasks and notes is read and committed into a fresh store through the
// legacy reader and the migration commit (outbox and audit rows included),
// and, in the same run, the same rows are copied by a plain ATTACH plus
// INSERT ... SELECT into a fresh store of the same schema. Each side runs on
// its own new store file in one transaction. Before the last line,
// same_rows_ratio=<ours/raw with the same outbox and audit rows>; the last
// line is ratio=<ours/raw>.
#include "BenchFolder.h"
#include "core/store/StoreConnection.h"
#include "core/services/LegacyDatabaseImporter.h"
#include "core/store/LegacyMigrationGateway.h"
#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteTaskStore.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using corvelane::SQLiteDatabase;
using corvelane::SQLiteTaskStore;
using corvelane::StoreConnection;

// Either row count may be 0, which leaves that table empty; runs has to be at least 1.
struct Options {
    int tasks = 100000;
    int notes = 20000;
    int runs = 1;
};

void usage() {
    std::cout << "usage: legacy_import [--tasks N] [--notes N] [--runs N]\n"
                 "  --tasks N  tasks in the generated legacy file (default 100000)\n"
                 "  --notes N  notes in the generated legacy file (default 20000)\n"
                 "  --runs N   timed imports of each kind; the fastest counts (default 1)\n"
                 "Prints the wall and processor time of our import (read + commit) and of the\n"
                 "raw copy, then ratio=<ours/raw> of the wall times (of the fastest runs).\n";
}

// Every option takes a number, so the value is converted before the name is looked at. An unknown
// name, a missing value or a count out of range gives an empty result, and main then prints the
// usage text and returns 2.
std::optional<Options> readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            std::exit(0);
        }
        if (i + 1 >= argc) return std::nullopt;
        const int value = std::atoi(argv[++i]);
        if (arg == "--tasks") options.tasks = value;
        else if (arg == "--notes") options.notes = value;
        else if (arg == "--runs") options.runs = value;
        else return std::nullopt;
    }
    // Text that isn't a number converts to 0, so `--runs abc` is rejected while `--tasks abc`
    // means no tasks.
    if (options.tasks < 0 || options.notes < 0 || options.runs < 1) return std::nullopt;
    return options;
}

// A legacy file shaped like the older version's: every task column, about a
// third of the tasks completed, a tenth archived, notes with a few hundred
// bytes of markdown.
void writeLegacyFile(const std::string& path, const Options& options) {
    // This connection lasts only for the function, so the file is closed before main asks for its
    // size and the timed sides open it.
    SQLiteDatabase legacy(path);
    // The script ends by opening a transaction that stays open for all the inserts below. Without
    // it SQLite would commit each row separately, and generating the file would take far longer.
    legacy.execute(
        "create table tasks (id text primary key, title text, status text, source text, source_ref text,"
        " created_at text, updated_at text, completed_at text, deleted_at text, revision integer,"
        " description text, priority text, start_at text, scheduled_at text, due_at text, recurrence text,"
        " parent_id text, external_id text);"
        "create table notes (id text primary key, title text, body_markdown text, source text, created_at text,"
        " updated_at text, deleted_at text, revision integer);"
        "begin;");
    for (int i = 0; i < options.tasks; ++i) {
        std::string n = std::to_string(i);
        bool completed = i % 3 == 0;
        // The 18 values are bound by position, so they must follow the column order of the create
        // statement. Row 30 is completed, has a deleted_at, revision 30 % 7 = 2 and low priority;
        // row 1 is open, not deleted, revision 1 and high.
        legacy.run("insert into tasks values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                   {"tsk_legacy_" + n, "Follow up on item " + n, completed ? "completed" : "open", "local", "Legacy",
                    "2024-01-01T08:00:00Z", "2024-01-02T08:00:00Z",
                    completed ? corvelane::SQLiteValue("2024-01-03T08:00:00Z") : corvelane::SQLiteValue(),
                    i % 10 == 0 ? corvelane::SQLiteValue("2024-02-01T08:00:00Z") : corvelane::SQLiteValue(),
                    i % 7, "Some details about task " + n, i % 2 ? "high" : "low", nullptr, "2024-03-01",
                    "2024-03-05", nullptr, nullptr, nullptr});
    }
    // All notes share this filler and differ only in title and heading line. Note 0 has a 10-byte
    // heading line, so its markdown is 310 bytes.
    std::string body(300, 'm');
    for (int i = 0; i < options.notes; ++i) {
        std::string n = std::to_string(i);
        legacy.run("insert into notes values(?,?,?,?,?,?,?,?);",
                   {"nte_legacy_" + n, "Meeting notes " + n, "# Notes " + n + "\n" + body, "local",
                    "2024-01-01T08:00:00Z", "2024-01-02T08:00:00Z",
                    i % 10 == 0 ? corvelane::SQLiteValue("2024-02-01T08:00:00Z") : corvelane::SQLiteValue(), 1});
    }
    // Nothing written above reaches the file for other connections until this commit.
    legacy.execute("commit;");
}

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Processor time of this process: on a loaded machine it shows the work
// done, apart from time spent waiting for a processor or the disk.
double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds are joined into one number: 3 s and 250,000,000 ns give 3.25. Only
    // the difference between two readings is of use, and it covers all threads of the process, so
    // it can exceed the wall time.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Both values are in seconds and come from the same run. main picks the fastest run by wall time
// and takes its processor time along, even if another run used less.
struct Timing {
    double wall = 0;
    double processor = 0;
};

// The store is opened before the clock starts, so creating it is not counted; the two raw copies
// do the same. out is replaced on every run.
Timing ourImport(const std::string& storePath, const std::string& legacyPath, corvelane::LegacyImportSummary& out) {
    SQLiteTaskStore store(storePath);
    auto start = Clock::now();
    double processor = processorSeconds();
    // The legacy file is first read completely into a batch and only then committed, so the time
    // covers both steps one after the other.
    corvelane::LegacyImportBatch batch = corvelane::LegacyDatabaseImporter::read(legacyPath);
    out = corvelane::MigrationGateway(store).commit(batch, "ws_bench");
    // Values in a braced list are evaluated from left to right, so the wall time is taken first.
    // The batch is still alive at this point, so freeing it is not timed.
    return {seconds(start, Clock::now()), processorSeconds() - processor};
}

// The baseline works on the store's own connection, so it fills the same tables with the same
// indexes and constraints as the import. The store itself never sees these statements.
Timing rawCopy(const std::string& storePath, const std::string& legacyPath) {
    SQLiteTaskStore store(storePath);
    SQLiteDatabase& db = StoreConnection::of(store);
    auto start = Clock::now();
    double processor = processorSeconds();
    // Attaching is inside the timed part because it stands for opening the legacy file, which the
    // import's time includes too.
    db.run("attach database ? as legacy;", {legacyPath});
    // The write lock is taken at once instead of at the first insert. The transaction covers the
    // workspace row and both copies, and ends with the commit inside the script below.
    db.execute("begin immediate;");
    // The copied rows all carry workspace_id 'ws_bench', so the row with that id goes in before
    // them.
    db.run("insert into workspaces (id, name, region, created_at, updated_at, revision) "
           "values ('ws_bench', 'Corvelane', 'cn', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z', 0);");
    // Insert and select lists match by position only, so a column added to one has to go in the
    // same place in the other. A null source_ref becomes an empty string, and the legacy notes
    // table has no external_id, so each note's own id fills that column.
    db.execute(
        "insert into tasks(id,workspace_id,title,status,source,external_id,source_ref,created_at,updated_at,"
        "completed_at,deleted_at,revision,description,priority,start_at,scheduled_at,due_at,recurrence,parent_id) "
        "select id,'ws_bench',title,status,source,external_id,coalesce(source_ref,''),created_at,updated_at,"
        "completed_at,deleted_at,revision,description,priority,start_at,scheduled_at,due_at,recurrence,parent_id "
        "from legacy.tasks;"
        "insert into notes(id,workspace_id,title,body_markdown,source,external_id,created_at,updated_at,deleted_at,"
        "revision,created_via) select id,'ws_bench',title,body_markdown,source,id,created_at,updated_at,deleted_at,"
        "revision,'electron-migration' from legacy.notes;"
        "commit;");
    // Read after the script has run its commit, so the cost of making the rows durable is
    // included.
    Timing elapsed{seconds(start, Clock::now()), processorSeconds() - processor};
    // SQLite refuses to detach a database inside a transaction, so this has to follow the commit.
    // The time is already stored, so it isn't counted.
    db.execute("detach database legacy;");
    return elapsed;
}

// The raw copy again, also writing what our import writes besides the rows:
// one outbox and one audit row per task and note, with a JSON payload of the
// same keys built by SQLite and random identifiers. It shows how much of the
// difference is the extra rows themselves rather than the per-row work.
Timing rawCopyWithJournalRows(const std::string& storePath, const std::string& legacyPath) {
    // Each task and each note becomes three rows: itself, one in sync_outbox and one in
    // write_audit. With the default sizes that is 360,000 rows, besides the workspace, against
    // 120,000 in rawCopy.
    SQLiteTaskStore store(storePath);
    SQLiteDatabase& db = StoreConnection::of(store);
    auto start = Clock::now();
    double processor = processorSeconds();
    db.run("attach database ? as legacy;", {legacyPath});
    db.execute("begin immediate;");
    db.run("insert into workspaces (id, name, region, created_at, updated_at, revision) "
           "values ('ws_bench', 'Corvelane', 'cn', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z', 0);");
    // This is SQL text, not a value: it is spliced into the selects below and evaluated for each
    // row, once for the outbox and again for the audit table. The names refer to columns of
    // legacy.tasks, so keys without a column there, such as location and manual_order, are written
    // as null.
    const std::string taskPayload =
        "json_object('completed_at',completed_at,'created_at',created_at,'deleted_at',deleted_at,"
        "'description',description,'due_at',due_at,'external_id',external_id,'id',id,'location',null,"
        "'manual_order',null,'parent_id',parent_id,'priority',priority,'recurrence',recurrence,"
        "'reminder_anchor',null,'reminder_enabled',null,'reminder_offset_minutes',null,'revision',revision,"
        "'scheduled_at',scheduled_at,'source',source,'source_ref',coalesce(source_ref,''),'start_at',start_at,"
        "'status',status,'title',title,'updated_at',updated_at,'workspace_id','ws_bench')";
    // external_id is given the note's id here as well, to agree with the value stored in the
    // copied notes row.
    const std::string notePayload =
        "json_object('body_markdown',body_markdown,'created_at',created_at,'deleted_at',deleted_at,"
        "'external_id',id,'id',id,'revision',revision,'source',source,'title',title,'updated_at',updated_at,"
        "'workspace_id','ws_bench')";
    // The journal rows are selected from the legacy tables, not from the rows just inserted, so
    // their payloads hold the legacy values. randomblob(16) is evaluated per row and yields 32 hex
    // digits, so every journal row gets its own id. All six inserts share the one transaction.
    db.execute(
        "insert into tasks(id,workspace_id,title,status,source,external_id,source_ref,created_at,updated_at,"
        "completed_at,deleted_at,revision,description,priority,start_at,scheduled_at,due_at,recurrence,parent_id) "
        "select id,'ws_bench',title,status,source,external_id,coalesce(source_ref,''),created_at,updated_at,"
        "completed_at,deleted_at,revision,description,priority,start_at,scheduled_at,due_at,recurrence,parent_id "
        "from legacy.tasks;"
        "insert into sync_outbox(id,workspace_id,entity_type,entity_id,operation,payload_json,status,created_at) "
        "select 'out_' || lower(hex(randomblob(16))),'ws_bench','task',id,'upsert'," + taskPayload +
        ",'pending','2026-01-01T00:00:00Z' from legacy.tasks;"
        "insert into write_audit(id,workspace_id,entity_type,entity_id,operation,actor,payload_json,created_at) "
        "select upper(hex(randomblob(16))),'ws_bench','task',id,'import','migration'," + taskPayload +
        ",'2026-01-01T00:00:00Z' from legacy.tasks;"
        "insert into notes(id,workspace_id,title,body_markdown,source,external_id,created_at,updated_at,deleted_at,"
        "revision,created_via) select id,'ws_bench',title,body_markdown,source,id,created_at,updated_at,deleted_at,"
        "revision,'electron-migration' from legacy.notes;"
        "insert into sync_outbox(id,workspace_id,entity_type,entity_id,operation,payload_json,status,created_at) "
        "select 'out_' || lower(hex(randomblob(16))),'ws_bench','note',id,'upsert'," + notePayload +
        ",'pending','2026-01-01T00:00:00Z' from legacy.notes;"
        "insert into write_audit(id,workspace_id,entity_type,entity_id,operation,actor,payload_json,created_at) "
        "select upper(hex(randomblob(16))),'ws_bench','note',id,'import','migration'," + notePayload +
        ",'2026-01-01T00:00:00Z' from legacy.notes;"
        "commit;");
    Timing elapsed{seconds(start, Clock::now()), processorSeconds() - processor};
    // As in rawCopy, this comes after the commit and after the time has been taken.
    db.execute("detach database legacy;");
    return elapsed;
}

// SQLite keeps the -wal and -shm files beside the database, and they belong to that one file, so
// they go with it. remove() doesn't fail on a file that isn't there, which makes the first call of
// a run harmless.
void removeStore(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

}  // namespace

// Returns 2 for bad options and 1 when there is no scratch folder. The ratios are only printed and
// never change the exit code.
int main(int argc, char** argv) {
    auto options = readOptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    const auto scratch = corvelane::bench::scratchFolder("legacy-import");
    if (!scratch) return 1;
    const std::filesystem::path folder = *scratch;
    // The legacy file is written once and read by every run of all three kinds, so they work from
    // the same rows. The store file is deleted and made anew each time.
    const std::string legacyPath = (folder / "legacy.db").string();
    const std::string storePath = (folder / "store.db").string();

    auto generated = Clock::now();
    writeLegacyFile(legacyPath, *options);
    std::cout << "legacy file: " << options->tasks << " tasks, " << options->notes << " notes, "
              << std::filesystem::file_size(legacyPath) / 1024 << " KiB, written in "
              << seconds(generated, Clock::now()) << " s\n";

    Timing ours, raw, rawJournal;
    corvelane::LegacyImportSummary summary;
    // The three kinds take turns within each run instead of being measured in blocks, so a slow
    // spell of the machine is likelier to touch all of them.
    for (int run = 0; run < options->runs; ++run) {
        // The previous side has already filled this file with the same ids, so every side needs a
        // new one; otherwise the import would meet existing rows and the raw inserts would
        // collide.
        removeStore(storePath);
        Timing oursRun = ourImport(storePath, legacyPath, summary);
        removeStore(storePath);
        Timing rawRun = rawCopy(storePath, legacyPath);
        removeStore(storePath);
        Timing rawJournalRun = rawCopyWithJournalRows(storePath, legacyPath);
        // The first run is taken as it is because a Timing starts at 0, and no measured time would
        // be below that. Wall times of 2.0, 1.5 and 1.8 s leave the second run, with its own
        // processor time.
        if (run == 0 || oursRun.wall < ours.wall) ours = oursRun;
        if (run == 0 || rawRun.wall < raw.wall) raw = rawRun;
        if (run == 0 || rawJournalRun.wall < rawJournal.wall) rawJournal = rawJournalRun;
    }
    std::filesystem::remove_all(folder);

    // The summary is the one from the last import, not necessarily the fastest; each run imports
    // the same file into an empty store.
    std::cout << "imported: " << summary.importedTasks << " tasks, " << summary.importedNotes << " notes, skipped "
              << summary.skippedExisting << "\n";
    std::printf("ours (read + commit with outbox and audit rows): %.3f s wall, %.3f s processor\n", ours.wall,
                ours.processor);
    std::printf("raw (attach + insert ... select): %.3f s wall, %.3f s processor\n", raw.wall, raw.processor);
    std::printf("raw with outbox and audit rows built in SQL: %.3f s wall, %.3f s processor (ours/that %.2f)\n",
                rawJournal.wall, rawJournal.processor, rawJournal.wall > 0 ? ours.wall / rawJournal.wall : 0.0);
    std::printf("processor ratio=%.2f\n", raw.processor > 0 ? ours.processor / raw.processor : 0.0);
    std::printf("same_rows_ratio=%.2f\n", rawJournal.wall > 0 ? ours.wall / rawJournal.wall : 0.0);
    std::printf("ratio=%.2f\n", raw.wall > 0 ? ours.wall / raw.wall : 0.0);
    return 0;
}
