// The bridge's two calendar and reminders channels, registered on its task
// channel port: "sync_apple_sources" pulls the selected kinds (reminders
// first) through a new provider per request and imports them into the
// bridge's store through `runOnStore`; "writeback_apple_task" carries one
// change back to a calendar item.
//
// The sync reply counts per kind the tasks created ("inserted") and changed
// ("updated"). Calendar files a pull had to leave out are named under
// "unreadable_files" (a list of {"file", "reason"}, only when there are
// any), and the tasks of that kind are then neither soft-deleted nor changed
// for lack of their items.
//
// The handlers start on the main thread and hand the work to the calendar
// worker queue of the seams at once, so folder reads never block the main
// context; the
// bridge is held weakly, and a bridge gone before the work starts gets no
// reply. Replies reach the page through TaskReply on the main thread.
#pragma once

#include "app/bridge/BridgeChannels.h"
#include "app/sources/calendar/SystemEventKitProvider.h"
#include "platform/SerialQueue.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace corvelane {

// The label of the calendar worker queue the program's root makes.
inline constexpr const char* kCalendarQueueLabel = "app.corvelane.calendar";

struct CalendarChannelSeams {
    // A new calendar store for each provider and each write-back.
    SystemEventKitProvider::StoreFactory makeStore;
    // Unix seconds, for the completion time a write-back sets; the bridge's
    // clock when empty.
    std::function<std::int64_t()> now;
    // The serial queue every pull and write-back runs on (required). Its
    // maker keeps a share until the bridges given these channels are gone
    // and the queue has run what they left.
    std::shared_ptr<SerialQueue> worker;
};

// Which kinds a "sources" value selects: anything but a list of texts, and an
// empty list, select both.
struct AppleSourceSelection {
    bool reminders = true;
    bool calendar = true;
    bool operator==(const AppleSourceSelection&) const = default;
};
AppleSourceSelection appleSourceSelection(const nlohmann::json& input);

// The reply of "sync_apple_sources"; runs on the calling thread (the
// calendar worker), importing through `bridge.runOnStore`.
nlohmann::json syncAppleSources(ReactNativeBridge& bridge, const nlohmann::json& payload,
                                const CalendarChannelSeams& seams);

void addCalendarChannels(TaskChannels& channels, CalendarChannelSeams seams);

}  // namespace corvelane
