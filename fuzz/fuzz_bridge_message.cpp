// Any text as a message from the page: the bridge's message reader, then its
// reply writer on what was read. Promises: reading never throws; what is
// read nests no deeper than kMaxJSONNesting and holds no number JSON cannot
// write; a document the library parser reads within the bound is read as it
// reads it (repairs aside, which only apply to texts), with no deep path; one
// it reads deeper is named by the path the library's tree gives; the reply
// writer writes what was read without refusing, and reading that reply text
// gives back the same document with nothing deep.
#include "app/bridge/BridgeJSON.h"
#include "core/base/JSONNesting.h"
#include "core/base/Text.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace corvelane;

namespace {

// True when every number is finite and every text valid UTF-8; without
// recursion, as the document may be as deep as the bound.
bool writable(const nlohmann::json& root) {
    std::vector<const nlohmann::json*> pending{&root};
    while (!pending.empty()) {
        const nlohmann::json* node = pending.back();
        pending.pop_back();
        if (node->is_number_float() && !std::isfinite(node->get<double>())) return false;
        if (node->is_string() && !isValidUTF8(node->get_ref<const std::string&>())) return false;
        if (node->is_object()) {
            for (auto it = node->begin(); it != node->end(); ++it) {
                if (!isValidUTF8(it.key())) return false;
                pending.push_back(&it.value());
            }
        } else if (node->is_array()) {
            for (const auto& element : *node) pending.push_back(&element);
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytesOf(data, size);
    std::optional<MessageDocument> message;
    try {
        message = parseMessageJSON(text);
    } catch (...) {
        fuzz::finding("the message reader threw");
    }
    if (!message) return 0;
    fuzz::check(!pathDeeperThan(message->value, kMaxJSONNesting).has_value(), "a document beyond the bound was kept");
    fuzz::check(writable(message->value), "a number or text that JSON cannot carry was read");

    // Texts that need no repair read exactly as the library reads them.
    if (isValidUTF8(text) && text.find("\\u") == std::string_view::npos) {
        const nlohmann::json unbounded = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (!unbounded.is_discarded()) {
            const auto deep = pathDeeperThan(unbounded, kMaxJSONNesting);
            fuzz::check(deep == message->deepPath, "the deep path is not the library tree's",
                        message->deepPath.value_or("<none>"));
            if (!deep) fuzz::check(unbounded == message->value, "a document within the bound was read otherwise");
        }
    }

    std::string written;
    try {
        written = replyJSON(message->value);
    } catch (...) {
        fuzz::finding("the reply writer refused what the reader read");
    }
    const auto again = parseMessageJSON(written);
    fuzz::check(again.has_value(), "the reply text does not read", written);
    fuzz::check(!again->deepPath.has_value(), "the reply text reads as too deep");
    fuzz::check(again->value == message->value, "the document changed through the reply text", written);
    return 0;
}
