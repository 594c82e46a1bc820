/*
 * Turns JSON text into records and back through small record types declared here, and checks the
 * rules for key names, required and optional fields, numbers, error places, equality and hashing.
 * The types are described to Boost, and decode, encode and the comparison and hash support work on
 * those descriptions. A plain field is required, an optional one may be missing or null. Failures
 * come back as a DecodeError whose kind, field and path say what went wrong and where, so many
 * tests are tables of input and expected error. The writing and equality tests rely on the same
 * types, so changing a field here affects several tests at once.
 */
#include "records/Coding.h"
#include "records/Record.h"

#include <boost/json/parse.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

// Records of the shapes the engine uses, declared only for these tests.
namespace orvane::records {

// The smallest record with both sorts of field: id must be sent, name may be missing. It also
// serves as the nested element in the larger record.
struct CodingTestDevice {
    std::string id;
    std::optional<std::string> name;
};
// Only members listed here are visible to code that works from the description, so a new field
// must be added to this list as well as to the struct.
BOOST_DESCRIBE_STRUCT(CodingTestDevice, (), (id, name))

struct CodingTestStatus {
    // Each field of this record is optional, so "{}" reads successfully and a default value writes
    // as "{}".
    std::optional<std::string> activeSourceId;
    std::optional<double> uptimeS;
    std::optional<std::int64_t> frames;
    // protected is a C++ keyword, hence the trailing underscore; the JSON key is plain "protected"
    // in both directions, and error paths use that form too.
    std::optional<bool> protected_;
    // The list may be absent but its elements may not: a null list reads as absent, while a null
    // inside it fails with its index in the path.
    std::optional<std::vector<double>> values;
    std::optional<std::vector<std::vector<double>>> polygon;
    // The keys of this map are data, not field names, so they are neither converted on reading nor
    // on writing.
    std::optional<std::map<std::string, std::int64_t>> nObservationsByBand;
    std::optional<CodingTestDevice> device;
    std::optional<std::vector<CodingTestDevice>> devices;
    // A null here reads as an absent field, but nulls deeper inside the value are kept.
    std::optional<JSONValue> details;
    // In contrast to the typed lists, elements here may be null, because null is itself a
    // free-form value.
    std::optional<std::vector<JSONValue>> extras;
};
// The order of this list matters: encoded keys follow it, and the writing tests compare exact
// text.
BOOST_DESCRIBE_STRUCT(CodingTestStatus, (),
                      (activeSourceId, uptimeS, frames, protected_, values, polygon, nObservationsByBand,
                       device, devices, details, extras))

struct CodingTestPage {
    // Neither field is optional. The Wrapper alias below marks the type as one that is neither
    // compared nor hashed, which the static assertions further down pin.
    std::vector<CodingTestStatus> items;
    // The zero is for pages built in code; a null total in JSON still fails instead of falling
    // back to it.
    std::int64_t total = 0;
    using Wrapper = void;
};
// With items listed before total, a document wrong in both reports the failure in items, whatever
// the order of its keys.
BOOST_DESCRIBE_STRUCT(CodingTestPage, (), (items, total))

struct CodingTestSection {
    std::optional<double> maxMb;
    std::optional<bool> enabled;
};
BOOST_DESCRIBE_STRUCT(CodingTestSection, (), (maxMb, enabled))

struct CodingTestPatch {
    // Two sections of the same type, so a path such as storage.maxMb has to name the right one.
    std::optional<CodingTestSection> storage;
    std::optional<CodingTestSection> recording;
    using Wrapper = void;
};
BOOST_DESCRIBE_STRUCT(CodingTestPatch, (), (storage, recording))

void PrintTo(const CodingTestStatus& status, std::ostream* os) {
    // GoogleTest finds PrintTo through the namespace of the argument, so it must stay beside the
    // record. A record holding NaN or infinity cannot be encoded, and the fallback text keeps a
    // failure message from failing itself.
    auto text = encode(status);
    *os << (text ? *text : std::string("<not writable>"));
}

} // namespace orvane::records

using namespace orvane::records;
using Kind = DecodeError::Kind;

// These checks run at compile time: a change that makes wrappers comparable or hashable stops the
// build before any test runs.
static_assert(std::equality_comparable<CodingTestStatus>);
static_assert(std::equality_comparable<CodingTestDevice>);
static_assert(!std::equality_comparable<CodingTestPage>, "wrappers are never compared");
static_assert(!std::equality_comparable<CodingTestPatch>, "wrappers are never compared");
// A disabled std::hash specialisation cannot be default constructed, so this trait tells whether a
// usable hash exists.
static_assert(std::is_default_constructible_v<std::hash<CodingTestStatus>>);
static_assert(!std::is_default_constructible_v<std::hash<CodingTestPage>>, "wrappers are never hashed");

namespace {

CodingTestStatus read(std::string_view text) {
    auto result = decode<CodingTestStatus>(text);
    // EXPECT is used because ASSERT can only appear in functions returning void. After a failure
    // the caller gets an empty record, so its own checks go on and may fail as well.
    EXPECT_TRUE(result.ok()) << text << ": " << (result ? "" : result.error().what());
    return result ? *result : CodingTestStatus{};
}

} // namespace

TEST(Reading, AnyKeyThatConvertsToTheFieldNameReadsIt) {
    // All four become uptimeS: after an inner underscore the parts are joined in camel case,
    // capitals are lowered and a doubled underscore counts as one. A key without an underscore
    // already has to match.
    for (const char* key : {"uptime_s", "uptimeS", "UPTIME_S", "uptime__s"}) {
        const auto status = read(std::string("{\"") + key + "\": 12.5}");
        EXPECT_EQ(status.uptimeS, 12.5) << key;
    }
    EXPECT_EQ(read(R"({"active_source_id": "cam-1"})").activeSourceId, "cam-1");
    EXPECT_EQ(read(R"({"protected": true})").protected_, true);

    // A key without an inner underscore is taken as sent: "ID" is not `id`.
    auto device = decode<CodingTestDevice>(R"({"ID": "x"})");
    ASSERT_FALSE(device.ok());
    // The unmatched "ID" is skipped like any unknown key, so the error is about the missing id and
    // not about the key that was sent.
    EXPECT_EQ(device.error().kind, Kind::missingKey);
    EXPECT_EQ(device.error().field, "id");

    // Two keys for one field: the later one wins.
    EXPECT_EQ(read(R"({"uptime_s": 1, "uptimeS": 2})").uptimeS, 2.0);
    EXPECT_EQ(read(R"({"uptimeS": 2, "uptime_s": 1})").uptimeS, 1.0);
}

TEST(Reading, ValuesFollowTheTypeRules) {
    // Covers each field type once. A whole number fits a double field, and 5.0 fits an integer
    // field because its value is whole; unknown_key is ignored together with everything inside it.
    const auto status = read(R"({
        "uptime_s": 5, "frames": 5.0, "values": [1, 2.5, -0.0, 1e3],
        "polygon": [[0, 0], [1, 0.5]], "n_observations_by_band": {"period_s": 3, "G": 4},
        "device": {"id": "d1"}, "devices": [{"id": "a", "name": "A"}, {"id": "b"}],
        "details": {"inner_key": [1, "x", null]}, "extras": [null, true, {}],
        "unknown_key": {"anything": [1, 2]}
    })");
    EXPECT_EQ(status.uptimeS, 5.0);
    EXPECT_EQ(status.frames, 5);
    // The -0.0 that was read equals the 0 written here, since IEEE comparison ignores the sign of
    // zero.
    EXPECT_EQ(status.values, (std::vector<double>{1, 2.5, 0, 1000}));
    EXPECT_EQ(status.polygon, (std::vector<std::vector<double>>{{0, 0}, {1, 0.5}}));
    // Map keys stay exactly as sent; as a field name, period_s would have become periodS.
    EXPECT_EQ(status.nObservationsByBand, (std::map<std::string, std::int64_t>{{"period_s", 3}, {"G", 4}}));
    EXPECT_EQ(status.device, (CodingTestDevice{"d1", std::nullopt}));
    // Stops the test before the elements are accessed through an optional that might be empty.
    ASSERT_TRUE(status.devices);
    EXPECT_EQ(status.devices->at(0), (CodingTestDevice{"a", "A"}));
    EXPECT_EQ(status.devices->at(1), (CodingTestDevice{"b", std::nullopt}));
    ASSERT_TRUE(status.details);
    const JSONValue* inner = status.details->find("inner_key");
    ASSERT_NE(inner, nullptr);
    // The 1 in the text compares equal to 1.0: free-form numbers are compared by value, not by
    // notation.
    EXPECT_EQ(*inner, (JSONValue::Array{1.0, "x", nullptr}));
    EXPECT_EQ(status.extras, (std::vector<JSONValue>{nullptr, true, JSONValue::Object{}}));
    EXPECT_FALSE(status.activeSourceId);

    // The ends of the integer range.
    EXPECT_EQ(read(R"({"frames": 9223372036854775807})").frames, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(read(R"({"frames": -9223372036854775808})").frames, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(read(R"({"frames": -9.223372036854775808e18})").frames,
              std::numeric_limits<std::int64_t>::min());
}

// One row of the failure tables. The field is filled in only for a missing key, where the path
// names the object lacking it; for other kinds the path leads to the offending value and the field
// stays empty.
struct FailureCase {
    const char* json;
    Kind kind;
    const char* field;
    const char* path;
};

// Integers are judged by their decimal digits and exponent, not through a double. For "100e-2" the
// shift by two places leaves 1, a whole number, while "1e-5" leaves a fraction. The value
// 9007199254740993 is 2^53 + 1, which a double would turn into 9007199254740992. The huge negative
// exponent of "0e-99999" must not matter, as zero stays zero.
TEST(Reading, IntegersAreTakenExactlyFromTheNumbersText) {
    // Whole values in any notation, also beyond what a double holds exactly.
    const std::pair<const char*, std::int64_t> wholes[] = {
        {"5.0", 5},
        {"5e0", 5},
        {"5E+2", 500},
        {"0.5e1", 5},
        {"100e-2", 1},
        {"-0.0", 0},
        {"0e-99999", 0},
        {"1e+00000000000000000000", 1},
        {"9007199254740993", 9007199254740993},
        {"9007199254740993.0", 9007199254740993},
        {"9.007199254740993e15", 9007199254740993},
        {"-9.2233720368547758e18", -9223372036854775800},
        {"9.223372036854775807e18", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [text, value] : wholes) {
        // The number is spliced into the JSON as text so that its notation reaches the parser
        // untouched; a C++ literal would already have been converted.
        const std::string json = std::string(R"({"frames": )") + text + "}";
        EXPECT_EQ(read(json).frames, value) << text;
    }
    // Not whole, or out of range, however close the nearest double is to a whole value.
    for (const char* text :
         {"5.5", "1e-5", "1.0000000000000000001", "9007199254740992.5", "-9223372036854775809",
          "-9.223372036854775809e18", "9223372036854775808", "1e19", "1e400", "-1e400"}) {
        const std::string json = std::string(R"({"items": [], "total": )") + text + "}";
        // Called directly, because the read helper reports any failed decoding as a test failure.
        // Some of these would slip through a double: 1.0000000000000000001 rounds to exactly 1,
        // and 9007199254740992.5 rounds to a whole value.
        auto result = decode<CodingTestPage>(json);
        ASSERT_FALSE(result.ok()) << text;
        EXPECT_EQ(result.error().kind, Kind::wrongType) << text;
        EXPECT_EQ(result.error().path, "total") << text;
    }
    // Numbers keep their value in number and free-form fields, where an integer text reads as well.
    const auto status = read(R"({"uptime_s": 9007199254740993.0, "details": {"n": 2.50, "m": 1e2}})");
    // A double field accepts the rounding that an integer field must avoid: 2^53 + 1 lies halfway
    // between two doubles and rounds to the even one, 9007199254740992.
    EXPECT_EQ(status.uptimeS, 9007199254740992.0);
    EXPECT_EQ(status.details, (JSONValue::Object{{"n", 2.5}, {"m", 100.0}}));
}

TEST(Reading, NumbersTooLargeForADoubleFailWithTheirPath) {
    // 1e400 is beyond the largest double, about 1.8e308, and is refused instead of becoming
    // infinity. The three rows place it in a plain field, in a typed list and inside a free-form
    // value, where the path still follows keys and indexes.
    const FailureCase cases[] = {
        {R"({"items": [{"uptime_s": 1e400}], "total": 1})", Kind::wrongType, "", "items[0].uptimeS"},
        {R"({"items": [{"values": [1, -1e400]}], "total": 1})", Kind::wrongType, "", "items[0].values[1]"},
        {R"({"items": [{"details": {"a": [0, 1e400]}}], "total": 1})", Kind::wrongType, "",
         "items[0].details.a[1]"},
    };
    for (const auto& c : cases) {
        auto result = decode<CodingTestPage>(c.json);
        ASSERT_FALSE(result.ok()) << c.json;
        EXPECT_EQ(result.error().kind, c.kind) << c.json;
        EXPECT_EQ(result.error().path, c.path) << c.json;
    }
}

TEST(Reading, NullAndAbsentOptionalsReadAsAbsent) {
    const auto status = read(R"({"device": null, "uptime_s": null, "details": null, "devices": null})");
    // Null and absent leave no difference behind, for scalars, nested records, lists and free-form
    // values alike.
    EXPECT_EQ(status, CodingTestStatus{});
    EXPECT_EQ(read("{}"), CodingTestStatus{});
}

TEST(Reading, FailuresNameTheirCauseAndPlace) {
    // Dots join field names and brackets give list indexes counted from zero. In the row ending in
    // items[1].device, the first item is valid and the second has a device without an id, so the
    // path stops at that device and the field says "id". Values are not coerced: the text "5", the
    // boolean true and the number 1 each fail where another type is wanted, and 9.3e18 exceeds the
    // integer range of about 9.22e18.
    const FailureCase cases[] = {
        {R"({"total": 1})", Kind::missingKey, "items", ""},
        {R"({"items": [], "total": null})", Kind::nullValue, "", "total"},
        {R"({"items": [], "total": 5.5})", Kind::wrongType, "", "total"},
        {R"({"items": [], "total": "5"})", Kind::wrongType, "", "total"},
        {R"({"items": [], "total": 9223372036854775808})", Kind::wrongType, "", "total"},
        {R"({"items": [], "total": 9.3e18})", Kind::wrongType, "", "total"},
        {R"({"items": [], "total": true})", Kind::wrongType, "", "total"},
        {R"({"items": {}, "total": 1})", Kind::wrongType, "", "items"},
        {R"({"items": [{}, {"device": {"name": "x"}}], "total": 2})", Kind::missingKey, "id",
         "items[1].device"},
        {R"({"items": [{"devices": [{"id": "a"}, {"id": null}]}], "total": 1})", Kind::nullValue, "",
         "items[0].devices[1].id"},
        {R"({"items": [{"values": [1, null]}], "total": 1})", Kind::nullValue, "", "items[0].values[1]"},
        {R"({"items": [{"polygon": [[0, 0], [1, "1"]]}], "total": 1})", Kind::wrongType, "",
         "items[0].polygon[1][1]"},
        {R"({"items": [{"protected": 1}], "total": 1})", Kind::wrongType, "", "items[0].protected"},
        {R"({"items": [{"uptime_s": "5"}], "total": 1})", Kind::wrongType, "", "items[0].uptimeS"},
        {R"({"items": [{"n_observations_by_band": {"g": 1, "r": 1.5}}], "total": 1})", Kind::wrongType, "",
         "items[0].nObservationsByBand.r"},
        {R"({"items": [{"n_observations_by_band": {"g": null}}], "total": 1})", Kind::nullValue, "",
         "items[0].nObservationsByBand.g"},
        // The first failing field in declaration order is the one reported.
        {R"({"total": "x", "items": [{"frames": "y"}]})", Kind::wrongType, "", "items[0].frames"},
        {"[]", Kind::wrongType, "", ""},
        {"null", Kind::nullValue, "", ""},
    };
    for (const auto& c : cases) {
        auto result = decode<CodingTestPage>(c.json);
        ASSERT_FALSE(result.ok()) << c.json;
        EXPECT_EQ(result.error().kind, c.kind) << c.json;
        // The field is compared for each row, so a kind other than missingKey that started to name
        // a field would fail here.
        EXPECT_EQ(result.error().field, c.field) << c.json;
        EXPECT_EQ(result.error().path, c.path) << c.json;
    }
}

TEST(Reading, TextThatIsNotOneJSONDocumentFails) {
    // The inputs include text after a complete document, a trailing comma and a byte, 0xff, that
    // can never occur in UTF-8. All are reported as invalidJSON, before any field rule applies.
    for (const char* text :
         {"", "not json", "{\"a\": 1} trailing", "{\"a\": }", "[1, 2,]", "{\"a\": \"\xff\"}"}) {
        auto result = decode<CodingTestStatus>(text);
        ASSERT_FALSE(result.ok()) << text;
        EXPECT_EQ(result.error().kind, Kind::invalidJSON) << text;
        // Only the presence of a detail is checked, which leaves its wording free to change.
        EXPECT_FALSE(result.error().detail.empty()) << text;
    }
}

TEST(Reading, FromAParsedValueAndIntoListsAndValues) {
    // Parsing and decoding can be done as separate steps; decodeValue works on an already parsed
    // value and accepts a list as its target, not just a record.
    const auto json = parseDocument(R"([{"id": "a"}, {"id": "b", "name": "B"}])");
    auto devices = decodeValue<std::vector<CodingTestDevice>>(*json);
    ASSERT_TRUE(devices.ok());
    EXPECT_EQ(*devices, (std::vector<CodingTestDevice>{{"a", std::nullopt}, {"b", "B"}}));

    auto free = decode<JSONValue>(R"({"b": [true, 0.5], "a": null})");
    ASSERT_TRUE(free.ok());
    // The keys are listed in another order than in the text, because free-form objects compare
    // without regard to it.
    EXPECT_EQ(*free, (JSONValue::Object{{"a", nullptr}, {"b", JSONValue::Array{true, 0.5}}}));

    auto failed = decode<std::vector<CodingTestDevice>>(R"([{"id": "a"}, {}])");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, Kind::missingKey);
    // With a list at the root there is no field name to begin with, so the path starts at the
    // bracket.
    EXPECT_EQ(failed.error().path, "[1]");
    // Asking a failed result for its value throws the stored error type. The cast to void marks
    // the unused return value as intended.
    EXPECT_THROW((void)failed.value(), DecodeError);
}

TEST(Writing, OnlyPresentFieldsInCompactJSON) {
    EXPECT_EQ(encode(CodingTestStatus{}).value(), "{}");
    EXPECT_EQ(encode(CodingTestPatch{}).value(), "{}");

    CodingTestPatch patch;
    patch.storage = CodingTestSection{.maxMb = std::nullopt, .enabled = true};
    // The unset recording section and maxMb leave no key at all, not a null.
    EXPECT_EQ(encode(patch).value(), R"({"storage":{"enabled":true}})");

    // Required fields are always written, an empty list as an empty array.
    EXPECT_EQ(encode(CodingTestPage{}).value(), R"({"items":[],"total":0})");

    CodingTestStatus status;
    // The embedded quotes have to come out escaped, as the expected text shows.
    status.activeSourceId = "cam \"1\"";
    status.frames = -3;
    status.protected_ = false;
    status.nObservationsByBand = {{"period_s", 2}};
    status.devices = std::vector<CodingTestDevice>{{"a", std::nullopt}};
    status.details = JSONValue::Object{{"inner_key", JSONValue::Array{nullptr, "x"}}};
    // The comparison is of exact text, so it also fixes the key order, the lack of spaces and the
    // key conversion. The map key period_s and the free-form inner_key pass through unchanged, and
    // fields never set, such as uptimeS, do not appear.
    EXPECT_EQ(encode(status).value(), R"({"active_source_id":"cam \"1\"","frames":-3,"protected":false,)"
                                      R"("n_observations_by_band":{"period_s":2},"devices":[{"id":"a"}],)"
                                      R"("details":{"inner_key":[null,"x"]}})");
}

TEST(Writing, WhatIsWrittenReadsBackEqual) {
    CodingTestStatus status;
    status.activeSourceId = "ação";
    // 0.1 has no exact binary form, so equality after reading back requires enough digits to be
    // written to recover the same double.
    status.uptimeS = 0.1;
    // The magnitude of this value is one more than the largest positive integer, so code that
    // negates after parsing the digits as a signed number would overflow.
    status.frames = std::numeric_limits<std::int64_t>::min();
    status.values = std::vector<double>{1e-300, -2.5, 123456789.125};
    // The second inner list is empty and has to survive as an empty list, not disappear.
    status.polygon = std::vector<std::vector<double>>{{0, 1}, {}};
    status.device = CodingTestDevice{"d", "D"};
    status.extras = std::vector<JSONValue>{nullptr, JSONValue::Object{{"k", 1}}};
    auto text = encode(status);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(decode<CodingTestStatus>(*text).value(), status);

    // An unknown key does not survive reading, so it is gone when written back.
    EXPECT_EQ(encode(read(R"({"frames": 1, "unknown_key": 2})")).value(), R"({"frames":1})");
}

TEST(Writing, NonFiniteNumbersFailTheWholeWriting) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    CodingTestPatch patch;
    // JSON has no form for NaN or infinity. The whole encoding fails even though enabled could be
    // written, so a caller never receives a document with a field silently dropped.
    patch.storage = CodingTestSection{.maxMb = nan, .enabled = true};
    auto written = encode(patch);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().path, "storage.maxMb");

    CodingTestPage page;
    // The first item stays empty and valid, so the index in the expected path shows that the
    // failing element is located, not just the list.
    page.items.resize(2);
    page.items[1].values = std::vector<double>{1, -inf};
    auto value = encodeValue(page);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error().path, "items[1].values[1]");

    CodingTestStatus status;
    // Free-form values follow the same rule, and their keys and indexes continue the path.
    status.details = JSONValue::Object{{"k", JSONValue::Array{1, inf}}};
    ASSERT_FALSE(encode(status).ok());
    EXPECT_EQ(encode(status).error().path, "details.k[1]");
}

TEST(Equality, FieldByFieldWithIEEENumbers) {
    CodingTestStatus a;
    CodingTestStatus b;
    EXPECT_EQ(a, b);

    a.uptimeS = 0.0;
    // An absent number is not zero: a now holds 0.0 while b holds nothing.
    EXPECT_NE(a, b) << "absent never equals present";
    b.uptimeS = -0.0;
    EXPECT_EQ(a, b);
    // Equal records must hash alike, and 0.0 equals -0.0 although their bits differ. Hashing the
    // raw bits would break this and lose entries in unordered containers.
    EXPECT_EQ(std::hash<CodingTestStatus>{}(a), std::hash<CodingTestStatus>{}(b));

    CodingTestStatus withNaN;
    withNaN.values = std::vector<double>{std::numeric_limits<double>::quiet_NaN()};
    // One NaN deep in a list makes the whole record unequal to itself, so a comparison must not
    // take a shortcut for identical addresses.
    EXPECT_NE(withNaN, withNaN) << "a NaN equals nothing, itself included";

    CodingTestStatus ordered;
    ordered.values = std::vector<double>{1, 2};
    CodingTestStatus reversed;
    reversed.values = std::vector<double>{2, 1};
    EXPECT_NE(ordered, reversed);

    CodingTestStatus nested1;
    nested1.devices = std::vector<CodingTestDevice>{{"a", "x"}};
    CodingTestStatus nested2 = nested1;
    EXPECT_EQ(nested1, nested2);
    // The copy owns its own devices, so clearing the name here leaves nested1 as it was and the
    // two differ in one nested field.
    nested2.devices->at(0).name.reset();
    EXPECT_NE(nested1, nested2);

    CodingTestStatus details1;
    details1.details = JSONValue::Object{{"a", 1}, {"b", 2}};
    CodingTestStatus details2;
    details2.details = JSONValue::Object{{"b", 2.0}, {"a", 1.0}};
    EXPECT_EQ(details1, details2);
    // The objects were built in opposite key order and with 1 against 1.0. As they compare equal,
    // the hash may depend neither on that order nor on how the number was given.
    EXPECT_EQ(hashValue(details1), hashValue(details2));
}

TEST(Hashing, EqualRecordsHashAlikeAndDifferentOnesSpread) {
    // Records that differ in one place each, including a value moving between fields.
    std::vector<CodingTestStatus> distinct(8);
    distinct[1].frames = 1;
    distinct[2].frames = 2;
    // The same number 1 as in the frames of element 1, but in another field, so a hash that
    // ignored the position of a value would collide.
    distinct[3].uptimeS = 1;
    distinct[4].protected_ = true;
    // A present false must be told from an absent flag, just as the empty device list below must
    // be told from no list.
    distinct[5].protected_ = false;
    distinct[6].devices = std::vector<CodingTestDevice>{};
    distinct[7].devices = std::vector<CodingTestDevice>{{"", std::nullopt}};

    std::unordered_set<CodingTestStatus> set(distinct.begin(), distinct.end());
    EXPECT_EQ(set.size(), distinct.size());
    std::unordered_set<std::size_t> hashes;
    for (const auto& status : distinct) {
        hashes.insert(hashValue(status));
        // Looks up a fresh copy, so the match has to come from the content and not from the
        // object's address.
        EXPECT_TRUE(set.contains(CodingTestStatus(status)));
    }
    // Stricter than a hash has to be, since collisions are legal. A new hash formula can be
    // correct and still fail here if two of these eight records happen to coincide.
    EXPECT_EQ(hashes.size(), distinct.size());
}
