/*
 * Puts a layer between SQLite and the platform's default VFS that forwards calls and can inject
 * two faults: a full disk under one folder, and a main database that opens read-only. Opening a
 * file records its canonical path beside the real file's state, and later calls on that file find
 * both through the same block. The full-disk fault is looked up at each write, so it also reaches
 * files already open, while the read-only fault is looked up only at open. Installation has to
 * come before a store is opened, because a connection keeps the VFS it was opened with.
 */
#include "FaultVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace corvelane::test {

namespace {

sqlite3_vfs* base = nullptr;
// SQLite keeps a pointer to this object once it is registered, so it needs static storage.
sqlite3_vfs shim;

// Guards the two strings below; the counter is atomic because xWrite raises it after the lock has
// been released.
std::mutex faultsMutex;
std::string fullFolder;    // empty: no full disk
std::string readOnlyPath;  // empty: no read-only file
std::atomic<long> refused{0};

// Armed paths and opened paths both pass through here, so symbolic links cannot make them differ.
// The weak form also accepts files that do not exist yet, such as a database about to be created.
// On an error the text is used as given.
std::string canonical(const std::string& path) {
    std::error_code ignored;
    auto absolute = std::filesystem::weakly_canonical(path, ignored);
    return absolute.empty() ? path : absolute.string();
}

bool diskFullFor(const std::string& path) {
    std::lock_guard lock(faultsMutex);
    if (fullFolder.empty()) return false;
    // The slash keeps sibling folders apart: with "/tmp/a" armed, "/tmp/a/store.sqlite" matches
    // and "/tmp/ab/store.sqlite" does not.
    return path.compare(0, fullFolder.size() + 1, fullFolder + "/") == 0;
}

bool readOnlyFor(const std::string& path) {
    std::lock_guard lock(faultsMutex);
    return !readOnlyPath.empty() && path == readOnlyPath;
}

// Our file: the real file's state follows this header in the same block.
struct ShimFile {
    // Must stay the first member, since SQLite passes a pointer to it and shimOf casts that to the
    // whole struct.
    sqlite3_file base;
    std::string* path;  // owned; canonical path of the file (empty for temp files)
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile* shimOf(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file); }
sqlite3_file* realOf(sqlite3_file* file) { return shimOf(file)->real(); }

int xClose(sqlite3_file* file) {
    ShimFile* self = shimOf(file);
    // The real file may have been opened without a method table, in which case there is nothing to
    // close.
    int rc = self->real()->pMethods ? self->real()->pMethods->xClose(self->real()) : SQLITE_OK;
    delete self->path;
    self->path = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // A refused write never reaches the real file, so no part of it is stored. Truncating, syncing
    // and shared memory are still forwarded while the disk is "full".
    if (diskFullFor(*shimOf(f)->path)) {
        ++refused;
        return SQLITE_FULL;
    }
    return realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int xSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int xLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int xUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

// One method table per version of the real file's table, so SQLite sees the
// same capabilities (WAL needs version 2, memory mapping version 3).
sqlite3_io_methods methodsFor(int version) {
    sqlite3_io_methods methods{};
    methods.iVersion = version;
    methods.xClose = xClose;
    methods.xRead = xRead;
    methods.xWrite = xWrite;
    methods.xTruncate = xTruncate;
    methods.xSync = xSync;
    methods.xFileSize = xFileSize;
    methods.xLock = xLock;
    methods.xUnlock = xUnlock;
    methods.xCheckReservedLock = xCheckReservedLock;
    methods.xFileControl = xFileControl;
    methods.xSectorSize = xSectorSize;
    methods.xDeviceCharacteristics = xDeviceCharacteristics;
    if (version >= 2) {
        methods.xShmMap = xShmMap;
        methods.xShmLock = xShmLock;
        methods.xShmBarrier = xShmBarrier;
        methods.xShmUnmap = xShmUnmap;
    }
    if (version >= 3) {
        methods.xFetch = xFetch;
        methods.xUnfetch = xUnfetch;
    }
    return methods;
}

const sqlite3_io_methods* methodTable(int version) {
    // SQLite holds the table's address for as long as a file is open, so the tables are static.
    // Versions are clamped: 0 uses the first table and 4 the third.
    static const sqlite3_io_methods tables[] = {methodsFor(1), methodsFor(2), methodsFor(3)};
    if (version < 1) version = 1;
    if (version > 3) version = 3;
    return &tables[version - 1];
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    ShimFile* self = shimOf(file);
    self->base.pMethods = nullptr;
    // SQLite gives no name for temporary files; their empty path matches neither fault.
    self->path = new std::string(name ? canonical(name) : std::string());
    int openFlags = flags;
    // Journal and WAL files carry other type flags, so only the database itself is affected.
    const bool readOnly = (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE) && readOnlyFor(*self->path);
    if (readOnly) {
        // CREATE has to go along with READWRITE, as SQLite allows it only in that combination.
        openFlags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    int realOutFlags = 0;
    int rc = base->xOpen(base, name, self->real(), openFlags, &realOutFlags);
    // Reports the mode the file really got, which is how SQLite learns that the database is
    // read-only.
    if (outFlags) *outFlags = realOutFlags;
    if (rc != SQLITE_OK) {
        if (self->real()->pMethods) self->real()->pMethods->xClose(self->real());
        delete self->path;
        self->path = nullptr;
        // SQLite calls xClose only when pMethods is set; the real file
        // cleans up after itself on a failed open.
        return rc;
    }
    self->base.pMethods = methodTable(self->real()->pMethods ? self->real()->pMethods->iVersion : 1);
    return SQLITE_OK;
}

// These forwards pass base instead of the pointer received, because the real VFS may read its own
// fields, such as pAppData, from it.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return base->xDelete(base, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return base->xAccess(base, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return base->xFullPathname(base, name, size, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return base->xDlOpen(base, name); }
void xDlError(sqlite3_vfs*, int size, char* out) { base->xDlError(base, size, out); }
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return base->xDlSym(base, handle, symbol); }
void xDlClose(sqlite3_vfs*, void* handle) { base->xDlClose(base, handle); }
int xRandomness(sqlite3_vfs*, int size, char* out) { return base->xRandomness(base, size, out); }
int xSleep(sqlite3_vfs*, int micro) { return base->xSleep(base, micro); }
int xCurrentTime(sqlite3_vfs*, double* out) { return base->xCurrentTime(base, out); }
int xGetLastError(sqlite3_vfs*, int size, char* out) { return base->xGetLastError(base, size, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return base->xCurrentTimeInt64(base, out); }

}  // namespace

void FaultVfs::install() {
    static std::once_flag once;
    // If the body throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        // Has to be looked up before the shim is registered as default; afterwards this would
        // return the shim, which would then forward to itself.
        base = sqlite3_vfs_find(nullptr);
        // xCurrentTimeInt64, which the shim forwards, exists only from version 2 on.
        if (base == nullptr || base->iVersion < 2) throw std::runtime_error("no usable default SQLite VFS");
        shim = sqlite3_vfs{};
        shim.iVersion = 2;
        // SQLite allocates this many bytes per file: a ShimFile of 16 bytes and a base size of 120
        // give 136, with the real state starting at byte 16.
        shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + base->szOsFile;
        shim.mxPathname = base->mxPathname;
        shim.zName = "corvelane-fault";
        shim.xOpen = xOpen;
        shim.xDelete = xDelete;
        shim.xAccess = xAccess;
        shim.xFullPathname = xFullPathname;
        shim.xDlOpen = xDlOpen;
        shim.xDlError = xDlError;
        shim.xDlSym = xDlSym;
        shim.xDlClose = xDlClose;
        shim.xRandomness = xRandomness;
        shim.xSleep = xSleep;
        shim.xCurrentTime = xCurrentTime;
        shim.xGetLastError = xGetLastError;
        shim.xCurrentTimeInt64 = xCurrentTimeInt64;
        // The 1 makes the shim the default, so stores that name no VFS go through it.
        if (sqlite3_vfs_register(&shim, 1) != SQLITE_OK) throw std::runtime_error("cannot register the fault VFS");
    });
}

// One folder at a time: a second call replaces the first.
void FaultVfs::setDiskFull(const std::string& folder) {
    std::lock_guard lock(faultsMutex);
    fullFolder = canonical(folder);
}

void FaultVfs::clearDiskFull() {
    std::lock_guard lock(faultsMutex);
    fullFolder.clear();
}

// Takes effect at the next open of that path; connections already open keep their mode.
void FaultVfs::setReadOnly(const std::string& path) {
    std::lock_guard lock(faultsMutex);
    readOnlyPath = canonical(path);
}

void FaultVfs::clearReadOnly() {
    std::lock_guard lock(faultsMutex);
    readOnlyPath.clear();
}

// The count is never reset, so a test should compare values taken before and after its own writes.
long FaultVfs::refusedWrites() { return refused.load(); }

}  // namespace corvelane::test
