/*
 * Renders a state as the name of its kind; `failed` alone also passes its message through
 * describeCase.
 */
#include "core/syncclient/SyncState.h"

#include "base/ErrorText.h"

namespace corvelane {

std::string SyncState::describe() const {
    switch (kind_) {
        case Kind::idle: return "idle";
        case Kind::syncing: return "syncing";
        case Kind::succeeded: return "succeeded";
        case Kind::failed: return describeCase("failed", message_);
    }
    return "idle";
}

}  // namespace corvelane
