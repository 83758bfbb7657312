/*
 * Checks and converts single members of a parsed document, with the key's path carried along for
 * error messages. The require readers go through requireMember and the optional ones through
 * optionalMember; both then hand the value to the same type check, so a wrong type fails alike
 * either way. List readers extend the path with an index, so a message points at the exact
 * element. The equality helpers at the end treat two absent values as equal and compare texts with
 * unicodeEquals.
 */
#include "core/engine/DocumentFields.h"

#include <cmath>
#include <limits>

#include "core/base/Text.h"

namespace corvelane::engine {

namespace {

// An empty path stands for the root: it reads as document without quotes, while data.tags[2] is
// quoted.
std::string where(const std::string& path) { return path.empty() ? "document" : "\"" + path + "\""; }

// The three number kinds share one name because the difference is how the library stores them, not
// something visible as a type in the document.
std::string typeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "boolean";
        case Json::value_t::string: return "text";
        case Json::value_t::array: return "list";
        case Json::value_t::object: return "object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "number";
        default: return "value";
    }
}

[[noreturn]] void mismatch(const Json& value, const std::string& path, std::string_view expected) {
    throw DocumentDecodeError(where(path) + ": expected " + std::string(expected) + ", found " + typeName(value));
}

// Missing and null fail with separate messages. The result refers into `object`, so it must not
// outlive it. A value that is not an object has no members to find and so fails as a missing key.
const Json& requireMember(const Json& object, std::string_view key, const std::string& path) {
    const auto found = object.find(key);
    const std::string keyPath = childPath(path, key);
    if (found == object.end()) throw DocumentDecodeError(where(keyPath) + ": required key not found");
    if (found->is_null()) throw DocumentDecodeError(where(keyPath) + ": required value is null");
    return *found;
}

// The library stores non-negative whole numbers from a parsed text as unsigned, and
// is_number_integer is true for those too. They are therefore taken out of the first branch and
// range-checked below; a direct conversion could turn a large one negative.
std::int64_t readInteger(const Json& value, const std::string& path) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // 9223372036854775807 passes; one more is refused.
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(unsignedValue);
        }
        throw DocumentDecodeError(where(path) + ": number does not fit a 64-bit integer");
    }
    if (value.is_number_float()) {
        // The upper bound is exclusive because 2^63 is exact as a double but one past the largest
        // 64-bit integer, while -2^63 itself fits. The range test must come before the cast, which
        // is undefined for a value out of range. 1e3 reads as 1000; 2.5 is refused because
        // truncation changes it.
        const double d = value.get<double>();
        // Whole numbers written with a fraction (3.0) still count as integers.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(d);
        }
        throw DocumentDecodeError(where(path) + ": number is not a 64-bit integer");
    }
    mismatch(value, path, "integer");
}

// One bad element fails the whole list; nothing is skipped or returned in part.
std::vector<std::int64_t> readIntegerList(const Json& value, const std::string& path) {
    if (!value.is_array()) mismatch(value, path, "list of integers");
    std::vector<std::int64_t> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) out.push_back(readInteger(value[i], elementPath(path, i)));
    return out;
}

}  // namespace

// At the root the key stands alone, without a leading dot: an empty path and "ok" give ok, while
// data and "tags" give data.tags.
std::string childPath(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string elementPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

void requireObject(const Json& value, const std::string& path) {
    if (!value.is_object()) mismatch(value, path, "object");
}

std::string readText(const Json& value, const std::string& path) {
    if (!value.is_string()) mismatch(value, path, "text");
    return value.get<std::string>();
}

std::vector<std::string> readTextList(const Json& value, const std::string& path) {
    if (!value.is_array()) mismatch(value, path, "list of texts");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) out.push_back(readText(value[i], elementPath(path, i)));
    return out;
}

// Folds missing and null into one nullptr, which the optional readers turn into nullopt. The
// pointer refers into `object` and is valid only while that document lives unchanged.
const Json* optionalMember(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string requireText(const Json& object, std::string_view key, const std::string& path) {
    return readText(requireMember(object, key, path), childPath(path, key));
}

std::optional<std::string> optionalText(const Json& object, std::string_view key, const std::string& path) {
    const Json* member = optionalMember(object, key);
    if (!member) return std::nullopt;
    return readText(*member, childPath(path, key));
}

bool requireBool(const Json& object, std::string_view key, const std::string& path) {
    const Json& member = requireMember(object, key, path);
    if (!member.is_boolean()) mismatch(member, childPath(path, key), "boolean");
    return member.get<bool>();
}

// Absent stays distinct from false, so the caller chooses the default. Text such as "true" or the
// number 1 is a mismatch, not converted.
std::optional<bool> optionalBool(const Json& object, std::string_view key, const std::string& path) {
    const Json* member = optionalMember(object, key);
    if (!member) return std::nullopt;
    if (!member->is_boolean()) mismatch(*member, childPath(path, key), "boolean");
    return member->get<bool>();
}

std::int64_t requireInteger(const Json& object, std::string_view key, const std::string& path) {
    return readInteger(requireMember(object, key, path), childPath(path, key));
}

std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key, const std::string& path) {
    const Json* member = optionalMember(object, key);
    if (!member) return std::nullopt;
    return readInteger(*member, childPath(path, key));
}

std::vector<std::string> requireTextList(const Json& object, std::string_view key, const std::string& path) {
    return readTextList(requireMember(object, key, path), childPath(path, key));
}

// An empty list in the document gives an empty vector, not nullopt; callers can tell it from a
// missing key.
std::optional<std::vector<std::string>> optionalTextList(const Json& object, std::string_view key,
                                                         const std::string& path) {
    const Json* member = optionalMember(object, key);
    if (!member) return std::nullopt;
    return readTextList(*member, childPath(path, key));
}

std::vector<std::int64_t> requireIntegerList(const Json& object, std::string_view key, const std::string& path) {
    return readIntegerList(requireMember(object, key, path), childPath(path, key));
}

std::optional<std::vector<std::int64_t>> optionalIntegerList(const Json& object, std::string_view key,
                                                             const std::string& path) {
    const Json* member = optionalMember(object, key);
    if (!member) return std::nullopt;
    return readIntegerList(*member, childPath(path, key));
}

// Returns a reference into `object`, not a copy, so the document must outlive the caller's loop
// over it.
const Json& requireList(const Json& object, std::string_view key, const std::string& path) {
    const Json& member = requireMember(object, key, path);
    if (!member.is_array()) mismatch(member, childPath(path, key), "list");
    return member;
}

// Absent and empty text are different. Once presence matches, testing `a` alone is enough to know
// both hold a value.
bool textsEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || unicodeEquals(*a, *b);
}

// Compares position by position: the same texts in another order, or with a different number of
// repeats, are unequal.
bool textListsEqual(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!unicodeEquals(a[i], b[i])) return false;
    }
    return true;
}

bool textListsEqual(const std::optional<std::vector<std::string>>& a,
                    const std::optional<std::vector<std::string>>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || textListsEqual(*a, *b);
}

}  // namespace corvelane::engine
