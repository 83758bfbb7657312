// A bridge for the print channel tests: its main-thread and task channels are
// the given print channels' and nothing else, on the test root, with the
// given main queue. The handlers hold the print channels weakly, so the
// caller keeps them for as long as it sends requests; requests that outlive
// them are answered without work.
#pragma once

#include "app/bridge/ReactNativeBridge.h"
#include "app/shell/print/PrintChannels.h"

#include <filesystem>
#include <memory>

namespace corvelane::test {

std::shared_ptr<ReactNativeBridge> printChannelBridge(const std::shared_ptr<PrintChannels>& channels,
                                                      std::shared_ptr<MainQueue> queue,
                                                      const std::filesystem::path& database);

}  // namespace corvelane::test
