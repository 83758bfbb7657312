// A clock that moves on by a fixed step at every reading and a folder lookup
// that counts how often it is asked, for the provider and window tests.
#pragma once

#include "core/snapshot/AppGroupContainer.h"
#include "widget/TodayClock.h"

#include <atomic>
#include <chrono>

namespace corvelane::test {

class SteppingClock final : public TodayClock {
public:
    SteppingClock(TodayDate start, std::chrono::seconds step) : next_(start), step_(step) {}
    TodayDate now() const override {
        TodayDate value = next_;
        next_ += step_;
        return value;
    }
    // What the next reading will answer.
    TodayDate peek() const { return next_; }

private:
    mutable TodayDate next_;
    std::chrono::seconds step_;
};

class CountingContainer final : public AppGroupContainer {
public:
    explicit CountingContainer(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::optional<std::filesystem::path> containerFolder(const std::string&) const override {
        ++lookups;
        return folder_;
    }
    mutable std::atomic<int> lookups{0};

private:
    std::filesystem::path folder_;
};

inline TodayDate fixedDate() { return TodayDate(std::chrono::seconds(1'772'352'000)); }

// Whole seconds from fixedDate(), so that a wrong date prints as a number.
inline long long secondsAfterStart(TodayDate date) {
    return std::chrono::duration_cast<std::chrono::seconds>(date - fixedDate()).count();
}

}  // namespace corvelane::test
