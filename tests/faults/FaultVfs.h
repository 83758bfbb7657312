// A thin SQLite VFS over the platform's default one that can inject the
// storage faults the fault tests need, without root, mounts or file modes
// (tests run as root, so a file's mode never stops a write):
//
// - a full disk: every write to a file of the chosen folder fails with
//   SQLITE_FULL, as a write(2) failing with ENOSPC does (SQLite's own VFS
//   maps that error to the same code); the bytes are not written;
// - a file made read-only: opening that path read-write is turned into a
//   read-only open with SQLITE_OPEN_READONLY reported back, exactly what the
//   default VFS does when the open fails with EACCES.
//
// install() registers the shim once as the process's default VFS, so every
// connection opened afterwards goes through it; with no fault armed it only
// forwards. Faults are process-wide and armed per folder or path, so tests
// that share the process but not the folder do not disturb each other. The
// switches are atomic; any thread may open connections meanwhile.
#pragma once

#include <string>

namespace corvelane::test {

class FaultVfs {
public:
    // Idempotent; thread-safe.
    static void install();

    // Writes to files under `folder` fail with SQLITE_FULL until cleared.
    static void setDiskFull(const std::string& folder);
    static void clearDiskFull();

    // Read-write opens of exactly `path` become read-only until cleared.
    static void setReadOnly(const std::string& path);
    static void clearReadOnly();

    // Writes refused so far because of the full disk.
    static long refusedWrites();
};

// Arms a fault for one scope: the fault is cleared however the scope ends.
class DiskFull {
public:
    explicit DiskFull(const std::string& folder) { FaultVfs::setDiskFull(folder); }
    ~DiskFull() { FaultVfs::clearDiskFull(); }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;
};

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) { FaultVfs::setReadOnly(path); }
    ~ReadOnlyFile() { FaultVfs::clearReadOnly(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
};

}  // namespace corvelane::test
