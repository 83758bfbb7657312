// Measures task creation through the write gateway against the bare cost of
// the same rows in SQLite.
//
// "ours": N createTask calls on a file database, each its own transaction
// with the workspace upsert, the task row, its history, audit and outbox rows.
// "raw": on a second file with the same schema and the same pragmas, N
// transactions of the four INSERTs (task, history, audit, outbox) through the
// SQLite C interface, prepared once and rebound, with the values (random
// identifiers of the gateway's forms, the same JSON texts) made ahead.
// Both files live in one folder on the same disk. The last line is
// ratio=<ours rate / raw rate>.
#include "BenchEngine.h"
#include "BenchStats.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/Clock.h"
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/base/TimeText.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

using namespace corvelane;
namespace fs = std::filesystem;

namespace {

using bench::secondsSince;

struct Options {
    long count = 20000;
    long block = 500;
    double budget = 50;
    std::string directory;
    bool keep = false;
};

void usage() {
    std::printf(
        "usage: store_write [--count N] [--block B] [--budget S] [--dir FOLDER] [--keep]\n"
        "  Creates N tasks (default 20000) through the write gateway, one transaction\n"
        "  each, and N transactions of the same four INSERTs through the SQLite C API\n"
        "  on a second file in the same folder. Prints both rates; the last line is\n"
        "  ratio=<ours/raw>. The two kinds run in turns of B transactions (default\n"
        "  500) so that both meet the same disk. On a disk slow to flush the run\n"
        "  stops after the turn that passes S seconds (default 50; 0: no limit) and\n"
        "  rates the tasks written so far. --dir picks the folder (default: a new\n"
        "  one under the system's temporary folder), --keep leaves the files.\n");
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            std::exit(0);
        } else if (arg == "--count" && i + 1 < argc) {
            options.count = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--block" && i + 1 < argc) {
            options.block = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--budget" && i + 1 < argc) {
            options.budget = std::strtod(argv[++i], nullptr);
        } else if (arg == "--dir" && i + 1 < argc) {
            options.directory = argv[++i];
        } else if (arg == "--keep") {
            options.keep = true;
        } else {
            usage();
            std::exit(2);
        }
    }
    if (options.count < 1 || options.block < 1) {
        std::fprintf(stderr, "--count and --block must be at least 1\n");
        std::exit(2);
    }
    return options;
}

void check(int result, sqlite3* db, const char* what) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

// The rows of one task as the gateway would write them, made ahead of time so
// that only SQLite's work is measured.
struct RawRow {
    std::string taskId, historyId, auditId, outboxId, title, created, payload;
};

std::vector<RawRow> makeRawRows(long count, const std::string& now) {
    std::vector<RawRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    std::unordered_set<std::string> historyIds;
    for (long i = 0; i < count; ++i) {
        // Identifiers of the same form and randomness as the gateway's, so
        // that both sides grow their key indexes the same way.
        RawRow row;
        row.taskId = newIdentifier("tsk_");
        // Made in a tight loop, many share a millisecond: draw again when
        // taken, as the store does.
        do {
            row.historyId = "the_local_" + std::to_string(currentUnixMilliseconds()) +
                            std::to_string(secureRandomBelow(1000000));
        } while (!historyIds.insert(row.historyId).second);
        row.auditId = uuidUppercase();
        row.outboxId = newIdentifier("out_");
        row.title = "Benchmark task " + std::to_string(i);
        row.created = canonicalJSON(nlohmann::json{{"title", row.title}, {"source_ref", "Corvelane macOS"}});
        nlohmann::json payload = {{"id", row.taskId},   {"workspace_id", "bench"}, {"title", row.title},
                                  {"status", "open"},   {"source", "local"},       {"source_ref", "Corvelane macOS"},
                                  {"created_at", now},  {"updated_at", now},       {"revision", 0},
                                  {"external_id", row.taskId}};
        for (const char* key : {"completed_at", "deleted_at", "description", "due_at", "location", "manual_order",
                                "parent_id", "priority", "recurrence", "reminder_anchor", "reminder_enabled",
                                "reminder_offset_minutes", "scheduled_at", "start_at"}) {
            payload[key] = nullptr;
        }
        row.payload = canonicalJSON(payload);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The four INSERTs on a connection of its own, prepared once and rebound.
class RawWriter {
public:
    explicit RawWriter(const std::string& path) {
        // The store creates the schema (tables, indexes, keys) and the workspace row.
        {
            SQLiteTaskStore schema(path);
            schema.ensureWorkspace("bench", now_);
        }
        check(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                              nullptr),
              db_, "open");
        check(sqlite3_exec(db_, "pragma foreign_keys = on; pragma journal_mode = wal; pragma busy_timeout = 5000;",
                           nullptr, nullptr, nullptr),
              db_, "pragmas");
        const char* sql[] = {
            "insert into tasks (id, workspace_id, title, status, source, external_id, source_ref, created_at, "
            "updated_at, completed_at, revision, description, priority, start_at, scheduled_at, due_at, recurrence, "
            "parent_id, reminder_enabled, reminder_anchor, reminder_offset_minutes, location) values (?, 'bench', ?, "
            "'open', 'local', ?, 'Corvelane macOS', ?, ?, null, 0, null, null, null, null, null, null, null, null, "
            "null, null, null);",
            "insert into task_history_events(id, workspace_id, task_id, event_type, field_name, old_value_json, "
            "new_value_json, actor_type, source, task_revision, created_at, metadata_json) values(?, 'bench', ?, "
            "'created', null, null, ?, 'local_user', 'local', 0, ?, null);",
            "insert into write_audit(id,workspace_id,entity_type,entity_id,operation,actor,payload_json,created_at) "
            "values(?, 'bench', 'task', ?, 'create', 'local_user', ?, ?);",
            "insert into sync_outbox (id, workspace_id, entity_type, entity_id, operation, payload_json, status, "
            "created_at) values (?, 'bench', 'task', ?, 'create', ?, 'pending', ?);",
        };
        for (int k = 0; k < 4; ++k) check(sqlite3_prepare_v2(db_, sql[k], -1, &statements_[k], nullptr), db_, "prepare");
    }
    ~RawWriter() {
        for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    RawWriter(const RawWriter&) = delete;
    RawWriter& operator=(const RawWriter&) = delete;

    void write(const RawRow& row) {
        check(sqlite3_exec(db_, "begin immediate;", nullptr, nullptr, nullptr), db_, "begin");
        bind(0, {&row.taskId, &row.title, &row.taskId, &now_, &now_});
        bind(1, {&row.historyId, &row.taskId, &row.created, &now_});
        bind(2, {&row.auditId, &row.taskId, &row.payload, &now_});
        bind(3, {&row.outboxId, &row.taskId, &row.payload, &now_});
        for (sqlite3_stmt* s : statements_) {
            check(sqlite3_step(s), db_, "insert");
            sqlite3_reset(s);
        }
        check(sqlite3_exec(db_, "commit;", nullptr, nullptr, nullptr), db_, "commit");
    }
    const std::string& now() const { return now_; }

private:
    void bind(int statement, std::initializer_list<const std::string*> values) {
        int index = 1;
        for (const std::string* value : values) {
            sqlite3_bind_text(statements_[statement], index++, value->data(), static_cast<int>(value->size()),
                              SQLITE_STATIC);
        }
    }

    std::string now_ = "2024-05-01T08:30:00Z";
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statements_[4] = {};
};

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    bool madeFolder = options.directory.empty();
    fs::path folder = madeFolder ? fs::temp_directory_path() / ("corvelane-bench-write-" + std::to_string(::getpid()))
                                 : fs::path(options.directory);
    fs::create_directories(folder);
    try {
        std::printf("store_write: %ld tasks, one transaction each, in blocks of %ld taking turns, files in %s\n",
                    options.count, options.block, folder.c_str());
        RawWriter raw((folder / "raw.sqlite").string());
        std::vector<RawRow> rows = makeRawRows(options.count, raw.now());
        auto store = std::make_shared<SQLiteTaskStore>((folder / "ours.sqlite").string());
        WriteGateway gateway(store, std::make_shared<SystemClock>(), standardNoteWriteHooks(*bench::benchEngine()));

        // Blocks of each kind take turns (and turns which goes first), so that
        // both see the same disk: its flush time drifts with whatever else runs.
        double rawSeconds = 0, oursSeconds = 0;
        bool rawFirst = true;
        long written = 0;
        for (long from = 0; from < options.count; from += options.block) {
            if (options.budget > 0 && rawSeconds + oursSeconds >= options.budget) break;
            long to = std::min(options.count, from + options.block);
            auto runRaw = [&] {
                auto start = std::chrono::steady_clock::now();
                for (long i = from; i < to; ++i) raw.write(rows[static_cast<std::size_t>(i)]);
                rawSeconds += secondsSince(start);
            };
            auto runOurs = [&] {
                auto start = std::chrono::steady_clock::now();
                for (long i = from; i < to; ++i) gateway.createTask("Benchmark task " + std::to_string(i), "bench", "local");
                oursSeconds += secondsSince(start);
            };
            if (rawFirst) {
                runRaw();
                runOurs();
            } else {
                runOurs();
                runRaw();
            }
            rawFirst = !rawFirst;
            written = to;
        }
        if (written < options.count) {
            std::printf("time budget of %.0f s reached: %ld of %ld tasks written on each side\n", options.budget,
                        written, options.count);
        }
        const double n = static_cast<double>(written);
        double rawRate = n / rawSeconds;
        double oursRate = n / oursSeconds;
        std::printf("raw  (4 prepared INSERTs per transaction): %8.3f s  %10.0f tasks/s  %7.1f us/task\n", rawSeconds,
                    rawRate, rawSeconds * 1e6 / n);
        std::printf("ours (WriteGateway::createTask):           %8.3f s  %10.0f tasks/s  %7.1f us/task\n",
                    oursSeconds, oursRate, oursSeconds * 1e6 / n);
        std::printf("ratio=%.3f\n", oursRate / rawRate);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store_write failed: %s\n", error.what());
        if (madeFolder && !options.keep) fs::remove_all(folder);
        return 1;
    }
    if (madeFolder && !options.keep) fs::remove_all(folder);
    return 0;
}
