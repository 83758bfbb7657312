// Field readers and writers shared by the sync wire records. Decoding keeps
// the protocol's presence rules in one place:
// - a required key that is missing throws keyNotFound, one holding null
//   throws valueNotFound, one of another type throws typeMismatch;
// - an optional key that is missing or null is absent, one of another type
//   throws typeMismatch;
// - keys a record does not name are ignored.
// Encoding writes optional fields only when present (never as null).
//
// Pure functions over JSON nodes; any thread.
#pragma once

#include "core/base/JSONDecodingError.h"
#include "core/base/JSONValue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::wire {

// Reads the members of one JSON object at a coding path.
class ObjectReader {
public:
    // Throws typeMismatch at `path` when the node is not an object.
    ObjectReader(const nlohmann::json& node, std::string path);

    std::string requiredText(const char* key) const;
    std::int64_t requiredInteger(const char* key) const;
    JSONValue::Object requiredObject(const char* key) const;
    std::optional<std::string> optionalText(const char* key) const;
    std::optional<std::int64_t> optionalInteger(const char* key) const;
    std::optional<JSONValue::Object> optionalObject(const char* key) const;

    // A list whose elements decode with Record::fromJSON(node, path).
    template <typename Record>
    std::vector<Record> requiredList(const char* key) const {
        return readList<Record>(required(key), pathOf(key));
    }
    template <typename Record>
    std::optional<std::vector<Record>> optionalList(const char* key) const {
        const nlohmann::json* node = optional(key);
        if (!node) return std::nullopt;
        return readList<Record>(*node, pathOf(key));
    }

private:
    // The member, after the required checks (missing, null).
    const nlohmann::json& required(const char* key) const;
    // The member, or nullptr when missing or null.
    const nlohmann::json* optional(const char* key) const;
    std::string pathOf(const char* key) const;

    template <typename Record>
    static std::vector<Record> readList(const nlohmann::json& node, const std::string& path) {
        if (!node.is_array()) throw JSONDecodingError::typeMismatch(path);
        std::vector<Record> records;
        records.reserve(node.size());
        std::size_t index = 0;
        for (const auto& element : node) {
            records.push_back(Record::fromJSON(element, path + "[" + std::to_string(index++) + "]"));
        }
        return records;
    }

    const nlohmann::json& node_;
    std::string path_;
};

// A signed 64-bit integer from a JSON number; whole doubles in range count.
std::optional<std::int64_t> integerOf(const nlohmann::json& node);

template <typename Record>
nlohmann::json listJSON(const std::vector<Record>& records) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& record : records) list.push_back(record.toJSON());
    return list;
}

template <typename Value>
void writeOptional(nlohmann::json& object, const char* key, const std::optional<Value>& value) {
    if (value) object[key] = *value;
}

}  // namespace corvelane::wire
