/*
 * Asks the desktop portal over D-Bus to show a file chooser and turns its signal into local paths.
 * The search for the portal runs once and its result is shared by the whole process; callers that
 * arrive meanwhile are queued. Opening a chooser then creates a request that listens for the
 * response, watches the portal's name and makes the call. Response, lost portal, failed call and
 * cancel all end in the request's `finish`, where the first one to arrive gives the answer and
 * later ones do nothing.
 */
#include "platform/dialogs/PortalFileChooser.h"

#include "platform/glib/GObjectOwner.h"

#include <atomic>
#include <string>

namespace corvelane::dialogs {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// A portal that is started on demand may take a while the first time.
constexpr int kFindTimeoutMs = 10000;
// A portal that runs answers the call itself at once (the chooser's answer
// comes later, as a signal); one that takes longer is stuck, and the
// program's own chooser is shown instead. Choosing itself has no time limit:
// the user takes as long as they take.
constexpr int kCallTimeoutMs = 10000;
// Choosing folders came with version 3 of the interface.
constexpr guint32 kFolderVersion = 3;

// The state of the one search. The stage only moves forward, from unasked to answered, and a
// search that found nothing is not repeated. There is no lock, as everything here runs on the main
// context.
struct Finding {
    enum class Stage { unasked, asking, answered } stage = Stage::unasked;
    GDBusConnection* bus = nullptr;  // held for the process's life once found
    guint32 version = 0;
    std::vector<std::function<void()>> waiting;
};

Finding& finding() {
    static Finding state;
    return state;
}

void answerWaiting() {
    Finding& state = finding();
    // The stage changes before the queued work runs, so a `find` made from inside that work goes
    // through `later` instead of joining a queue nobody would empty again.
    state.stage = Finding::Stage::answered;
    auto waiting = std::move(state.waiting);
    state.waiting.clear();
    for (auto& work : waiting) work();
}

// Runs `work` from the main loop, after the current caller has returned. The heap copy is deleted
// by the source's destroy notify.
void later(std::function<void()> work) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void onVersion(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        GVariant* value = nullptr;
        // The property comes as a variant inside the reply's tuple; unpacking it gives a reference
        // of its own, dropped below.
        g_variant_get(reply, "(v)", &value);
        if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
            finding().version = g_variant_get_uint32(value);
            // Set only together with a readable version, so a non-null `bus` means that the portal
            // answered for this interface. `source` is only borrowed here, hence the added
            // reference.
            finding().bus = G_DBUS_CONNECTION(g_object_ref(source));
        }
        if (value) g_variant_unref(value);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    // Reached on failure too: `bus` then stays null, and the waiting callers are told that there
    // is no portal.
    answerWaiting();
}

void onBus(GObject*, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    platform::GObjectOwner<GDBusConnection> bus(g_bus_get_finish(result, &error));
    g_clear_error(&error);
    if (!bus) {
        answerWaiting();
        return;
    }
    // Reading the version also tells whether the interface is there at all, and may start the
    // portal. The pending call holds the connection itself, so `bus` may go at the end of this
    // function.
    g_dbus_connection_call(bus.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kChooserInterface, "version"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, kFindTimeoutMs, nullptr, onVersion, nullptr);
}

// Rule kind 0 is a glob pattern and 1 a MIME type: a filter "Images" with "*.png" and "image/jpeg"
// becomes ("Images", [(0, "*.png"), (1, "image/jpeg")]). The result is a floating reference that
// the builder it is added to takes over.
GVariant* filterVariant(const FileFilter& filter) {
    GVariantBuilder rules;
    g_variant_builder_init(&rules, G_VARIANT_TYPE("a(us)"));
    for (const auto& pattern : filter.patterns) g_variant_builder_add(&rules, "(us)", 0u, pattern.c_str());
    for (const auto& type : filter.mimeTypes) g_variant_builder_add(&rules, "(us)", 1u, type.c_str());
    return g_variant_new("(s@a(us))", filter.name.c_str(), g_variant_builder_end(&rules));
}

// The connection's name as the portal writes it in request paths: ":1.42" becomes "1_42".
std::string senderPart(GDBusConnection* bus) {
    std::string name = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) : "";
    if (!name.empty() && name[0] == ':') name.erase(0, 1);
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name;
}

}  // namespace

// One call for a chooser, from its set-up to its answer. The signal subscription, the name watch
// and the pending call each hold a shared pointer to it, so it outlives a dropped
// `PortalFileChooser`. `unsubscribe` breaks the cycle this makes.
struct PortalFileChooser::Request {
    platform::GObjectOwner<GDBusConnection> bus;
    std::string handle;
    guint subscription = 0;
    guint watch = 0;  // the portal's name, while no answer came
    // Empty once answered; this is the mark the other functions test.
    Chosen chosen;

    ~Request() { unsubscribe(); }

    void unsubscribe() {
        if (subscription) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
        // Zeroed ids make a second call, such as the destructor's after `finish`, do nothing.
        subscription = 0;
        if (watch) g_bus_unwatch_name(watch);
        watch = 0;
    }

    void finish(std::optional<std::vector<std::string>> paths, bool failed) {
        unsubscribe();
        if (!chosen) return;
        // Moved out before it is called, so a cancel or another answer arriving from within the
        // callback finds the request already answered.
        Chosen once = std::move(chosen);
        chosen = nullptr;
        once(std::move(paths), failed);
    }
};

namespace {

using RequestPtr = std::shared_ptr<PortalFileChooser::Request>;

void onResponse(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                gpointer data) {
    // A copy, since `finish` unsubscribes and `data` may be deleted with the subscription.
    RequestPtr request = *static_cast<RequestPtr*>(data);
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    std::optional<std::vector<std::string>> paths;
    if (response == 0) {
        // Response 0 always gives a list, even an empty one when no URI is a local file; an absent
        // list is kept for a cancel or a failure.
        paths.emplace();
        const char** uris = nullptr;
        // This format allocates only the array; the strings belong to `results`, which must
        // therefore stay until the loop is done.
        if (results && g_variant_lookup(results, "uris", "^a&s", &uris)) {
            for (const char** uri = uris; *uri; ++uri) {
                // Only local files: a path is what the page gets.
                if (char* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                    paths->emplace_back(path);
                    g_free(path);
                }
            }
            g_free(uris);
        }
    }
    if (results) g_variant_unref(results);
    // 1 is the user's cancel, answered without paths and not as a failure; 2 means the chooser
    // ended some other way and lets the caller try another.
    request->finish(std::move(paths), response == 2);
}

}  // namespace

void PortalFileChooser::find(const FileChooserRequest& request, std::function<void(GDBusConnection*)> found) {
    const bool folders = request.action == FileChooserRequest::Action::openFolders;
    // Reads the finding when it runs, not when it is made, and judges each caller's own request:
    // with version 2, a save gets the bus but a choice of folders gets null.
    auto answer = [found = std::move(found), folders] {
        Finding& state = finding();
        found(state.bus && (!folders || state.version >= kFolderVersion) ? state.bus : nullptr);
    };
    Finding& state = finding();
    switch (state.stage) {
    case Finding::Stage::answered:
        later(std::move(answer));
        return;
    case Finding::Stage::asking:
        state.waiting.push_back(std::move(answer));
        return;
    case Finding::Stage::unasked:
        // Set before asking, so that further calls queue up instead of starting a second search.
        state.stage = Finding::Stage::asking;
        state.waiting.push_back(std::move(answer));
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBus, nullptr);
        return;
    }
}

std::shared_ptr<PortalFileChooser> PortalFileChooser::open(GDBusConnection* bus, const std::string& parentWindow,
                                                           const FileChooserRequest& wanted, Chosen chosen) {
    static std::atomic<unsigned> counter{0};
    auto request = std::make_shared<Request>();
    request->bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    request->chosen = std::move(chosen);
    auto chooser = std::make_shared<PortalFileChooser>(request);

    // The counter gives each request in this process its own token, and so its own path: the
    // first, from ":1.42", listens at ".../request/1_42/corvelane1".
    const std::string token = "corvelane" + std::to_string(++counter);
    const bool save = wanted.action == FileChooserRequest::Action::save;

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (save) {
        if (!wanted.suggestedName.empty()) {
            g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(wanted.suggestedName.c_str()));
        }
    } else {
        g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(wanted.multiple));
        if (wanted.action == FileChooserRequest::Action::openFolders) {
            g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
        }
    }
    if (!wanted.filters.empty()) {
        GVariantBuilder filters;
        g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
        for (const auto& filter : wanted.filters) g_variant_builder_add_value(&filters, filterVariant(filter));
        g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
        // The preselected filter has to match one in the list, so it is built again from the same
        // first entry.
        g_variant_builder_add(&options, "{sv}", "current_filter", filterVariant(wanted.filters.front()));
    }

    // Listening first: the answer may come before the call's reply.
    request->handle = std::string(kPortalPath) + "/request/" + senderPart(bus) + "/" + token;
    auto* listening = new RequestPtr(request);
    request->subscription = g_dbus_connection_signal_subscribe(
        bus, kPortalName, kRequestInterface, "Response", request->handle.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        onResponse, listening, [](gpointer data) { delete static_cast<RequestPtr*>(data); });

    // A portal that goes away (ended, crashed) never answers.
    request->watch = g_bus_watch_name_on_connection(
        bus, kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
        [](GDBusConnection*, const char*, gpointer data) {
            RequestPtr request = *static_cast<RequestPtr*>(data);
            request->finish(std::nullopt, true);
        },
        new RequestPtr(request), [](gpointer data) { delete static_cast<RequestPtr*>(data); });

    // The call holds its own reference, since its reply may come after the request was answered or
    // cancelled.
    auto* calling = new RequestPtr(request);
    g_dbus_connection_call(
        bus, kPortalName, kPortalPath, kChooserInterface, save ? "SaveFile" : "OpenFile",
        g_variant_new("(ss@a{sv})", parentWindow.c_str(), wanted.title ? wanted.title->c_str() : "",
                      g_variant_builder_end(&options)),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Deletes the call's reference on every way out, the early return included.
            std::unique_ptr<RequestPtr> held(static_cast<RequestPtr*>(data));
            RequestPtr request = *held;
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (!reply) {
                g_clear_error(&error);
                // Does nothing more than clean up if the answer was already given, for example by
                // a cancel while the call was pending.
                request->finish(std::nullopt, true);
                return;
            }
            const char* handle = nullptr;
            g_variant_get(reply, "(&o)", &handle);
            // An answered request must not subscribe again: nothing would end that subscription,
            // and it would keep the request alive. `handle` points into `reply`, so it is used
            // before the reply is released.
            if (request->chosen && handle && request->handle != handle) {
                // An older portal picks its own path: listen there instead.
                request->unsubscribe();
                request->handle = handle;
                request->subscription = g_dbus_connection_signal_subscribe(
                    request->bus.get(), kPortalName, kRequestInterface, "Response", handle, nullptr,
                    G_DBUS_SIGNAL_FLAGS_NONE, onResponse, new RequestPtr(request),
                    [](gpointer data) { delete static_cast<RequestPtr*>(data); });
            }
            g_variant_unref(reply);
        },
        calling);
    return chooser;
}

void PortalFileChooser::cancel() {
    Request& request = *request_;
    // After an answer there is no chooser left to close.
    if (!request.chosen) return;
    if (!request.handle.empty()) {
        // Sent without waiting for a reply; the cancel below does not depend on it.
        g_dbus_connection_call(request.bus.get(), kPortalName, request.handle.c_str(), kRequestInterface, "Close", nullptr,
                               nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
    // Not marked as failed, so the caller does not take it for a portal that could not show its
    // chooser.
    request.finish(std::nullopt, false);
}

}  // namespace corvelane::dialogs
