/*
 * Moves calendar requests from the bridge onto the worker queue and answers them from there. A
 * sync reads the selection, pulls each kind through a provider, notes the files that pull missed,
 * and only then imports the records on the bridge's store, because the missed files decide what
 * happens to tasks whose items were not found. A write-back takes the same route to the worker but
 * opens its store through the seams.
 */
#include "app/sources/channels/CalendarChannels.h"

#include "app/bridge/PayloadReaders.h"
#include "app/bridge/ReactNativeBridge.h"
#include "app/sources/calendar/AppleSourceGateway.h"
#include "app/sources/calendar/AppleWriteback.h"
#include "app/sources/calendar/EventKitSource.h"
#include "platform/SerialQueue.h"

#include <algorithm>
#include <stdexcept>

namespace corvelane {
namespace {

nlohmann::json summary(const char* source, std::size_t fetched, const AppleImportCounts& counts,
                       bool readOnlyItems) {
    // The permission is a fixed word because a refused pull throws before a summary is made.
    // Calendar items count as read-only in full, reminders as 0.
    return {{"source", source},
            {"permission", "full"},
            {"fetched", fetched},
            {"inserted", counts.inserted},
            {"updated", counts.updated},
            {"skipped_soft_deleted", 0},
            {"read_only_items", readOnlyItems ? fetched : 0}};
}

// A pull that left files out cannot tell which tasks live in them: those
// tasks stay as they are.
AppleVanishedTasks vanishedAfter(const std::vector<platform::UnreadableCalendarFile>& missed) {
    return missed.empty() ? AppleVanishedTasks::softDelete : AppleVanishedTasks::keep;
}

// Merges by file name and keeps the first reason, since the reminders pull and the calendar pull
// can both miss the same file and the reply should name it once.
void remember(std::vector<platform::UnreadableCalendarFile>& all,
              const std::vector<platform::UnreadableCalendarFile>& missed) {
    for (const auto& file : missed) {
        const bool known = std::any_of(all.begin(), all.end(), [&](const auto& other) { return other.file == file.file; });
        if (!known) all.push_back(file);
    }
}

// Runs `work(bridge)` on the calendar worker while the bridge lives, and
// answers its result or failure.
void onWorker(SerialQueue& worker, ReactNativeBridge& bridge, TaskReply reply,
              std::function<nlohmann::json(ReactNativeBridge& bridge)> work) {
    worker.async([weak = bridge.weak_from_this(), reply = std::move(reply), work = std::move(work)] {
        // The locked pointer keeps the bridge alive until the work is done and answered.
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

// Examples: ["calendar"] selects the calendar alone, ["reminders", 3] selects both because one
// element is not a text, and ["other"] selects neither, as unknown words are passed over.
AppleSourceSelection appleSourceSelection(const nlohmann::json& input) {
    if (!input.is_object()) return {};
    auto found = input.find("sources");
    if (found == input.end() || !found->is_array() || found->empty()) return {};
    // Both flags must start false here; the struct's own defaults are true and would make every
    // list select both.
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
    // The provider is kept beside the source because the files a pull missed are asked of the
    // provider, not of the source.
    auto provider = std::make_shared<SystemEventKitProvider>(seams.makeStore);
    EventKitSource source(provider);
    nlohmann::json result = {{"supported", true}};
    std::vector<platform::UnreadableCalendarFile> unreadable;

    if (selection.reminders) {
        const auto records = source.pullReminders();
        // Has to be taken before the calendar pull below, as the provider names just the files its
        // latest read left out.
        const auto missed = provider->unreadableFiles();
        remember(unreadable, missed);
        const auto counts = bridge.runOnStore([&](BridgeStoreContext& context) {
            return AppleSourceGateway::importReminders(records, context.workspaceId, context.store, *bridge.clock(),
                                                       vanishedAfter(missed));
        });
        result["reminders"] = summary(AppleSourceGateway::kRemindersSource, records.size(), counts, false);
    }
    if (selection.calendar) {
        auto events = source.pullCalendarEvents();
        // Follows the provider whose read gave the final events, so that the missed files below
        // belong to the same read as the records being imported.
        auto pulledFrom = provider;
        // No events may also be the true state; the second read then comes back empty too and is
        // imported as it is.
        if (events.empty()) {
            // A store opened a moment ago may not have loaded its calendars
            // yet; one fresh provider gets one more try.
            pulledFrom = std::make_shared<SystemEventKitProvider>(seams.makeStore);
            EventKitSource retry(pulledFrom);
            events = retry.pullCalendarEvents();
        }
        const auto missed = pulledFrom->unreadableFiles();
        remember(unreadable, missed);
        const auto counts = bridge.runOnStore([&](BridgeStoreContext& context) {
            return AppleSourceGateway::importCalendarEvents(events, context.workspaceId, context.store, *bridge.clock(),
                                                            vanishedAfter(missed));
        });
        nlohmann::json calendar = summary(AppleSourceGateway::kCalendarSource, events.size(), counts, true);
        calendar["visible_calendars"] = provider->eventCalendarCount();
        result["calendar"] = std::move(calendar);
    }
    if (!unreadable.empty()) {
        nlohmann::json files = nlohmann::json::array();
        for (const auto& file : unreadable) files.push_back({{"file", file.file}, {"reason", file.reason}});
        result["unreadable_files"] = std::move(files);
    }
    return result;
}

void addCalendarChannels(TaskChannels& channels, CalendarChannelSeams seams) {
    // Checked before anything is registered, so a failure leaves the channels unchanged.
    if (!seams.worker) throw std::invalid_argument("The calendar channels need a worker queue.");
    // One immutable copy is shared by both handlers and by the work they queue, so it outlives
    // this call and can be read from the worker without a lock.
    auto shared = std::make_shared<const CalendarChannelSeams>(std::move(seams));
    channels.add("sync_apple_sources", [shared](ReactNativeBridge& bridge, const nlohmann::json& payload,
                                                const std::shared_ptr<BridgeWebView>&, TaskReply reply) {
        onWorker(*shared->worker, bridge, std::move(reply),
                 [shared, payload](ReactNativeBridge& self) { return syncAppleSources(self, payload, *shared); });
    });
    channels.add("writeback_apple_task", [shared](ReactNativeBridge& bridge, const nlohmann::json& payload,
                                                  const std::shared_ptr<BridgeWebView>&, TaskReply reply) {
        onWorker(*shared->worker, bridge, std::move(reply), [shared, payload](ReactNativeBridge& self) {
            auto now = shared->now ? shared->now : unixSecondsOf(self.clock());
            nlohmann::ordered_json result = writebackAppleTask(BridgePayload::inputPayload(payload),
                                                               AppleWritebackSeams{shared->makeStore, std::move(now)});
            // The reply takes plain json, which sorts its keys, so the order of the write-back's
            // result is not kept.
            return nlohmann::json(result);
        });
    });
}

}  // namespace corvelane
