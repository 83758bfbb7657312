#include "platform/secret/LibsecretStore.h"

#include "platform/glib/GObjectOwner.h"

#include <libsecret/secret.h>

#include <cstring>
#include <string>

namespace corvelane::platform {

struct LibsecretStore::Schema {
    SecretSchema value;
};

namespace {

// One bounded exchange with the secret service. The asynchronous calls are
// started while a private context is the thread's default, so their
// callbacks come back to that context and to no other; a timer on it cancels
// whatever is still running once the time is up.
class BoundedCall {
public:
    explicit BoundedCall(std::chrono::milliseconds timeout)
        : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
        g_main_context_push_thread_default(context_);
        timer_ = g_timeout_source_new(static_cast<guint>(timeout.count()));
        g_source_set_callback(timer_, &BoundedCall::onTimeout, this, nullptr);
        g_source_attach(timer_, context_);
    }

    ~BoundedCall() {
        g_source_destroy(timer_);
        g_source_unref(timer_);
        // Let anything already queued for this context (a cancelled call's
        // completion) run before the context goes. A completion that comes
        // later is never dispatched: nothing iterates this context again.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        result_.reset();
        g_main_context_pop_thread_default(context_);
        cancellable_.reset();
        g_main_context_unref(context_);
    }

    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;

    GCancellable* cancellable() const { return cancellable_.get(); }
    bool timedOut() const { return timedOut_; }

    // Runs the context until the callback given `this` as its data has run,
    // and gives its result; empty once the time is up. Not every step
    // honours cancellation at once, so the bound is kept here rather than
    // left to the cancelled call.
    GObjectOwner<GAsyncResult> wait() {
        while (!result_ && !timedOut_) g_main_context_iteration(context_, TRUE);
        // A call cancelled just now may already have its completion queued.
        while (!result_ && g_main_context_iteration(context_, FALSE)) {
        }
        return std::move(result_);
    }

    static void onDone(GObject*, GAsyncResult* result, gpointer self) {
        static_cast<BoundedCall*>(self)->result_.reset(G_ASYNC_RESULT(g_object_ref(result)));
    }

private:
    static gboolean onTimeout(gpointer self) {
        auto* call = static_cast<BoundedCall*>(self);
        call->timedOut_ = true;
        g_cancellable_cancel(call->cancellable_.get());
        return G_SOURCE_REMOVE;
    }

    GMainContext* context_;
    GObjectOwner<GCancellable> cancellable_;
    GSource* timer_ = nullptr;
    GObjectOwner<GAsyncResult> result_;
    bool timedOut_ = false;
};

struct ErrorOwner {
    GError* error = nullptr;
    ~ErrorOwner() {
        if (error != nullptr) g_error_free(error);
    }
};

[[noreturn]] void timedOut(std::chrono::milliseconds timeout) {
    throw SecretStoreError(SecretStoreError::Case::unavailable,
                           "the secret service did not answer within " + std::to_string(timeout.count()) + " ms");
}

// The result of the call's current step; throws `unavailable` when the time
// ran out first.
GObjectOwner<GAsyncResult> awaitResult(BoundedCall& call, std::chrono::milliseconds timeout) {
    GObjectOwner<GAsyncResult> result = call.wait();
    if (!result) timedOut(timeout);
    return result;
}

bool isTransportFailure(const GError* error) {
    // The bus itself could not be reached (no socket, no autolaunch).
    if (error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR) return true;
    if (error->domain != G_DBUS_ERROR) return false;
    switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:     // no provider of org.freedesktop.secrets
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void fail(const BoundedCall& call, const GError* error, std::chrono::milliseconds timeout) {
    if (call.timedOut()) timedOut(timeout);
    std::string detail = std::string(g_quark_to_string(error->domain)) + " " + std::to_string(error->code) + ": " +
                         (error->message != nullptr ? error->message : "");
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        throw SecretStoreError(SecretStoreError::Case::locked, std::move(detail));
    }
    if (isTransportFailure(error)) throw SecretStoreError(SecretStoreError::Case::unavailable, std::move(detail));
    throw SecretStoreError(SecretStoreError::Case::failed, std::move(detail));
}

class Attributes {
public:
    // The table owns copies of the values: a call abandoned at its time-out
    // may keep a reference to it after the key is gone.
    explicit Attributes(const SecretKey& key) : table_(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free)) {
        g_hash_table_insert(table_, const_cast<char*>("service"), g_strdup(key.service.c_str()));
        g_hash_table_insert(table_, const_cast<char*>("account"), g_strdup(key.account.c_str()));
    }
    ~Attributes() { g_hash_table_unref(table_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* get() const { return table_; }

private:
    GHashTable* table_;
};

// A fresh connection to the service for each operation, so no proxy created
// on one call's private context is ever used from another.
GObjectOwner<SecretService> openService(BoundedCall& call, std::chrono::milliseconds timeout) {
    secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, call.cancellable(), &BoundedCall::onDone,
                        &call);
    const GObjectOwner<GAsyncResult> done = awaitResult(call, timeout);
    ErrorOwner error;
    GObjectOwner<SecretService> service(secret_service_open_finish(done.get(), &error.error));
    if (!service) fail(call, error.error, timeout);
    return service;
}

struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// Every item under the attributes, locked ones too: a plain lookup skips a
// locked item and would make it look like nothing is stored.
void searchAll(BoundedCall& call, SecretService* service, const SecretSchema* schema, GHashTable* attributes,
               bool loadSecrets, ItemList& found, std::chrono::milliseconds timeout) {
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    secret_service_search(service, schema, attributes, flags, call.cancellable(), &BoundedCall::onDone, &call);
    const GObjectOwner<GAsyncResult> done = awaitResult(call, timeout);
    ErrorOwner error;
    found.items = secret_service_search_finish(service, done.get(), &error.error);
    if (error.error != nullptr) fail(call, error.error, timeout);
}

}  // namespace

LibsecretStore::LibsecretStore(std::string schemaName, std::chrono::milliseconds timeout)
    : schemaName_(std::move(schemaName)), schema_(std::make_unique<Schema>()), timeout_(timeout) {
    std::memset(&schema_->value, 0, sizeof schema_->value);
    schema_->value.name = schemaName_.c_str();
    schema_->value.flags = SECRET_SCHEMA_NONE;
    schema_->value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema_->value.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
}

LibsecretStore::~LibsecretStore() = default;

std::optional<std::string> LibsecretStore::lookup(const SecretKey& key) {
    BoundedCall call(timeout_);
    const GObjectOwner<SecretService> service = openService(call, timeout_);
    Attributes attributes(key);
    ItemList found;
    searchAll(call, service.get(), &schema_->value, attributes.get(), true, found, timeout_);

    std::optional<std::string> secret;
    bool locked = false;
    bool unreadable = false;
    // Storing replaces, so there is one item; should another program have
    // added a second, the first found wins, as with any lookup.
    for (GList* entry = found.items; entry != nullptr; entry = entry->next) {
        auto* item = SECRET_ITEM(entry->data);
        if (secret_item_get_locked(item)) {
            locked = true;
            continue;
        }
        if (secret) continue;
        SecretValue* value = secret_item_get_secret(item);
        if (value == nullptr) {
            unreadable = true;
            continue;
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        secret = std::string(bytes, length);
        secret_value_unref(value);
    }
    if (secret) return secret;
    if (locked) throw SecretStoreError(SecretStoreError::Case::locked, "the item is locked");
    if (unreadable) throw SecretStoreError(SecretStoreError::Case::failed, "the item's secret could not be read");
    return std::nullopt;
}

void LibsecretStore::store(const SecretKey& key, const std::string& label, const std::string& secret) {
    BoundedCall call(timeout_);
    const GObjectOwner<SecretService> service = openService(call, timeout_);
    Attributes attributes(key);
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    secret_service_store(service.get(), &schema_->value, attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                         value, call.cancellable(), &BoundedCall::onDone, &call);
    secret_value_unref(value);
    const GObjectOwner<GAsyncResult> done = awaitResult(call, timeout_);
    ErrorOwner error;
    if (!secret_service_store_finish(service.get(), done.get(), &error.error)) fail(call, error.error, timeout_);
}

void LibsecretStore::remove(const SecretKey& key) {
    BoundedCall call(timeout_);
    const GObjectOwner<SecretService> service = openService(call, timeout_);
    Attributes attributes(key);
    secret_service_clear(service.get(), &schema_->value, attributes.get(), call.cancellable(),
                         &BoundedCall::onDone, &call);
    const GObjectOwner<GAsyncResult> done = awaitResult(call, timeout_);
    ErrorOwner error;
    // FALSE without an error means nothing was deleted, which is success
    // only when nothing is left.
    if (!secret_service_clear_finish(service.get(), done.get(), &error.error) && error.error != nullptr) {
        fail(call, error.error, timeout_);
    }
    // Locked items are passed over rather than unlocked behind a prompt; one
    // still there means the delete was not made.
    ItemList left;
    searchAll(call, service.get(), &schema_->value, attributes.get(), false, left, timeout_);
    for (GList* entry = left.items; entry != nullptr; entry = entry->next) {
        if (secret_item_get_locked(SECRET_ITEM(entry->data))) {
            throw SecretStoreError(SecretStoreError::Case::locked, "the item is locked");
        }
    }
    if (left.items != nullptr) throw SecretStoreError(SecretStoreError::Case::failed, "the item was not deleted");
}

}  // namespace corvelane::platform
