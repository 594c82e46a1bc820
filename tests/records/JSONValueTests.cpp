#include "records/Coding.h"
#include "records/JSONValue.h"

#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

using orvane::records::decode;
using orvane::records::encode;
using orvane::records::JSONValue;
using ValueKind = JSONValue::Kind;

TEST(JSONValue, ReadsEachJSONFormAsItsCase) {
    struct Case {
        const char* json;
        ValueKind kind;
    };
    const Case cases[] = {
        {"true", ValueKind::boolean}, {"false", ValueKind::boolean}, {"0", ValueKind::number},
        {"0.5", ValueKind::number},   {"-7", ValueKind::number},     {"1e300", ValueKind::number},
        {"\"x\"", ValueKind::string}, {"null", ValueKind::null},     {"[]", ValueKind::array},
        {"{}", ValueKind::object},
    };
    for (const auto& c : cases) {
        auto value = decode<JSONValue>(c.json);
        ASSERT_TRUE(value.ok()) << c.json << ": " << value.error().what();
        EXPECT_EQ(value->kind(), c.kind) << c.json;
    }
    EXPECT_EQ(decode<JSONValue>("18446744073709551615")->numberValue(), 18446744073709551615.0);
    EXPECT_EQ(*decode<JSONValue>("[]")->arrayValue(), JSONValue::Array{});
    EXPECT_EQ(*decode<JSONValue>("{}")->objectValue(), JSONValue::Object{});

    // Object keys stay as sent; the record key rule does not apply inside a free-form value.
    auto nested = decode<JSONValue>(R"({"period_s": {"UPPER_case": [1, null]}})");
    ASSERT_TRUE(nested.ok());
    EXPECT_EQ(*nested, (JSONValue::Object{
                           {"period_s", JSONValue::Object{{"UPPER_case", JSONValue::Array{1, nullptr}}}}}));
}

TEST(JSONValue, EqualityAndHashingAgree) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto parse = [](const char* json) { return decode<JSONValue>(json).value(); };

    // Equal pairs, and that they hash alike.
    const std::pair<JSONValue, JSONValue> equal[] = {
        {parse("1"), parse("1.0")},
        {JSONValue(0.0), JSONValue(-0.0)},
        {parse(R"({"a": 1, "b": [true, null]})"), parse(R"({"b": [true, null], "a": 1.0})")},
        {JSONValue(), JSONValue(nullptr)},
        {JSONValue("x"), JSONValue(std::string("x"))},
    };
    for (const auto& [a, b] : equal) {
        EXPECT_EQ(a, b) << encode(a).value();
        EXPECT_EQ(a.hash(), b.hash()) << encode(a).value();
    }

    // Values that differ: another case, order of lists, one member more, NaN.
    const JSONValue distinct[] = {
        parse("1"),           parse("true"),
        parse("\"1\""),       parse("null"),
        parse("[]"),          parse("{}"),
        parse("[1, 2]"),      parse("[2, 1]"),
        parse(R"({"a": 1})"), parse(R"({"a": 1, "b": 1})"),
        parse(R"({"b": 1})"), parse("false"),
        parse("[[]]"),        parse("\"\""),
    };
    std::unordered_set<JSONValue> set(std::begin(distinct), std::end(distinct));
    EXPECT_EQ(set.size(), std::size(distinct));
    for (std::size_t i = 0; i < std::size(distinct); ++i) {
        for (std::size_t j = 0; j < std::size(distinct); ++j) {
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " vs " << j;
        }
    }
    EXPECT_NE(JSONValue(nan), JSONValue(nan));
}

TEST(JSONValue, WritingGivesJSONOfTheSameMeaning) {
    for (const char* json : {R"({"b":[1.5,"x",null,false],"a":{"k":{}}})", "[]", "null", "\"ação\"", "-3"}) {
        auto value = decode<JSONValue>(json);
        ASSERT_TRUE(value.ok()) << json;
        auto written = encode(*value);
        ASSERT_TRUE(written.ok()) << json;
        EXPECT_EQ(decode<JSONValue>(*written).value(), *value) << *written;
    }
    EXPECT_EQ(encode(JSONValue::Object{{"k", nullptr}}).value(), R"({"k":null})");
    EXPECT_FALSE(encode(JSONValue(std::numeric_limits<double>::infinity())).ok());
}

TEST(JSONValue, DisplayIsOneFlatLine) {
    struct Case {
        const char* json;
        const char* text;
    };
    const Case cases[] = {
        {"\"texto\"", "texto"},
        {"3", "3"},
        {"2.25", "2,2"},
        {"-0.5", "-0,5"},
        {"true", "sim"},
        {"false", "não"},
        {"null", "—"},
        {"[]", ""},
        {"{}", ""},
        {"[1, \"a\", null, [2, 3]]", "1, a, —, 2, 3"},
        {R"({"b": 2, "a": 1})", "a: 1; b: 2"},
        {R"({"zona": [1.25, true], "a": {"x": null}})", "a: x: —; zona: 1,2, sim"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode<JSONValue>(c.json)->display(), c.text) << c.json;
    }
}
