/*
 * Exports the menu-bar item and its menu as two D-Bus objects and keeps the tray watcher informed
 * of them. New entries come in through `setItems`, which renumbers the menu and announces a
 * revision; the desktop then fetches the layout and sends clicks back by entry id, which reach the
 * program through the callbacks. Separately, the watcher's coming and going drives registration
 * and the question whether a host shows the item. All of this works on one heap-allocated state
 * whose address is given to GLib as callback data, so its destructor has to withdraw each of those
 * uses.
 */
#include "app/shell/menubar/StatusNotifierItem.h"

#include "platform/glib/GObjectOwner.h"

#include <cairo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace corvelane {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// Width and height of the icon in pixels; the drawing coordinates in `iconPixmap` are chosen for
// this size.
constexpr int kIconSide = 18;

// GDBus checks incoming arguments and outgoing results against these signatures. The format
// strings in `menuCall` and the types returned by the property methods must therefore change
// together with this text.
constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>
)XML";

// Packs the single icon size as an array of one (width, height, bytes) entry and returns a
// floating reference that the receiving call takes over.
GVariant* pixmapVariant() {
    const auto pixels = StatusNotifierItem::iconPixmap();
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    // The bytes are copied into the variant, so `pixels` may go when the function returns. For 18
    // by 18 pixels of 4 bytes each that is 1296 bytes.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels.data(), pixels.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", kIconSide, kIconSide, bytes);
    return g_variant_builder_end(&builder);
}

// An empty array has no child to take its type from, so the element type is named.
GVariant* emptyPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Decides whether a property belongs in an answer. A null or empty list of names means that
// everything is asked for.
bool wanted(GVariant* names, const char* name) {
    if (!names || g_variant_n_children(names) == 0) return true;
    for (gsize i = 0; i < g_variant_n_children(names); ++i) {
        const char* candidate = nullptr;
        // "&s" lends the string from the variant, so there is nothing to free.
        g_variant_get_child(names, i, "&s", &candidate);
        if (std::strcmp(candidate, name) == 0) return true;
    }
    return false;
}

// The properties of one entry, only those asked for (all when none are).
GVariant* itemProperties(const MenuBarItem& item, GVariant* names) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    // A separator has no label, enabled state or shortcut; besides its type it reports only that
    // it is visible.
    if (item.kind == MenuBarItem::Kind::separator) {
        if (wanted(names, "type")) g_variant_builder_add(&builder, "{sv}", "type", g_variant_new_string("separator"));
    } else {
        if (wanted(names, "label"))
            g_variant_builder_add(&builder, "{sv}", "label",
                                  g_variant_new_string(StatusNotifierItem::dbusMenuLabel(item.title).c_str()));
        if (wanted(names, "enabled"))
            g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(item.enabled));
        // The property is left out altogether for entries without the shortcut, not sent empty.
        if (item.hasQuitShortcut && wanted(names, "shortcut")) {
            GVariantBuilder keys;
            // The value is a list of chords, each a list of key names; here it holds one chord,
            // [["Control", "q"]].
            g_variant_builder_init(&keys, G_VARIANT_TYPE("aas"));
            const char* chord[] = {"Control", "q", nullptr};
            g_variant_builder_add_value(&keys, g_variant_new_strv(chord, -1));
            g_variant_builder_add(&builder, "{sv}", "shortcut", g_variant_builder_end(&keys));
        }
    }
    if (wanted(names, "visible")) g_variant_builder_add(&builder, "{sv}", "visible", g_variant_new_boolean(TRUE));
    return g_variant_builder_end(&builder);
}

// The root has no label of its own; it only tells the desktop that its children are to be shown as
// a submenu.
GVariant* rootProperties(GVariant* names) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (wanted(names, "children-display"))
        g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&builder);
}

GVariant* noChildren() { return g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0); }

}  // namespace

// Everything GLib calls back into, kept apart from the public class. Its address serves as user
// data for the registered objects, the subscriptions, the name watch and the pending calls, so a
// State must not be moved or copied once the constructor has handed it out.
struct StatusNotifierItem::State {
    platform::GObjectOwner<GDBusConnection> connection;
    Callbacks callbacks;
    std::string iconThemePath;
    std::string busName;
    MenuBarMenu menu;
    GDBusNodeInfo* node = nullptr;
    guint itemRegistration = 0;
    guint menuRegistration = 0;
    guint ownerId = 0;
    guint watcherId = 0;
    // One subscription for a host appearing and one for a host leaving; 0 marks one that was not
    // made, as with the ids above.
    guint hostSignals[2] = {0, 0};
    // Whether the watcher's name has an owner now. Late answers are checked against it before they
    // are believed.
    bool watcherPresent = false;
    // The last value told to `hostChanged`; it starts as false, so a first answer of false is not
    // reported.
    bool hostShows = false;
    // Shared by the asynchronous calls to the watcher, so that one cancel reaches whichever are
    // still pending.
    platform::GObjectOwner<GCancellable> cancellable{g_cancellable_new()};

    ~State() {
        // Calls still pending finish later, when this object is gone. Cancelling makes them end
        // with G_IO_ERROR_CANCELLED, upon which their handlers leave without touching the state.
        g_cancellable_cancel(cancellable.get());
        if (watcherId) g_bus_unwatch_name(watcherId);
        for (guint id : hostSignals)
            if (id) g_dbus_connection_signal_unsubscribe(connection.get(), id);
        // From here on the claims are withdrawn in reverse order of their making: first the bus
        // name, then the menu object, then the item. A constructor that failed halfway leaves some
        // ids at 0, and those are passed over.
        if (ownerId) g_bus_unown_name(ownerId);
        if (menuRegistration) g_dbus_connection_unregister_object(connection.get(), menuRegistration);
        if (itemRegistration) g_dbus_connection_unregister_object(connection.get(), itemRegistration);
        if (node) g_dbus_node_info_unref(node);
    }

    // Reports changes only, because several paths (refusal, answer, signal, vanished watcher) may
    // arrive at the same value in turn.
    void setHostShows(bool shows) {
        if (shows == hostShows) return;
        hostShows = shows;
        if (callbacks.hostChanged) callbacks.hostChanged(shows);
    }

    // ---- the item ---------------------------------------------------------
    GVariant* itemProperty(const char* name) {
        // A chain of comparisons by name; a name that matches none gives null, which
        // `onItemProperty` turns into a D-Bus error.
        if (!std::strcmp(name, "Category")) return g_variant_new_string("ApplicationStatus");
        if (!std::strcmp(name, "Id")) return g_variant_new_string("corvelane");
        if (!std::strcmp(name, "Title")) return g_variant_new_string("Corvelane");
        if (!std::strcmp(name, "Status")) return g_variant_new_string("Active");
        if (!std::strcmp(name, "WindowId")) return g_variant_new_int32(0);
        if (!std::strcmp(name, "IconName")) return g_variant_new_string(kIconName);
        if (!std::strcmp(name, "IconPixmap")) return pixmapVariant();
        if (!std::strcmp(name, "IconThemePath")) return g_variant_new_string(iconThemePath.c_str());
        if (!std::strcmp(name, "OverlayIconName") || !std::strcmp(name, "AttentionIconName") ||
            !std::strcmp(name, "AttentionMovieName"))
            return g_variant_new_string("");
        if (!std::strcmp(name, "OverlayIconPixmap") || !std::strcmp(name, "AttentionIconPixmap")) return emptyPixmaps();
        // "@a(iiay)" takes a finished variant as it is, where the plain format would expect a
        // builder.
        if (!std::strcmp(name, "ToolTip"))
            return g_variant_new("(s@a(iiay)ss)", kIconName, emptyPixmaps(), "Corvelane", "");
        // Tells the host that the item offers a menu, which it finds at the path given by the
        // `Menu` property.
        if (!std::strcmp(name, "ItemIsMenu")) return g_variant_new_boolean(TRUE);
        if (!std::strcmp(name, "Menu")) return g_variant_new_object_path(kMenuPath);
        return nullptr;
    }

    void itemCall(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        // The reply goes out first, so the desktop does not wait for whatever the callback does.
        // This uses up the invocation, and with it the parameters.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        (void)parameters;
        // These methods carry a position but no event time, hence the 0. `ContextMenu` and
        // `Scroll` are answered as well but have no effect.
        if ((!std::strcmp(method, "Activate") || !std::strcmp(method, "SecondaryActivate")) && callbacks.activated)
            callbacks.activated(0);
    }

    // ---- the menu ---------------------------------------------------------
    GVariant* menuProperty(const char* name) {
        if (!std::strcmp(name, "Version")) return g_variant_new_uint32(3);
        if (!std::strcmp(name, "TextDirection")) return g_variant_new_string("ltr");
        if (!std::strcmp(name, "Status")) return g_variant_new_string("normal");
        if (!std::strcmp(name, "IconThemePath")) {
            // The length is passed explicitly, so an empty path yields an empty list and not a
            // list holding one empty string.
            const char* paths[] = {iconThemePath.c_str(), nullptr};
            return g_variant_new_strv(paths, iconThemePath.empty() ? 0 : 1);
        }
        return nullptr;
    }

    // Builds the (id, properties, children) tree for one parent. Entries have no submenus, so an
    // entry's own layout has no children. The caller must have checked that a `parentId` other
    // than 0 is in the current menu, because the lookup result is used unchecked.
    GVariant* layout(std::int32_t parentId, std::int32_t depth, GVariant* names) {
        if (parentId != 0) {
            const MenuBarItem* item = menu.find(parentId);
            return g_variant_new("(i@a{sv}@av)", parentId, itemProperties(*item, names), noChildren());
        }
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        // Depth 0 asks for the root alone. With a single level below the root, -1 (no limit) and 1
        // give the same tree.
        if (depth != 0) {
            for (const auto& [id, item] : menu.entries())
                g_variant_builder_add(&children, "v",
                                      g_variant_new("(i@a{sv}@av)", id, itemProperties(item, names), noChildren()));
        }
        // "av" takes the open builder and finishes it, while the "@" formats take values that are
        // already complete.
        return g_variant_new("(i@a{sv}av)", 0, rootProperties(names), &children);
    }

    // Answers one call on the menu object. Each branch must reply exactly once, and those that may
    // run program code do so after the reply.
    void menuCall(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        if (!std::strcmp(method, "GetLayout")) {
            gint32 parentId = 0, depth = -1;
            GVariant* names = nullptr;
            // "@as" hands over a reference, which is why both the error path and the normal path
            // release `names`.
            g_variant_get(parameters, "(ii@as)", &parentId, &depth, &names);
            // A parent from an older menu is refused here, which keeps the precondition of
            // `layout`.
            if (parentId != 0 && !menu.find(parentId)) {
                g_variant_unref(names);
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                           "No such menu item");
                return;
            }
            GVariant* tree = layout(parentId, depth, names);
            g_variant_unref(names);
            // The revision is sent along with the tree so that the desktop can match it to the one
            // announced by `LayoutUpdated`.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", menu.revision(), tree));
            return;
        }
        if (!std::strcmp(method, "GetGroupProperties")) {
            GVariant* ids = nullptr;
            GVariant* names = nullptr;
            g_variant_get(parameters, "(@ai@as)", &ids, &names);
            GVariantBuilder result;
            g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
            // An empty id list stands for all entries.
            const bool all = g_variant_n_children(ids) == 0;
            // Walks the menu and not the request, so answers come in menu order, an id asked for
            // twice is answered once, and an id unknown to the menu adds nothing.
            for (const auto& [id, item] : menu.entries()) {
                bool asked = all;
                for (gsize i = 0; !asked && i < g_variant_n_children(ids); ++i) {
                    gint32 wantedId = 0;
                    g_variant_get_child(ids, i, "i", &wantedId);
                    asked = wantedId == id;
                }
                if (asked) g_variant_builder_add(&result, "(i@a{sv})", id, itemProperties(item, names));
            }
            g_variant_unref(ids);
            g_variant_unref(names);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&result)));
            return;
        }
        if (!std::strcmp(method, "GetProperty")) {
            gint32 id = 0;
            const char* name = nullptr;
            g_variant_get(parameters, "(i&s)", &id, &name);
            const MenuBarItem* item = menu.find(id);
            GVariant* value = nullptr;
            if (item) {
                // Builds the entry's full dictionary and picks one value from it, so this method
                // cannot disagree with `GetLayout` about a property.
                GVariant* properties = itemProperties(*item, nullptr);
                value = g_variant_lookup_value(properties, name, nullptr);
                // The dictionary is still floating: sinking makes the reference ours and the unref
                // then frees it. `value` has its own reference and stays valid.
                g_variant_unref(g_variant_ref_sink(properties));
            }
            // An unknown id and a property the entry lacks, such as the label of a separator, get
            // the same error.
            if (!value) {
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                           "No such property");
                return;
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            // The lookup returned a full reference, not a floating one, so the reply took its own
            // and ours is dropped here.
            g_variant_unref(value);
            return;
        }
        if (!std::strcmp(method, "Event")) {
            gint32 id = 0;
            const char* eventId = nullptr;
            guint32 timestamp = 0;
            // The null skips the event's data, which is not used.
            g_variant_get(parameters, "(i&svu)", &id, &eventId, nullptr, &timestamp);
            // A copy, because `eventId` points into the parameters and these may be freed with the
            // invocation once the reply is sent.
            const std::string event = eventId;
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // Other events are acknowledged and otherwise ignored.
            if (event == "clicked") click(id, timestamp);
            return;
        }
        if (!std::strcmp(method, "EventGroup")) {
            GVariantIter* events = nullptr;
            g_variant_get(parameters, "(a(isvu))", &events);
            GVariantBuilder errors;
            g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
            // Clicks are collected and acted on after the reply. An action may rebuild the menu,
            // and doing so during the loop would make later ids of the same group look unknown in
            // the answer.
            std::vector<std::pair<std::int32_t, std::uint32_t>> clicks;
            gint32 id = 0;
            const char* eventId = nullptr;
            GVariant* data = nullptr;
            guint32 timestamp = 0;
            // Each round releases the previous `data`, which holds only as long as the loop runs
            // to its end; leaving it early would need an explicit unref.
            while (g_variant_iter_loop(events, "(i&svu)", &id, &eventId, &data, &timestamp)) {
                // An unknown id is reported whatever its event. If 4 is in the menu and 99 is not,
                // clicks on both return [99] and act on 4.
                if (!menu.find(id))
                    g_variant_builder_add(&errors, "i", id);
                else if (!std::strcmp(eventId, "clicked"))
                    clicks.emplace_back(id, timestamp);
            }
            g_variant_iter_free(events);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
            // Each id is looked up again in `click`, so if the first action rebuilds the menu, the
            // remaining clicks find nothing and are dropped.
            for (const auto& [clicked, time] : clicks) click(clicked, time);
            return;
        }
        if (!std::strcmp(method, "AboutToShow")) {
            // No update is needed on opening, because `setItems` announces each new menu as soon
            // as it is built.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
            return;
        }
        if (!std::strcmp(method, "AboutToShowGroup")) {
            // Two empty lists: no entry needs an update, and ids are not checked for existence
            // here.
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                          g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
            return;
        }
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "Unknown method");
    }

    // The single way from the desktop to the `chosen` callback. An id from an older menu finds no
    // entry and ends here quietly, since the reply has already gone out.
    void click(std::int32_t id, std::uint32_t timestamp) {
        const MenuBarItem* item = menu.find(id);
        if (!item || !callbacks.chosen) return;
        // A copy: the action may rebuild the menu the pointer points into.
        const MenuBarItem chosen = *item;
        callbacks.chosen(chosen, timestamp);
    }

    // ---- the watcher ------------------------------------------------------
    void registerWithWatcher() {
        // Sends the item's bus name to the watcher without blocking; the outcome arrives in
        // `registered`, with this state as its data.
        g_dbus_connection_call(connection.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", busName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                               &State::registered, this);
    }

    static void registered(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) {
            // When cancelled, `data` may point to a destroyed state, so it is used only after this
            // check.
            if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                g_printerr("Corvelane: the tray watcher refused the menu-bar item: %s\n", error->message);
                static_cast<State*>(data)->setHostShows(false);
            }
            g_error_free(error);
            return;
        }
        g_variant_unref(reply);
        // Being registered does not yet mean being shown: a watcher can run without a host, so
        // that is asked next.
        static_cast<State*>(data)->askWhetherHostRuns();
    }

    void askWhetherHostRuns() {
        // Reads the watcher's property. Requiring "(v)" as the reply type turns any other shape
        // into an error, so `hostAnswer` can unpack it without a check.
        g_dbus_connection_call(connection.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                               G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(), &State::hostAnswer, this);
    }

    static void hostAnswer(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) {
            // Taken before the error is freed, and needed to decide whether `data` may still be
            // used.
            const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_error_free(error);
            if (!cancelled) static_cast<State*>(data)->setHostShows(false);
            return;
        }
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // The variant may hold any type; something other than a boolean counts as no host.
        const bool registeredHost = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        auto* state = static_cast<State*>(data);
        // The watcher may have vanished between question and answer. The vanished handler has then
        // already reported false, and a late true must not undo that.
        if (state->watcherPresent) state->setHostShows(registeredHost);
    }

    // Runs each time the name gains an owner, so a tray that restarts during the session gets the
    // item registered again.
    static void watcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->watcherPresent = true;
        state->registerWithWatcher();
    }

    static void watcherVanished(GDBusConnection*, const gchar*, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->watcherPresent = false;
        // Without a watcher no host can be relied on, so this is reported at once and not asked.
        state->setHostShows(false);
    }

    static void hostSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant*,
                           gpointer data) {
        auto* state = static_cast<State*>(data);
        // A host that registers settles the question. When one leaves, another may remain, so the
        // watcher is asked and the answer arrives in `hostAnswer`.
        if (!std::strcmp(signal, "StatusNotifierHostRegistered"))
            state->setHostShows(state->watcherPresent);
        else
            state->askWhetherHostRuns();
    }

    // ---- vtable trampolines -------------------------------------------------
    static void onItemCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        // The static functions from here on only recover the state from the user data and pass the
        // call to the matching method.
        static_cast<State*>(data)->itemCall(method, parameters, invocation);
    }
    static GVariant* onItemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                    GError** error, gpointer data) {
        GVariant* value = static_cast<State*>(data)->itemProperty(name);
        // GDBus expects an error to be set whenever a getter returns null.
        if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
        return value;
    }
    static void onMenuCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        static_cast<State*>(data)->menuCall(method, parameters, invocation);
    }
    static GVariant* onMenuProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                    GError** error, gpointer data) {
        GVariant* value = static_cast<State*>(data)->menuProperty(name);
        if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
        return value;
    }
};

// Exports both objects, then claims the bus name, then starts to listen for the watcher. It throws
// `std::runtime_error` if the interfaces cannot be read or an object cannot be registered. The
// watcher's answers come later through the main loop, so `hostChanged` is not called before the
// constructor returns.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, Callbacks callbacks, std::string iconThemePath)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    // Takes a reference of its own; the caller keeps and releases its own separately.
    s.connection.reset(G_DBUS_CONNECTION(g_object_ref(connection)));
    s.callbacks = std::move(callbacks);
    s.iconThemePath = std::move(iconThemePath);
    // The process id keeps two running programs apart: process 4321 asks for
    // "org.kde.StatusNotifierItem-4321-1".
    s.busName = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";

    GError* error = nullptr;
    s.node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (!s.node) {
        // The text is copied first, because it belongs to the error freed on the next line.
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    // The third slot, the setter, is null because the introspection declares each property as
    // read-only.
    static const GDBusInterfaceVTable itemTable = {&State::onItemCall, &State::onItemProperty, nullptr, {}};
    static const GDBusInterfaceVTable menuTable = {&State::onMenuCall, &State::onMenuProperty, nullptr, {}};
    s.itemRegistration = g_dbus_connection_register_object(
        s.connection.get(), kItemPath, g_dbus_node_info_lookup_interface(s.node, kItemInterface), &itemTable, &s, nullptr, &error);
    // The menu is tried only after the item succeeded, so `error` is still clear when it is passed
    // a second time.
    if (s.itemRegistration)
        s.menuRegistration =
            g_dbus_connection_register_object(s.connection.get(), kMenuPath,
                                              g_dbus_node_info_lookup_interface(s.node, kMenuInterface), &menuTable, &s,
                                              nullptr, &error);
    if (!s.itemRegistration || !s.menuRegistration) {
        // state_ goes with the throw and undoes what was registered.
        const std::string message = error ? error->message : "cannot export the menu-bar item";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    // Asked for after the objects are exported, so whoever sees the name appear can already call
    // them. The null callbacks mean that gaining or losing the name is not followed.
    s.ownerId = g_bus_own_name_on_connection(s.connection.get(), s.busName.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                             nullptr, nullptr, nullptr);
    // Subscribed before the name watch starts, so a host that comes or goes while the first
    // registration is under way is not missed.
    for (int i = 0; i < 2; ++i)
        s.hostSignals[i] = g_dbus_connection_signal_subscribe(
            s.connection.get(), kWatcherName, kWatcherName,
            i == 0 ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered", kWatcherPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &State::hostSignal, &s, nullptr);
    // Reports the present state as well as later changes, so a watcher that was already running
    // also leads to `watcherAppeared`.
    s.watcherId = g_bus_watch_name_on_connection(s.connection.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 &State::watcherAppeared, &State::watcherVanished, &s, nullptr);
}

// Defined here, where State is a complete type, as the `unique_ptr` needs in order to delete it.
StatusNotifierItem::~StatusNotifierItem() = default;

// Replaces the menu first and announces it afterwards, so a desktop that reacts with `GetLayout`
// reads the new entries.
void StatusNotifierItem::setItems(std::vector<MenuBarItem> items) {
    const std::uint32_t revision = state_->menu.rebuild(std::move(items));
    // Broadcast to all listeners (no destination). Parent 0 marks the whole tree as changed, and a
    // failure to send is not reported.
    g_dbus_connection_emit_signal(state_->connection.get(), nullptr, kMenuPath, kMenuInterface, "LayoutUpdated",
                                  g_variant_new("(ui)", revision, 0), nullptr);
}

const std::string& StatusNotifierItem::busName() const { return state_->busName; }
const MenuBarMenu& StatusNotifierItem::menu() const { return state_->menu; }
bool StatusNotifierItem::hostShowsItem() const { return state_->hostShows; }

// The menu protocol reads a single underscore as the mark of an access key and a doubled one as a
// literal underscore, so "my_task" is sent as "my__task".
std::string StatusNotifierItem::dbusMenuLabel(const std::string& title) {
    std::string label;
    label.reserve(title.size());
    for (char c : title) {
        label += c;
        if (c == '_') label += '_';
    }
    return label;
}

// Draws the icon with Cairo and returns it as rows from top to bottom, 4 bytes per pixel in the
// order alpha, red, green, blue.
std::vector<std::uint8_t> StatusNotifierItem::iconPixmap() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSide, kIconSide);
    cairo_t* cr = cairo_create(surface);
    // The glyph is specified with its origin at the lower left.
    cairo_translate(cr, 0, kIconSide);
    // Together with the shift above, this turns the y axis upward: a point at height 11.3 lands 18
    // - 11.3 = 6.7 below the top edge.
    cairo_scale(cr, 1, -1);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_width(cr, 1.6);
    // The outline spans 3.5 to 14.5 across and 1.5 to 16.5 upward, which leaves room inside the 18
    // pixels for half the line width.
    const double x = 3.5, y = 1.5, width = 11, height = 15, radius = 2.2;
    // Starts without a current point, so no stray line leads into the first arc. The four quarter
    // arcs then run around the corners, and Cairo joins them with the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -G_PI / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, G_PI / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, G_PI / 2, G_PI);
    cairo_arc(cr, x + radius, y + radius, radius, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
    cairo_stroke(cr);
    // A rule across the full width of the outline; its ends match the left and right edges above.
    cairo_move_to(cr, 3.5, 11.3);
    cairo_line_to(cr, 14.5, 11.3);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);

    std::vector<std::uint8_t> argb;
    argb.reserve(kIconSide * kIconSide * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows may be padded, so the row offset uses the stride and not 18 * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < kIconSide; ++row) {
        for (int column = 0; column < kIconSide; ++column) {
            std::uint32_t pixel;
            // Copied as a whole number, since Cairo stores a pixel as a native 32-bit value.
            std::memcpy(&pixel, data + row * stride + column * 4, 4);
            // Shifting gives the same byte order on any machine: opaque black, 0xFF000000, becomes
            // FF 00 00 00. Cairo's colours are premultiplied by alpha, which makes no difference
            // here because the drawing is pure black.
            argb.push_back(static_cast<std::uint8_t>(pixel >> 24));
            argb.push_back(static_cast<std::uint8_t>(pixel >> 16));
            argb.push_back(static_cast<std::uint8_t>(pixel >> 8));
            argb.push_back(static_cast<std::uint8_t>(pixel));
        }
    }
    // `data` belongs to the surface, so it is released only after the last pixel has been copied.
    cairo_surface_destroy(surface);
    return argb;
}

}  // namespace corvelane
