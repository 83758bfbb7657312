// The byte form of the Today snapshot file, shared by the application that
// writes it and the widget that reads it.
//
// encode: one line of UTF-8 JSON, no white space, no trailing newline, the
// members of every object in ascending key order ("generatedAt", "tasks",
// "workspaceId"; each task "id", "isCompleted", "title"), every solidus written
// "\/". It throws WidgetSnapshotCodecError when a text is not valid UTF-8.
//
// decode: never fails. Zero bytes, bytes that are not one JSON document, a
// document nested deeper than kMaxJSONNesting levels (platform/BoundedJSON.h),
// a missing one of the six keys or a value of the wrong type anywhere (one
// bad task included) all give
// TodaySnapshot::empty(). Keys of other names are ignored; of a key given twice
// the last one counts, as in any JSON object reader. Tasks keep the order of
// the file.
//
// Stateless; any thread.
#pragma once

#include "core/snapshot/TodaySnapshot.h"
#include "core/snapshot/WidgetSnapshotCodecError.h"

#include <string>
#include <string_view>

namespace corvelane::WidgetSnapshotCodec {

std::string encode(const TodaySnapshot& snapshot);
TodaySnapshot decode(std::string_view bytes);

}  // namespace corvelane::WidgetSnapshotCodec
