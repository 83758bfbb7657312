#include "platform/UserDefaults.h"

#include "base/Base64.h"
#include "base/ErrorText.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedJSON.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvelane {

namespace {

// One lock for every file: writes are read-modify-write, and two objects on
// the same file must not lose each other's keys.
std::mutex& fileLock() {
    static std::mutex lock;
    return lock;
}

std::string systemError(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    throw std::invalid_argument("No home folder for the user defaults.");
}

// Creates each missing folder of the path with mode 0700 (the defaults are
// private to the user); existing folders keep their modes.
void makePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (partial.string() == "/") continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw UserDefaultsError::writeFailed(systemError("cannot create folder", partial));
        }
    }
}

// Renames `from` to `to` unless `to` exists (EEXIST then). Where the file
// system has no such rename, a hard link made first and the old name removed
// after do the same.
int moveWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(from, to) != 0) return -1;
    if (::unlink(from) != 0) {
        const int failure = errno;
        ::unlink(to);
        errno = failure;
        return -1;
    }
    return 0;
}

constexpr const char* kDataMember = "$data";
bool hasDataShape(const nlohmann::json& value) {
    return value.is_object() && value.size() == 1 && value.contains(kDataMember);
}

bool containsBinary(const nlohmann::json& value) {
    if (value.is_binary()) return true;
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (containsBinary(element)) return true;
        }
    }
    return false;
}

// The file form of the top-level values: data as its tagged object.
nlohmann::json toFileForm(const nlohmann::json& object) {
    nlohmann::json out = nlohmann::json::object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().is_binary()) {
            const auto& bytes = it.value().get_binary();
            out[it.key()] = nlohmann::json{{kDataMember, Base64::encode(bytes.data(), bytes.size())}};
        } else {
            out[it.key()] = it.value();
        }
    }
    return out;
}

}  // namespace

UserDefaultsError::UserDefaultsError(std::string detail)
    : payload_(std::move(detail)), text_(describeCase("writeFailed", payload_)) {}

UserDefaults::UserDefaults(std::filesystem::path file, Now now) : file_(std::move(file)), now_(std::move(now)) {
    if (!now_) throw std::invalid_argument("The user defaults need a clock.");
}

std::filesystem::path UserDefaults::standardFile(const std::string& bundleIdentifier) {
    if (bundleIdentifier.empty() || bundleIdentifier == "." || bundleIdentifier == ".." ||
        bundleIdentifier.find('/') != std::string::npos || bundleIdentifier.find('\0') != std::string::npos) {
        throw std::invalid_argument("Bundle identifier is not a plain file name: " + bundleIdentifier);
    }
    std::filesystem::path base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        base = homeFolder() / ".config";
    }
    return base / bundleIdentifier / "user-defaults.json";
}

UserDefaults::Loaded UserDefaults::load() const {
    const int descriptor = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) return {nlohmann::json::object(), FileState::missing, 0};
        return {nlohmann::json::object(), FileState::unreadable, errno};
    }
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
        // A folder in the file's place holds no defaults; a write fails at
        // its rename and the folder stays.
        ::close(descriptor);
        return {nlohmann::json::object(), FileState::missing, 0};
    }
    std::string text;
    char buffer[16 * 1024];
    int failure = 0;
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            failure = errno;
            break;
        }
    }
    ::close(descriptor);
    if (failure != 0) return {nlohmann::json::object(), FileState::unreadable, failure};
    // An empty file holds nothing that a write could lose.
    if (text.empty()) return {nlohmann::json::object(), FileState::missing, 0};
    auto read = readBoundedJSON(text);
    if (!read.ok() || !read.value.is_object()) return {nlohmann::json::object(), FileState::damaged, 0};
    nlohmann::json parsed = std::move(read.value);
    for (auto& member : parsed) {
        if (!hasDataShape(member) || !member[kDataMember].is_string()) continue;
        // A tagged object whose text is not base64 stays as it is and so
        // reads as no data.
        if (auto bytes = Base64::decode(member[kDataMember].get<std::string>())) {
            member = nlohmann::json::binary(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
        }
    }
    return {std::move(parsed), FileState::readable, 0};
}

nlohmann::json UserDefaults::loadForWrite() const {
    Loaded loaded = load();
    switch (loaded.state) {
        case FileState::missing:
        case FileState::readable: break;
        case FileState::unreadable:
            errno = loaded.error;
            throw UserDefaultsError::writeFailed(systemError("cannot read", file_));
        case FileState::damaged: keepDamagedFile(); break;
    }
    return std::move(loaded.object);
}

// Moves the file aside under a name that no earlier kept copy bears, mode
// 0600 like the file itself, and says so on standard error: whatever it
// still holds (a transcript, a draft, the window's frame) stays for the
// user to recover.
void UserDefaults::keepDamagedFile() const {
    const std::time_t now = static_cast<std::time_t>(now_());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const std::string base = file_.string() + ".damaged-" + stamp;
    std::string kept = base;
    for (int attempt = 1;; ++attempt) {
        // Never over an entry already there, so an earlier copy is safe.
        if (moveWithoutReplacing(file_.c_str(), kept.c_str()) == 0) break;
        if (errno != EEXIST || attempt > 100) {
            throw UserDefaultsError::writeFailed(systemError("cannot keep the unreadable file", file_));
        }
        kept = base + "-" + std::to_string(attempt);
    }
    // The copy itself, not what a link in the file's place named.
    ::fchmodat(AT_FDCWD, kept.c_str(), 0600, AT_SYMLINK_NOFOLLOW);
    std::cerr << "Corvelane: the user defaults file " << file_.string()
              << " could not be read; it is kept as " << kept << " and a new one is written.\n";
}

void UserDefaults::store(const nlohmann::json& object) const {
    std::filesystem::path folder = file_.parent_path();
    if (!folder.empty()) makePrivateFolders(folder);

    // Ill-formed UTF-8 in a stored text must not make the whole file unwritable.
    const std::string text = toFileForm(object).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const AtomicFile::Outcome outcome = AtomicFile::writeFile(file_, text);
    if (outcome.error == 0) return;
    errno = outcome.error;
    switch (outcome.step) {
        case AtomicFile::Step::create: throw UserDefaultsError::writeFailed(systemError("cannot create", file_));
        case AtomicFile::Step::write: throw UserDefaultsError::writeFailed(systemError("cannot write", file_));
        case AtomicFile::Step::flush: throw UserDefaultsError::writeFailed(systemError("cannot flush", file_));
        case AtomicFile::Step::close: throw UserDefaultsError::writeFailed(systemError("cannot close", file_));
        case AtomicFile::Step::replace: break;
    }
    throw UserDefaultsError::writeFailed(systemError("cannot replace", file_));
}

std::optional<nlohmann::json> UserDefaults::value(const std::string& key) const {
    std::lock_guard<std::mutex> guard(fileLock());
    nlohmann::json object = load().object;
    auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    return *found;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto stored = value(key);
    if (!stored) return false;
    if (stored->is_boolean()) return stored->get<bool>();
    if (stored->is_number()) return stored->get<double>() != 0;
    return false;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto stored = value(key);
    if (!stored) return std::nullopt;
    if (stored->is_string()) return stored->get<std::string>();
    if (stored->is_boolean()) return std::string(stored->get<bool>() ? "1" : "0");
    if (stored->is_number()) return stored->dump();
    return std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integerForKey(const std::string& key) const {
    auto stored = value(key);
    if (!stored) return std::nullopt;
    if (stored->is_boolean()) return stored->get<bool>() ? 1 : 0;
    if (stored->is_number_integer() && !stored->is_number_unsigned()) return stored->get<std::int64_t>();
    if (stored->is_number_unsigned()) {
        auto number = stored->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (stored->is_number_float()) {
        double number = std::trunc(stored->get<double>());
        // Both bounds as doubles: -2^63 is exact, 2^63 is the first value out.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleForKey(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->is_number()) return std::nullopt;
    return stored->get<double>();
}

std::optional<std::vector<std::uint8_t>> UserDefaults::dataForKey(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->is_binary()) return std::nullopt;
    return std::vector<std::uint8_t>(stored->get_binary().begin(), stored->get_binary().end());
}

void UserDefaults::set(const std::string& key, const nlohmann::json& newValue) {
    if (hasDataShape(newValue)) {
        throw std::invalid_argument("A user defaults value of the data shape is reserved for data: " + key);
    }
    if (!newValue.is_binary() && containsBinary(newValue)) {
        throw std::invalid_argument("Data can be stored only as a whole value: " + key);
    }
    std::lock_guard<std::mutex> guard(fileLock());
    nlohmann::json object = loadForWrite();
    object[key] = newValue;
    store(object);
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard<std::mutex> guard(fileLock());
    Loaded loaded = load();
    // Nothing to remove from a file that reads as empty: it stays as it is.
    if (loaded.state != FileState::readable || loaded.object.erase(key) == 0) return;
    nlohmann::json object = std::move(loaded.object);
    store(object);
}

}  // namespace corvelane
