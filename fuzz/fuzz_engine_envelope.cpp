// Engine reply envelopes as the script could send them: any text at all.
// Promises: decoding returns the envelope's non-null "data" or throws
// CoreEngineError, never anything else; each document reader then either
// throws that error or returns a record that survives its own JSON form
// unchanged.
#include "core/engine/CoreEngineError.h"
#include "core/engine/EngineEnvelope.h"
#include "core/engine/EngineNoteBody.h"
#include "core/engine/InlineTaskDraft.h"
#include "fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace corvelane;

namespace {

template <typename Record>
void checkRecordRoundTrip(const nlohmann::json& data, const char* what) {
    std::optional<Record> record;
    try {
        record = engine::decodeData(data, [](const nlohmann::json& value, const std::string& path) {
            return Record::fromJSON(value, path);
        });
    } catch (const CoreEngineError& error) {
        fuzz::check(error.code() == CoreEngineErrorCode::parseFailed, "reader failure is not parse_failed",
                    error.message());
        return;
    }
    const nlohmann::json written = nlohmann::json::parse(record->toJSON().dump());
    const Record again = Record::fromJSON(written);
    fuzz::check(again == *record, "record changed through its own JSON form", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytesOf(data, size);
    nlohmann::json decoded;
    try {
        decoded = engine::decodeEnvelope(text);
    } catch (const CoreEngineError&) {
        return 0;
    }
    fuzz::check(!decoded.is_null(), "decoded data is null");
    // Decoding succeeded, so the text was JSON with that data in it.
    const nlohmann::json envelope = nlohmann::json::parse(text);
    fuzz::check(envelope.is_object() && envelope.contains("ok") && envelope.at("ok").is_boolean(),
                "data returned from an envelope without a boolean ok");
    fuzz::check(envelope.contains("data") && envelope.at("data") == decoded,
                "data returned is not the envelope's data");

    checkRecordRoundTrip<EngineNoteBody>(decoded, "EngineNoteBody");
    checkRecordRoundTrip<InlineTaskDraft>(decoded, "InlineTaskDraft");
    checkRecordRoundTrip<NoteEventDraft>(decoded, "NoteEventDraft");
    try {
        engine::decodeData(decoded, [](const nlohmann::json& value, const std::string& path) {
            return engine::readTextList(value, path);
        });
        engine::decodeData(decoded, [](const nlohmann::json& value, const std::string& path) {
            return engine::readText(value, path);
        });
    } catch (const CoreEngineError&) {
    }
    return 0;
}
