#include "core/snapshot/TodaySnapshot.h"

namespace corvelane {

const TodaySnapshot& TodaySnapshot::empty() {
    // The workspace id the application uses before any account workspace is
    // adopted; a reader that falls back to it shows no tasks.
    static const TodaySnapshot value{"wsp_macos_local", "", {}};
    return value;
}

}  // namespace corvelane
