// The bridge's main queue over the GLib main context of the process: work
// posted from any thread runs on the main loop, later (never inside `post`),
// in the order it was posted.
#pragma once

#include "app/bridge/MainQueue.h"

namespace corvelane {

class GLibMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override;
};

}  // namespace corvelane
