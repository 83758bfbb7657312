// The clock the Today widget dates its entries and reloads by. The provider
// takes it as a parameter so that tests can fix and step the time.
// Implementations are safe to call from any thread.
#pragma once

#include <chrono>

namespace corvelane {

using TodayDate = std::chrono::system_clock::time_point;

class TodayClock {
public:
    virtual ~TodayClock() = default;
    virtual TodayDate now() const = 0;
};

class SystemTodayClock final : public TodayClock {
public:
    TodayDate now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace corvelane
