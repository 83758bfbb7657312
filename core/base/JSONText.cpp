#include "core/base/JSONText.h"

#include <nlohmann/json.hpp>

namespace corvelane {

nlohmann::json parseJSONText(std::string_view text) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        // Not only syntax errors: a number beyond the range of a double
        // ("1e400") is the parser's out_of_range, and must not escape as
        // anything but this error either.
        throw JSONDecodingError::dataCorrupted(error.what());
    }
}

}  // namespace corvelane
