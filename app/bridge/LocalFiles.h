// The few file-system calls the markdown folder channels make, behind one
// seam so that tests can make a folder unreadable, a disk read-only or full
// (the tests run as root, where mode bits stop nothing). Each call answers 0
// or the errno the system gave, so the channels decide in one place what a
// failure means; none throws.
//
// `LocalFiles::system()` is the real one: plain POSIX calls. It looks at a
// link itself (lstat) and reads and creates files without following one
// (O_NOFOLLOW); only `resolve` and `openFolder` follow links. A path holding
// a NUL names nothing the system can be asked about: every call refuses it
// with EINVAL. A seam keeps no state of its own; the system one may be used
// from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane {

// The largest file an import reads.
inline constexpr std::size_t kMaxImportFileBytes = std::size_t{64} << 20;

// Reads a file the user picked for an import, whole. It is opened without
// blocking (a FIFO with no writer, a device) and looked at through the open
// descriptor, so what is read is what was checked: anything but a regular
// file is refused with EINVAL (a folder with EISDIR), a file larger than
// kMaxImportFileBytes with EFBIG before a byte of it is read (and one that
// grows past it while read, likewise). With `followLinks` a link is read as
// what it names; without, a link is refused (ELOOP). 0 or the errno.
int readImportFile(const std::string& path, bool followLinks, std::string& bytes);

enum class LocalFileKind { regular, folder, link, other };

class LocalFiles {
public:
    virtual ~LocalFiles() = default;

    static LocalFiles& system();

    // The kind of the entry itself (a link is a link, not what it names).
    virtual int kindOf(const std::string& path, LocalFileKind& kind);
    // The absolute path with every link, "." and ".." resolved.
    virtual int resolve(const std::string& path, std::string& resolved);
    // The names in a folder, "." and ".." left out, in no order.
    virtual int listFolder(const std::string& path, std::vector<std::string>& names);
    // The whole content of a regular file, by readImportFile's rules; a link
    // is refused (ELOOP).
    virtual int readFile(const std::string& path, std::string& bytes);

    // One new folder with mode 0777 less the umask; EEXIST when taken.
    virtual int makeFolder(const std::string& path);
    // A folder held open, so that the files written into it land in the
    // folder that was checked even when its path is changed meanwhile.
    virtual int openFolder(const std::string& path, int& descriptor);
    virtual int closeFolder(int descriptor);
    // A new file named `name` in an open folder, exclusively, mode 0666 less
    // the umask, open for writing.
    virtual int createFileIn(int folder, const std::string& name, int& descriptor);
    // Gives the open file the permission bits of the regular file `name` in
    // the open folder, so that a file written over keeps the mode its user
    // gave it; nothing there, or a link (which a rename replaces, never its
    // target), changes nothing.
    virtual int keepModeOf(int folder, const std::string& name, int descriptor);
    // Every byte, retrying short and interrupted writes.
    virtual int writeAll(int descriptor, std::string_view bytes);
    virtual int closeFile(int descriptor);
    // Within an open folder; replaces whatever entry `to` names (a link too,
    // never its target).
    virtual int renameIn(int folder, const std::string& from, const std::string& to);
    virtual int removeIn(int folder, const std::string& name);
};

}  // namespace corvelane
