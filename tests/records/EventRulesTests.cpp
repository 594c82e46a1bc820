// Rules derived from events and their parts: times, appearance, hypotheses, clips, keyframes,
// public context and verdict revisions.

#include "RecordFixtures.h"
#include "records/Equality.h"
#include "records/Event.h"
#include "records/EventsPage.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace orvane::records;
using orvane::records::testing::withID;

// Two origins, matched exactly, have titles of their own. Everything else, including an absent
// origin and "Wallclock_receipt" with a capital, falls back to captureTime, so a new origin would
// need its own case to be shown differently.
TEST(EventRules, TimeLineTitleFollowsTheTimeOrigin) {
    struct Case {
        std::optional<std::string> origin;
        TimeLineTitle title;
    };
    const Case cases[] = {
        {"wallclock_receipt", TimeLineTitle::receiptTime},
        {"calibrated_receipt", TimeLineTitle::estimatedExposure},
        {"wallclock_live", TimeLineTitle::captureTime},
        {"source_metadata", TimeLineTitle::captureTime},
        {"manual", TimeLineTitle::captureTime},
        {"Wallclock_receipt", TimeLineTitle::captureTime},
        {std::nullopt, TimeLineTitle::captureTime},
    };
    for (const auto& c : cases) {
        TimeRef time;
        time.timeOrigin = c.origin;
        EXPECT_EQ(timeLineTitle(time), c.title) << c.origin.value_or("(absent)");
    }
}

// The capture time is looked at first: without it an uncertainty of 0.5 is ignored and the answer
// is noCaptureTime, not known.
TEST(EventRules, CaptureUncertaintyNeedsACaptureTimeAndAFiniteValue) {
    struct Case {
        std::optional<std::string> captureUtc;
        std::optional<double> uncertainty;
        CaptureUncertainty expected;
    };
    // Infinity and NaN are present values but give no usable margin, so they land on unknown just
    // like an absent one.
    const Case cases[] = {
        {std::nullopt, 0.5, CaptureUncertainty::noCaptureTime},
        {std::nullopt, std::nullopt, CaptureUncertainty::noCaptureTime},
        {"2024-05-01T22:00:00Z", std::nullopt, CaptureUncertainty::unknown},
        {"2024-05-01T22:00:00Z", std::numeric_limits<double>::infinity(), CaptureUncertainty::unknown},
        {"2024-05-01T22:00:00Z", std::nan(""), CaptureUncertainty::unknown},
        {"2024-05-01T22:00:00Z", 0.25, CaptureUncertainty::known},
    };
    for (const auto& c : cases) {
        TimeRef time;
        time.captureUtc = c.captureUtc;
        time.captureUtcUncertaintyS = c.uncertainty;
        EXPECT_EQ(captureUncertainty(time), c.expected);
    }
}

// The label is trimmed first. If nothing is left, or exactly "forma indisponível" is left, there
// is neither text nor badge. Otherwise the trimmed text is shown with its capitals kept, and the
// badge depends on how that text begins.
TEST(EventRules, AppearanceIsTrimmedAndItsBadgeComparedWithoutCase) {
    struct Case {
        std::optional<std::string> label;
        std::optional<std::string> shown;
        std::optional<AppearanceBadge> badge;
    };
    // "  Silhueta escura contra o céu " loses its outer spaces, keeps its capital S and gets
    // darkSilhouette. "um ponto claro" holds a known phrase, but not at the start, so it has text
    // and no badge; "silhueta" alone is too short for the prefix. The no-break space takes two
    // bytes in UTF-8 and the ideographic one three, so trimming must handle whole sequences and
    // not single bytes.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" \t\n ", std::nullopt, std::nullopt},
        {"\xC2\xA0 \xE3\x80\x80", std::nullopt, std::nullopt}, // no-break and ideographic spaces
        {"forma indisponível", std::nullopt, std::nullopt},
        {"  forma indisponível ", std::nullopt, std::nullopt},
        {"Forma indisponível", "Forma indisponível", std::nullopt}, // only the prefixes ignore case
        {"  Silhueta escura contra o céu ", "Silhueta escura contra o céu", AppearanceBadge::darkSilhouette},
        {"PONTO CLARO", "PONTO CLARO", AppearanceBadge::brightPoint},
        {"contraste misto ao longo do trajeto", "contraste misto ao longo do trajeto",
         AppearanceBadge::mixedContrast},
        {"\xC2\xA0ponto claro\xC2\xA0", "ponto claro", AppearanceBadge::brightPoint},
        {"um ponto claro", "um ponto claro", std::nullopt},
        {"silhueta", "silhueta", std::nullopt},
    };
    for (const auto& c : cases) {
        TrackFeatures features;
        features.appearanceLabel = c.label;
        EXPECT_EQ(measuredAppearance(features), c.shown) << c.label.value_or("(absent)");
        EXPECT_EQ(appearanceBadge(features), c.badge) << c.label.value_or("(absent)");
    }
}

TEST(EventRules, HypothesisStrengthAndSourceAreComparedExactly) {
    struct Case {
        std::optional<std::string> strength;
        int steps;
    };
    // The steps run from 1 to 3, and 0 stands for a strength that is absent or not recognised,
    // including "Moderada" with a capital.
    const Case cases[] = {{"fraca", 1},    {"moderada", 2}, {"forte", 3},
                          {"Moderada", 0}, {"", 0},         {std::nullopt, 0}};
    for (const auto& c : cases) {
        Hypothesis h;
        h.strength = c.strength;
        EXPECT_EQ(strengthSteps(h), c.steps) << c.strength.value_or("(absent)");
    }

    Hypothesis engine;
    // An absent source does not mark a language model; only the exact text "llm" does.
    // topHypothesis draws the same line when it picks its candidates.
    EXPECT_FALSE(isLanguageModelHypothesis(engine));
    engine.source = "LLM";
    EXPECT_FALSE(isLanguageModelHypothesis(engine));
    engine.source = "rules";
    EXPECT_FALSE(isLanguageModelHypothesis(engine));
    Hypothesis model;
    model.source = "llm";
    EXPECT_TRUE(isLanguageModelHypothesis(model));
}

// Only the exact text "exclude" is rewritten. Other kinds pass through unchanged, even unknown
// ones such as "water", and an absent kind stays absent.
TEST(EventRules, RegionContextReadsTheOlderExcludeAsTerrain) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"exclude", "terrain"}, {"terrain", "terrain"}, {"sky", "sky"},
        {"Exclude", "Exclude"}, {"water", "water"},     {std::nullopt, std::nullopt},
    };
    for (const auto& [kind, expected] : cases) {
        RegionContext region;
        region.kind = kind;
        EXPECT_EQ(regionContextKind(region), expected);
    }
}

TEST(EventRules, OnlySavedAndPartialClipsHaveAFile) {
    // The two accepted states form a closed list: any other text, a different case or no state at
    // all means no file.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"saved", true}, {"partial", true},         {"preparing", false}, {"failed", false},
        {"none", false}, {"vetoed_by_zone", false}, {"Saved", false},     {std::nullopt, false},
    };
    for (const auto& [state, hasFile] : cases) {
        ClipInfo clip;
        clip.state = state;
        EXPECT_EQ(hasClipFile(clip), hasFile) << state.value_or("(absent)");
        // This overload takes the optional as an event holds it, so a caller need not test for a
        // clip first; an empty optional answers false, as checked after the loop.
        EXPECT_EQ(hasClipFile(std::optional<ClipInfo>(clip)), hasFile);
    }
    EXPECT_FALSE(hasClipFile(std::optional<ClipInfo>()));
}

// The two rules read separate fields, fidelity and timeFaithful, so one clip can pass one and fail
// the other.
TEST(EventRules, ClipFidelityAndCadence) {
    const std::pair<std::optional<std::string>, bool> fidelities[] = {
        {"original", true},       {"original_cut", true}, {"reencoded_frames", false},
        {"resampled_cfr", false}, {std::nullopt, false},
    };
    for (const auto& [fidelity, original] : fidelities) {
        ClipInfo clip;
        clip.fidelity = fidelity;
        EXPECT_EQ(isOriginalFidelity(clip), original) << fidelity.value_or("(absent)");
    }
    // timeFaithful holds text and not a flag: "true" is not accepted, only "original" is.
    const std::pair<std::optional<std::string>, bool> cadences[] = {
        {"original", true}, {"resampled_cfr", false}, {"true", false}, {std::nullopt, false}};
    for (const auto& [faithful, original] : cadences) {
        ClipInfo clip;
        clip.timeFaithful = faithful;
        EXPECT_EQ(keepsOriginalCadence(clip), original) << faithful.value_or("(absent)");
    }
}

TEST(EventRules, ThumbnailTakesEdgeThenBeforeThenAfter) {
    auto frame = [](std::optional<std::string> name, double t) { return Keyframe{std::move(name), t}; };
    struct Case {
        std::vector<Keyframe> keyframes;
        std::optional<Keyframe> expected;
    };
    // The name decides, not the place in the list or the time: from after, before the answer is
    // before, and adding an edge between them makes it edge. Of two edges the first wins, at 2 and
    // not 2.5. Unnamed frames, "Edge" and "still" are no fallback, so a list of only those gives
    // nothing.
    const Case cases[] = {
        {{frame("after", 3), frame("before", 1)}, frame("before", 1)},
        {{frame("after", 3)}, frame("after", 3)},
        {{frame("after", 3), frame("edge", 2), frame("before", 1)}, frame("edge", 2)},
        {{frame("edge", 2), frame("edge", 2.5)}, frame("edge", 2)},
        {{frame(std::nullopt, 2), frame("Edge", 2), frame("still", 4)}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnailKeyframe(c.keyframes), c.expected);
}

// Decoding accepts any JSON value inside details and matches, so these readers check the type
// themselves and treat an unexpected one as absent instead of failing.
TEST(EventRules, ContextDetailsAndMatchesCountOnlyTheirExpectedKinds) {
    EventContext context;
    EXPECT_EQ(contextReason(context), std::nullopt);
    EXPECT_FALSE(contextIsApproximate(context));

    context.details =
        std::map<std::string, JSONValue>{{"reason", "receipt_time_only"}, {"approximate", true}};
    EXPECT_EQ(contextReason(context), "receipt_time_only");
    EXPECT_TRUE(contextIsApproximate(context));

    // The keys are present but of the wrong type: a numeric reason is not turned into text, and
    // the text "true" does not count as the boolean.
    context.details = std::map<std::string, JSONValue>{{"reason", 3.0}, {"approximate", "true"}};
    EXPECT_EQ(contextReason(context), std::nullopt);
    EXPECT_FALSE(contextIsApproximate(context));

    // A match may be a bare string and not an object. It has no keys to look up, and its text is
    // not taken as the summary.
    const JSONValue bare("ISS passou perto");
    EXPECT_EQ(matchSummary(bare), std::nullopt);
    EXPECT_EQ(matchConfidence(bare), std::nullopt);
    EXPECT_FALSE(matchIsApproximate(bare));

    const JSONValue match(
        JSONValue::Object{{"summary", "ISS"}, {"confidence", "alta"}, {"approximate", true}});
    EXPECT_EQ(matchSummary(match), "ISS");
    EXPECT_EQ(matchConfidence(match), "alta");
    EXPECT_TRUE(matchIsApproximate(match));

    // The number 1.0 is not read as true, nor false as a confidence text: each key counts only
    // with its own type.
    const JSONValue odd(JSONValue::Object{{"summary", 1.0}, {"confidence", false}, {"approximate", 1.0}});
    EXPECT_EQ(matchSummary(odd), std::nullopt);
    EXPECT_EQ(matchConfidence(odd), std::nullopt);
    EXPECT_FALSE(matchIsApproximate(odd));
}

TEST(EventRules, RevertNeedsANumberedRevisionNotYetReverted) {
    struct Case {
        std::optional<std::int64_t> revision;
        std::optional<bool> reverted;
        bool canRevert;
    };
    // An absent reverted counts as not reverted. Revision 0 can be reverted, because the rule asks
    // whether a number is present and not whether it is above zero.
    const Case cases[] = {
        {3, std::nullopt, true}, {3, false, true}, {3, true, false}, {std::nullopt, std::nullopt, false},
        {0, std::nullopt, true},
    };
    for (const auto& c : cases) {
        ReviewRevision revision;
        revision.revision = c.revision;
        revision.reverted = c.reverted;
        EXPECT_EQ(canRevert(revision), c.canRevert);
    }
}

TEST(EventRules, EventStateNameAndPageTotals) {
    auto event = withID<Event>("evt_1");
    // No state has been set yet, and an absent state counts as not active.
    EXPECT_FALSE(isActive(event));
    EXPECT_EQ(eventName(event), "evt_1");
    // An empty label is treated like a missing one, so the name falls back to the id and is not
    // blank.
    event.label = "";
    EXPECT_EQ(eventName(event), "evt_1");
    event.label = "Luz ao norte";
    EXPECT_EQ(eventName(event), "Luz ao norte");
    event.state = "Active";
    EXPECT_FALSE(isActive(event));
    event.state = "active";
    EXPECT_TRUE(isActive(event));

    EventsPage empty;
    // Absent items become an empty list, so callers can loop over the result without a check.
    EXPECT_TRUE(pageEvents(empty).empty());
    EXPECT_EQ(firstPageTotal(empty), 0);

    EventsPage page;
    page.items = std::vector<Event>{withID<Event>("a"), withID<Event>("b")};
    // Without a total the number of items stands in for it, here 2.
    EXPECT_EQ(firstPageTotal(page), 2);
    page.total = 120;
    // Once a total is set it takes precedence over the count, while pageEvents still returns just
    // the two events this page holds.
    EXPECT_EQ(firstPageTotal(page), 120);
    EXPECT_EQ(pageEvents(page).size(), 2u);
}
