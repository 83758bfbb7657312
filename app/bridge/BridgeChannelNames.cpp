/*
 * Matches channel names against the constant lists by linear search; sync_apple_sources and
 * writeback_apple_task stand in both, so both list checks hold for them.
 */
#include "app/bridge/BridgeChannelNames.h"

#include <algorithm>

namespace corvelane::BridgeChannelNames {

bool isMainThreadChannel(std::string_view channel) {
    return std::find(kMainThreadChannels.begin(), kMainThreadChannels.end(), channel) != kMainThreadChannels.end();
}

bool isTaskChannel(std::string_view channel) {
    return std::find(kTaskChannels.begin(), kTaskChannels.end(), channel) != kTaskChannels.end();
}

bool runsOnMainThread(std::string_view channel) {
    // substr clamps to the name's length, so a name shorter than the prefix compares unequal
    // instead of throwing.
    return isMainThreadChannel(channel) || channel.substr(0, kWindowPrefix.size()) == kWindowPrefix;
}

}  // namespace corvelane::BridgeChannelNames
