/*
 * Translates the platform's calendar store into the application's records and errors. Each read
 * asks the store for one entity kind, copies the items into plain records and turns their times
 * into text with appleDateText. The reads run inside one shared wrapper that changes store errors
 * into provider errors; the access request stays outside it.
 */
#include "app/sources/calendar/SystemEventKitProvider.h"

#include "app/sources/calendar/AppleDates.h"
#include "app/sources/calendar/EventKitSourceError.h"
#include "platform/calendar/IcsFolderCalendarStore.h"


namespace corvelane {
namespace {

using platform::CalendarEntityKind;

// Translates only what is thrown while read() runs, so a caller has to do its whole store access
// inside the callable. Exceptions other than CalendarStoreError pass through.
template <typename Read>
auto readingStore(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const platform::CalendarStoreError& error) {
        throw EventKitSourceError::provider(error.what());
    }
}

}  // namespace

SystemEventKitProvider::StoreFactory SystemEventKitProvider::folderStores(const std::string& databaseFile,
                                                                         std::shared_ptr<const CorvelaneClock> clock) {
    // The folder and the time function are fixed here, once; each later call of the factory makes
    // a separate store over them.
    return [folder = platform::IcsFolderCalendarStore::defaultFolder(databaseFile), now = unixSecondsOf(std::move(clock))] {
        return std::make_shared<platform::IcsFolderCalendarStore>(folder, now);
    };
}

bool SystemEventKitProvider::requestAccess(AppleSourceKind kind) {
    return store_->requestAccess(kind == AppleSourceKind::reminders ? CalendarEntityKind::reminder
                                                                     : CalendarEntityKind::event);
}

std::vector<AppleReminderRecord> SystemEventKitProvider::reminders() {
    return readingStore([&] {
        std::vector<AppleReminderRecord> records;
        for (const auto& item : store_->items(CalendarEntityKind::reminder)) {
            AppleReminderRecord record{item.id, item.calendarTitle, item.title, item.completed, {}};
            if (item.due) record.dueAt = appleDateText(*item.due);
            records.push_back(std::move(record));
        }
        return records;
    });
}

std::vector<AppleCalendarRecord> SystemEventKitProvider::calendarEvents() {
    return readingStore([&] {
        std::vector<AppleCalendarRecord> records;
        for (const auto& item : store_->items(CalendarEntityKind::event)) {
            // An event without a start has no date to put in the record, so it is dropped.
            if (!item.start) continue;
            std::int64_t end = *item.start;
            // The end of an all-day item is the midnight after its last day, so one day is taken
            // off: a start of 0 and an end of 172800 give 86400, the second day. Without an end,
            // the event ends where it starts.
            if (item.end) end = item.allDay ? *item.end - 86400 : *item.end;
            records.push_back({item.id, item.calendarTitle, item.title, appleDateText(*item.start),
                               appleDateText(end)});
        }
        return records;
    });
}

int SystemEventKitProvider::eventCalendarCount() {
    return readingStore([&] { return static_cast<int>(store_->calendars(CalendarEntityKind::event).size()); });
}

}  // namespace corvelane
