// UserDefaults: the application's small persistent preference store, a typed
// key/value map kept as one JSON object in a file of its own. It holds the
// preferences and drafts that do not belong in the database and the one-time
// markers of upgrade repairs.
//
// The standard file of a bundle identifier is
// $XDG_CONFIG_HOME/<bundle id>/user-defaults.json, or ~/.config/<bundle id>/...
// when XDG_CONFIG_HOME is unset or not an absolute path. The folder is created
// with mode 0700 when missing; the file is always replaced whole (a temporary
// file in the same folder, flushed, then renamed over it), so a crash leaves
// either the old or the new contents, and it is created with mode 0600.
//
// Values are JSON values: booleans, texts, numbers, and whatever structured
// value a caller stores, and data values (bytes). Data is kept in the file
// as an object with the one member "$data" holding the bytes in base64, and
// is read back only as data, never as text; that shape is therefore refused
// as a structured value, so a stored object never reads back as data. An
// absent key and a file that is missing, unreadable or not a JSON object
// (nested beyond kMaxJSONNesting too) read as "no value".
//
// Nothing is ever replaced unread: before a write replaces a file that is
// not a JSON object (an empty file aside, which holds nothing), the file is
// kept beside itself as
// "user-defaults.json.damaged-<UTC time>" (the time from the maker's
// now-function; mode 0600; "-1", "-2", ... after
// it when that name is taken) and one line on standard error says where; a
// file that exists but cannot be read at all fails the write
// (UserDefaultsError) and stays.
//
// Every read goes to the file, and every write is a read-modify-write under a
// process-wide lock, so several objects on the same file (and several threads)
// see each other's changes. Any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

// A write that could not be completed; the file keeps its previous contents.
class UserDefaultsError : public CorvelaneError {
public:
    enum class Case { writeFailed };

    static UserDefaultsError writeFailed(std::string detail) { return UserDefaultsError(std::move(detail)); }

    Case errorCase() const { return Case::writeFailed; }
    const std::string& payload() const { return payload_; }
    std::string caseName() const override { return "writeFailed"; }
    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }
    bool operator==(const UserDefaultsError& other) const { return payload_ == other.payload_; }

private:
    explicit UserDefaultsError(std::string detail);
    std::string payload_;
    std::string text_;
};

class UserDefaults {
public:
    // The current time in Unix seconds: the program's clock, handed down by
    // the root that makes the defaults (it names the kept damaged file).
    using Now = std::function<std::int64_t()>;

    // The standard file of a bundle identifier. The identifier must be one
    // plain path component (no "/", not "." or ".."), else
    // std::invalid_argument; so must a home folder be found when
    // XDG_CONFIG_HOME is not usable.
    static std::filesystem::path standardFile(const std::string& bundleIdentifier);
    static UserDefaults standard(const std::string& bundleIdentifier, Now now) {
        return UserDefaults(standardFile(bundleIdentifier), std::move(now));
    }

    // `now` is required (std::invalid_argument).
    UserDefaults(std::filesystem::path file, Now now);

    const std::filesystem::path& file() const { return file_; }

    std::optional<nlohmann::json> value(const std::string& key) const;
    bool contains(const std::string& key) const { return value(key).has_value(); }
    // True only for a stored true or a non-zero number.
    bool boolForKey(const std::string& key) const;
    // The text form of a value: a text as it is, a number in decimal, a
    // boolean as "1" or "0"; absent for no value, null, lists and objects.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // A whole number (a number with a fraction is cut toward zero when in range).
    std::optional<std::int64_t> integerForKey(const std::string& key) const;
    std::optional<double> doubleForKey(const std::string& key) const;
    // The bytes of a data value; absent for every other kind of value.
    std::optional<std::vector<std::uint8_t>> dataForKey(const std::string& key) const;

    // Throw UserDefaultsError when the file cannot be written. `set` takes a
    // binary value as data; it throws std::invalid_argument for binary
    // nested in a structure and for an object of the data shape.
    void set(const std::string& key, const nlohmann::json& value);
    void setData(const std::string& key, const std::vector<std::uint8_t>& bytes) {
        set(key, nlohmann::json::binary(bytes));
    }
    void setBool(const std::string& key, bool value) { set(key, nlohmann::json(value)); }
    void setString(const std::string& key, const std::string& value) { set(key, nlohmann::json(value)); }
    void setInteger(const std::string& key, std::int64_t value) { set(key, nlohmann::json(value)); }
    void setDouble(const std::string& key, double value) { set(key, nlohmann::json(value)); }
    void remove(const std::string& key);

private:
    enum class FileState { missing, readable, damaged, unreadable };
    struct Loaded {
        nlohmann::json object;  // empty unless readable
        FileState state;
        int error;  // the errno when unreadable
    };
    Loaded load() const;
    // The object a write starts from; a damaged file is kept aside first,
    // an unreadable one fails the write.
    nlohmann::json loadForWrite() const;
    void keepDamagedFile() const;
    void store(const nlohmann::json& object) const;

    std::filesystem::path file_;
    Now now_;
};

}  // namespace corvelane
