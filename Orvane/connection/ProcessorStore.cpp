/*
 * Holds the profiles in memory, mirrors them as JSON to a key-value store, and keeps tokens in a
 * separate token store under a key made of profile id and origin. load() fills profiles_ and
 * unreadable_; the constructor runs the legacy import after it, because the import searches and
 * changes the loaded list. A change to the list copies list and selection, edits the members,
 * repairs the selection if its profile was dropped, and lets keepOrUndo() write or roll back. A
 * token whose key is about to disappear is deleted before that edit.
 */
#include "connection/ProcessorStore.h"

#include "connection/Keychain.h"
#include "connection/LinkedProcessorProfile.h"
#include "connection/PlainCoding.h"
#include "records/LinkedProcessor.h"

#include <QSettings>
#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace orvane::connection {

namespace {

constexpr std::int64_t legacyDefaultPort = 8765;

// The explicit length keeps any NUL bytes inside the text, where a plain C string would stop at
// the first one.
QByteArray utf8(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Text of nothing but spaces and tabs gives an empty string, which the import treats as no host.
// For " engine\t", first is 1 and last is 6, so the six characters of "engine" remain.
std::string trimSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Decoding replaces malformed bytes with U+FFFD, so encoding the result again no longer gives the
// bytes that came in.
bool isValidUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

void clearConfirmation(ProcessorProfile& profile) {
    profile.confirmedProcessorID.reset();
    profile.confirmedName.reset();
    profile.confirmedAt.reset();
}

// A text field of a saved but unreadable profile, when it can be told from what was saved.
std::optional<std::string> textOfUnreadable(const boost::json::value& saved, std::string_view key) {
    // Each step tolerates a wrong shape: an element that is no object, a missing key and a value
    // that is no string all end as "nothing" instead of an exception.
    const boost::json::object* object = saved.if_object();
    const boost::json::value* value = object != nullptr ? object->if_contains(key) : nullptr;
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return std::string(value->get_string());
}

std::optional<std::string> idOfUnreadable(const boost::json::value& saved) {
    return textOfUnreadable(saved, "id");
}

// The token account that a saved but unreadable profile would use, when its id and origin can be
// told from what was saved.
std::optional<std::string> accountOfUnreadable(const boost::json::value& saved) {
    std::optional<std::string> id = idOfUnreadable(saved);
    std::optional<std::string> origin = textOfUnreadable(saved, "origin");
    if (!id || !origin) {
        return std::nullopt;
    }
    // account() reads just the id and the origin, so a profile with those two fields set yields
    // the same key as the complete one would.
    ProcessorProfile stand_in;
    stand_in.id = std::move(*id);
    stand_in.origin = std::move(*origin);
    return ProcessorStore::account(stand_in);
}

} // namespace

// --- Legacy settings ---------------------------------------------------------------------------

ProcessorStore::LegacyConnection ProcessorStore::LegacyConnection::fromDefaults(QSettings& defaults) {
    LegacyConnection legacy;
    const QVariant host = defaults.value(legacyHostKey);
    if (host.typeId() == QMetaType::QString) {
        legacy.host = host.toString().toStdString();
    }
    // The INI file keeps no types: a port written as an integer reads back as its decimal text.
    const QVariant port = defaults.value(legacyPortKey);
    switch (port.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        legacy.port = port.toLongLong();
        break;
    case QMetaType::QString: {
        const QString text = port.toString();
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        // toLongLong() also accepts surrounding white space and a leading plus, so both are ruled
        // out here. "8765" gives 8765, while " 8765" and "+8765" leave the port absent and the
        // import uses its default.
        if (ok && text.trimmed() == text && !text.startsWith('+')) {
            legacy.port = value;
        }
        break;
    }
    default:
        break;
    }
    return legacy;
}

ProcessorStore::LegacyTokenReader ProcessorStore::keychainLegacyToken(std::string service) {
    // The secret store is read when the returned function is called, not here.
    // migrateLegacyIfNeeded() calls it after checking the marker, so a finished import does not
    // touch that item again.
    return [service = std::move(service)] { return Keychain::readToken(legacyTokenAccount, service); };
}

// --- Construction ------------------------------------------------------------------------------

ProcessorStore::ProcessorStore(std::shared_ptr<KeyValueStore> store, std::shared_ptr<TokenStore> tokens,
                               std::string defaultLocalOrigin, std::optional<LegacyConnection> legacy,
                               LegacyTokenReader legacyToken)
    : store_(std::move(store))
    , tokens_(std::move(tokens))
    , defaultLocalOrigin_(std::move(defaultLocalOrigin))
    , selectedID_(ProcessorProfile::localID) {
    load();
    if (legacy) {
        migrateLegacyIfNeeded(*legacy, legacyToken);
    }
}

void ProcessorStore::load() {
    // Each saved profile is read on its own: one that cannot be read is skipped and kept aside, so
    // that the next write puts it back unchanged instead of losing it.
    if (const auto data = store_->readData(profilesKey)) {
        boost::system::error_code error;
        const boost::json::value saved =
            boost::json::parse(std::string_view(data->constData(), std::size_t(data->size())), error);
        if (!error && saved.is_array()) {
            for (const boost::json::value& element : saved.get_array()) {
                auto profile = decodePlainValue<ProcessorProfile>(element);
                if (profile) {
                    // The rename needs both the local id and exactly the earlier name, so a local
                    // profile with any other name keeps it. It changes memory alone and is saved
                    // with the next write.
                    if (profile->id == ProcessorProfile::localID &&
                        profile->name == ProcessorProfile::earlierLocalName) {
                        profile->name = std::string(ProcessorProfile::localName);
                    }
                    profiles_.push_back(std::move(profile).value());
                } else {
                    unreadable_.push_back(element);
                }
            }
        }
    }

    const bool hasLocal = std::any_of(profiles_.begin(), profiles_.end(), [](const ProcessorProfile& p) {
        return p.id == ProcessorProfile::localID;
    });
    // From here on the list holds a local profile, which the fallbacks of the selection depend on.
    // An unreadable saved one counts as missing, so the built-in one takes its place at the front.
    if (!hasLocal) {
        profiles_.insert(profiles_.begin(), ProcessorProfile::builtInLocal(defaultLocalOrigin_));
    }

    // A saved id is taken only if a loaded profile has it. Otherwise selectedID_ keeps the local
    // id set by the constructor, so the selection names a listed profile either way.
    if (const auto selected = store_->readData(selectedKey); selected && isValidUtf8(*selected)) {
        const std::string id = selected->toStdString();
        if (profile(id)) {
            selectedID_ = id;
        }
    }
}

std::error_code ProcessorStore::persist() {
    boost::json::array saved;
    bool encoded = true;
    // The whole list is encoded before anything is written, so a profile that cannot be encoded
    // does not leave a shortened list in the store.
    for (const ProcessorProfile& profile : profiles_) {
        auto json = encodePlainValue(profile);
        if (!json) {
            encoded = false;
            break;
        }
        saved.push_back(std::move(json).value());
    }
    if (encoded) {
        for (const boost::json::value& element : unreadable_) {
            // An id has one record: a skipped profile whose id a listed one holds (the built-in local
            // profile standing in for an unreadable "prof_local") is not written back beside it.
            if (!profile(idOfUnreadable(element))) {
                saved.push_back(element);
            }
        }
        // The list goes before the selection, and a failure here returns early. In the other order
        // a failed list write could leave a stored selection naming a profile that the stored list
        // lacks.
        if (const std::error_code failed =
                store_->writeData(profilesKey, utf8(boost::json::serialize(saved)))) {
            return failed;
        }
    }
    return store_->writeData(selectedKey, utf8(selectedID_));
}

// Callers edit profiles_ and selectedID_ first and pass copies taken before the edit; a copy taken
// afterwards would make the undo restore the failed change.
void ProcessorStore::keepOrUndo(std::vector<ProcessorProfile> profiles, std::string selectedID) {
    if (const std::error_code failed = persist()) {
        profiles_ = std::move(profiles);
        selectedID_ = std::move(selectedID);
        throw ProcessorStoreError::saveFailed(failed);
    }
}

// --- Reading -----------------------------------------------------------------------------------

std::string ProcessorStore::account(const ProcessorProfile& profile) {
    // For id "prof_local" and origin X the key is "processor/prof_local@X". Since the origin is
    // part of it, a token saved for one origin is not found under another, and the old key must be
    // computed before a profile's origin changes.
    return "processor/" + profile.id + "@" + profile.origin;
}

ProcessorProfile ProcessorStore::selected() const {
    if (auto found = profile(selectedID_)) {
        return *found;
    }
    return localProfile();
}

// The result is a copy, so editing it leaves the store unchanged until it is passed to upsert().
std::optional<ProcessorProfile> ProcessorStore::profile(const std::optional<std::string>& id) const {
    if (!id) {
        return std::nullopt;
    }
    const auto found = std::find_if(profiles_.begin(), profiles_.end(),
                                    [&](const ProcessorProfile& p) { return p.id == *id; });
    if (found == profiles_.end()) {
        return std::nullopt;
    }
    return *found;
}

ProcessorProfile ProcessorStore::localProfile() const {
    if (auto stored = profile(std::string(ProcessorProfile::localID))) {
        return *stored;
    }
    return ProcessorProfile::builtInLocal(defaultLocalOrigin_);
}

std::optional<std::string> ProcessorStore::token(const ProcessorProfile& profile) const {
    const ProcessorProfile* owner = &profile;
    // Declared outside the branch because owner may point into it and is still used after the
    // branch ends.
    std::optional<ProcessorProfile> gateway;
    if (profile.gatewayProfileID) {
        gateway = this->profile(*profile.gatewayProfileID);
        // Borrowing goes one step at most: the server must be listed, must not be a gateway
        // profile itself, and must have the same origin, or its token would be handed out for a
        // different address.
        if (!gateway || gateway->isGateway() || gateway->origin != profile.origin) {
            return std::nullopt;
        }
        owner = &*gateway;
    } else if (profile.gatewayPeerID) {
        // A profile that names a gateway peer but no server profile has nobody to borrow from, so
        // it gets no token instead of a lookup under its own key.
        return std::nullopt;
    }
    auto stored = tokens_->token(account(*owner));
    if (stored && stored->empty()) {
        return std::nullopt;
    }
    return stored;
}

// --- Changes -----------------------------------------------------------------------------------

bool ProcessorStore::removeToken(const std::string& account) {
    // A match answers true although nothing was deleted: the token stays for the skipped profile,
    // and the caller may go on with its change. A skipped profile without a readable id or origin
    // has no account and matches nothing.
    for (const boost::json::value& saved : unreadable_) {
        if (accountOfUnreadable(saved) == account) {
            return true;
        }
    }
    return tokens_->set(std::nullopt, account);
}

bool ProcessorStore::selectionIsStored() const {
    return profile(selectedID_).has_value();
}

void ProcessorStore::setToken(const std::optional<std::string>& token, const ProcessorProfile& profile) {
    if (profile.isGateway()) {
        throw ProcessorStoreError(ProcessorStoreError::Kind::linkedProfileReadOnly);
    }
    // The key comes from the profile passed in, which is not looked up in the list, so its origin
    // decides where the token lands.
    if (!tokens_->set(token, account(profile))) {
        throw ProcessorStoreError(token ? ProcessorStoreError::Kind::tokenWriteFailed
                                        : ProcessorStoreError::Kind::tokenRemoveFailed);
    }
}

std::error_code ProcessorStore::select(const std::string& id) {
    // An unknown id leaves the selection alone and answers an empty error code, just as a
    // successful write does.
    if (!profile(id)) {
        return {};
    }
    selectedID_ = id;
    return persist();
}

ProcessorProfile ProcessorStore::upsert(ProcessorProfile given) {
    std::vector<ProcessorProfile> before = profiles_;
    const std::string selectedBefore = selectedID_;
    const auto stored = std::find_if(profiles_.begin(), profiles_.end(),
                                     [&](const ProcessorProfile& p) { return p.id == given.id; });
    if (stored == profiles_.end()) {
        // A new id is added as given: there is no earlier origin, so no token is deleted and a
        // confirmed identity it carries is kept.
        profiles_.push_back(given);
        keepOrUndo(std::move(before), selectedBefore);
        return given;
    }

    // Compared before the assignment below overwrites the stored origin.
    const bool originChanged = stored->origin != given.origin;
    if (originChanged) {
        // The old address's token goes first; gateway profiles have no token of their own.
        if (!stored->isGateway() && !removeToken(account(*stored))) {
            // The list is still untouched at this point, so throwing needs no undo.
            throw ProcessorStoreError(ProcessorStoreError::Kind::tokenRemoveFailed);
        }
        clearConfirmation(given);
    }
    *stored = given;

    // The server's gateway profiles were made for its old origin, and token() would refuse them
    // once the origins differ. If the selected profile was among them, the selection moves to the
    // server. After the erase the iterator may no longer be valid, so the code goes on with
    // `given`.
    if (originChanged && !given.isGateway()) {
        std::erase_if(profiles_, [&](const ProcessorProfile& p) { return p.gatewayProfileID == given.id; });
        if (!selectionIsStored()) {
            selectedID_ = given.id;
        }
    }
    keepOrUndo(std::move(before), selectedBefore);
    return given;
}

std::optional<ProcessorProfile> ProcessorStore::unpair(const std::string& profileID) {
    auto stored = profile(profileID);
    if (!stored) {
        return std::nullopt;
    }
    if (stored->isGateway()) {
        throw ProcessorStoreError(ProcessorStoreError::Kind::linkedProfileReadOnly);
    }
    if (!removeToken(account(*stored))) {
        throw ProcessorStoreError(ProcessorStoreError::Kind::tokenRemoveFailed);
    }
    // This edits the copy. Its origin is unchanged, so upsert() replaces the record without
    // deleting a token again or dropping gateway profiles; those stay listed but have no token
    // left to borrow.
    clearConfirmation(*stored);
    return upsert(*stored);
}

void ProcessorStore::remove(const std::string& id) {
    if (id == ProcessorProfile::localID) {
        return;
    }
    const auto stored = profile(id);
    if (!stored) {
        return;
    }
    // The token goes first, while the profile is still listed. If the token store refuses, the
    // profile stays and the removal can be tried again.
    if (!stored->isGateway() && !removeToken(account(*stored))) {
        throw ProcessorStoreError(ProcessorStoreError::Kind::tokenRemoveFailed);
    }
    std::vector<ProcessorProfile> before = profiles_;
    const std::string selectedBefore = selectedID_;
    std::erase_if(profiles_, [&](const ProcessorProfile& p) { return p.id == id; });
    // Profiles that borrow from the removed one go with it, since their server could no longer be
    // found. An absent gatewayProfileID equals no id, so ordinary profiles stay.
    std::erase_if(profiles_, [&](const ProcessorProfile& p) { return p.gatewayProfileID == id; });
    if (!selectionIsStored()) {
        selectedID_ = ProcessorProfile::localID;
    }
    keepOrUndo(std::move(before), selectedBefore);
}

void ProcessorStore::syncLinkedProfiles(const std::vector<records::LinkedProcessor>& links,
                                        const ProcessorProfile& server) {
    if (server.isGateway()) {
        return;
    }
    // The caller's `server` may be older than the stored profile. Links obtained for an origin
    // that has since changed, or for a removed server, are ignored.
    const auto stored = profile(server.id);
    if (!stored || stored->origin != server.origin) {
        return;
    }
    std::vector<ProcessorProfile> rebuilt;
    for (const auto& link : links) {
        // The qualified name reaches the free function, which the member profile() would otherwise
        // hide. A link that yields no profile is left out.
        if (auto gateway = connection::profile(link, server)) {
            rebuilt.push_back(std::move(*gateway));
        }
    }
    std::vector<ProcessorProfile> before = profiles_;
    const std::string selectedBefore = selectedID_;
    std::erase_if(profiles_, [&](const ProcessorProfile& p) { return p.gatewayProfileID == server.id; });
    profiles_.insert(profiles_.end(), rebuilt.begin(), rebuilt.end());
    // Checked after the old entries are out and the rebuilt ones in, so a selected gateway profile
    // that comes back with the same id stays selected. With no links left, the selection falls
    // back to the server.
    if (!selectionIsStored()) {
        selectedID_ = server.id;
    }
    keepOrUndo(std::move(before), selectedBefore);
}

// --- One-time import of the profile-less settings -------------------------------------------------

void ProcessorStore::migrateLegacyIfNeeded(const LegacyConnection& legacy,
                                           const LegacyTokenReader& legacyToken) {
    // Any stored value counts as the marker; its content is not looked at.
    if (store_->readData(migratedKey)) {
        return;
    }
    // Calling an empty std::function throws, and the constructor's default reader is an empty one.
    std::optional<std::string> token = legacyToken ? legacyToken() : std::nullopt;
    if (token && token->empty()) {
        token.reset();
    }
    const std::string host = trimSpacesAndTabs(legacy.host.value_or(""));
    // Without a host there is no address to adopt, but a token may still exist, and it goes to the
    // local profile.
    if (host.empty()) {
        finishMigration(std::nullopt, token);
        return;
    }
    const std::string port = std::to_string(legacy.port.value_or(legacyDefaultPort));
    // A bare IPv6 host needs brackets, or its colons would run into the port. "::1" without a
    // saved port becomes "[::1]" followed by ":8765", while a host already starting with a bracket
    // is left as it is.
    const bool bareIPv6 = host.find(':') != std::string::npos && !host.starts_with('[');
    const std::string address = bareIPv6 ? "http://[" + host + "]:" + port : "http://" + host + ":" + port;
    const auto parsed = ProcessorEndpoint::parse(address, true);
    if (!parsed) {
        // A marker that could not be written only means the import is tried again at the next start.
        (void)store_->writeData(migratedKey, QByteArray("1"));
        return;
    }
    finishMigration(parsed.endpoint(), token);
}

void ProcessorStore::finishMigration(const std::optional<ProcessorEndpoint>& adopting,
                                     const std::optional<std::string>& token) {
    // A host on another machine becomes a remote profile of its own. A loopback host, or none,
    // goes to the local profile below.
    if (adopting && !ProcessorEndpoint::isLoopbackHost(adopting->host)) {
        const std::string origin = adopting->origin();
        // An earlier start may have added this profile and then failed to store its token; that run
        // wrote no marker, so take its profile up again instead of adding another one.
        const auto earlier = std::find_if(profiles_.begin(), profiles_.end(), [&](const ProcessorProfile& p) {
            return p.kind == ProcessorKind::remote && !p.isGateway() && p.origin == origin;
        });
        ProcessorProfile adopted;
        bool keepStoredToken = false;
        if (earlier != profiles_.end()) {
            adopted = *earlier;
            // A token already stored for the profile taken up again wins over the legacy one.
            keepStoredToken = tokens_->token(account(adopted)).has_value();
        } else {
            adopted.id = ProcessorProfile::newID();
            adopted.name = "Servidor " + adopting->host;
            adopted.kind = ProcessorKind::remote;
            adopted.origin = origin;
            adopted.allowsInsecureHTTP = adopting->scheme != "https";
            try {
                adopted = upsert(adopted);
            } catch (const ProcessorStoreError&) {
                // The built profile stands in for the stored one.
            }
        }
        if (token && !keepStoredToken && !tokens_->set(token, account(adopted))) {
            return; // no marker: the import runs again at the next start
        }
        // A failed upsert() has taken the new profile off the list again, and selecting it then
        // would point the selection at nothing.
        if (profile(adopted.id)) {
            selectedID_ = adopted.id;
        }
        // This writes the new selection. The marker follows last, so a failure up to here lets the
        // next start repeat the import.
        if (persist()) {
            return; // no marker: the import runs again at the next start
        }
        (void)store_->writeData(migratedKey, QByteArray("1"));
        return;
    }

    ProcessorProfile local = localProfile();
    // An equal origin skips the upsert, so the local profile is not rewritten.
    if (adopting && adopting->origin() != local.origin) {
        local.origin = adopting->origin();
        try {
            local = upsert(local);
        } catch (const ProcessorStoreError&) {
            // Go on with the changed profile; its token is written at the new origin below.
        }
    }
    if (token) {
        const auto existing = tokens_->token(account(local));
        // A token already stored under this account is kept, and the legacy one fills the place
        // only when it is empty.
        if (!existing && !tokens_->set(token, account(local))) {
            return; // no marker: the import runs again at the next start
        }
    }
    (void)store_->writeData(migratedKey, QByteArray("1"));
}

} // namespace orvane::connection
