// The calendar and reminders source as the workspace model holds it: handed
// in at construction and kept, but not used by any of the model's own
// operations. The calendar source itself is built beside the model; this is
// the one shape the model needs of it until the two meet.
#pragma once

namespace corvelane {

class EventKitSourceHandle {
public:
    virtual ~EventKitSourceHandle() = default;
};

}  // namespace corvelane
