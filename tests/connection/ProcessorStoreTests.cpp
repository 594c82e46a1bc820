/*
 * Drives the profile store over in-memory settings and token stores, so a test can lay down saved
 * bytes, open the store, act, and compare what it shows with what it wrote. Both backing stores
 * belong to the fixture and outlive any profile store, so opening another one over them plays a
 * restart. Tokens are kept apart from the profile list, under an account made of profile id and
 * origin, which is why a change of origin also concerns the old token. The failure tests check
 * that a refused change leaves the list as it was.
 */
#include "connection/LinkedProcessorProfile.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/PlainCoding.h"
#include "connection/ProcessorStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace orvane::connection;
using orvane::records::LinkedProcessor;
using ErrorKind = ProcessorStoreError::Kind;

namespace {

const std::string localOrigin = "http://127.0.0.1:8765";
// The account is written out in full, so a change of its format fails here; tokens already stored
// under the old format would otherwise no longer be found.
const std::string localAccount = "processor/prof_local@http://127.0.0.1:8765";

ProcessorProfile remote(std::string id, std::string origin, bool allowHTTP = false) {
    ProcessorProfile profile;
    profile.id = std::move(id);
    // Reads profile.id because the id parameter has already been moved from.
    profile.name = "Servidor " + profile.id;
    profile.kind = ProcessorKind::remote;
    profile.origin = std::move(origin);
    profile.allowsInsecureHTTP = allowHTTP;
    return profile;
}

// Fills the three confirmation fields as a group, since the store forgets them as a group when a
// profile is unpaired or gets a new origin.
ProcessorProfile confirmed(ProcessorProfile profile) {
    profile.confirmedProcessorID = "proc-" + profile.id;
    profile.confirmedName = "Motor " + profile.id;
    profile.confirmedAt = 7.5e8;
    return profile;
}

// The defaults make a link that is accepted; a test spoils the id or the processor id to get one
// that is refused.
LinkedProcessor peerLink(std::string id, std::string processorId = "proc-linked",
                         std::string name = "Vinculado") {
    LinkedProcessor linked;
    linked.id = std::move(id);
    linked.name = std::move(name);
    linked.url = "https://linked.example";
    linked.processorId = std::move(processorId);
    linked.scopes = {"read"};
    return linked;
}

// Keeps the list order, so comparing these ids checks the position of each profile as well as its
// presence.
std::vector<std::string> ids(const std::vector<ProcessorProfile>& profiles) {
    std::vector<std::string> out;
    for (const auto& p : profiles) {
        out.push_back(p.id);
    }
    return out;
}

class ProcessorStoreTest : public testing::Test {
protected:
    std::shared_ptr<MemoryKeyValueStore> values = std::make_shared<MemoryKeyValueStore>();
    std::shared_ptr<MemoryTokenStore> tokens = std::make_shared<MemoryTokenStore>();

    // Each call builds a new store over the same values and tokens, so it knows only what an
    // earlier store actually wrote. Changes held only in memory, such as a repaired selection, do
    // not carry over.
    std::unique_ptr<ProcessorStore>
    open(std::optional<ProcessorStore::LegacyConnection> legacy = std::nullopt,
         std::optional<std::string> legacyToken = std::nullopt) {
        ProcessorStore::LegacyTokenReader reader;
        // Without a legacy token the reader stays an empty std::function, which the store has to
        // accept even when it runs the import.
        if (legacyToken) {
            reader = [legacyToken] { return legacyToken; };
        }
        return std::make_unique<ProcessorStore>(values, tokens, localOrigin, std::move(legacy), reader);
    }

    // Uses the real encoder, so the saved list has the form the store writes; texts the encoder
    // cannot produce, such as an unknown kind, go through saveRaw.
    void saveProfiles(const std::vector<ProcessorProfile>& profiles) {
        boost::json::array saved;
        for (const auto& p : profiles) {
            saved.push_back(*encodePlainValue(p));
        }
        saveRaw(boost::json::serialize(saved));
    }
    void saveRaw(const std::string& json) {
        // Writes straight into the backing map, past the store, so it has to happen before opening
        // the store that should read it.
        values->values[ProcessorStore::profilesKey] = QByteArray::fromStdString(json);
    }
    void saveSelection(const std::string& id) {
        values->values[ProcessorStore::selectedKey] = QByteArray::fromStdString(id);
    }

    boost::json::array savedArray() const {
        // at() throws when no list was saved, so a test expecting a write fails instead of
        // comparing with an empty list.
        return boost::json::parse(values->values.at(ProcessorStore::profilesKey).toStdString()).as_array();
    }
    std::vector<std::string> savedIDs() const {
        std::vector<std::string> out;
        for (const auto& element : savedArray()) {
            // Reads the raw id from the JSON, which also works for records the profile decoder
            // refuses.
            out.emplace_back(element.at("id").as_string());
        }
        return out;
    }
    // Shows what is saved rather than what is selected; the two differ when loading repaired the
    // selection or when nothing was selected explicitly.
    std::optional<std::string> savedSelection() const {
        const auto found = values->values.find(ProcessorStore::selectedKey);
        if (found == values->values.end()) {
            return std::nullopt;
        }
        return found->second.toStdString();
    }
    bool marked() const { return values->values.contains(ProcessorStore::migratedKey); }
};

} // namespace

// --- Loading --------------------------------------------------------------------------------------

TEST_F(ProcessorStoreTest, FirstStartHoldsTheBuiltInLocalProfileAndCopiesTheLegacyToken) {
    // An empty legacy connection names no host, so the import adds no profile; it copies the old
    // token to the local profile's account and sets the mark.
    auto store = open(ProcessorStore::LegacyConnection{}, "legacy-token");
    EXPECT_EQ(store->profiles(), std::vector{ProcessorProfile::builtInLocal(localOrigin)});
    EXPECT_EQ(store->selectedID(), "prof_local");
    EXPECT_EQ(store->selected(), ProcessorProfile::builtInLocal(localOrigin));
    EXPECT_EQ(store->profiles().front().name, "Este computador");
    EXPECT_EQ(values->values.at(ProcessorStore::migratedKey), QByteArray("1"));
    EXPECT_EQ(tokens->values.at(localAccount), "legacy-token");
    EXPECT_EQ(store->token(store->localProfile()), "legacy-token");
}

TEST_F(ProcessorStoreTest, FirstStartKeepsATokenTheLocalProfileAlreadyHas) {
    tokens->values[localAccount] = "paired-token";
    auto store = open(ProcessorStore::LegacyConnection{}, "legacy-token");
    // The import fills an empty account but does not overwrite a token already there. It still
    // counts as done, so the mark is set.
    EXPECT_EQ(tokens->values.at(localAccount), "paired-token");
    EXPECT_TRUE(marked());
}

TEST_F(ProcessorStoreTest, LoadingInsertsTheLocalProfileFirstAndRepairsTheSelection) {
    saveProfiles({remote("prof_b", "https://b.example"), remote("prof_a", "https://a.example")});
    // No profile has this id, so the selection falls back to the local profile, in memory only.
    saveSelection("prof_gone");
    auto store = open();
    // Only the missing local profile is put in front; the others keep their saved order and are
    // not sorted, so prof_b stays before prof_a.
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", "prof_b", "prof_a"}));
    EXPECT_EQ(store->selectedID(), "prof_local");
    EXPECT_EQ(savedSelection(), "prof_gone") << "loading writes nothing";

    saveSelection("prof_a");
    EXPECT_EQ(open()->selectedID(), "prof_a");
    // The byte 0xFF is not valid UTF-8. The saved id must not be read as "prof_a" with the bad
    // byte dropped, so the selection falls back again.
    values->values[ProcessorStore::selectedKey] = QByteArray("prof_a\xff");
    EXPECT_EQ(open()->selectedID(), "prof_local");
}

TEST_F(ProcessorStoreTest, AStoredLocalProfileKeepsItsPlaceAndValues) {
    ProcessorProfile local = confirmed(ProcessorProfile::builtInLocal("http://localhost:9000"));
    // The local profile is saved second and with another address than localOrigin. Since a stored
    // one was read, the built-in one is not inserted, and neither position nor address is reset.
    saveProfiles({remote("prof_a", "https://a.example"), local});
    auto store = open();
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_a", "prof_local"}));
    EXPECT_EQ(store->localProfile(), local);
}

TEST_F(ProcessorStoreTest, TheLocalProfileSavedUnderItsEarlierNameIsShownUnderTheCurrentOne) {
    // Saved by an earlier version: same id, address and token account, the earlier built-in name.
    saveRaw(R"([{"id":"prof_local","name":"Este Mac","kind":"local","origin":"http://127.0.0.1:8765",)"
            R"("allowsInsecureHTTP":false},)"
            R"({"id":"prof_a","name":"Este Mac","kind":"remote","origin":"https://a.example",)"
            R"("allowsInsecureHTTP":false}])");
    saveSelection("prof_local");
    tokens->values[localAccount] = "saved-token";
    auto store = open();
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", "prof_a"}));
    EXPECT_EQ(store->selectedID(), "prof_local");
    EXPECT_EQ(store->localProfile().name, "Este computador");
    // Id and origin have to survive the change of name, because they form the token account;
    // altering either would cut the profile off from its saved token.
    EXPECT_EQ(store->localProfile().origin, "http://127.0.0.1:8765");
    EXPECT_EQ(store->token(store->localProfile()), "saved-token");
    EXPECT_EQ(store->profiles()[1].name, "Este Mac") << "only the built-in profile's own name changes";

    // A name the operator gave the local profile stays.
    ProcessorProfile renamed = store->localProfile();
    renamed.name = "Observatório";
    store->upsert(renamed);
    EXPECT_EQ(open()->localProfile().name, "Observatório");
}

TEST_F(ProcessorStoreTest, OneUnreadableProfileIsSkippedAndKeptWhileTheOthersLoad) {
    // The kind "cluster" is not one the decoder knows, so this record is refused although its
    // other fields are well formed.
    const std::string unreadable =
        R"({"id":"prof_new","name":"Novo","kind":"cluster","origin":"https://new.example","allowsInsecureHTTP":false})";
    saveRaw(
        R"([{"id":"prof_a","name":"A","kind":"remote","origin":"https://a.example","allowsInsecureHTTP":false},)" +
        unreadable +
        R"(,{"id":"prof_b","name":"B","kind":"remote","origin":"https://b.example","allowsInsecureHTTP":false}])");
    saveSelection("prof_b");
    tokens->values["processor/prof_new@https://new.example"] = "token-of-new";

    auto store = open();
    // The refused record lies between two good ones, so finding prof_b shows that loading carries
    // on after it.
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", "prof_a", "prof_b"}));
    EXPECT_EQ(store->selectedID(), "prof_b");

    // The next write keeps the skipped profile exactly as it was saved.
    store->upsert(remote("prof_c", "https://c.example"));
    const auto saved = savedArray();
    // Writing moves the skipped record behind the readable ones: the saved order a, new, b becomes
    // local, a, b, c, new.
    EXPECT_EQ(savedIDs(), (std::vector<std::string>{"prof_local", "prof_a", "prof_b", "prof_c", "prof_new"}));
    EXPECT_EQ(saved.back(), boost::json::parse(unreadable));
    // The token of the skipped profile has to survive the write too, or that profile would come
    // back unpaired once a store can read it.
    EXPECT_EQ(tokens->values.at("processor/prof_new@https://new.example"), "token-of-new");

    // Reopening reads the same list again.
    EXPECT_EQ(ids(open()->profiles()),
              (std::vector<std::string>{"prof_local", "prof_a", "prof_b", "prof_c"}));
}

TEST_F(ProcessorStoreTest, ATokenOfASkippedProfileIsNeverDeleted) {
    // A newer version saved the local profile in a form this one cannot read: the built-in profile
    // takes its place, at the same address and so the same token account.
    saveRaw(R"([{"id":"prof_local","name":"Este Mac","kind":"LOCAL","origin":"http://127.0.0.1:8765",)"
            R"("allowsInsecureHTTP":false}])");
    tokens->values[localAccount] = "token-of-skipped";
    auto store = open();
    // The kind "LOCAL" in capitals is refused, so what shows here is the built-in profile and not
    // the saved one.
    EXPECT_EQ(store->localProfile(), ProcessorProfile::builtInLocal(localOrigin));

    ProcessorProfile moved = store->localProfile();
    moved.origin = "http://127.0.0.1:9000";
    store->upsert(moved);
    // A change of origin normally deletes the token of the old address. Here that account also
    // belongs to the skipped record, so the deletion has to be left out.
    EXPECT_EQ(tokens->values.at(localAccount), "token-of-skipped");
    // Unpairing now concerns the account at port 9000, so the token saved for port 8765 stays once
    // more.
    EXPECT_EQ(store->unpair("prof_local")->origin, "http://127.0.0.1:9000");
    EXPECT_EQ(tokens->values.at(localAccount), "token-of-skipped");

    // There is one local profile: the one standing in for the unreadable record is written alone,
    // and the next start reads it back.
    EXPECT_EQ(savedIDs(), (std::vector<std::string>{"prof_local"}));
    const auto reopened = open();
    EXPECT_EQ(ids(reopened->profiles()), (std::vector<std::string>{"prof_local"}));
    EXPECT_EQ(reopened->localProfile().origin, "http://127.0.0.1:9000");
}

TEST_F(ProcessorStoreTest, AListThatIsNotJSONIsIgnored) {
    saveRaw("not json at all");
    // Opening does not throw on malformed text; the store starts with the built-in profile alone.
    auto store = open();
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local"}));
}

// --- Selection and tokens ---------------------------------------------------------------------

TEST_F(ProcessorStoreTest, SelectsOnlyStoredProfiles) {
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), remote("prof_a", "https://a.example")});
    auto store = open();
    // An unknown id neither changes the selection nor writes one, so the saved key is still absent
    // afterwards.
    store->select("prof_missing");
    EXPECT_EQ(store->selectedID(), "prof_local");
    EXPECT_FALSE(savedSelection());
    store->select("prof_a");
    EXPECT_EQ(store->selectedID(), "prof_a");
    EXPECT_EQ(savedSelection(), "prof_a");
    EXPECT_EQ(open()->selectedID(), "prof_a");
}

TEST_F(ProcessorStoreTest, GatewayProfilesBorrowTheirServersTokenOnlyAtItsOrigin) {
    const ProcessorProfile server = remote("prof_gw", "https://gw.example");
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), server});
    tokens->values["processor/prof_gw@https://gw.example"] = "gw-token";
    // Saved directly as an empty text, to show that reading reports it as no token at all.
    tokens->values["processor/prof_empty@https://e.example"] = "";
    auto store = open();

    EXPECT_EQ(store->token(server), "gw-token");
    EXPECT_EQ(store->token(remote("prof_empty", "https://e.example")), std::nullopt)
        << "empty counts as none";

    // A gateway profile has no token of its own: the store looks up the server named by
    // gatewayProfileID and lends its token only while both origins are equal. Otherwise the
    // server's token would be sent to another address.
    ProcessorProfile linked = *profile(peerLink("p1"), server);
    EXPECT_EQ(store->token(linked), "gw-token");
    linked.origin = "https://elsewhere.example";
    EXPECT_EQ(store->token(linked), std::nullopt) << "the server moved: no borrowed token";
    // Both profiles below sit at the right origin, so the missing link is what stops the loan: the
    // first names no server, the second names one the store does not hold.
    ProcessorProfile peerOnly = remote("gateway_x", "https://gw.example");
    peerOnly.gatewayPeerID = "p1";
    EXPECT_EQ(store->token(peerOnly), std::nullopt);
    ProcessorProfile unknownServer = remote("gateway_y", "https://gw.example");
    unknownServer.gatewayProfileID = "prof_unknown";
    EXPECT_EQ(store->token(unknownServer), std::nullopt);
}

TEST_F(ProcessorStoreTest, SetTokenStoresDeletesAndReportsRefusals) {
    auto store = open();
    const ProcessorProfile server = remote("prof_a", "https://a.example");
    // This profile is not in the list. setToken works from the id and origin it is given, so it
    // stores a token without adding the profile.
    store->setToken("t1", server);
    EXPECT_EQ(store->token(server), "t1");
    store->setToken(std::nullopt, server);
    EXPECT_EQ(store->token(server), std::nullopt);
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local"})) << "the list is not touched";

    // The account refuses writing and deleting alike, so the reported kind depends on whether a
    // token or none was passed.
    tokens->failingAccounts.insert(ProcessorStore::account(server));
    // Gives an empty optional when nothing was thrown, so a change that wrongly succeeds fails the
    // comparison instead of going unnoticed.
    const auto kindOf = [&](const std::optional<std::string>& token, const ProcessorProfile& p) {
        try {
            store->setToken(token, p);
        } catch (const ProcessorStoreError& error) {
            return std::optional(error.kind());
        }
        return std::optional<ErrorKind>();
    };
    EXPECT_EQ(kindOf("t2", server), ErrorKind::tokenWriteFailed);
    EXPECT_EQ(kindOf(std::nullopt, server), ErrorKind::tokenRemoveFailed);
    // A gateway profile is refused for what it is, since its access is managed through its server;
    // the error is therefore the read-only kind and not a failed write.
    EXPECT_EQ(kindOf("t3", *profile(peerLink("p1"), server)), ErrorKind::linkedProfileReadOnly);
}

// --- Changes ---------------------------------------------------------------------------------------

TEST_F(ProcessorStoreTest, UpsertAddsAndReplacesInPlace) {
    auto store = open();
    const ProcessorProfile a = confirmed(remote("prof_a", "https://a.example"));
    // upsert returns the profile as stored, which callers should use from then on: it can differ
    // from the argument, for instance when a new origin drops the confirmation. Here nothing is
    // dropped.
    EXPECT_EQ(store->upsert(a), a);
    // The first write also saves the built-in local profile, which until then existed in memory
    // only.
    EXPECT_EQ(savedIDs(), (std::vector<std::string>{"prof_local", "prof_a"}));

    ProcessorProfile renamed = a;
    renamed.name = "Renomeado";
    EXPECT_EQ(store->upsert(renamed), renamed) << "same origin keeps the confirmation";
    EXPECT_EQ(store->profiles()[1], renamed);
    EXPECT_EQ(open()->profiles()[1], renamed);
}

TEST_F(ProcessorStoreTest, UpsertWithANewOriginForgetsWhatBelongedToTheOldAddress) {
    const ProcessorProfile server = confirmed(remote("prof_gw", "https://gw.example"));
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), server, *profile(peerLink("p1"), server),
                  *profile(peerLink("p2"), server), remote("prof_other", "https://o.example")});
    // The selected profile hangs from the server about to move and disappears with the move. The
    // selection has to land on that server, not on prof_local.
    saveSelection("gateway_prof_gw_p1");
    tokens->values["processor/prof_gw@https://gw.example"] = "old-token";
    auto store = open();

    ProcessorProfile moved = server;
    moved.origin = "https://gw2.example";
    // The argument still carries the old confirmation, copied from server. The store drops it
    // because it tells which engine answered at the old address and proves nothing about the new
    // one.
    const ProcessorProfile stored = store->upsert(moved);
    EXPECT_EQ(stored.origin, "https://gw2.example");
    EXPECT_FALSE(stored.confirmedProcessorID || stored.confirmedName || stored.confirmedAt);
    EXPECT_FALSE(tokens->values.contains("processor/prof_gw@https://gw.example"));
    // The gateway profiles p1 and p2 were reached through the old origin, so both go; prof_other
    // has nothing to do with this server and stays.
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", "prof_gw", "prof_other"}));
    EXPECT_EQ(store->selectedID(), "prof_gw") << "the selected gateway profile vanished";
    EXPECT_EQ(open()->selectedID(), "prof_gw");
}

TEST_F(ProcessorStoreTest, UpsertChangesNothingWhenTheOldTokenCannotBeDeleted) {
    const ProcessorProfile server = confirmed(remote("prof_a", "https://a.example"));
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), server, *profile(peerLink("p1"), server)});
    tokens->values["processor/prof_a@https://a.example"] = "old-token";
    // A refused deletion has to stop the whole change. Otherwise the profile would move on while
    // its token stayed behind under an address no longer in use.
    tokens->failingAccounts.insert("processor/prof_a@https://a.example");
    auto store = open();
    const auto before = store->profiles();
    // Copies the whole map, so the later comparison covers the saved list, the selection and the
    // import mark together.
    const auto savedBefore = values->values;

    ProcessorProfile moved = server;
    moved.origin = "https://b.example";
    try {
        store->upsert(moved);
        FAIL() << "expected tokenRemoveFailed";
    } catch (const ProcessorStoreError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::tokenRemoveFailed);
        EXPECT_EQ(error, ProcessorStoreError(ErrorKind::tokenRemoveFailed));
    }
    EXPECT_EQ(store->profiles(), before);
    EXPECT_EQ(values->values, savedBefore);
    EXPECT_EQ(tokens->values.at("processor/prof_a@https://a.example"), "old-token");
}

TEST_F(ProcessorStoreTest, AChangeThatCannotBeWrittenFailsWithTheReasonAndLeavesTheListAsItWas) {
    const ProcessorProfile server = remote("prof_a", "https://a.example");
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), server, *profile(peerLink("p1"), server)});
    saveSelection("prof_a");
    auto store = open();
    const auto before = store->profiles();
    const auto savedBefore = values->values;
    // From here on writes to the settings fail as on a full disk, while the token store keeps
    // working, so the failures below come from saving.
    values->failingWrites = std::error_code(ENOSPC, std::generic_category());

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The changes run one after another on the same store, so one that stuck despite its failure
    // would show up in the comparison with the list taken before. The last case is a real change
    // as well: an empty list would remove the gateway profile p1.
    const std::vector<Case> cases = {
        {"a new profile", [&] { store->upsert(remote("prof_novo", "https://novo.example")); }},
        {"a renamed profile",
         [&] {
             ProcessorProfile renamed = server;
             renamed.name = "Outro nome";
             store->upsert(renamed);
         }},
        {"a removed profile", [&] { store->remove("prof_a"); }},
        {"an unpaired profile", [&] { store->unpair("prof_a"); }},
        {"linked servers", [&] { store->syncLinkedProfiles({}, server); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.change();
            FAIL() << "expected saveFailed";
        } catch (const ProcessorStoreError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::saveFailed);
            // The description comes from the write error, here ENOSPC, unlike the token errors
            // with their fixed texts.
            EXPECT_EQ(error.description(), "não há espaço livre no disco");
        }
        EXPECT_EQ(store->profiles(), before);
        EXPECT_EQ(store->selectedID(), "prof_a");
    }
    EXPECT_EQ(values->values, savedBefore);

    // A selection holds for the run and answers why it was not kept.
    EXPECT_EQ(store->select("prof_local"), std::error_code(ENOSPC, std::generic_category()));
    EXPECT_EQ(store->selectedID(), "prof_local");

    // Once the disk takes writes again, the same change is kept.
    values->failingWrites = {};
    EXPECT_NO_THROW(store->upsert(remote("prof_novo", "https://novo.example")));
    EXPECT_EQ(open()->profile("prof_novo")->origin, "https://novo.example");
}

TEST_F(ProcessorStoreTest, RemoveDropsTheProfileItsTokenAndItsGatewayProfiles) {
    const ProcessorProfile server = remote("prof_gw", "https://gw.example");
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), server, *profile(peerLink("p1"), server),
                  remote("prof_other", "https://o.example")});
    saveSelection("prof_gw");
    tokens->values["processor/prof_gw@https://gw.example"] = "gw-token";
    auto store = open();

    // Removing the local profile or an unknown id is ignored without an error, so all four
    // profiles are still there.
    store->remove("prof_local");
    store->remove("prof_unknown");
    EXPECT_EQ(store->profiles().size(), 4u);

    // The gateway profile p1 goes together with its server, which leaves two of the four. The
    // removed server was selected, so the selection falls back to the local profile.
    store->remove("prof_gw");
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", "prof_other"}));
    EXPECT_EQ(store->selectedID(), "prof_local");
    EXPECT_TRUE(tokens->values.empty());
    EXPECT_EQ(savedIDs(), (std::vector<std::string>{"prof_local", "prof_other"}));
    // The new selection is also saved here, whereas a selection repaired while loading is not
    // written.
    EXPECT_EQ(savedSelection(), "prof_local");
}

TEST_F(ProcessorStoreTest, RemoveChangesNothingWhenTheTokenCannotBeDeleted) {
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), remote("prof_a", "https://a.example")});
    saveSelection("prof_a");
    tokens->failingAccounts.insert("processor/prof_a@https://a.example");
    auto store = open();
    // No token was saved for this profile, yet the removal fails: a refusal to delete is enough to
    // keep the profile, since the store cannot tell that nothing stays behind.
    EXPECT_THROW(store->remove("prof_a"), ProcessorStoreError);
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", "prof_a"}));
    EXPECT_EQ(store->selectedID(), "prof_a");
}

TEST_F(ProcessorStoreTest, UnpairForgetsTokenAndConfirmation) {
    const ProcessorProfile server = confirmed(remote("prof_a", "https://a.example"));
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), server, *profile(peerLink("p1"), server)});
    tokens->values["processor/prof_a@https://a.example"] = "a-token";
    auto store = open();

    // An unknown id is not an error and gives nothing back. A gateway profile is one, because its
    // access is managed by the server that linked it.
    EXPECT_EQ(store->unpair("prof_unknown"), std::nullopt);
    EXPECT_THROW(store->unpair("gateway_prof_a_p1"), ProcessorStoreError);

    const auto unpaired = store->unpair("prof_a");
    ASSERT_TRUE(unpaired);
    EXPECT_FALSE(unpaired->confirmedProcessorID || unpaired->confirmedName || unpaired->confirmedAt);
    // Unpairing keeps the address, so the profile can be paired again without being entered anew.
    EXPECT_EQ(unpaired->origin, server.origin);
    EXPECT_FALSE(tokens->values.contains("processor/prof_a@https://a.example"));
    EXPECT_EQ(store->profiles().size(), 3u) << "same origin: the gateway profiles stay";
    EXPECT_EQ(*open()->profile(std::string("prof_a")), *unpaired);
}

TEST_F(ProcessorStoreTest, UnpairChangesNothingWhenTheTokenCannotBeDeleted) {
    const ProcessorProfile server = confirmed(remote("prof_a", "https://a.example"));
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), server});
    tokens->failingAccounts.insert("processor/prof_a@https://a.example");
    auto store = open();
    try {
        store->unpair("prof_a");
        FAIL() << "expected tokenRemoveFailed";
    } catch (const ProcessorStoreError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::tokenRemoveFailed);
    }
    // The confirmation has to stay along with the token; forgetting only one of the two would
    // leave the profile half paired.
    EXPECT_EQ(*store->profile(std::string("prof_a")), server);
}

TEST_F(ProcessorStoreTest, SyncRebuildsTheGatewayProfilesOfAServer) {
    const ProcessorProfile server = remote("prof_gw", "https://gw.example");
    const ProcessorProfile other = remote("prof_other", "https://o.example");
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), server, other,
                  *profile(peerLink("old"), server), *profile(peerLink("kept-elsewhere"), other)});
    saveSelection("gateway_prof_gw_old");
    auto store = open();

    // Two of the four links become profiles: "bad id" contains a space and p3 has no processor id.
    // The new ones are appended in the order given, p2 before p1, after the profile that belongs
    // to prof_other. The profile "old" is not in the list, so it goes.
    store->syncLinkedProfiles(
        {peerLink("p2", "proc-2", "Dois"), peerLink("bad id"), peerLink("p3", ""), peerLink("p1")}, server);
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", "prof_gw", "prof_other",
                                                                "gateway_prof_other_kept-elsewhere",
                                                                "gateway_prof_gw_p2", "gateway_prof_gw_p1"}));
    EXPECT_EQ(store->profile(std::string("gateway_prof_gw_p2"))->name, "Dois");
    EXPECT_EQ(store->selectedID(), "prof_gw") << "the selected gateway profile vanished";

    store->select("gateway_prof_gw_p1");
    // An empty list is a valid answer meaning that no links are left. It removes this server's
    // gateway profiles and leaves those of prof_other alone.
    store->syncLinkedProfiles({}, server);
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", "prof_gw", "prof_other",
                                                                "gateway_prof_other_kept-elsewhere"}));
    EXPECT_EQ(store->selectedID(), "prof_gw");
    EXPECT_EQ(savedSelection(), "prof_gw");
}

TEST_F(ProcessorStoreTest, SyncIgnoresListsReadFromAnotherAddressOrAGateway) {
    const ProcessorProfile server = remote("prof_gw", "https://gw.example");
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), server});
    auto store = open();
    const auto savedBefore = values->values;
    // A list is applied only if its source matches a stored server in both id and origin. The
    // three sources here fail in turn: known id at another address, unknown id at a known address,
    // and a gateway profile.
    ProcessorProfile moved = server;
    moved.origin = "https://moved.example";
    store->syncLinkedProfiles({peerLink("p1")}, moved);
    store->syncLinkedProfiles({peerLink("p1")}, remote("prof_unknown", "https://gw.example"));
    ProcessorProfile gateway = *profile(peerLink("p0"), server);
    store->syncLinkedProfiles({peerLink("p1")}, gateway);
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", "prof_gw"}));
    // Ignoring a list includes not writing, so the saved map must be exactly as before.
    EXPECT_EQ(values->values, savedBefore);
}

TEST(ProcessorStoreError, TextsAreTheOperatorsOwn) {
    EXPECT_EQ(
        ProcessorStoreError(ErrorKind::tokenWriteFailed).description(),
        "O token não pôde ser guardado no chaveiro do sistema. O perfil foi mantido como estava; verifique o "
        "acesso ao chaveiro do sistema e tente de novo.");
    EXPECT_EQ(ProcessorStoreError(ErrorKind::tokenRemoveFailed).description(),
              "O token anterior não pôde ser removido do chaveiro do sistema. A alteração não foi aplicada, "
              "para que nenhum "
              "token fique guardado para um endereço que o perfil não usa mais.");
    // what() returns a C string, so its characters are compared with EXPECT_STREQ; EXPECT_EQ would
    // compare the pointers.
    EXPECT_STREQ(ProcessorStoreError(ErrorKind::linkedProfileReadOnly).what(),
                 "O acesso deste servidor é administrado pelo servidor que o vinculou.");
    EXPECT_NE(ProcessorStoreError(ErrorKind::tokenWriteFailed),
              ProcessorStoreError(ErrorKind::tokenRemoveFailed));
}

// --- Legacy import -------------------------------------------------------------------------------

TEST_F(ProcessorStoreTest, LegacyPrivateAddressBecomesASelectedRemoteProfileWithItsToken) {
    auto store = open(ProcessorStore::LegacyConnection{" 192.168.1.50\t", std::nullopt}, "legacy-token");
    ASSERT_EQ(store->profiles().size(), 2u);
    const ProcessorProfile& imported = store->profiles()[1];
    EXPECT_TRUE(imported.id.starts_with("prof_"));
    EXPECT_EQ(imported.id.size(), 17u);
    EXPECT_EQ(imported.name, "Servidor 192.168.1.50");
    EXPECT_EQ(imported.kind, ProcessorKind::remote);
    EXPECT_EQ(imported.origin, "http://192.168.1.50:8765");
    // The imported address uses plain HTTP, so the profile is created with the consent for it
    // already set.
    EXPECT_TRUE(imported.allowsInsecureHTTP);
    EXPECT_FALSE(imported.confirmedProcessorID || imported.gatewayPeerID || imported.gatewayProfileID);
    EXPECT_EQ(store->selectedID(), imported.id);
    EXPECT_EQ(store->token(imported), "legacy-token");
    EXPECT_TRUE(marked());
    // Opened without a legacy connection, so the profile and its selection can only come from what
    // the import saved.
    EXPECT_EQ(open()->selectedID(), imported.id);
}

TEST_F(ProcessorStoreTest, LegacyLoopbackAddressMovesTheLocalProfile) {
    tokens->values[localAccount] = "old-local-token";
    // A loopback host means this computer, so no remote profile is added; the local one moves from
    // port 8765 to 9000. The token of the old account is deleted and the legacy token is stored
    // under the new one.
    auto store = open(ProcessorStore::LegacyConnection{"127.0.0.1", 9000}, "legacy-token");
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local"}));
    EXPECT_EQ(store->localProfile().origin, "http://127.0.0.1:9000");
    EXPECT_EQ(store->selectedID(), "prof_local");
    EXPECT_FALSE(tokens->values.contains(localAccount));
    EXPECT_EQ(tokens->values.at("processor/prof_local@http://127.0.0.1:9000"), "legacy-token");
    EXPECT_TRUE(marked());
}

TEST_F(ProcessorStoreTest, LegacyAddressesThatPlainHTTPCannotReachOnlyMarkTheImport) {
    // A host name, a public IPv4 address and a hexadecimal form are all refused. The legacy token
    // is then stored nowhere, and the import still counts as done, so it is not tried again.
    for (const std::string host : {"engine.example", "203.0.113.7", "0x7f000001"}) {
        SCOPED_TRACE(host);
        // Clearing also removes the mark of the previous round; with it in place the import would
        // be skipped and the later hosts would pass untested.
        values->values.clear();
        tokens->values.clear();
        auto store = open(ProcessorStore::LegacyConnection{host, 8765}, "legacy-token");
        EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local"}));
        EXPECT_TRUE(tokens->values.empty());
        EXPECT_TRUE(marked());
    }
    values->values.clear();
    // 70000 is above 65535, the highest port, so an otherwise acceptable private address is not
    // used.
    open(ProcessorStore::LegacyConnection{"192.168.1.50", 70000});
    EXPECT_TRUE(marked()) << "a port out of range refuses the address";
}

TEST_F(ProcessorStoreTest, LegacyIPv6HostsAreBracketedOnce) {
    // A host that already has brackets must not get a second pair, as in "[[fd00::5]]", and the
    // name shows the address without any.
    for (const std::string host : {"fd00::5", "[fd00::5]"}) {
        SCOPED_TRACE(host);
        values->values.clear();
        auto store = open(ProcessorStore::LegacyConnection{host, 8765});
        ASSERT_EQ(store->profiles().size(), 2u);
        EXPECT_EQ(store->profiles()[1].origin, "http://[fd00::5]:8765");
        EXPECT_EQ(store->profiles()[1].name, "Servidor fd00::5");
    }
}

TEST_F(ProcessorStoreTest, TheLegacyImportRunsOnce) {
    // This start names no host and still sets the mark, so the next start ignores an address it
    // would otherwise have imported, and its token too.
    open(ProcessorStore::LegacyConnection{}, std::nullopt);
    ASSERT_TRUE(marked());
    auto store = open(ProcessorStore::LegacyConnection{"192.168.1.50", 8765}, "legacy-token");
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local"}));
    EXPECT_TRUE(tokens->values.empty());
}

TEST_F(ProcessorStoreTest, ARefusedLegacyTokenIsRetriedWithTheSameProfile) {
    // A token store that refuses every write, as a locked keyring does, until it is unlocked.
    struct RefusingWrites : TokenStore {
        bool refuse = true;
        std::map<std::string, std::string> values;
        std::optional<std::string> token(const std::string& account) override {
            const auto found = values.find(account);
            return found == values.end() ? std::nullopt : std::optional(found->second);
        }
        bool set(const std::optional<std::string>& token, const std::string& account) override {
            // Deleting succeeds even while writes are refused, so only the storing of a real token
            // fails.
            if (!token || token->empty()) {
                values.erase(account);
                return true;
            }
            if (refuse) {
                return false;
            }
            values[account] = *token;
            return true;
        }
    };
    // Kept by the test as well, so that the refusal can be lifted between two starts.
    auto refusing = std::make_shared<RefusingWrites>();
    const ProcessorStore::LegacyConnection legacy{"192.168.1.50", 8765};
    // Builds the store directly, because open() always passes the fixture's own token store.
    const auto start = [&] {
        return std::make_unique<ProcessorStore>(values, refusing, localOrigin, legacy,
                                                [] { return std::optional<std::string>("legacy-token"); });
    };

    std::string importedID;
    // Each round is a restart with the token still refused. The profile itself is saved in the
    // first round, so later rounds must recognise it by its address and not add another. Until the
    // token is stored, the selection stays local and the mark stays unset, which is what makes the
    // next start try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        auto store = start();
        ASSERT_EQ(store->profiles().size(), 2u) << "no second profile for the same address";
        // The id is generated at random, so the first round's id is remembered and expected again
        // afterwards.
        if (importedID.empty()) {
            importedID = store->profiles()[1].id;
        }
        EXPECT_EQ(store->profiles()[1].id, importedID);
        EXPECT_EQ(store->selectedID(), "prof_local");
        EXPECT_FALSE(marked());
    }

    // One start with writes accepted completes what was pending: the token is stored, the profile
    // is selected and the mark is set.
    refusing->refuse = false;
    auto store = start();
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", importedID}));
    EXPECT_EQ(store->selectedID(), importedID);
    EXPECT_EQ(refusing->values.at("processor/" + importedID + "@http://192.168.1.50:8765"), "legacy-token");
    EXPECT_TRUE(marked());
}

TEST_F(ProcessorStoreTest, ARetriedImportKeepsATokenTheOperatorGaveMeanwhile) {
    // A profile at the legacy address with no import mark is the state an unfinished import leaves
    // behind. The import must reuse it, keep its token and still select it.
    ProcessorProfile earlier = remote("prof_EARLIER00000", "http://192.168.1.50:8765", true);
    saveProfiles({ProcessorProfile::builtInLocal(localOrigin), earlier});
    tokens->values[ProcessorStore::account(earlier)] = "operator-token";
    auto store = open(ProcessorStore::LegacyConnection{"192.168.1.50", 8765}, "legacy-token");
    EXPECT_EQ(ids(store->profiles()), (std::vector<std::string>{"prof_local", earlier.id}));
    EXPECT_EQ(tokens->values.at(ProcessorStore::account(earlier)), "operator-token");
    EXPECT_EQ(store->selectedID(), earlier.id);
    EXPECT_TRUE(marked());
}

TEST(LegacyConnection, ReadsHostAndIntegerPortFromTheDefaults) {
    QTemporaryDir folder;
    const QString path = folder.filePath("defaults.ini");
    {
        // The inner scope ends this object, and QSettings writes pending values when it is
        // destroyed, so the file is complete before it is opened again.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue("engine.host", "192.168.1.50");
        settings.setValue("engine.port", 8765);
    }
    QSettings settings(path, QSettings::IniFormat);
    auto legacy = ProcessorStore::LegacyConnection::fromDefaults(settings);
    EXPECT_EQ(legacy.host, "192.168.1.50");
    EXPECT_EQ(legacy.port, 8765);

    // INI files hold text, so the port has to be converted to a number. A text that is none gives
    // no port rather than 0, and a missing host gives no host.
    settings.setValue("engine.port", "oito");
    settings.remove("engine.host");
    legacy = ProcessorStore::LegacyConnection::fromDefaults(settings);
    EXPECT_EQ(legacy.host, std::nullopt);
    EXPECT_EQ(legacy.port, std::nullopt);
}

// --- Gateway profiles of linked servers -----------------------------------------------------------

TEST(LinkedProcessorProfile, BuildsTheGatewayProfileOfAValidLink) {
    const ProcessorProfile local = ProcessorProfile::builtInLocal(localOrigin);
    LinkedProcessor linked = peerLink("p1", "proc-9", "Telhado");
    linked.processorName = "Motor do telhado";
    // The result draws on two sources: origin and plain HTTP consent come from the server, name
    // and confirmed engine from the link. The id joins both, here prof_local and p1, so the same
    // peer id under two servers gives two different profiles.
    const auto gateway = profile(linked, local);
    ASSERT_TRUE(gateway);
    EXPECT_EQ(gateway->id, "gateway_prof_local_p1");
    EXPECT_EQ(gateway->name, "Telhado");
    EXPECT_EQ(gateway->kind, ProcessorKind::remote);
    EXPECT_EQ(gateway->origin, localOrigin);
    EXPECT_EQ(gateway->allowsInsecureHTTP, local.allowsInsecureHTTP);
    EXPECT_EQ(gateway->confirmedProcessorID, "proc-9");
    EXPECT_EQ(gateway->confirmedName, "Motor do telhado");
    EXPECT_FALSE(gateway->confirmedAt);
    EXPECT_EQ(gateway->gatewayPeerID, "p1");
    EXPECT_EQ(gateway->gatewayProfileID, "prof_local");
    EXPECT_EQ(gateway->apiBaseURL()->toString().toStdString(), "http://127.0.0.1:8765/api/v1/peers/p1/proxy");
    // The server is a local loopback profile, but the engine behind its proxy is a different one,
    // so local trust does not pass on to it.
    EXPECT_FALSE(gateway->isTrustedLocal());

    linked.processorName.reset();
    EXPECT_FALSE(profile(linked, local)->confirmedName);
    EXPECT_TRUE(profile(peerLink(std::string(160, 'x')), local));
}

TEST(LinkedProcessorProfile, RefusesChainsAndUnsafeIds) {
    const ProcessorProfile server = remote("prof_gw", "https://gw.example");
    const ProcessorProfile gateway = *profile(peerLink("p1"), server);
    // A gateway profile cannot itself act as the server of a link, so a proxy path has only one
    // peer in it.
    EXPECT_FALSE(profile(peerLink("p2"), gateway)) << "links are never chained";
    // The peer id becomes part of the proxy path, so the limits for gateway ids apply: 1 to 160
    // characters, with no dots, spaces or slashes.
    for (const std::string& id : {std::string(161, 'x'), std::string("a.b"), std::string("a b"),
                                  std::string(), std::string("../x")}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(profile(peerLink(id), server));
    }
    // The processor id becomes the confirmed engine of the gateway profile, so a link without one
    // is refused even when its own id is valid.
    EXPECT_FALSE(profile(peerLink("p1", ""), server)) << "no processor id";
}
