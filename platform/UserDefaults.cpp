#include "platform/UserDefaults.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <mutex>
#include <pwd.h>
#include <sstream>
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

std::string errorQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    char buffer[16];
                    std::snprintf(buffer, sizeof buffer, "\\u{%x}", byte);
                    out += buffer;
                } else {
                    out.push_back(c);
                }
        }
    }
    return out + "\"";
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

void writeAll(int descriptor, const std::string& text, const std::filesystem::path& path) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw UserDefaultsError::writeFailed(systemError("cannot write", path));
        }
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace

UserDefaultsError::UserDefaultsError(std::string detail)
    : payload_(std::move(detail)), text_("writeFailed(" + errorQuoted(payload_) + ")") {}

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

nlohmann::json UserDefaults::load() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return nlohmann::json::object();
    std::stringstream buffer;
    buffer << in.rdbuf();
    nlohmann::json parsed = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json::object();
    return parsed;
}

void UserDefaults::store(const nlohmann::json& object) const {
    std::filesystem::path folder = file_.parent_path();
    if (!folder.empty()) makePrivateFolders(folder);

    std::string pattern = file_.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = ::mkstemp(name.data());  // created with mode 0600
    if (descriptor < 0) throw UserDefaultsError::writeFailed(systemError("cannot create", pattern));
    std::filesystem::path temporary(name.data());
    try {
        // Ill-formed UTF-8 in a stored text must not make the whole file unwritable.
        writeAll(descriptor, object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", temporary);
        if (::fsync(descriptor) != 0) throw UserDefaultsError::writeFailed(systemError("cannot flush", temporary));
        if (::close(descriptor) != 0) {
            descriptor = -1;
            throw UserDefaultsError::writeFailed(systemError("cannot close", temporary));
        }
        descriptor = -1;
        if (::rename(temporary.c_str(), file_.c_str()) != 0) {
            throw UserDefaultsError::writeFailed(systemError("cannot replace", file_));
        }
    } catch (...) {
        if (descriptor >= 0) ::close(descriptor);
        ::unlink(temporary.c_str());
        throw;
    }
    // Make the rename itself durable; a failure here leaves a valid file.
    if (!folder.empty()) {
        int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (folderDescriptor >= 0) {
            ::fsync(folderDescriptor);
            ::close(folderDescriptor);
        }
    }
}

std::optional<nlohmann::json> UserDefaults::value(const std::string& key) const {
    std::lock_guard<std::mutex> guard(fileLock());
    nlohmann::json object = load();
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

namespace {

constexpr const char* dataMember = "$data";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> UserDefaults::data(const std::string& key) const {
    auto stored = value(key);
    if (!stored || !stored->is_object() || stored->size() != 1) return std::nullopt;
    auto member = stored->find(dataMember);
    if (member == stored->end() || !member->is_string()) return std::nullopt;
    const auto& hex = member->get_ref<const std::string&>();
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = hexDigit(hex[i]);
        int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

void UserDefaults::setData(const std::string& key, const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0xf]);
    }
    set(key, nlohmann::json{{dataMember, std::move(hex)}});
}

void UserDefaults::set(const std::string& key, const nlohmann::json& newValue) {
    std::lock_guard<std::mutex> guard(fileLock());
    nlohmann::json object = load();
    object[key] = newValue;
    store(object);
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard<std::mutex> guard(fileLock());
    nlohmann::json object = load();
    if (object.erase(key) == 0) return;
    store(object);
}

}  // namespace corvelane
