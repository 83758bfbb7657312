/*
 * Fills a BridgeServices with the program's handlers and works out where its calendar stores come
 * from. Handlers are registered in private tables first, which then replace the ones in the
 * services. An empty factory from programCalendarStores, passed on as calendarStores, leaves the
 * calendar channels out.
 */
#include "app/shell/ProgramChannels.h"

#include "app/bridge/DatabaseChannelTable.h"
#include "app/gateway-server/LocalGatewayChannels.h"
#include "app/sources/channels/CalendarChannels.h"
#include "app/sources/channels/FetchURL.h"
#include "platform/net/CurlURLSession.h"

namespace corvelane {

void addProgramChannels(BridgeServices& services, const ProgramChannelSources& sources,
                        const std::function<void(BridgeServices& services)>& addDesktopChannels) {
    // Copied so that another holder of the caller's table does not see it grow; a caller without a
    // table gets an empty one.
    auto mainThread = services.mainThreadChannels ? std::make_shared<MainThreadChannels>(*services.mainThreadChannels)
                                                  : std::make_shared<MainThreadChannels>();
    auto tasks = services.taskChannels ? std::make_shared<TaskChannels>(*services.taskChannels)
                                       : std::make_shared<TaskChannels>();
    services.databaseChannels = handleDatabaseChannel;
    services.databaseReplyWriter = writeDatabaseReply;
    LocalGatewayChannels::registerChannels(*mainThread);
    services.localGateway = LocalGatewayChannels::hooks(sources.gatewayPort);
    addFetchURLChannel(*tasks, sources.urlSession ? sources.urlSession : std::make_shared<platform::CurlURLSession>());
    if (sources.calendarStores) {
        addCalendarChannels(*tasks, CalendarChannelSeams{sources.calendarStores, {}, sources.calendarQueue});
    }
    services.mainThreadChannels = std::move(mainThread);
    services.taskChannels = std::move(tasks);
    // Runs last, when the services already hold the new tables. Called before the two assignments,
    // its additions to those tables would be overwritten.
    if (addDesktopChannels) addDesktopChannels(services);
}

SystemEventKitProvider::StoreFactory programCalendarStores(const NativeIntegrationStore::Environment& environment,
                                                           const BundleInfo& bundle,
                                                           std::shared_ptr<const CorvelaneClock> clock) {
    auto database = NativeIntegrationStore::databaseOverride(environment);
    if (!database) database = NativeIntegrationStore::channelDatabasePath(bundle);
    // Without an override or a channel path there is no folder to read, so the factory stays
    // empty.
    if (!database) return {};
    return SystemEventKitProvider::folderStores(database->string(), std::move(clock));
}

}  // namespace corvelane
