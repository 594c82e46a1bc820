// Runs against a real Secret Service on a private session bus; see run-with-secret-service.sh,
// through which ctest starts this program.

#include "connection/Keychain.h"
#include "connection/KeychainTokenStore.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
// For secret_service_encode_dbus_secret, with which the test unlocks the keyring it locked.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orvane::connection;

namespace {

// Used by the stores under test and by attributesFor alike, so that Direct looks up the very items
// the stores write.
const std::string service = "app.orvane.tests";

// Direct access to the service for what the application never does: counting items, planting
// odd values, locking the keyring.
class Direct {
public:
    // A failed open leaves service_ null, which ok() reports; the other methods need it set. The
    // open session is what secrets are encoded with, so storeBytes and unlockDefaultCollection
    // depend on that flag.
    Direct() {
        GError* error = nullptr;
        // A proxy of its own, so that one made after a restart of the keyring speaks to the new one.
        service_ = secret_service_open_sync(
            SECRET_TYPE_SERVICE, nullptr,
            SecretServiceFlags(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS), nullptr,
            &error);
        if (error) {
            g_error_free(error);
        }
    }
    ~Direct() {
        if (service_) {
            g_object_unref(service_);
        }
    }
    bool ok() const { return service_ != nullptr; }

    // Built once and kept for the whole run, so the pointer stays valid. Zero-initialising it
    // matters: libsecret stops at the first attribute without a name, here the third. With
    // SECRET_SCHEMA_NONE the schema's name takes part in searches too, so items stored under
    // another name are not found.
    static const SecretSchema* schema() {
        static const SecretSchema s = [] {
            SecretSchema built{};
            built.name = "org.freedesktop.Secret.Generic";
            built.flags = SECRET_SCHEMA_NONE;
            built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
            built.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
            return built;
        }();
        return &s;
    }

    // Returns how many items match, or -1 when the search fails, so that a failure never passes
    // for an empty keyring. SECRET_SEARCH_ALL is needed to see duplicates, as the default stops at
    // the first match. Without the unlock flag, items in a locked collection are counted as they
    // are, and no prompt is raised.
    int count(const std::string& account) {
        GHashTable* attributes = attributesFor(account);
        GError* error = nullptr;
        GList* items =
            secret_service_search_sync(service_, schema(), attributes, SECRET_SEARCH_ALL, nullptr, &error);
        const int n = int(g_list_length(items));
        g_list_free_full(items, g_object_unref);
        g_hash_table_unref(attributes);
        if (error) {
            g_error_free(error);
            return -1;
        }
        return n;
    }

    // Plants a value without going through Keychain, under the attributes Keychain reads by. The
    // length is passed explicitly, so the bytes need not be text or end in a zero.
    bool storeBytes(const std::string& account, const std::string& bytes) {
        GHashTable* attributes = attributesFor(account);
        SecretValue* value = secret_value_new(bytes.data(), gssize(bytes.size()), "application/octet-stream");
        GError* error = nullptr;
        const gboolean stored = secret_service_store_sync(
            service_, schema(), attributes, SECRET_COLLECTION_DEFAULT, "odd bytes", value, nullptr, &error);
        secret_value_unref(value);
        g_hash_table_unref(attributes);
        if (error) {
            g_error_free(error);
        }
        return stored;
    }

    bool lockDefaultCollection() {
        GError* error = nullptr;
        SecretCollection* collection = secret_collection_for_alias_sync(
            service_, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        if (!collection) {
            // An alias that points to no collection gives null without an error, so the two are
            // checked separately.
            if (error) {
                g_error_free(error);
            }
            return false;
        }
        GList* objects = g_list_append(nullptr, collection);
        const gint locked = secret_service_lock_sync(service_, objects, nullptr, nullptr, &error);
        g_list_free(objects);
        // Either sign is enough: the count comes from the call's own answer, while the proxy's
        // property is refreshed separately and may still hold the old state. The property also
        // covers a collection that was locked already.
        const bool isLocked = secret_collection_get_locked(collection) || locked > 0;
        g_object_unref(collection);
        if (error) {
            g_error_free(error);
        }
        return isLocked;
    }

    // Unlocks the default collection again with the keyring's password, through the keyring
    // daemon's own unlock call (the standard one would ask through a prompt that never comes).
    bool unlockDefaultCollection(const std::string& password) {
        GError* error = nullptr;
        SecretCollection* collection = secret_collection_for_alias_sync(
            service_, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        if (!collection) {
            g_clear_error(&error);
            return false;
        }
        SecretValue* value = secret_value_new(password.data(), gssize(password.size()), "text/plain");
        // Encoding uses the session opened in the constructor, and the result is a struct of the
        // session's path, parameters, secret bytes and content type, the (oayays) in the call
        // below.
        GVariant* secret = secret_service_encode_dbus_secret(service_, value);
        secret_value_unref(value);
        GVariant* reply = g_dbus_connection_call_sync(
            g_dbus_proxy_get_connection(G_DBUS_PROXY(service_)), "org.freedesktop.secrets",
            "/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
            "UnlockWithMasterPassword",
            g_variant_new("(o@(oayays))", g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection)), secret),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 30000, nullptr, &error);
        g_object_unref(collection);
        g_clear_error(&error);
        // An error from the daemon, a missing daemon and the 30-second limit all end in a null
        // reply; the reply's content is not looked at.
        if (!reply) {
            return false;
        }
        g_variant_unref(reply);
        return true;
    }

private:
    // The table owns copies of its keys and values and frees them with g_free, so the strings
    // passed in may go away. The caller releases the table. Both keys must match the names in
    // schema().
    static GHashTable* attributesFor(const std::string& account) {
        GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
        g_hash_table_insert(table, g_strdup("service"), g_strdup(service.c_str()));
        g_hash_table_insert(table, g_strdup("account"), g_strdup(account.c_str()));
        return table;
    }
    SecretService* service_ = nullptr;
};

// Every test gets its own Direct, opened before SetUp runs. A machine that can't offer the service
// skips the test, but a session bus without the service is a failure. Both endings keep the test
// body from running, so the bodies may use direct without checking it.
class SecretServiceTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = std::getenv("ORVANE_SECRET_SERVICE_UNAVAILABLE")) {
            GTEST_SKIP() << "No Secret Service could be started: " << reason;
        }
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "No session bus; run this program through run-with-secret-service.sh";
        }
        ASSERT_TRUE(direct.ok()) << "the session bus has no Secret Service";
    }
    Direct direct;
};

// The keyring daemon of the private bus, stopped and started again by the test: the wrapper's
// daemon is stopped, and one of our own, unlocked with the same password, takes the bus name.
class KeyringDaemon {
public:
    ~KeyringDaemon() {
        // The check keeps kill from being called with 0, which would signal the test's own process
        // group. Once this daemon is stopped as well, neither it nor the wrapper's is left, so a
        // test that follows in the same process can't count on them.
        if (own_ > 0) {
            kill(own_, SIGTERM);
            waitpid(own_, nullptr, 0);
        }
    }

    // Empty when the keyring is back on the bus; otherwise what went wrong.
    std::string restart() {
        const char* pid = std::getenv("ORVANE_SECRET_SERVICE_PID");
        const char* password = std::getenv("ORVANE_SECRET_SERVICE_PASSWORD");
        if (!pid || !password) {
            return "the wrapper did not say which daemon runs";
        }
        if (kill(pid_t(std::atoi(pid)), SIGTERM) != 0) {
            return "the keyring daemon could not be stopped";
        }
        // The name must be free before the new daemon starts; otherwise the last wait could be met
        // by the old owner, and the test would go on with a daemon that is about to exit.
        if (!waitForOwner(false)) {
            return "the keyring daemon kept its bus name";
        }
        // With --foreground the spawned process stays the daemon itself, so its pid is the one to
        // stop later. With --unlock it reads the password from standard input.
        const gchar* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
                               nullptr};
        GPid child = 0;
        gint input = -1;
        GError* error = nullptr;
        // G_SPAWN_DO_NOT_REAP_CHILD keeps the daemon a direct child of the test, without which the
        // destructor's waitpid would have nothing to wait for.
        const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                       G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
        if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, flags, nullptr, nullptr,
                                      &child, &input, nullptr, nullptr, &error)) {
            std::string why = error ? error->message : "no reason given";
            g_clear_error(&error);
            return "gnome-keyring-daemon did not start: " + why;
        }
        // Recorded before the password is written, so that the destructor stops the child on the
        // failing paths below too.
        own_ = child;
        const std::string typed(password);
        const bool written = write(input, typed.data(), typed.size()) == ssize_t(typed.size());
        // The daemon reads the password up to the end of input, so the pipe must be closed before
        // waiting for the bus name. No newline is sent, since it would count as part of the
        // password.
        close(input);
        if (!written) {
            return "the password did not reach the keyring daemon";
        }
        return waitForOwner(true) ? std::string() : "the new keyring daemon did not take the bus name";
    }

private:
    // Waits for the Secret Service's bus name to have an owner, or none; generous, since the
    // machine may be busy: the verdict never rests on how long it took.
    static bool waitForOwner(bool wanted) {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool reached = false;
        while (!reached && std::chrono::steady_clock::now() < deadline) {
            // The bus itself is asked, not the keyring: NameHasOwner doesn't start a service, so
            // waiting for the name to go away can't bring it back. A failed call gives no reply
            // and counts as not reached yet, so it is tried again until the deadline.
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply) {
                // Must be a gboolean, since g_variant_get writes a full int for "b"; a C++ bool
                // would be overrun.
                gboolean owned = false;
                g_variant_get(reply, "(b)", &owned);
                g_variant_unref(reply);
                reached = bool(owned) == wanted;
            }
            if (!reached) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        g_object_unref(bus);
        return reached;
    }

    GPid own_ = 0;
};

} // namespace

using KeychainSecretService = SecretServiceTest;
using KeychainLockedCollection = SecretServiceTest;
using KeychainServiceRestart = SecretServiceTest;

TEST_F(KeychainSecretService, WritesReadsUpdatesInPlaceAndDeletes) {
    KeychainTokenStore tokens(service);
    const std::string account = "processor/prof_a@https://a.example";

    EXPECT_EQ(tokens.token(account), std::nullopt);
    EXPECT_TRUE(tokens.set("first-token", account));
    EXPECT_EQ(tokens.token(account), "first-token");
    EXPECT_EQ(direct.count(account), 1);

    EXPECT_TRUE(tokens.set("second-token", account));
    EXPECT_EQ(tokens.token(account), "second-token");
    // Reading the token back would not reveal a second item with the same attributes; the count
    // staying at 1 shows that the write replaced the first.
    EXPECT_EQ(direct.count(account), 1);

    // Another service keeps its own items.
    KeychainTokenStore otherService("app.orvane.elsewhere");
    EXPECT_EQ(otherService.token(account), std::nullopt);

    EXPECT_TRUE(tokens.set(std::nullopt, account));
    EXPECT_EQ(tokens.token(account), std::nullopt);
    EXPECT_EQ(direct.count(account), 0);
    EXPECT_TRUE(tokens.set(std::nullopt, account)) << "deleting a missing item counts as deleted";

    EXPECT_TRUE(tokens.set("third", account));
    EXPECT_TRUE(tokens.set("", account)) << "an empty token deletes";
    EXPECT_EQ(direct.count(account), 0);
    // The static call keeps the store's rule: an empty token deletes, and with the item already
    // gone that still succeeds.
    EXPECT_TRUE(Keychain::writeToken("", account, service));
}

TEST_F(KeychainSecretService, KeepsTextExactlyAndRefusesBytesThatAreNotUtf8) {
    const std::string account = "processor/prof_b@http://192.168.1.50:8765";
    const std::string token = "tök€n with spaces\tand\nlines";
    ASSERT_TRUE(Keychain::writeToken(token, account, service));
    EXPECT_EQ(Keychain::readToken(account, service), token);

    const std::string oddAccount = "processor/prof_c@https://c.example";
    // The assertion on the store matters, because readToken gives nullopt for a missing item as
    // well: the item is known to exist, so the nullopt below means its bytes were refused.
    ASSERT_TRUE(direct.storeBytes(oddAccount, std::string("\xff\xfe\x80", 3)));
    EXPECT_EQ(Keychain::readToken(oddAccount, service), std::nullopt);
}

TEST_F(KeychainSecretService, ConcurrentWritersAllSucceed) {
    constexpr int rounds = 15;
    // The threads only count failures, and the verdict is given after both have been joined.
    std::atomic<int> failures = 0;
    // Each thread has its own store and account, so a read must return what the same thread just
    // wrote; only the keyring behind them is shared. A round adds at most one failure, as a failed
    // set skips the read.
    auto writer = [&](const std::string& account) {
        KeychainTokenStore tokens(service);
        for (int i = 0; i < rounds; ++i) {
            if (!tokens.set(account + "-" + std::to_string(i), account) ||
                tokens.token(account) != account + "-" + std::to_string(i)) {
                ++failures;
            }
        }
    };
    std::thread a(writer, "concurrent-a");
    std::thread b(writer, "concurrent-b");
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    // Fifteen writes to one account must still leave a single item.
    EXPECT_EQ(direct.count("concurrent-a"), 1);
    EXPECT_EQ(direct.count("concurrent-b"), 1);
}

TEST_F(KeychainLockedCollection, FailsEveryOperationWithoutAskingAnything) {
    KeychainTokenStore tokens(service);
    const std::string stored = "processor/prof_d@https://d.example";
    // Saved before the lock, so that reading, updating and deleting each have a real item to fail
    // on.
    ASSERT_TRUE(tokens.set("before-lock", stored));
    ASSERT_TRUE(direct.lockDefaultCollection()) << "could not lock the default collection";

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(tokens.token(stored), std::nullopt);
    EXPECT_FALSE(tokens.set("after-lock", stored)) << "an item in a locked collection is not updated";
    EXPECT_FALSE(tokens.set(std::nullopt, stored)) << "an item in a locked collection is not deleted";
    EXPECT_FALSE(tokens.set("new", "processor/prof_e@https://e.example")) << "nothing is added to it";
    // A prompt would have waited for an answer that never comes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // Searching needs no unlocked secrets, so the item can be counted while locked; it is still
    // there after the refused deletion.
    EXPECT_EQ(direct.count(stored), 1);

    // The program's later suites use the same keyring when it runs whole.
    const char* password = std::getenv("ORVANE_SECRET_SERVICE_PASSWORD");
    ASSERT_NE(password, nullptr) << "the wrapper did not give the keyring's password";
    EXPECT_TRUE(direct.unlockDefaultCollection(password)) << "the keyring could not be unlocked again";
    // Only readable once unlocked, the old value shows that the refused update changed nothing.
    EXPECT_EQ(tokens.token(stored), "before-lock");
}

TEST_F(KeychainServiceRestart, TokensAreSavedAndReadAgainOnceTheKeyringIsBack) {
    KeychainTokenStore tokens(service);
    const std::string before = "processor/prof_f@https://f.example";
    const std::string after = "processor/prof_g@https://g.example";
    // The application has spoken to the service before it restarts.
    ASSERT_TRUE(tokens.set("saved-before", before));

    KeyringDaemon daemon;
    const std::string problem = daemon.restart();
    ASSERT_TRUE(problem.empty()) << problem;

    // The same store object served the save before the restart, so it has to get over its
    // connection to the stopped daemon by itself.
    EXPECT_TRUE(tokens.set("saved-after", after)) << "a save after the restart reaches the new daemon";
    EXPECT_EQ(tokens.token(after), "saved-after");
    EXPECT_EQ(tokens.token(before), "saved-before") << "what was kept before the restart is read again";
    EXPECT_TRUE(tokens.set(std::nullopt, before));
    // The fixture's direct was opened before the restart, so the counts need a new one.
    Direct fresh;
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh.count(after), 1);
    EXPECT_EQ(fresh.count(before), 0);
}
