// The program's complete set of bridge channels, put together in one place
// so that no channel the page may send is left without its handler:
//   - the database channel table (every database family);
//   - the local tool gateway's eight main-thread channels and the hooks that
//     keep its HTTP server in step with its settings;
//   - the task channels "fetch_url", "sync_apple_sources" and
//     "writeback_apple_task" (the calendar pair only with a calendar source);
//   - then whatever `addDesktopChannels` adds to the same services: the
//     window, quick-capture, hot-key, dialog and update channels and the
//     print channels, which need GTK. The desktop program passes its
//     extensions there; `bridge-replay` passes nothing.
// The tables are fresh copies, so tables a caller put in `services` before
// are kept and extended. The root's own objects (the database queue, the
// engine, the clock) are the caller's to put in `services`.
//
// Called on the main thread before the bridge is made.
#pragma once

#include "app/bridge/NativeIntegrationStore.h"
#include "app/bridge/ReactNativeBridge.h"
#include "app/gateway-server/LocalGatewayHTTPServer.h"
#include "app/sources/calendar/SystemEventKitProvider.h"
#include "platform/BundleInfo.h"
#include "platform/net/SyncURLSession.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace corvelane {

struct ProgramChannelSources {
    // The HTTP session of "fetch_url"; empty: a libcurl session of its own.
    std::shared_ptr<platform::SyncURLSession> urlSession;
    // A new calendar store for each pull and write-back of the two calendar
    // channels (the workspace model's folder source); empty: no calendar.
    SystemEventKitProvider::StoreFactory calendarStores;
    // The worker queue of the two calendar channels, required with
    // `calendarStores`; the root keeps its share until its bridges are gone.
    std::shared_ptr<SerialQueue> calendarQueue;
    // Where the gateway's HTTP server listens once its settings enable it
    // (0: any free port).
    std::uint16_t gatewayPort = LocalGatewayHTTPServer::kDefaultPort;
};

void addProgramChannels(BridgeServices& services, const ProgramChannelSources& sources,
                        const std::function<void(BridgeServices& services)>& addDesktopChannels = {});

// The calendar folder of the database the environment names (the override,
// else the channel's file): what the workspace model reads too. Saves are
// stamped with `clock`, the program's.
SystemEventKitProvider::StoreFactory programCalendarStores(const NativeIntegrationStore::Environment& environment,
                                                           const BundleInfo& bundle,
                                                           std::shared_ptr<const CorvelaneClock> clock);

}  // namespace corvelane
