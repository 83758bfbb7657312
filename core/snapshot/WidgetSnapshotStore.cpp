#include "core/snapshot/WidgetSnapshotStore.h"

#include "core/snapshot/WidgetSnapshotCodec.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelane::WidgetSnapshotStore {

namespace {

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) ::close(value_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value_; }

private:
    int value_;
};

bool readAll(int descriptor, std::string& bytes) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0) return true;
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace

std::optional<std::filesystem::path> url(const AppGroupContainer& container) {
    auto folder = container.containerFolder(appGroupIdentifier);
    if (!folder) return std::nullopt;
    return *folder / fileName;
}

void write(const TodaySnapshot& snapshot, const AppGroupContainer& container) noexcept {
    try {
        auto location = url(container);
        if (!location) return;
        const std::string bytes = WidgetSnapshotCodec::encode(snapshot);

        // mode 0600: the widget runs as the same user.
        AtomicFile::write(*location, bytes);
    } catch (...) {
        // Encoding refused a text, or memory ran out: the old file stays.
    }
}

TodaySnapshot read(const AppGroupContainer& container) noexcept {
    try {
        auto location = url(container);
        if (!location) return TodaySnapshot::empty();
        // Non-blocking so that a pipe in the file's place cannot stall the
        // reader; only a regular file is read.
        Descriptor file(::open(location->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (file.get() < 0) return TodaySnapshot::empty();
        struct stat info {};
        if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return TodaySnapshot::empty();
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        if (!readAll(file.get(), bytes)) return TodaySnapshot::empty();
        return WidgetSnapshotCodec::decode(bytes);
    } catch (...) {
        return TodaySnapshot::empty();
    }
}

}  // namespace corvelane::WidgetSnapshotStore
