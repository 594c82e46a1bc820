#include "platform/SecretService.h"

#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane::platform {

namespace {

// libsecret's proxy type; the plain name is taken by our own class in this namespace.
using LibService = ::SecretService;

// Generic passwords, as other desktop programs store them, with our two attributes.
const SecretSchema* tokenSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.freedesktop.Secret.Generic";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

std::recursive_mutex& operationLock() {
    static std::recursive_mutex lock;
    return lock;
}

// --- A service proxy that refuses every prompt -------------------------------------------------
//
// libsecret runs every prompt the service asks for through these class hooks. Ours dismiss the
// prompt on the service side and fail, so nothing ever appears on the operator's screen.

const char* const promptRefusedText = "interaction with the operator is not allowed";

void dismissPrompt(SecretPrompt* prompt) {
    GVariant* reply = g_dbus_proxy_call_sync(G_DBUS_PROXY(prompt), "Dismiss", nullptr,
                                             G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
    if (reply) {
        g_variant_unref(reply);
    }
}

GVariant* refusePromptSync(LibService*, SecretPrompt* prompt, GCancellable*, const GVariantType*,
                           GError** error) {
    dismissPrompt(prompt);
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, promptRefusedText);
    return nullptr;
}

void refusePromptAsync(LibService* self, SecretPrompt* prompt, const GVariantType*, GCancellable* cancellable,
                       GAsyncReadyCallback callback, gpointer userData) {
    dismissPrompt(prompt);
    GTask* task = g_task_new(self, cancellable, callback, userData);
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "%s", promptRefusedText);
    g_object_unref(task);
}

GVariant* refusePromptFinish(LibService*, GAsyncResult* result, GError** error) {
    return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

void noPromptClassInit(gpointer klass, gpointer) {
    auto* serviceClass = static_cast<SecretServiceClass*>(klass);
    serviceClass->prompt_sync = refusePromptSync;
    serviceClass->prompt_async = refusePromptAsync;
    serviceClass->prompt_finish = refusePromptFinish;
}

GType noPromptServiceType() {
    static const GType type = g_type_register_static_simple(
        SECRET_TYPE_SERVICE, "OrvaneNoPromptSecretService", sizeof(SecretServiceClass), noPromptClassInit,
        sizeof(LibService), nullptr, GTypeFlags(0));
    return type;
}

// --- Small owners for GLib values --------------------------------------------------------------

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Collects a GError out-parameter and frees it; the layer reports failures only as results.
class ErrorSink {
public:
    ~ErrorSink() { clear(); }
    GError** out() {
        clear();
        return &error_;
    }
    bool failed() const { return error_ != nullptr; }
    // The service did not answer as a service: anything but the refusal of a prompt. The bus may
    // have lost the daemon, or the daemon may have come back without the session this proxy
    // opened.
    bool lostService() const {
        return error_ && !g_error_matches(error_, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED);
    }

private:
    void clear() {
        if (error_) {
            g_error_free(error_);
            error_ = nullptr;
        }
    }
    GError* error_ = nullptr;
};

struct AttributesUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

std::unique_ptr<GHashTable, AttributesUnref> attributesFor(const std::string& service,
                                                           const std::string& account) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup(service.c_str()));
    g_hash_table_insert(table, g_strdup("account"), g_strdup(account.c_str()));
    return std::unique_ptr<GHashTable, AttributesUnref>(table);
}

// What one attempt of an operation learnt about the service besides its answer: whether the service
// itself failed, so that the operation is worth one more attempt on a proxy opened anew.
struct Attempt {
    bool lost = false;

    // Takes note of a failed call; true when the call failed.
    bool failed(const ErrorSink& error) {
        lost = lost || error.lostService();
        return error.failed();
    }
};

// The items that match, locked ones included, owned by the caller; nothing when the search failed.
std::optional<std::vector<GObjectPtr<SecretItem>>> findItems(LibService* service, GHashTable* attributes,
                                                             bool loadSecrets, Attempt& attempt) {
    ErrorSink error;
    const int flags = SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
    GList* found = secret_service_search_sync(service, tokenSchema(), attributes, SecretSearchFlags(flags),
                                              nullptr, error.out());
    std::vector<GObjectPtr<SecretItem>> items;
    for (GList* node = found; node; node = node->next) {
        items.emplace_back(static_cast<SecretItem*>(node->data));
    }
    g_list_free(found);
    if (attempt.failed(error)) {
        return std::nullopt;
    }
    return items;
}

// One proxy per process, opened on first use and opened again after it was dropped or its bus
// connection went away. Only touched under the operation lock.
LibService*& cachedService() {
    static LibService* cached = nullptr;
    return cached;
}

void dropService() {
    LibService*& cached = cachedService();
    if (cached) {
        g_object_unref(cached);
        cached = nullptr;
    }
}

LibService* connectedService() {
    LibService*& cached = cachedService();
    if (cached) {
        GDBusConnection* connection = g_dbus_proxy_get_connection(G_DBUS_PROXY(cached));
        if (connection && !g_dbus_connection_is_closed(connection)) {
            return cached;
        }
        dropService();
    }
    ErrorSink error;
    cached = secret_service_open_sync(noPromptServiceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr,
                                      error.out());
    if (error.failed() && cached) {
        dropService();
    }
    return cached;
}

// Runs `operation` on the process's proxy. When the service cannot be reached, or fails as a
// service (a keyring daemon that went away and came back keeps neither the bus name's owner nor the
// session of the proxy), the proxy is opened anew and the operation runs once more before it counts
// as failed. A refusal (a locked item, a dismissed prompt) is an answer and is not tried again.
template <typename Result, typename Operation>
Result onService(Result failed, Operation operation) {
    for (int round = 0; round < 2; ++round) {
        LibService* proxy = connectedService();
        if (!proxy) {
            continue;
        }
        Attempt attempt;
        Result result = operation(proxy, attempt);
        if (!attempt.lost) {
            return result;
        }
        dropService();
    }
    return failed;
}

bool isValidUtf8(const char* data, gsize length) {
    return g_utf8_validate(data, gssize(length), nullptr);
}

} // namespace

std::optional<std::string> SecretService::read(const std::string& service, const std::string& account) {
    std::lock_guard guard(operationLock());
    auto attributes = attributesFor(service, account);
    return onService(std::optional<std::string>(), [&](LibService* proxy, Attempt& attempt) {
        std::optional<std::string> text;
        const auto items = findItems(proxy, attributes.get(), true, attempt);
        if (!items) {
            return text;
        }
        for (const auto& item : *items) {
            if (secret_item_get_locked(item.get())) {
                continue;
            }
            SecretValue* value = secret_item_get_secret(item.get());
            if (!value) {
                continue;
            }
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            if (length == 0) {
                text = std::string();
            } else if (bytes && isValidUtf8(bytes, length)) {
                text = std::string(bytes, length);
            }
            secret_value_unref(value);
            return text;
        }
        return text;
    });
}

bool SecretService::write(const std::string& service, const std::string& account, const std::string& secret,
                          const std::string& label) {
    std::lock_guard guard(operationLock());
    auto attributes = attributesFor(service, account);
    SecretValue* value = secret_value_new(secret.data(), gssize(secret.size()), "text/plain");
    struct ValueUnref {
        SecretValue* value;
        ~ValueUnref() { secret_value_unref(value); }
    } valueOwner{value};

    return onService(false, [&](LibService* proxy, Attempt& attempt) {
        const auto items = findItems(proxy, attributes.get(), false, attempt);
        if (!items) {
            return false;
        }
        if (!items->empty()) {
            // Update in place. A locked copy would survive with the old value, so it fails the write.
            for (const auto& item : *items) {
                if (secret_item_get_locked(item.get())) {
                    return false;
                }
            }
            ErrorSink error;
            const bool stored =
                secret_item_set_secret_sync(items->front().get(), value, nullptr, error.out());
            return !attempt.failed(error) && stored;
        }

        ErrorSink error;
        GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
            proxy, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
        if (attempt.failed(error) || !collection || secret_collection_get_locked(collection.get())) {
            return false;
        }
        GObjectPtr<SecretItem> created(
            secret_item_create_sync(collection.get(), tokenSchema(), attributes.get(), label.c_str(), value,
                                    SECRET_ITEM_CREATE_REPLACE, nullptr, error.out()));
        return !attempt.failed(error) && created != nullptr;
    });
}

bool SecretService::remove(const std::string& service, const std::string& account) {
    std::lock_guard guard(operationLock());
    auto attributes = attributesFor(service, account);
    return onService(false, [&](LibService* proxy, Attempt& attempt) {
        const auto items = findItems(proxy, attributes.get(), false, attempt);
        if (!items) {
            return false;
        }
        for (const auto& item : *items) {
            if (secret_item_get_locked(item.get())) {
                return false;
            }
        }
        for (const auto& item : *items) {
            ErrorSink error;
            const bool deleted = secret_item_delete_sync(item.get(), nullptr, error.out());
            if (attempt.failed(error) || !deleted) {
                return false;
            }
        }
        return true;
    });
}

} // namespace orvane::platform
