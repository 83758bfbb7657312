// Reads the envelope of a parseNoteBody reply straight into an
// EngineNoteBody. A large note's reply runs to hundreds of kilobytes, and
// building a generic JSON tree first costs more than the script's own work;
// this reader walks the text once and fills the records as it goes.
// It only takes the well-formed path: anything unexpected (a missing or
// mistyped key, an error reply, a whole number written with a fraction)
// hands the text to the generic envelope decoding, which then answers
// exactly as it always does, errors included. Pure function, any thread.
#pragma once

#include <optional>
#include <string_view>

#include "core/engine/EngineNoteBody.h"

namespace corvelane::engine {

// The reply's body, or throws CoreEngineError as the generic decoding does.
EngineNoteBody readNoteBodyEnvelope(std::string_view replyText);

// The direct walk alone: the body when the reply is a well-formed success,
// nothing when it needs the generic decoding.
std::optional<EngineNoteBody> readWellFormedNoteBody(std::string_view replyText);

}  // namespace corvelane::engine
