// The program's one writer of whole files: every file it keeps (the user
// defaults, the Today snapshot, attachments, diagnostics, files the user
// saves, calendar files written back, print sheets) is replaced through it.
// The bytes go into a private temporary beside the target (a fresh name,
// created exclusively without following a link, so a planted link is never
// written through), are flushed to the disk, and the temporary is renamed
// over the target; the folder is then flushed too, so the rename itself
// survives a crash. A reader in another process sees the old or the new
// content, never a part, and after a crash the file is old or new, never
// empty. On failure the target is unchanged and no temporary is left. The
// temporary's name is short, so any name that fits the folder can be
// written. Any thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace corvelane::AtomicFile {

// The permission bits the written file gets.
class FileMode {
public:
    // Exactly these bits; the program's own files are 0600.
    FileMode(mode_t bits = 0600) : kind_(Kind::exact), bits_(bits) {}  // NOLINT: a mode reads as its bits

    // A file the user saves: a new one gets 0666 less the umask, as any
    // other program's new file would; one saved over keeps its mode.
    static FileMode userFile() { return FileMode(Kind::user); }
    // A file another program owns that this one edits (calendar files): it
    // must exist (ENOENT otherwise) and be a regular file; a link in its
    // place is followed and the file it names is replaced, keeping its
    // mode, so that the link and the mode stay as their owner made them.
    static FileMode existingFile() { return FileMode(Kind::existing); }

    enum class Kind { exact, user, existing };
    Kind kind() const { return kind_; }
    mode_t bits() const { return bits_; }

private:
    explicit FileMode(Kind kind) : kind_(kind), bits_(0600) {}

    Kind kind_;
    mode_t bits_;
};

enum class Durability {
    // Flushed before the rename and the folder after it.
    durable,
    // Not flushed: for scratch files that live no longer than the job that
    // writes them (print sheets). Readers still never see a part.
    scratch,
};

// The step a write failed at, for callers that name it in their errors.
enum class Step { create, write, flush, close, replace };

struct Outcome {
    // 0, or the errno of the step that failed.
    int error = 0;
    Step step = Step::create;
};

Outcome writeFile(const std::filesystem::path& target, std::string_view bytes, FileMode mode = {},
                  Durability durability = Durability::durable) noexcept;

// 0, or the errno of the step that failed.
int write(const std::filesystem::path& target, std::string_view bytes, FileMode mode = {},
          Durability durability = Durability::durable) noexcept;

// The same, throwing std::filesystem::filesystem_error.
void replace(const std::filesystem::path& target, std::string_view bytes, FileMode mode = {},
             Durability durability = Durability::durable);

// replace with FileMode::userFile().
void replaceUserFile(const std::filesystem::path& target, std::string_view bytes);

// The writer's own steps, for a writer that holds its folders open and makes
// its calls through a seam of its own (the markdown folder export):
// a fresh temporary name (hidden, short, unpredictable),
std::string temporaryName();
// every byte, retrying short and interrupted writes (0 or the errno),
int writeAll(int descriptor, std::string_view bytes) noexcept;
// and the flush of a file or an open folder (0 or the errno).
int flush(int descriptor) noexcept;

}  // namespace corvelane::AtomicFile
