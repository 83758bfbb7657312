// Any text as a free-form JSON value. Promises: reading and decoding throw
// only JSONDecodingError; the text reader refuses nesting exactly when the
// document (as the unbounded library parser reads it) nests deeper than
// kMaxJSONNesting, naming the path pathDeeperThan names there, and refuses
// a text the library parser refuses; the decoder does the same for the tree
// it is given; a decoded value reads back equal from its own JSON text.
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
    // The library parser walks without recursion, so it can read what the
    // bounded reader refuses, for comparison.
    const nlohmann::json unbounded = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    nlohmann::json document;
    try {
        document = parseJSONText(text);
    } catch (const JSONDecodingError& error) {
        if (error.errorCase() == JSONDecodingError::Case::nestingTooDeep) {
            // A text that is no JSON after the deep part is refused for its
            // depth first: the read stops there.
            if (unbounded.is_discarded()) return 0;
            const auto unboundedPath = pathDeeperThan(unbounded, kMaxJSONNesting);
            fuzz::check(unboundedPath.has_value(), "a document within the bound was refused", error.describe());
            fuzz::check(error.payload() == *unboundedPath, "the reader named another path than the deepest",
                        error.describe());
            return 0;
        }
        fuzz::check(error.errorCase() == JSONDecodingError::Case::dataCorrupted, "parse failure is not dataCorrupted",
                    error.describe());
        fuzz::check(unbounded.is_discarded(), "the reader refused a text the library reads", error.describe());
        return 0;
    }
    fuzz::check(!unbounded.is_discarded() && unbounded == document, "the reader read another document");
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
