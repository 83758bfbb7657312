#include "core/base/JSONText.h"

#include <nlohmann/json.hpp>

namespace corvelane {

nlohmann::json parseJSONText(std::string_view text) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        throw JSONDecodingError::dataCorrupted(error.what());
    }
}

}  // namespace corvelane
