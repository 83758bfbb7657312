/*
 * Supplies the clock's time as the current UTC time text.
 */
#include "core/store/Clock.h"

#include "core/store/TimeText.h"

namespace corvelane {

std::string SystemClock::nowISO8601() const { return currentUTCTimeText(); }

}  // namespace corvelane
