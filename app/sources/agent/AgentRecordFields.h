// Field readers for the agent records that the native side keeps (drafts,
// patches, transcripts). Their presence rules are the records' own:
// - a required key that is missing throws keyNotFound, one holding null
//   valueNotFound, one of another JSON type typeMismatch, each with the
//   coding path of the key ("tasks[1].title");
// - an optional key that is missing or null is empty, one of another type
//   throws typeMismatch;
// - a boolean is never a number and a number never a boolean;
// - keys a record does not name are ignored.
// Pure functions over JSON nodes; any thread.
#pragma once

#include "core/base/JSONDecodingError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::agent {

class RecordFieldReader {
public:
    // Throws typeMismatch at `path` when the node is not an object.
    RecordFieldReader(const nlohmann::json& node, std::string path);

    std::string requiredText(const char* key) const;
    std::optional<std::string> optionalText(const char* key) const;
    std::optional<bool> optionalBool(const char* key) const;
    // An integral number in the signed 64-bit range ("2.5" and 1e19 fail).
    std::optional<std::int64_t> optionalInteger(const char* key) const;
    // Any JSON number, integral or not.
    double requiredNumber(const char* key) const;

    // A list whose elements decode with Record::fromJSON(node, path).
    template <typename Record>
    std::vector<Record> requiredList(const char* key) const {
        const nlohmann::json& node = required(key);
        if (!node.is_array()) throw JSONDecodingError::typeMismatch(pathOf(key));
        std::vector<Record> records;
        records.reserve(node.size());
        std::size_t index = 0;
        for (const auto& element : node) {
            records.push_back(Record::fromJSON(element, pathOf(key) + "[" + std::to_string(index++) + "]"));
        }
        return records;
    }

    std::string pathOf(const char* key) const;

private:
    const nlohmann::json& required(const char* key) const;
    const nlohmann::json* optional(const char* key) const;

    const nlohmann::json& node_;
    std::string path_;
};

template <typename Value>
void writeOptional(nlohmann::ordered_json& object, const char* key, const std::optional<Value>& value) {
    if (value) object[key] = *value;
}

}  // namespace corvelane::agent
