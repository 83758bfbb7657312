// Typed reading of engine reply documents. A required key that is missing,
// null or of the wrong type, and an optional key of the wrong type, fail with
// DocumentDecodeError naming the key's path; an optional key that is missing
// or null reads as absent. Unknown keys are ignored. Also the matching
// equality helpers (texts compare canonically) and writers that leave absent
// fields out. Pure functions, any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvelane {

// A reply document that does not have the shape its reader expects.
class DocumentDecodeError : public CorvelaneError {
public:
    explicit DocumentDecodeError(std::string message) : message_(std::move(message)) {}

    std::string describe() const override { return message_; }
    std::string caseName() const override { return "invalidDocument"; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

namespace engine {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Fails unless `value` is an object; `path` names it in the message.
void requireObject(const Json& value, const std::string& path);

std::string requireText(const Json& object, std::string_view key, const std::string& path);
std::optional<std::string> optionalText(const Json& object, std::string_view key, const std::string& path);
bool requireBool(const Json& object, std::string_view key, const std::string& path);
std::optional<bool> optionalBool(const Json& object, std::string_view key, const std::string& path);
std::int64_t requireInteger(const Json& object, std::string_view key, const std::string& path);
std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key, const std::string& path);
std::vector<std::string> requireTextList(const Json& object, std::string_view key, const std::string& path);
std::optional<std::vector<std::string>> optionalTextList(const Json& object, std::string_view key,
                                                         const std::string& path);
std::vector<std::int64_t> requireIntegerList(const Json& object, std::string_view key, const std::string& path);
std::optional<std::vector<std::int64_t>> optionalIntegerList(const Json& object, std::string_view key,
                                                             const std::string& path);
// The member as a list (required); its elements are left to the caller.
const Json& requireList(const Json& object, std::string_view key, const std::string& path);
// The member, or nullptr when missing or null.
const Json* optionalMember(const Json& object, std::string_view key);

// Reads a whole value: the reply of an operation whose data is a text or a
// list of texts.
std::string readText(const Json& value, const std::string& path);
std::vector<std::string> readTextList(const Json& value, const std::string& path);

std::string childPath(const std::string& path, std::string_view key);
std::string elementPath(const std::string& path, std::size_t index);

bool textsEqual(const std::optional<std::string>& a, const std::optional<std::string>& b);
bool textListsEqual(const std::vector<std::string>& a, const std::vector<std::string>& b);
bool textListsEqual(const std::optional<std::vector<std::string>>& a,
                    const std::optional<std::vector<std::string>>& b);

template <typename T>
void putOptional(OrderedJson& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

}  // namespace engine
}  // namespace corvelane
