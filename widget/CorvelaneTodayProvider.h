// What the Today widget shows and when it looks again, as plain logic: the
// part a widget host would call, here called by the widget's own window and
// by its print mode.
//
// - placeholder(): an entry dated now with no snapshot; nothing is read.
// - snapshot(): the time, then the snapshot file read afresh (never fails:
//   an unusable file gives TodaySnapshot::empty(), see WidgetSnapshotStore).
// - timeline(): exactly one entry, read as snapshot() does, and the date after
//   which to read again: the clock read after the file, plus 900 seconds.
//
// The provider keeps no state between calls beyond its clock and folder
// lookup, which it shares. Any thread, as long as the clock and the lookup
// may be used from it.
#pragma once

#include "core/snapshot/AppGroupContainer.h"
#include "core/snapshot/TodaySnapshot.h"
#include "widget/TodayClock.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace corvelane {

inline constexpr std::chrono::seconds todayReloadInterval{900};

struct CorvelaneTodayEntry {
    TodayDate date;
    // None only in the placeholder entry.
    std::optional<TodaySnapshot> snapshot;

    bool operator==(const CorvelaneTodayEntry&) const = default;
};

struct CorvelaneTodayTimeline {
    std::vector<CorvelaneTodayEntry> entries;
    TodayDate reloadAfter;

    bool operator==(const CorvelaneTodayTimeline&) const = default;
};

class CorvelaneTodayProvider {
public:
    CorvelaneTodayProvider(std::shared_ptr<const TodayClock> clock, std::shared_ptr<const AppGroupContainer> container);

    CorvelaneTodayEntry placeholder() const;
    CorvelaneTodayEntry snapshot() const;
    CorvelaneTodayTimeline timeline() const;

    const TodayClock& clock() const { return *clock_; }

private:
    std::shared_ptr<const TodayClock> clock_;
    std::shared_ptr<const AppGroupContainer> container_;
};

}  // namespace corvelane
