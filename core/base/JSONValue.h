// JSONValue: the in-memory form of one free-form JSON value, as carried by
// sync payloads, server copies and remote changes.
//
// Six cases: string, number, boolean, object, array and null. Every JSON
// number is held as a double (there is no integer case); JSON true and false
// stay booleans and are never read as numbers, nor numbers as booleans.
// Objects do not keep key order. A value never changes after construction,
// so nested objects and arrays may be shared between copies; a copy behaves
// exactly like an independent value.
//
// Pure value type; any thread may use its own copies.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvelane {

class JSONValue {
public:
    enum class Kind { string, number, boolean, object, array, null };
    using Object = std::map<std::string, JSONValue>;
    using Array = std::vector<JSONValue>;

    // The null value.
    JSONValue();

    static JSONValue string(std::string text);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue object(Object members);
    static JSONValue array(Array elements);
    static JSONValue null() { return JSONValue(); }

    // One node of a parsed document. Keeps the parser's boolean/number
    // distinction; nodes with no JSON form (binary, discarded) become null.
    // Never fails.
    static JSONValue fromParsed(const nlohmann::json& node);
    // One value read by the decoding rule: null, text, boolean, number,
    // object, array. A node of no JSON type is refused with typeMismatch at
    // its path below `path`; objects and arrays nested deeper than
    // kMaxJSONNesting levels (JSONNesting.h) with nestingTooDeep.
    static JSONValue decode(const nlohmann::json& node, const std::string& path = {});
    // A JSON object whose members become values (a sync payload).
    static Object decodeObject(const nlohmann::json& node, const std::string& path = {});
    // Parses a JSON text and decodes it; a text that is not JSON throws
    // JSONDecodingError::dataCorrupted.
    static JSONValue parse(std::string_view text);

    // The value as one JSON node: numbers as doubles, booleans as booleans.
    nlohmann::json toJSON() const;
    static nlohmann::json toJSON(const Object& members);

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The text of a string; absent for every other case.
    std::optional<std::string> stringValue() const;
    // The number of a finite number; absent for infinities, NaN and other cases.
    std::optional<double> doubleValue() const;
    // The boolean of a boolean; numbers are not converted.
    std::optional<bool> boolValue() const;
    // A finite, whole, non-negative number below 2^63 as an integer; absent
    // for every other number and every other case.
    std::optional<std::int64_t> intValue() const;
    // The members or elements; nullptr for the other cases.
    const Object* objectValue() const;
    const Array* arrayValue() const;

    // Same case and equal payloads; numbers by floating-point equality (NaN
    // is unequal to itself, 0 equals -0), objects regardless of key order.
    bool operator==(const JSONValue& other) const;

private:
    using Storage = std::variant<std::string, double, bool, std::shared_ptr<const Object>,
                                 std::shared_ptr<const Array>, std::monostate>;
    explicit JSONValue(Storage storage) : storage_(std::move(storage)) {}

    Storage storage_;
};

}  // namespace corvelane
