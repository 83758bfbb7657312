#include "core/base/JSONText.h"

#include "platform/BoundedJSON.h"

#include <nlohmann/json.hpp>

namespace corvelane {

nlohmann::json parseJSONText(std::string_view text) {
    auto read = readBoundedJSON(text);
    if (read.deepPath) throw JSONDecodingError::nestingTooDeep(*read.deepPath);
    // Not only syntax errors: a number beyond the range of a double
    // ("1e400") is the parser's out_of_range, and is this error too.
    if (read.syntaxError) throw JSONDecodingError::dataCorrupted(*read.syntaxError);
    return std::move(read.value);
}

}  // namespace corvelane
