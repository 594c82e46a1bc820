// Reading sharing keys, linked servers, an engine's identity and a camera search.

#include "RecordFixtures.h"
#include "records/CameraDiscovery.h"
#include "records/Equality.h"
#include "records/LinkedProcessor.h"
#include "records/ProcessorIdentity.h"
#include "records/ServerShare.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::expectFailure;
using orvane::records::testing::expectRoundTrip;
using orvane::records::testing::withID;

TEST(SharingRecords, SharesNeedTheirIdNameAndScopes) {
    using Kind = DecodeError::Kind;
    // The second share has only the required keys, and its empty scopes list is accepted: scopes
    // must be present, not filled.
    auto shares = decode<ServerShares>(R"({"items": [
        {"id": "shr_1", "name": "Vizinho", "scopes": ["read"], "created_at": "2024-05-01T00:00:00Z",
         "read_only": true, "token": "orv_secret"},
        {"id": "shr_2", "name": "Clube", "scopes": []}]})");
    ASSERT_TRUE(shares.ok());
    ASSERT_EQ(shares->items.size(), 2u);
    EXPECT_EQ(shares->items[0].token, "orv_secret");
    EXPECT_EQ(shares->items[0].readOnly, true);
    // Token and creation time are optional, so a share without them still reads and leaves both
    // absent.
    EXPECT_FALSE(shares->items[1].token);
    EXPECT_FALSE(shares->items[1].createdAt);

    // The scopes key is missing from the share itself, so the path is empty; inside a list, as in
    // the next check, it would start at items.
    expectFailure<ServerShare>(R"({"id": "s", "name": "n"})", Kind::missingKey, "");
    expectFailure<ServerShares>(R"({"items": [{"id": "s", "name": "n", "scopes": [1]}]})", Kind::wrongType,
                                "items[0].scopes[0]");
    expectFailure<ServerShares>("{}", Kind::missingKey, "");

    // Checked at compile time: neither type may satisfy ComparableRecord, so tests have to check
    // their fields one by one, as above.
    static_assert(!ComparableRecord<ServerShare> && !ComparableRecord<ServerShares>);
}

TEST(SharingRecords, LinkedServers) {
    using Kind = DecodeError::Kind;
    // This entry has every required key; processor_name is sent as null to show that it is
    // optional, unlike processorId, whose absence fails below.
    auto peers = decode<LinkedProcessors>(R"({"items": [
        {"id": "p1", "name": "Sítio", "url": "https://sitio.example:8765", "processor_id": "proc_abc",
         "processor_name": null, "scopes": ["read"], "created_at": "2024-05-01T00:00:00Z",
         "verified_at": "2024-05-02T00:00:00Z", "read_only": true}]})");
    ASSERT_TRUE(peers.ok());
    const auto& peer = peers->items.at(0);
    EXPECT_EQ(peer.processorId, "proc_abc");
    EXPECT_FALSE(peer.processorName);
    // The time is kept as the text that was sent, so it is compared as text.
    EXPECT_EQ(peer.verifiedAt, "2024-05-02T00:00:00Z");

    expectFailure<LinkedProcessors>(R"({"items": [{"id": "p1", "name": "n", "url": "u", "scopes": []}]})",
                                    Kind::missingKey, "items[0]");
    // Decoded a second time because expectFailure is given only a kind and a path; the name of the
    // missing key has to be read from the error itself.
    auto missing =
        decode<LinkedProcessors>(R"({"items": [{"id": "p1", "name": "n", "url": "u", "scopes": []}]})");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().field, "processorId");

    static_assert(!ComparableRecord<LinkedProcessor> && !ComparableRecord<LinkedProcessors>);
}

TEST(ProcessorIdentityRecords, EveryKeyOfAnIdentityNamesItsField) {
    // Fills the nested capabilities and access parts too. Here source_kinds has its regular form
    // and discovery is a boolean, the forms that need no leniency.
    const auto identity = expectRoundTrip<ProcessorIdentity>(R"({
        "id": "proc_abc", "name": "Observatório", "platform": "linux", "api_version": "1.4",
        "engine_version": "0.9.2", "auth_required": true,
        "capabilities": {"max_active_sources": 2, "usb": true, "network": true, "online": false,
                         "file": true, "discovery": true, "source_kinds": ["usb", "rtsp"]},
        "instance_id": "inst_1", "data_dir": "/var/lib/motor", "started_at": "2024-05-01T00:00:00Z",
        "access": {"read_only": false, "scopes": ["read", "admin"]}})");
    EXPECT_EQ(identity.capabilities->maxActiveSources, 2);
    EXPECT_EQ(identity.access->readOnly, false);
    EXPECT_EQ(identity.apiVersion, "1.4");
}

TEST(ProcessorIdentityRecords, OnlyDiscoveryAndSourceKindsAreLenient) {
    struct Case {
        const char* capabilities;
        bool reads;
        std::optional<bool> discovery;
        std::optional<std::vector<std::string>> sourceKinds;
    };
    using Kinds = std::vector<std::string>;
    // A boolean discovery is taken as it is, and a list of texts becomes true if it has elements
    // and false if it has none. Any other form leaves the field absent without failing. One bad
    // element spoils the whole list: ["onvif", 2] gives no value, not true. The same holds for
    // source_kinds, where an empty list stays a present, empty list. Other capabilities remain
    // strict, so "usb": "yes" fails, and a lenient field beside a wrong one does not rescue it.
    const Case cases[] = {
        {R"({"discovery": true})", true, true, std::nullopt},
        {R"({"discovery": false})", true, false, std::nullopt},
        {R"({"discovery": ["onvif"]})", true, true, std::nullopt},
        {R"({"discovery": []})", true, false, std::nullopt},
        {R"({"discovery": null})", true, std::nullopt, std::nullopt},
        {R"({"discovery": "onvif"})", true, std::nullopt, std::nullopt},
        {R"({"discovery": 1})", true, std::nullopt, std::nullopt},
        {R"({"discovery": ["onvif", 2]})", true, std::nullopt, std::nullopt},
        {R"({"discovery": {"onvif": true}})", true, std::nullopt, std::nullopt},
        {R"({"source_kinds": ["usb", "file"]})", true, std::nullopt, Kinds{"usb", "file"}},
        {R"({"source_kinds": []})", true, std::nullopt, Kinds{}},
        {R"({"source_kinds": 3})", true, std::nullopt, std::nullopt},
        {R"({"source_kinds": ["usb", null]})", true, std::nullopt, std::nullopt},
        {R"({"source_kinds": "usb"})", true, std::nullopt, std::nullopt},
        {R"({"usb": "yes"})", false, std::nullopt, std::nullopt},
        {R"({"max_active_sources": 1.5})", false, std::nullopt, std::nullopt},
        {R"({"file": 1, "discovery": "x"})", false, std::nullopt, std::nullopt},
        {R"([true])", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"id": "p", "capabilities": )") + c.capabilities + "}";
        auto identity = decode<ProcessorIdentity>(text);
        // The table states whether reading succeeds, and ASSERT ends the test on a mismatch,
        // before a value or an error that does not exist is used.
        ASSERT_EQ(identity.ok(), c.reads) << text;
        if (!identity.ok()) {
            // rfind with start position 0 can match only at the beginning, so this tests for a
            // prefix. It covers both a failure of the capabilities value itself, as for [true],
            // and one in a field below it.
            EXPECT_EQ(identity.error().path.rfind("capabilities", 0), 0u) << identity.error().what();
            continue;
        }
        // An unusable lenient field must not take the whole capabilities part with it, so the part
        // has to be present even when both fields are absent.
        ASSERT_TRUE(identity->capabilities);
        EXPECT_EQ(identity->capabilities->discovery, c.discovery) << text;
        EXPECT_EQ(identity->capabilities->sourceKinds, c.sourceKinds) << text;
    }
    // Leniency stops at the capabilities: the rest of the identity keeps the strict rules.
    EXPECT_FALSE(decode<ProcessorIdentity>(R"({"access": {"read_only": "true"}})").ok());
    EXPECT_FALSE(decode<ProcessorIdentity>(R"({"id": 5})").ok());
}

TEST(ProcessorIdentityRecords, DisplayName) {
    struct Case {
        const char* text;
        const char* name;
    };
    // A name counts only if it is not empty; then the id is used if present, even an empty one,
    // and the fixed text comes last. So an empty name with an empty id gives an empty result,
    // while an empty name without an id gives "Processador".
    const Case cases[] = {
        {"{}", "Processador"},
        {R"({"id": "", "name": ""})", ""},
        {R"({"name": ""})", "Processador"},
        {R"({"id": "proc_abc", "name": ""})", "proc_abc"},
        {R"({"id": "proc_abc", "name": "Observatório"})", "Observatório"},
        {R"({"id": "proc_abc", "newer_field": {"x": 1}})", "proc_abc"},
    };
    for (const auto& c : cases) {
        auto identity = decode<ProcessorIdentity>(c.text);
        // Also shows that an identity reads with no keys at all and that an unknown key is
        // skipped, since two of the rows depend on that.
        ASSERT_TRUE(identity.ok()) << c.text;
        EXPECT_EQ(displayName(*identity), c.name) << c.text;
    }
}

TEST(DiscoveryRecords, ResultsAndCandidates) {
    using Kind = DecodeError::Kind;
    const auto result = expectRoundTrip<DiscoveryResult>(R"({
        "processor_id": "proc_abc", "status": "ok", "code": "done", "message": "2 câmeras", "host": "10.0.0.2",
        "candidates": [{"id": "c1", "name": "Portão", "host": "10.0.0.20",
                        "service_urls": ["http://10.0.0.20/onvif/device_service"], "hardware": "IPC",
                        "requires_credentials": true, "stream_url": "rtsp://10.0.0.20/stream1",
                        "address_mismatch": false, "message": "ok"}],
        "truncated": false, "checked_at": "2024-05-01T00:00:00Z"})");
    EXPECT_EQ(result.candidates->at(0).serviceUrls->size(), 1u);

    // Nothing in a discovery result is required, so an empty object reads and equals a default
    // one.
    auto empty = decode<DiscoveryResult>("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->candidates);
    EXPECT_FALSE(empty->message);
    EXPECT_EQ(*empty, DiscoveryResult{});

    // Each candidate needs its id. The first one here is valid, so the index shows that the error
    // is tied to the second.
    expectFailure<DiscoveryResult>(R"({"candidates": [{"id": "c1"}, {"name": "sem id"}]})", Kind::missingKey,
                                   "candidates[1]");
    expectFailure<DiscoveryResult>(R"({"truncated": "no"})", Kind::wrongType, "truncated");

    struct Case {
        std::optional<std::string> name, host;
        const char* shown;
    };
    // The name is used if it is not empty, then the host if it is present, then the id. An empty
    // host still counts as present: no name with an empty host gives an empty text, while an empty
    // name with no host falls through to "c1".
    const Case cases[] = {
        {"Portão", "10.0.0.20", "Portão"},
        {"", "10.0.0.20", "10.0.0.20"},
        {std::nullopt, std::nullopt, "c1"},
        {"", "", ""},
        {std::nullopt, "", ""},
        {"", std::nullopt, "c1"},
    };
    for (const auto& c : cases) {
        // A new candidate for each row, so a name or host from an earlier case cannot carry over.
        auto candidate = withID<DiscoveryCandidate>("c1");
        candidate.name = c.name;
        candidate.host = c.host;
        EXPECT_EQ(candidateDisplayName(candidate), c.shown);
    }
}
