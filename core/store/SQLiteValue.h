// A value bound to a statement parameter: integer, double, text or null.
// Text keeps its exact bytes (embedded NUL characters included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvelane {

// Holds one of four alternatives, picked by the constructor used. Check kind() before reading:
// each getter throws std::bad_variant_access when another kind is stored and converts nothing, so
// real() throws for SQLiteValue(3).
class SQLiteValue {
public:
    // Must keep the order of the alternatives in Storage, because kind() casts the variant's
    // index: a double sits at index 1, which is real.
    enum class Kind { integer, real, text, null };

    // The monostate is spelled out because a default-built Storage would hold the integer 0, not
    // null.
    SQLiteValue() : value_(std::monostate{}) {}
    SQLiteValue(std::nullptr_t) : value_(std::monostate{}) {}
    SQLiteValue(int value) : value_(static_cast<std::int64_t>(value)) {}
    SQLiteValue(long value) : value_(static_cast<std::int64_t>(value)) {}
    SQLiteValue(long long value) : value_(static_cast<std::int64_t>(value)) {}
    SQLiteValue(double value) : value_(value) {}
    SQLiteValue(std::string value) : value_(std::move(value)) {}
    // The pointer must not be null, and the text ends at its first NUL; pass a std::string to keep
    // bytes beyond it.
    SQLiteValue(const char* value) : value_(std::string(value)) {}
    // An absent optional binds NULL.
    SQLiteValue(const std::optional<std::string>& value)
        : value_(value ? Storage(*value) : Storage(std::monostate{})) {}
    SQLiteValue(const std::optional<std::int64_t>& value)
        : value_(value ? Storage(*value) : Storage(std::monostate{})) {}
    SQLiteValue(const std::optional<double>& value)
        : value_(value ? Storage(*value) : Storage(std::monostate{})) {}

    static SQLiteValue null() { return SQLiteValue(); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    std::int64_t integer() const { return std::get<std::int64_t>(value_); }
    double real() const { return std::get<double>(value_); }
    const std::string& text() const { return std::get<std::string>(value_); }

private:
    using Storage = std::variant<std::int64_t, double, std::string, std::monostate>;
    Storage value_;
};

using SQLiteValues = std::vector<SQLiteValue>;

}  // namespace corvelane
