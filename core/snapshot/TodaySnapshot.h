// The content of the Today snapshot file: the workspace it was written for,
// when it was written, and the titles of the tasks the application listed, in
// the application's order. The application writes it and the Today widget
// only reads it; the two share nothing else.
//
// Plain values, compared field by field. `TodaySnapshot::empty()` stands for a
// missing or unusable file; it is built once and may be read from any thread.
#pragma once

#include <string>
#include <vector>

namespace corvelane {

struct TodayTaskSnapshot {
    std::string id;
    std::string title;
    bool isCompleted = false;

    bool operator==(const TodayTaskSnapshot&) const = default;
};

struct TodaySnapshot {
    std::string workspaceId;
    // Written by the application as an internet date-time in UTC; kept as text
    // and never parsed, so a reader does not depend on its form.
    std::string generatedAt;
    std::vector<TodayTaskSnapshot> tasks;

    bool operator==(const TodaySnapshot&) const = default;

    // Workspace "wsp_macos_local", no time, no tasks.
    static const TodaySnapshot& empty();
};

}  // namespace corvelane
