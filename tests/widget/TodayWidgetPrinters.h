// Readable failure output for the snapshot records and entries. Every test
// file that compares them includes this, so that all agree on how they print.
#pragma once

#include "core/snapshot/TodaySnapshot.h"
#include "widget/CorvelaneTodayProvider.h"
#include "widget/TodayWidgetFakes.h"

#include <ostream>

namespace corvelane {

inline void PrintTo(const TodayTaskSnapshot& task, std::ostream* out) {
    *out << "{id: \"" << task.id << "\", title: \"" << task.title << "\", isCompleted: " << task.isCompleted << "}";
}

inline void PrintTo(const TodaySnapshot& snapshot, std::ostream* out) {
    *out << "{workspaceId: \"" << snapshot.workspaceId << "\", generatedAt: \"" << snapshot.generatedAt
         << "\", tasks: [";
    for (const auto& task : snapshot.tasks) {
        PrintTo(task, out);
        *out << " ";
    }
    *out << "]}";
}

inline void PrintTo(const CorvelaneTodayEntry& entry, std::ostream* out) {
    *out << "{date: +" << test::secondsAfterStart(entry.date) << " s, snapshot: ";
    if (entry.snapshot) PrintTo(*entry.snapshot, out);
    else *out << "none";
    *out << "}";
}

}  // namespace corvelane
