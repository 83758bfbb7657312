#include "widget/CorvelaneTodayProvider.h"

#include "core/snapshot/WidgetSnapshotStore.h"

#include <stdexcept>

namespace corvelane {

CorvelaneTodayProvider::CorvelaneTodayProvider(std::shared_ptr<const TodayClock> clock,
                                               std::shared_ptr<const AppGroupContainer> container)
    : clock_(std::move(clock)), container_(std::move(container)) {
    if (!clock_ || !container_) throw std::invalid_argument("The Today provider needs a clock and a folder lookup.");
}

CorvelaneTodayEntry CorvelaneTodayProvider::placeholder() const { return {clock_->now(), std::nullopt}; }

CorvelaneTodayEntry CorvelaneTodayProvider::snapshot() const {
    // The entry is dated before the read: it is for the moment of asking.
    TodayDate date = clock_->now();
    return {date, WidgetSnapshotStore::read(*container_)};
}

CorvelaneTodayTimeline CorvelaneTodayProvider::timeline() const {
    CorvelaneTodayEntry entry = snapshot();
    // Taken after the read, so a slow read never schedules the next one early.
    TodayDate reloadAfter = clock_->now() + todayReloadInterval;
    return {{std::move(entry)}, reloadAfter};
}

}  // namespace corvelane
