#include "app/sources/channels/CalendarChannels.h"

#include "app/bridge/PayloadReaders.h"
#include "app/bridge/ReactNativeBridge.h"
#include "app/sources/calendar/AppleSourceGateway.h"
#include "app/sources/calendar/AppleWriteback.h"
#include "app/sources/calendar/EventKitSource.h"
#include "platform/SerialQueue.h"

namespace corvelane {
namespace {

SerialQueue& calendarQueue() {
    // Lives until the process ends, like the bridge's database queue.
    static SerialQueue* queue = new SerialQueue("app.corvelane.calendar");
    return *queue;
}

nlohmann::json summary(const char* source, std::size_t count, bool readOnlyItems) {
    return {{"source", source},
            {"permission", "full"},
            {"fetched", count},
            {"inserted", count},
            {"updated", 0},
            {"skipped_soft_deleted", 0},
            {"read_only_items", readOnlyItems ? count : 0}};
}

// Runs `work(bridge)` on the calendar worker while the bridge lives, and
// answers its result or failure.
void onWorker(ReactNativeBridge& bridge, TaskReply reply,
              std::function<nlohmann::json(ReactNativeBridge& bridge)> work) {
    calendarQueue().async([weak = bridge.weak_from_this(), reply = std::move(reply), work = std::move(work)] {
        auto self = weak.lock();
        if (!self) return;
        try {
            reply.succeed(work(*self));
        } catch (...) {
            reply.fail(std::current_exception());
        }
    });
}

}  // namespace

AppleSourceSelection appleSourceSelection(const nlohmann::json& input) {
    if (!input.is_object()) return {};
    auto found = input.find("sources");
    if (found == input.end() || !found->is_array() || found->empty()) return {};
    AppleSourceSelection selection{false, false};
    for (const auto& element : *found) {
        if (!element.is_string()) return {};
        const auto& word = element.get_ref<const std::string&>();
        selection.reminders = selection.reminders || word == "reminders";
        selection.calendar = selection.calendar || word == "calendar";
    }
    return selection;
}

nlohmann::json syncAppleSources(ReactNativeBridge& bridge, const nlohmann::json& payload,
                                const CalendarChannelSeams& seams) {
    const AppleSourceSelection selection = appleSourceSelection(BridgePayload::inputPayload(payload));
    auto provider = std::make_shared<SystemEventKitProvider>(seams.makeStore);
    EventKitSource source(provider);
    nlohmann::json result = {{"supported", true}};

    if (selection.reminders) {
        const auto records = source.pullReminders();
        bridge.runOnStore([&](BridgeStoreContext& context) {
            AppleSourceGateway::importReminders(records, context.workspaceId, context.store);
        });
        result["reminders"] = summary(AppleSourceGateway::kRemindersSource, records.size(), false);
    }
    if (selection.calendar) {
        auto events = source.pullCalendarEvents();
        if (events.empty()) {
            // A store opened a moment ago may not have loaded its calendars
            // yet; one fresh provider gets one more try.
            EventKitSource retry(std::make_shared<SystemEventKitProvider>(seams.makeStore));
            events = retry.pullCalendarEvents();
        }
        bridge.runOnStore([&](BridgeStoreContext& context) {
            AppleSourceGateway::importCalendarEvents(events, context.workspaceId, context.store);
        });
        nlohmann::json calendar = summary(AppleSourceGateway::kCalendarSource, events.size(), true);
        calendar["visible_calendars"] = provider->eventCalendarCount();
        result["calendar"] = std::move(calendar);
    }
    return result;
}

void addCalendarChannels(TaskChannels& channels, CalendarChannelSeams seams) {
    auto shared = std::make_shared<const CalendarChannelSeams>(std::move(seams));
    channels.add("sync_apple_sources", [shared](ReactNativeBridge& bridge, const nlohmann::json& payload,
                                                const std::shared_ptr<BridgeWebView>&, TaskReply reply) {
        onWorker(bridge, std::move(reply),
                 [shared, payload](ReactNativeBridge& self) { return syncAppleSources(self, payload, *shared); });
    });
    channels.add("writeback_apple_task", [shared](ReactNativeBridge& bridge, const nlohmann::json& payload,
                                                  const std::shared_ptr<BridgeWebView>&, TaskReply reply) {
        onWorker(bridge, std::move(reply), [shared, payload](ReactNativeBridge&) {
            nlohmann::ordered_json result = writebackAppleTask(BridgePayload::inputPayload(payload),
                                                               AppleWritebackSeams{shared->makeStore, shared->now});
            return nlohmann::json::parse(result.dump());
        });
    });
}

}  // namespace corvelane
