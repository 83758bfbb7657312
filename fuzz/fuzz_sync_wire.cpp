// Any text as each sync wire record the account service or the interface
// hands over: a pull page, a push batch and a push answer. Promises: decoding
// throws only JSONDecodingError; a decoded record reads back equal from the
// JSON text it writes.
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONText.h"
#include "core/sync/SyncV1Change.h"
#include "core/sync/SyncV1Pull.h"
#include "core/sync/SyncV1Push.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace corvelane;

namespace {

template <typename Record>
void checkRecord(std::string_view text, const char* what) {
    std::optional<Record> record;
    try {
        record = decodeJSONText<Record>(text);
    } catch (const JSONDecodingError&) {
        return;
    }
    const std::string written = encodeJSONText(*record);
    fuzz::check(decodeJSONText<Record>(written) == *record, "record changed through its own JSON text", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytesOf(data, size);
    checkRecord<SyncV1PullResponse>(text, "SyncV1PullResponse");
    checkRecord<SyncV1PushBatch>(text, "SyncV1PushBatch");
    checkRecord<SyncV1PushResponse>(text, "SyncV1PushResponse");
    checkRecord<SyncV1Change>(text, "SyncV1Change");
    return 0;
}
