// The provider over this machine's calendar store. Each provider opens its
// own store when it is made (the iCalendar folder by default) and reads it
// afresh on every call. A calendar file that cannot be read or parsed is left
// out of a read and named by unreadableFiles(), so that the caller can keep
// the tasks it may hold; a store that cannot be read at all fails the read
// with EventKitSourceError::provider("<file>: <reason>").
// One thread at a time; blocks on the folder.
#pragma once

#include "app/sources/calendar/EventKitProvider.h"
#include "core/base/Clock.h"
#include "platform/calendar/CalendarStore.h"

#include <functional>
#include <memory>

namespace corvelane {

class SystemEventKitProvider final : public EventKitProvider {
public:
    // Makes a new store for each provider.
    using StoreFactory = std::function<std::shared_ptr<platform::CalendarStore>()>;

    // Over the folder IcsFolderCalendarStore::defaultFolder gives for the
    // database file; saves are stamped with `clock`.
    static StoreFactory folderStores(const std::string& databaseFile, std::shared_ptr<const CorvelaneClock> clock);

    explicit SystemEventKitProvider(const StoreFactory& makeStore) : store_(makeStore()) {}

    bool requestAccess(AppleSourceKind kind) override;
    std::vector<AppleReminderRecord> reminders() override;
    std::vector<AppleCalendarRecord> calendarEvents() override;
    // The number of event calendars the store lists.
    int eventCalendarCount();
    // The files the latest read left out, with their reasons.
    std::vector<platform::UnreadableCalendarFile> unreadableFiles() const { return store_->unreadableFiles(); }

    platform::CalendarStore& store() const { return *store_; }

private:
    std::shared_ptr<platform::CalendarStore> store_;
};

}  // namespace corvelane
