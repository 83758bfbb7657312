// Any bytes as the Today snapshot file. Promises: decoding never throws and
// gives exactly what a plain JSON object reader (nlohmann's, last key of a
// name wins, at most 512 levels) and the six typed fields give, or the empty
// snapshot whenever they do not; whatever it gives encodes, and the encoding
// reads back equal and encodes to the same bytes again.
#include "core/snapshot/WidgetSnapshotCodec.h"
#include "fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace corvelane;

namespace {

std::size_t depthOf(const nlohmann::json& value) {
    if (!value.is_structured()) return 0;
    std::size_t deepest = 0;
    for (const auto& child : value) deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The same reading over a whole document tree, written the obvious way.
TodaySnapshot reference(std::string_view bytes) {
    const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object() || depthOf(document) > 512) return TodaySnapshot::empty();
    auto workspaceId = text(document, "workspaceId");
    auto generatedAt = text(document, "generatedAt");
    auto tasks = document.find("tasks");
    if (!workspaceId || !generatedAt || tasks == document.end() || !tasks->is_array()) return TodaySnapshot::empty();
    TodaySnapshot snapshot{*workspaceId, *generatedAt, {}};
    for (const auto& task : *tasks) {
        if (!task.is_object()) return TodaySnapshot::empty();
        auto id = text(task, "id");
        auto title = text(task, "title");
        auto completed = task.find("isCompleted");
        if (!id || !title || completed == task.end() || !completed->is_boolean()) return TodaySnapshot::empty();
        snapshot.tasks.push_back({*id, *title, completed->get<bool>()});
    }
    return snapshot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    TodaySnapshot decoded;
    try {
        decoded = WidgetSnapshotCodec::decode(bytes);
    } catch (const std::exception& error) {
        fuzz::finding("decode threw", error.what());
    }
    fuzz::check(decoded == reference(bytes), "decode differs from the plain object reader");

    std::string encoded;
    try {
        encoded = WidgetSnapshotCodec::encode(decoded);
    } catch (const WidgetSnapshotCodecError& error) {
        fuzz::finding("a decoded snapshot does not encode", error.describe());
    }
    fuzz::check(WidgetSnapshotCodec::decode(encoded) == decoded, "the encoding does not read back equal", encoded);
    fuzz::check(WidgetSnapshotCodec::encode(WidgetSnapshotCodec::decode(encoded)) == encoded,
                "encoding is not stable", encoded);
    return 0;
}
