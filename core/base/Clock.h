// The clock through which writers take the current time. Store operations
// never read the system time themselves (except the sync side and the legacy
// import); writers read the clock once per operation and pass the text down.
// Implementations are safe to call from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace corvelane {

class CorvelaneClock {
public:
    virtual ~CorvelaneClock() = default;
    // UTC, "yyyy-MM-ddTHH:mm:ssZ", 20 characters.
    virtual std::string nowISO8601() const = 0;
};

class SystemClock final : public CorvelaneClock {
public:
    std::string nowISO8601() const override;
};

// A clock that always answers the time it was given; tests move it by hand.
class FixedClock final : public CorvelaneClock {
public:
    explicit FixedClock(std::string now) : now_(std::move(now)) {}
    std::string nowISO8601() const override { return now_; }
    void set(std::string now) { now_ = std::move(now); }

private:
    std::string now_;
};

// The clock's current time as Unix seconds, for the layers that stamp
// seconds rather than texts (calendar files, completion times).
std::int64_t unixSecondsNow(const CorvelaneClock& clock);
// A now-function over a shared clock, for the seams that take one.
std::function<std::int64_t()> unixSecondsOf(std::shared_ptr<const CorvelaneClock> clock);

}  // namespace corvelane
