/*
 * Converts between nlohmann::json trees and immutable values held in one variant, storage_.
 * Decoding walks the tree recursively, carrying the depth and a chain of links on the stack, and
 * either returns a complete value or throws with the path of the node at fault. A text goes
 * through parseJSONText first, then the same decoder. The way back, toJSON, rebuilds a tree, and
 * the typed readers answer empty or nullptr when the value is of another kind.
 */
#include "core/base/JSONValue.h"

#include "core/base/JSONDecodingError.h"
#include "core/base/JSONNesting.h"
#include "core/base/JSONText.h"

#include <cmath>
#include <vector>

namespace corvelane {

namespace {

// Where a node lies below the path a decode started at. Links live on the
// decoder's stack; the path text is built only when an error names it.
struct PathLink {
    // Points into the caller's stack frame, so a link is valid only while that caller is still
    // decoding; nullptr marks a direct child of the starting node.
    const PathLink* parent;
    const std::string* key;  // the member name, or nullptr for an element
    std::size_t index;
};

// Links lead from the node outwards, so they are collected first and then written in reverse. With
// base "payload" and links for "items", element 2 and "id", the result is "payload.items[2].id"; a
// null link gives the base path alone.
std::string pathText(const std::string& basePath, const PathLink* link) {
    std::vector<const PathLink*> chain;
    for (; link != nullptr; link = link->parent) chain.push_back(link);
    std::string path = basePath;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        if ((*step)->key) {
            // An empty base takes no dot, so a top-level member reads "id" rather than ".id".
            path = path.empty() ? *(*step)->key : path + "." + *(*step)->key;
        } else {
            path += "[" + std::to_string((*step)->index) + "]";
        }
    }
    return path;
}

JSONValue decodeNode(const nlohmann::json& node, const std::string& basePath, const PathLink* link,
                     std::size_t depth);

// `depth` is the level of the object itself (the outermost container is 1).
JSONValue::Object decodeMembers(const nlohmann::json& node, const std::string& basePath, const PathLink* link,
                                std::size_t depth) {
    if (!node.is_object()) throw JSONDecodingError::typeMismatch(pathText(basePath, link));
    // Tested before any member is visited, which stops the recursion at the first container beyond
    // the bound. Scalars one level below the deepest allowed container still pass, since only
    // containers are tested.
    if (depth > kMaxJSONNesting) throw JSONDecodingError::nestingTooDeep(pathText(basePath, link));
    JSONValue::Object members;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const PathLink child{link, &it.key(), 0};
        members.emplace(it.key(), decodeNode(it.value(), basePath, &child, depth + 1));
    }
    return members;
}

// `depth` is the level a container at this node would have.
JSONValue decodeNode(const nlohmann::json& node, const std::string& basePath, const PathLink* link,
                     std::size_t depth) {
    switch (node.type()) {
        case nlohmann::json::value_t::null: return JSONValue::null();
        case nlohmann::json::value_t::string: return JSONValue::string(node.get<std::string>());
        // Booleans are tested before numbers so that true never becomes 1.
        case nlohmann::json::value_t::boolean: return JSONValue::boolean(node.get<bool>());
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        // Every number becomes a double, so integers beyond 2^53 may be rounded: 9007199254740993
        // is held as 9007199254740992.
        case nlohmann::json::value_t::number_float: return JSONValue::number(node.get<double>());
        case nlohmann::json::value_t::object: return JSONValue::object(decodeMembers(node, basePath, link, depth));
        case nlohmann::json::value_t::array: {
            if (depth > kMaxJSONNesting) throw JSONDecodingError::nestingTooDeep(pathText(basePath, link));
            JSONValue::Array elements;
            elements.reserve(node.size());
            std::size_t index = 0;
            for (const auto& element : node) {
                const PathLink child{link, nullptr, index++};
                elements.push_back(decodeNode(element, basePath, &child, depth + 1));
            }
            return JSONValue::array(std::move(elements));
        }
        // Reached by nlohmann's binary and discarded nodes, which have no counterpart here.
        default: throw JSONDecodingError::typeMismatch(pathText(basePath, link));
    }
}

}  // namespace

JSONValue::JSONValue() : storage_(std::monostate{}) {}

JSONValue JSONValue::string(std::string text) { return JSONValue(Storage(std::move(text))); }
JSONValue JSONValue::number(double value) { return JSONValue(Storage(value)); }
JSONValue JSONValue::boolean(bool value) { return JSONValue(Storage(value)); }

JSONValue JSONValue::object(Object members) {
    // The members are const behind a shared pointer, so copies of the value can share them without
    // one changing another.
    return JSONValue(Storage(std::make_shared<const Object>(std::move(members))));
}

JSONValue JSONValue::array(Array elements) {
    return JSONValue(Storage(std::make_shared<const Array>(std::move(elements))));
}

// Unlike decode, this keeps no path and counts no depth: it recurses once per level, so the node's
// nesting must already be bounded. Types without a counterpart become null instead of throwing.
JSONValue JSONValue::fromParsed(const nlohmann::json& node) {
    switch (node.type()) {
        case nlohmann::json::value_t::string: return string(node.get<std::string>());
        case nlohmann::json::value_t::boolean: return boolean(node.get<bool>());
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return number(node.get<double>());
        case nlohmann::json::value_t::object: {
            Object members;
            for (auto it = node.begin(); it != node.end(); ++it) members.emplace(it.key(), fromParsed(it.value()));
            return object(std::move(members));
        }
        case nlohmann::json::value_t::array: {
            Array elements;
            elements.reserve(node.size());
            for (const auto& element : node) elements.push_back(fromParsed(element));
            return array(std::move(elements));
        }
        default: return null();
    }
}

JSONValue JSONValue::decode(const nlohmann::json& node, const std::string& path) {
    return decodeNode(node, path, nullptr, 1);
}

JSONValue::Object JSONValue::decodeObject(const nlohmann::json& node, const std::string& path) {
    return decodeMembers(node, path, nullptr, 1);
}

JSONValue JSONValue::parse(std::string_view text) {
    return decode(parseJSONText(text));
}

nlohmann::json JSONValue::toJSON() const {
    switch (kind()) {
        case Kind::string: return std::get<std::string>(storage_);
        // Leaves as a floating-point node even if it was read as an integer; canonicalJSON still
        // writes 5.0 as 5.
        case Kind::number: return std::get<double>(storage_);
        case Kind::boolean: return std::get<bool>(storage_);
        case Kind::object: return toJSON(*std::get<std::shared_ptr<const Object>>(storage_));
        case Kind::array: {
            // Starts as an explicit array so that an empty one stays [] and does not turn into
            // null.
            nlohmann::json list = nlohmann::json::array();
            for (const auto& element : *std::get<std::shared_ptr<const Array>>(storage_)) {
                list.push_back(element.toJSON());
            }
            return list;
        }
        case Kind::null: break;
    }
    return nullptr;
}

nlohmann::json JSONValue::toJSON(const Object& members) {
    nlohmann::json map = nlohmann::json::object();
    for (const auto& [key, value] : members) map[key] = value.toJSON();
    return map;
}

std::optional<std::string> JSONValue::stringValue() const {
    if (const auto* text = std::get_if<std::string>(&storage_)) return *text;
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const {
    // NaN and infinity can be stored through number(), but are answered as absent here.
    if (const auto* value = std::get_if<double>(&storage_); value && std::isfinite(*value)) return *value;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const {
    if (const auto* value = std::get_if<bool>(&storage_)) return *value;
    return std::nullopt;
}

std::optional<std::int64_t> JSONValue::intValue() const {
    const auto* value = std::get_if<double>(&storage_);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    // Negative numbers are refused along with those too large. The upper bound is 2^63, excluded
    // because it does not fit std::int64_t; the largest double below it, 9223372036854774784,
    // does. The test has to precede the cast, which is undefined for a value out of range.
    if (*value < 0 || *value >= 9223372036854775808.0) return std::nullopt;
    // Refuses a fraction instead of cutting it off: 42.0 gives 42, 42.5 gives nothing.
    if (std::trunc(*value) != *value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

// The pointer is borrowed from the shared members, so it must not outlive the last value holding
// them. An empty object still gives a non-null pointer.
const JSONValue::Object* JSONValue::objectValue() const {
    if (const auto* members = std::get_if<std::shared_ptr<const Object>>(&storage_)) return members->get();
    return nullptr;
}

const JSONValue::Array* JSONValue::arrayValue() const {
    if (const auto* elements = std::get_if<std::shared_ptr<const Array>>(&storage_)) return elements->get();
    return nullptr;
}

// Objects and arrays compare by content, not by shared pointer. Numbers follow double comparison,
// so NaN differs even from itself and 0.0 equals -0.0.
bool JSONValue::operator==(const JSONValue& other) const {
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case Kind::string: return std::get<std::string>(storage_) == std::get<std::string>(other.storage_);
        case Kind::number: return std::get<double>(storage_) == std::get<double>(other.storage_);
        case Kind::boolean: return std::get<bool>(storage_) == std::get<bool>(other.storage_);
        case Kind::object: return *objectValue() == *other.objectValue();
        case Kind::array: return *arrayValue() == *other.arrayValue();
        case Kind::null: return true;
    }
    return false;
}

}  // namespace corvelane
