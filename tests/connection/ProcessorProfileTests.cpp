/*
 * Pins the saved form of connection profiles and endpoints, and the values derived from them.
 * Encoded records are compared as exact JSON text, so a renamed or reordered key fails here, and
 * decoding is checked for what it tolerates and what it refuses. The other tests build profiles in
 * memory and check what follows from their fields: the API base URL, local trust, the confirmation
 * time and the rules for ids.
 */
#include "connection/PlainCoding.h"
#include "connection/ProcessorEndpoint.h"
#include "connection/ProcessorProfile.h"
#include "records/Equality.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

using namespace orvane::connection;
namespace records = orvane::records;

namespace {

// The text must be valid JSON, because boost::json::parse throws on anything else; a refusal seen
// through this helper therefore comes from the profile decoder, not from the parser.
records::DecodeResult<ProcessorProfile> decodeProfile(std::string_view text) {
    return decodePlainValue<ProcessorProfile>(boost::json::parse(text));
}

ProcessorProfile remoteAt(std::string origin) {
    ProcessorProfile profile;
    profile.id = "prof_ABCDEF123456";
    profile.name = "Observatório";
    profile.kind = ProcessorKind::remote;
    profile.origin = std::move(origin);
    return profile;
}

} // namespace

TEST(ProcessorProfileCoding, UsesTheFieldNamesAsKeysAndWritesOnlyPresentOptionals) {
    ProcessorProfile full = remoteAt("https://sala.example:8765");
    full.allowsInsecureHTTP = true;
    full.confirmedProcessorID = "proc-1";
    full.confirmedName = "Sala";
    full.confirmedAt = 7.5e8;
    full.gatewayPeerID = "p1";
    full.gatewayProfileID = "prof_local";

    const auto json = encodePlainValue(full);
    ASSERT_TRUE(json);
    // Comparing the whole text fixes key names, key order and number form, such as 7.5e8 being
    // written as 7.5E8.
    EXPECT_EQ(
        boost::json::serialize(*json),
        R"({"id":"prof_ABCDEF123456","name":"Observatório","kind":"remote","origin":"https://sala.example:8765",)"
        R"("allowsInsecureHTTP":true,"confirmedProcessorID":"proc-1","confirmedName":"Sala","confirmedAt":7.5E8,)"
        R"("gatewayPeerID":"p1","gatewayProfileID":"prof_local"})");
    const auto back = decodePlainValue<ProcessorProfile>(*json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, full);
    // Equal profiles must hash alike, or a decoded copy could not be found in a hashed container.
    EXPECT_EQ(std::hash<ProcessorProfile>{}(*back), std::hash<ProcessorProfile>{}(full));

    // The built-in profile has no confirmation and no gateway, so its text holds five keys; absent
    // optionals leave no key at all instead of a null.
    const auto local = ProcessorProfile::builtInLocal("http://127.0.0.1:8765");
    EXPECT_EQ(
        boost::json::serialize(*encodePlainValue(local)),
        R"({"id":"prof_local","name":"Este computador","kind":"local","origin":"http://127.0.0.1:8765",)"
        R"("allowsInsecureHTTP":false})");
}

TEST(ProcessorProfileCoding, ReadsEachRecordStrictly) {
    // Two things are tolerated: a null optional, which reads as absent, and an unknown key, which
    // is ignored so that records with additional fields still load.
    const auto minimal =
        decodeProfile(R"({"id":"a","name":"A","kind":"local","origin":"","allowsInsecureHTTP":false,)"
                      R"("confirmedName":null,"extra":{"from":"a newer version"}})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->kind, ProcessorKind::local);
    EXPECT_FALSE(minimal->confirmedName);
    EXPECT_FALSE(minimal->confirmedAt);
    EXPECT_FALSE(minimal->confirmedTime());

    // Each text breaks one rule. The kind must be text and match a known name in exact case;
    // allowsInsecureHTTP must be present under that spelling and be a boolean; the origin may be
    // empty but not null. An optional of the wrong type refuses the whole record instead of being
    // dropped, and an array is no record.
    const std::vector<std::string> refused = {
        R"({"id":"a","name":"A","kind":"LOCAL","origin":"","allowsInsecureHTTP":false})",
        R"({"id":"a","name":"A","kind":"cluster","origin":"","allowsInsecureHTTP":false})",
        R"({"id":"a","name":"A","kind":1,"origin":"","allowsInsecureHTTP":false})",
        R"({"id":"a","name":"A","kind":"local","origin":""})",
        R"({"id":"a","name":"A","kind":"local","origin":"","allows_insecure_http":false})",
        R"({"id":"a","name":"A","kind":"local","origin":null,"allowsInsecureHTTP":false})",
        R"({"id":"a","name":"A","kind":"local","origin":"","allowsInsecureHTTP":"yes"})",
        R"({"id":"a","name":"A","kind":"local","origin":"","allowsInsecureHTTP":false,"confirmedAt":"2024"})",
        R"(["a"])",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decodeProfile(text));
    }
}

TEST(ProcessorProfile, ConfirmationTimeCountsFromTheReferenceDate) {
    using namespace std::chrono;
    // The stored count is relative to this date and not to the clock's own epoch: a confirmation
    // 90 seconds later is stored as 90.0, not as 978307290.
    const orvane::platform::WallTime referenceDate{seconds(978307200)};
    EXPECT_DOUBLE_EQ(ProcessorProfile::secondsSinceReferenceDate(referenceDate), 0.0);
    ProcessorProfile profile = remoteAt("https://a.example");
    profile.confirmedAt = ProcessorProfile::secondsSinceReferenceDate(referenceDate + seconds(90));
    EXPECT_DOUBLE_EQ(*profile.confirmedAt, 90.0);
    EXPECT_EQ(profile.confirmedTime(), referenceDate + seconds(90));
}

TEST(ProcessorProfile, BaseURLAndTrustFollowTheOriginAndGatewayFields) {
    // The longest peer id that is accepted; the cases below use it as it is and with one more
    // character.
    const std::string peer160(160, 'a');
    struct Case {
        std::string label;
        ProcessorKind kind;
        std::string origin;
        std::optional<std::string> peer;
        std::optional<std::string> gatewayProfile;
        std::optional<std::string> url;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"local loopback",
         ProcessorKind::local,
         "http://127.0.0.1:8765",
         {},
         {},
         "http://127.0.0.1:8765/api/v1",
         true},
        {"local localhost",
         ProcessorKind::local,
         "http://localhost:8876",
         {},
         {},
         "http://localhost:8876/api/v1",
         true},
        {"local IPv6 loopback",
         ProcessorKind::local,
         "http://[::1]:8765",
         {},
         {},
         "http://[::1]:8765/api/v1",
         true},
        {"remote loopback",
         ProcessorKind::remote,
         "http://127.0.0.1:8765",
         {},
         {},
         "http://127.0.0.1:8765/api/v1",
         false},
        {"local private",
         ProcessorKind::local,
         "http://192.168.1.5:8765",
         {},
         {},
         "http://192.168.1.5:8765/api/v1",
         false},
        {"canonical origin",
         ProcessorKind::remote,
         "HTTPS://Sala.Example:443/",
         {},
         {},
         "https://sala.example/api/v1",
         false},
        {"empty origin", ProcessorKind::local, "", {}, {}, std::nullopt, false},
        {"invalid origin", ProcessorKind::local, "http://203.0.113.7", {}, {}, std::nullopt, false},
        {"gateway", ProcessorKind::remote, "https://gw.example", "p1", "prof_gw",
         "https://gw.example/api/v1/peers/p1/proxy", false},
        {"gateway 160", ProcessorKind::remote, "https://gw.example", peer160, "prof_gw",
         "https://gw.example/api/v1/peers/" + peer160 + "/proxy", false},
        {"gateway 161", ProcessorKind::remote, "https://gw.example", peer160 + "a", "prof_gw",
         "https://gw.example/api/v1/peers/invalid_peer/proxy", false},
        {"gateway empty peer", ProcessorKind::remote, "https://gw.example", "", "prof_gw",
         "https://gw.example/api/v1/peers/invalid_peer/proxy", false},
        {"gateway slash", ProcessorKind::remote, "https://gw.example", "../shares", "prof_gw",
         "https://gw.example/api/v1/peers/invalid_peer/proxy", false},
        {"gateway percent", ProcessorKind::remote, "https://gw.example", "p%2F1", "prof_gw",
         "https://gw.example/api/v1/peers/invalid_peer/proxy", false},
        {"gateway non-ASCII", ProcessorKind::remote, "https://gw.example", "estação", "prof_gw",
         "https://gw.example/api/v1/peers/invalid_peer/proxy", false},
        {"only gateway profile",
         ProcessorKind::local,
         "http://127.0.0.1:8765",
         {},
         "prof_gw",
         "http://127.0.0.1:8765/api/v1/peers/invalid_peer/proxy",
         false},
        {"only peer",
         ProcessorKind::local,
         "http://127.0.0.1:8765",
         "p1",
         {},
         "http://127.0.0.1:8765/api/v1/peers/p1/proxy",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessorProfile profile = remoteAt(c.origin);
        profile.kind = c.kind;
        profile.gatewayPeerID = c.peer;
        profile.gatewayProfileID = c.gatewayProfile;
        const auto url = profile.apiBaseURL();
        // A missing URL is turned into an empty optional, so the cases without one are compared
        // like the others.
        EXPECT_EQ(url ? std::optional<std::string>(url->toString().toStdString()) : std::nullopt, c.url);
        if (url) {
            EXPECT_TRUE(url->isValid());
        }
        EXPECT_EQ(profile.isTrustedLocal(), c.trusted);
    }
}

TEST(ProcessorProfile, GatewayIdsAreShortPlainTexts) {
    EXPECT_TRUE(ProcessorProfile::validGatewayID("p1"));
    EXPECT_TRUE(ProcessorProfile::validGatewayID("Peer_01-x"));
    EXPECT_TRUE(ProcessorProfile::validGatewayID(std::string(160, 'Z')));
    // The bad ids are the empty text, one character above the limit of 160, and texts with a
    // character other than ASCII letters, digits, underscore or hyphen; accented letters do not
    // count as letters here.
    for (const std::string& bad :
         {std::string(), std::string(161, 'a'), std::string("a.b"), std::string("a b"), std::string("a/b"),
          std::string("a%b"), std::string("ção")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ProcessorProfile::validGatewayID(bad));
    }
}

TEST(ProcessorProfile, NewIdsArePrefixedAndDistinct) {
    const std::string a = ProcessorProfile::newID();
    const std::string b = ProcessorProfile::newID();
    // The five characters of "prof_" and twelve upper-case hexadecimal digits make 17.
    EXPECT_EQ(a.size(), 17u);
    EXPECT_TRUE(a.starts_with("prof_"));
    EXPECT_EQ(a.substr(5).find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(ProcessorEndpoint, CodesAsSchemeHostAndOptionalPort) {
    // The host is kept without brackets, so an IPv6 address is saved as "::1"; brackets belong to
    // the URL form only.
    const ProcessorEndpoint withPort{"http", "::1", 8765};
    EXPECT_EQ(*orvane::records::encode(withPort), R"({"scheme":"http","host":"::1","port":8765})");
    const ProcessorEndpoint withoutPort{"https", "example.org", std::nullopt};
    EXPECT_EQ(*orvane::records::encode(withoutPort), R"({"scheme":"https","host":"example.org"})");
    EXPECT_EQ(*orvane::records::decode<ProcessorEndpoint>(R"({"scheme":"http","host":"::1","port":8765})"),
              withPort);
    // The host is required, while a missing port is valid and leaves its key out.
    EXPECT_FALSE(orvane::records::decode<ProcessorEndpoint>(R"({"scheme":"https"})"));
}
