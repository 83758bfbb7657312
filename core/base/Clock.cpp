#include "core/base/Clock.h"

#include "core/base/TimeText.h"

namespace corvelane {

std::string SystemClock::nowISO8601() const { return currentUTCTimeText(); }

}  // namespace corvelane
