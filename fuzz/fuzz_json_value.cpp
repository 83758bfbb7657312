// Any text as a free-form JSON value. Promises: decoding throws only
// JSONDecodingError; it refuses nesting exactly when the document nests
// deeper than kMaxJSONNesting, naming the path pathDeeperThan names; a
// decoded value reads back equal from its own JSON text.
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONNesting.h"
#include "core/base/JSONText.h"
#include "core/base/JSONValue.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace corvelane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytesOf(data, size);
    nlohmann::json document;
    try {
        document = parseJSONText(text);
    } catch (const JSONDecodingError& error) {
        fuzz::check(error.errorCase() == JSONDecodingError::Case::dataCorrupted, "parse failure is not dataCorrupted",
                    error.describe());
        return 0;
    }
    const auto deepPath = pathDeeperThan(document, kMaxJSONNesting, "payload");
    JSONValue value;
    try {
        value = JSONValue::decode(document, "payload");
    } catch (const JSONDecodingError& error) {
        fuzz::check(error.errorCase() == JSONDecodingError::Case::nestingTooDeep,
                    "a parsed document failed to decode for another reason", error.describe());
        fuzz::check(deepPath.has_value() && error.payload() == *deepPath, "refused at another path than the deepest",
                    error.describe());
        return 0;
    }
    fuzz::check(!deepPath.has_value(), "a document deeper than the bound was decoded", *deepPath);
    const JSONValue again = JSONValue::parse(value.toJSON().dump());
    fuzz::check(again == value, "value changed through its own JSON text");
    return 0;
}
