#pragma once
// The operator's saved processor profiles, the one in use, and the bearer token of each.
//
// Profiles and the selection live in a key-value store (the user defaults), tokens in a token store
// (the secret store), so this class holds no platform code. It always holds the local profile
// "prof_local", keeps gateway profiles in step with the servers linked into a gateway, never leaves a
// token behind for an address a profile no longer uses, and imports the engine address and token of
// the earlier, profile-less settings once.
//
// Every change is written through at once. A saved profile that cannot be read (written by a newer
// version, or damaged) is skipped but kept in the saved list as it was, and its token is never
// deleted. Used on the main thread only.

#include "connection/KeyValueStore.h"
#include "connection/ProcessorEndpoint.h"
#include "connection/ProcessorProfile.h"
#include "connection/ProcessorStoreError.h"
#include "connection/TokenStore.h"
#include "records/Declarations.h"

#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

class QSettings;

namespace orvane::connection {

class ProcessorStore {
public:
    static constexpr const char* profilesKey = "processors.profiles.v1";
    static constexpr const char* selectedKey = "processors.selected.v1";
    static constexpr const char* migratedKey = "processors.migratedLegacyToken.v1";
    static constexpr const char* legacyHostKey = "engine.host";
    static constexpr const char* legacyPortKey = "engine.port";
    static constexpr const char* legacyTokenAccount = "lan-token";

    // The engine address of the settings from before profiles existed.
    struct LegacyConnection {
        std::optional<std::string> host;
        std::optional<std::int64_t> port;

        // "engine.host" as text; "engine.port" when it holds an integer.
        static LegacyConnection fromDefaults(QSettings& defaults);
    };

    using LegacyTokenReader = std::function<std::optional<std::string>()>;

    // Reads the legacy token item ("lan-token") of the given service from the secret store.
    static LegacyTokenReader keychainLegacyToken(std::string service);

    // Loads the saved profiles and selection, then runs the one-time legacy import when a legacy
    // connection is given. `defaultLocalOrigin` is the origin of the built-in local profile.
    ProcessorStore(std::shared_ptr<KeyValueStore> store, std::shared_ptr<TokenStore> tokens,
                   std::string defaultLocalOrigin, std::optional<LegacyConnection> legacy = std::nullopt,
                   LegacyTokenReader legacyToken = {});

    ProcessorStore(const ProcessorStore&) = delete;
    ProcessorStore& operator=(const ProcessorStore&) = delete;

    // The readable saved profiles in their stored order.
    const std::vector<ProcessorProfile>& profiles() const { return profiles_; }
    // The id of the profile in use; always names a stored profile.
    const std::string& selectedID() const { return selectedID_; }

    // The profile in use, else the local profile.
    ProcessorProfile selected() const;
    // The first profile with that id; nothing for an absent id or one that no profile has.
    std::optional<ProcessorProfile> profile(const std::optional<std::string>& id) const;
    // The stored "prof_local", else a fresh built-in local profile that is not added to the list.
    ProcessorProfile localProfile() const;

    // The profile's token (an empty stored token counts as none). A gateway profile borrows its
    // server's token only while it shares the server's origin.
    std::optional<std::string> token(const ProcessorProfile& profile) const;
    // Stores or, for an absent token, deletes the profile's token. Throws ProcessorStoreError.
    void setToken(const std::optional<std::string>& token, const ProcessorProfile& profile);

    // Selects the profile with that id, if one is stored. The selection holds for this run even when
    // it could not be written; the system's reason is answered then.
    std::error_code select(const std::string& id);
    // Adds the profile or replaces the stored one with its id, and answers it as stored. A new origin
    // deletes the old origin's token first, clears the confirmed identity and drops the profile's
    // gateway profiles. Throws ProcessorStoreError; a change that could not be written (`saveFailed`)
    // leaves the list and the selection as they were, as every change below does.
    ProcessorProfile upsert(ProcessorProfile profile);
    // Forgets a profile's token and confirmed identity; nothing when no profile has the id. Throws
    // ProcessorStoreError.
    std::optional<ProcessorProfile> unpair(const std::string& profileID);
    // Deletes a profile with its token and its gateway profiles; "prof_local" is never removed.
    // Throws ProcessorStoreError.
    void remove(const std::string& id);
    // Replaces the gateway profiles of `server` with those of the given links. Throws
    // ProcessorStoreError (`saveFailed`).
    void syncLinkedProfiles(const std::vector<records::LinkedProcessor>& links,
                            const ProcessorProfile& server);

    // "processor/" + id + "@" + origin.
    static std::string account(const ProcessorProfile& profile);

private:
    void load();
    // Writes the list and the selection; the first failure's reason, or none.
    std::error_code persist();
    // Persists a change made to the list or the selection; when that fails, puts back `profiles`
    // and `selectedID` as they were before it and throws `saveFailed`.
    void keepOrUndo(std::vector<ProcessorProfile> profiles, std::string selectedID);
    void migrateLegacyIfNeeded(const LegacyConnection& legacy, const LegacyTokenReader& legacyToken);
    void finishMigration(const std::optional<ProcessorEndpoint>& adopting,
                         const std::optional<std::string>& token);

    // Deletes the token at `account` unless a skipped saved profile uses that account. False when the
    // token store refused.
    bool removeToken(const std::string& account);
    bool selectionIsStored() const;

    std::shared_ptr<KeyValueStore> store_;
    std::shared_ptr<TokenStore> tokens_;
    std::string defaultLocalOrigin_;
    std::vector<ProcessorProfile> profiles_;
    std::string selectedID_;
    // Saved profiles that could not be read, kept as they were and written back after the others.
    std::vector<boost::json::value> unreadable_;
};

} // namespace orvane::connection
