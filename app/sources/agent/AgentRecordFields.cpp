/*
 * Looks up single keys in one JSON object and checks their type strictly, throwing an error that
 * carries the key's full path. Typed readers build on two lookups: required, which throws when
 * there is no value, and optional, which returns a null pointer instead. Nothing is converted
 * between text, booleans and numbers, and the node is never changed.
 */
#include "app/sources/agent/AgentRecordFields.h"

#include "core/sync/WireCoding.h"

namespace corvelane::agent {

// Only a reference to the node is kept, so the node must outlive the reader. Without the object
// test, find on an array or a number would report every key as absent, and a record of optional
// fields alone would decode as empty.
RecordFieldReader::RecordFieldReader(const nlohmann::json& node, std::string path)
    : node_(node), path_(std::move(path)) {
    if (!node_.is_object()) throw JSONDecodingError::typeMismatch(path_);
}

// With path "tasks[1]" and key "title" this gives "tasks[1].title"; at the root it gives just
// "title".
std::string RecordFieldReader::pathOf(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

const nlohmann::json& RecordFieldReader::required(const char* key) const {
    auto it = node_.find(key);
    if (it == node_.end()) throw JSONDecodingError::keyNotFound(pathOf(key));
    if (it->is_null()) throw JSONDecodingError::valueNotFound(pathOf(key));
    return *it;
}

// Missing and null are folded into one null pointer. Otherwise the pointer refers into the node
// and owns nothing.
const nlohmann::json* RecordFieldReader::optional(const char* key) const {
    auto it = node_.find(key);
    if (it == node_.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string RecordFieldReader::requiredText(const char* key) const {
    const auto& node = required(key);
    if (!node.is_string()) throw JSONDecodingError::typeMismatch(pathOf(key));
    return node.get<std::string>();
}

std::optional<std::string> RecordFieldReader::optionalText(const char* key) const {
    const nlohmann::json* node = optional(key);
    if (!node) return std::nullopt;
    if (!node->is_string()) throw JSONDecodingError::typeMismatch(pathOf(key));
    return node->get<std::string>();
}

std::optional<bool> RecordFieldReader::optionalBool(const char* key) const {
    const nlohmann::json* node = optional(key);
    if (!node) return std::nullopt;
    if (!node->is_boolean()) throw JSONDecodingError::typeMismatch(pathOf(key));
    return node->get<bool>();
}

std::optional<std::int64_t> RecordFieldReader::optionalInteger(const char* key) const {
    const nlohmann::json* node = optional(key);
    if (!node) return std::nullopt;
    // integerOf refuses booleans, fractions and values outside the signed range.
    auto value = wire::integerOf(*node);
    if (!value) throw JSONDecodingError::typeMismatch(pathOf(key));
    return value;
}

// Integers are widened to double, so 5 reads as 5.0 and magnitudes above 2^53 may be rounded.
double RecordFieldReader::requiredNumber(const char* key) const {
    const auto& node = required(key);
    if (!node.is_number()) throw JSONDecodingError::typeMismatch(pathOf(key));
    return node.get<double>();
}

}  // namespace corvelane::agent
