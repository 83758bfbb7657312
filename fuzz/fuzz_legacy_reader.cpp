// Any bytes as an older version's database file (seeded with small real
// ones, so mutations land in headers, b-tree pages, schemas and records).
// Promises: the reader fails only with LegacyImportError, never changes the
// file it reads, leaves no journal beside it and writes nothing into a log
// beside it; a batch it returns commits through the migration gateway or
// fails with the commit's own errors, and a failed commit leaves no row
// behind.
#include "core/services/LegacyDatabaseImporter.h"
#include "core/store/StoreConnection.h"
#include "core/store/LegacyImportError.h"
#include "core/store/LegacyMigrationGateway.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "fuzz/FuzzStore.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

const char* const kWorkspace = "ws_fuzz";

using fuzz::store;
using fuzz::userTables;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void commitBatch(const LegacyImportBatch& batch) {
    bool failed = false;
    try {
        MigrationGateway(store()).commit(batch, kWorkspace);
    } catch (const SQLiteTaskStoreError&) {
        failed = true;
    } catch (const LegacyImportError&) {
        failed = true;
    }
    SQLiteDatabase& db = StoreConnection::of(store());
    for (const auto& table : userTables()) {
        if (failed) {
            fuzz::check(db.int64("select count(*) from " + table + ";") == 0, "a failed commit left rows behind",
                        table);
        }
    }
    db.execute("pragma foreign_keys = off;");
    for (const auto& table : userTables()) db.execute("delete from " + table + ";");
    db.execute("pragma foreign_keys = on;");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFolder() + "/legacy.db";
    const std::string_view bytes = fuzz::bytesOf(data, size);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
    fuzz::writeFile(path, bytes);

    LegacyImportBatch batch;
    bool read = true;
    try {
        batch = LegacyDatabaseImporter::read(path);
    } catch (const LegacyImportError&) {
        read = false;
    }
    fuzz::check(fileBytes(path) == bytes, "reading changed the legacy file");
    fuzz::check(!std::filesystem::exists(path + "-journal"), "reading left a journal beside the legacy file");
    // A file whose header says WAL makes SQLite create an empty log and its
    // shared-memory index beside it even for a read-only connection; the
    // read itself must never put a frame into that log.
    if (std::filesystem::exists(path + "-wal")) {
        fuzz::check(std::filesystem::file_size(path + "-wal") == 0, "reading wrote into the legacy file's log");
    }
    if (read) commitBatch(batch);
    return 0;
}
