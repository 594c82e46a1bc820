// Scene-memory rules: context use, zone levels and zone outlines.

#include "RecordFixtures.h"
#include "records/Pattern.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvane::records;
using orvane::records::testing::withID;

namespace {

Pattern withParams(std::map<std::string, JSONValue> params) {
    auto pattern = withID<Pattern>("pat_1");
    pattern.params = std::move(params);
    return pattern;
}

} // namespace

// Context use needs the flag set to true, so an absent flag counts as a refusal even with an
// active state. An absent state passes like "active" and "review", and the comparison keeps letter
// case: "Active" is refused.
TEST(MemoryRules, ContextUseNeedsTheFlagAndALiveState) {
    struct Case {
        std::optional<bool> useAsContext;
        std::optional<std::string> state;
        bool used;
    };
    const Case cases[] = {
        {true, std::nullopt, true}, {true, "active", true},          {true, "review", true},
        {true, "outdated", false},  {true, "forgotten", false},      {true, "Active", false},
        {false, "active", false},   {std::nullopt, "active", false},
    };
    for (const auto& c : cases) {
        auto pattern = withID<Pattern>("pat_1");
        pattern.useAsContext = c.useAsContext;
        pattern.state = c.state;
        EXPECT_EQ(isUsedAsContext(pattern), c.used) << c.state.value_or("(absent)");
    }
}

// Both spellings sit in one map with different values, 1.5 and 9.0, so a lookup that converted
// between naming styles would return the wrong number or hide one of the entries.
TEST(MemoryRules, ParamsAreLookedUpByTheirKeysAsSent) {
    const auto pattern = withParams({{"period_s", 1.5}, {"periodS", 9.0}});
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(patternParam(pattern, "period_s"), nullptr);
    EXPECT_EQ(patternParam(pattern, "period_s")->numberValue(), 1.5);
    EXPECT_EQ(patternParam(pattern, "periodS")->numberValue(), 9.0);
    EXPECT_EQ(patternParam(pattern, "PERIOD_S"), nullptr);
    // A pattern whose params were never assigned must give null too, like a key that isn't there.
    EXPECT_EQ(patternParam(withID<Pattern>("p"), "period_s"), nullptr);
}

TEST(MemoryRules, ZoneLevels) {
    // Only the two exact lower-case words lower the level. Other casing, a value that isn't text
    // and a missing level all end as context.
    const std::pair<std::optional<JSONValue>, ZoneLevel> cases[] = {
        {JSONValue("ignorar"), ZoneLevel::ignore},   {JSONValue("silenciar"), ZoneLevel::silence},
        {JSONValue("contexto"), ZoneLevel::context}, {JSONValue("Ignorar"), ZoneLevel::context},
        {JSONValue(true), ZoneLevel::context},       {std::nullopt, ZoneLevel::context},
    };
    for (const auto& [level, expected] : cases) {
        std::map<std::string, JSONValue> params;
        // With no level the key is left out altogether, so that case tests a missing key and not a
        // JSON null.
        if (level)
            params.emplace("level", *level);
        EXPECT_EQ(zoneLevel(withParams(params)), expected);
    }
}

TEST(MemoryRules, OnlyActiveZonesNotOptedOutAreDrawn) {
    struct Case {
        std::optional<std::string> state;
        std::optional<bool> useAsContext;
        bool drawn;
    };
    // The defaults run opposite to those of isUsedAsContext. With state absent and the flag true a
    // pattern is used as context but not drawn; with state "active" and the flag absent it is
    // drawn but not used as context.
    const Case cases[] = {
        {"active", std::nullopt, true}, {"active", true, true},      {"active", false, false},
        {"review", true, false},        {std::nullopt, true, false}, {"forgotten", std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto pattern = withID<Pattern>("z");
        pattern.state = c.state;
        pattern.useAsContext = c.useAsContext;
        EXPECT_EQ(isZoneDrawn(pattern), c.drawn);
    }
}

TEST(MemoryRules, ZoneOutlineKeepsOnlyPairsOfFractions) {
    using A = JSONValue::Array;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<JSONValue> polygon;
        std::vector<PolygonPoint> expected;
    };
    // A bad entry is dropped alone and its neighbours stay. In the first case 1.2 lies above 1 and
    // the third entry has three numbers, so only {0.2, 0.3} remains. The bounds 0 and 1 themselves
    // are accepted, while -0.01 is not. Numbers sent as text, booleans and infinity are not
    // converted or clamped.
    const Case cases[] = {
        {JSONValue(A{A{0.2, 0.3}, A{0.5, 1.2}, A{0.7, 0.4, 1}}), {{0.2, 0.3}}},
        {JSONValue(A{A{0, 0}, A{1, 1}, A{-0.01, 0.5}, A{0.5}}), {{0, 0}, {1, 1}}},
        {JSONValue(A{A{"0.2", 0.3}, A{true, 0.3}, JSONValue(0.4), A{0.1, inf}}), {}},
        {JSONValue("0.2,0.3"), {}},
        {JSONValue(JSONValue::Object{{"x", 0.2}}), {}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases) {
        std::map<std::string, JSONValue> params;
        if (c.polygon)
            params.emplace("polygon", *c.polygon);
        EXPECT_EQ(zoneOutline(withParams(params)), c.expected);
    }
}
