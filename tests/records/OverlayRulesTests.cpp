// How the live overlay's tracks, outlines, raw candidates and stars are read.

#include "RecordFixtures.h"
#include "records/Equality.h"
#include "records/OverlayPayload.h"
#include "records/StreamMessages.h"

#include <gtest/gtest.h>

using namespace orvane::records;
using orvane::records::testing::withID;

// The rules run in a fixed order and the first match wins. State "tentative" gives candidate even
// for a scene_context track that was observed; then "scene_context" decides; then the observed
// flag, true for measured and false for held. Only when that flag is absent does state "confirmed"
// give measured, and what is left is held. Texts are matched with their case, so "Confirmed"
// without a flag is held.
TEST(OverlayRules, TrackClassificationFollowsItsOrder) {
    struct Case {
        std::optional<std::string> state;
        std::optional<std::string> visibility;
        std::optional<bool> observed;
        OverlayTrackClass expected;
    };
    const Case cases[] = {
        {"tentative", std::nullopt, true, OverlayTrackClass::candidate},
        {"tentative", "scene_context", std::nullopt, OverlayTrackClass::candidate},
        {"confirmed", "scene_context", true, OverlayTrackClass::sceneContext},
        {std::nullopt, "scene_context", std::nullopt, OverlayTrackClass::sceneContext},
        {"confirmed", std::nullopt, std::nullopt, OverlayTrackClass::measured},
        {"confirmed", std::nullopt, false, OverlayTrackClass::held},
        {"coasting", std::nullopt, true, OverlayTrackClass::measured},
        {"coasting", std::nullopt, std::nullopt, OverlayTrackClass::held},
        {std::nullopt, std::nullopt, std::nullopt, OverlayTrackClass::held},
        {"Tentative", std::nullopt, false, OverlayTrackClass::held},
        {"Confirmed", std::nullopt, std::nullopt, OverlayTrackClass::held},
        {"confirmed", "Scene_context", std::nullopt, OverlayTrackClass::measured},
    };
    for (const auto& c : cases) {
        auto track = withID<OverlayTrack>("t");
        track.state = c.state;
        track.visibility = c.visibility;
        track.observedThisFrame = c.observed;
        // The message spells out the three inputs, with "-" for an absent one, because the table
        // rows carry no names.
        EXPECT_EQ(classifyOverlayTrack(track), c.expected)
            << c.state.value_or("-") << " " << c.visibility.value_or("-") << " "
            << (c.observed ? (*c.observed ? "true" : "false") : "-");
    }
}

// Both coordinates must be present, and 0 is a valid one: presence is tested, not truth, so a
// track on the picture's edge still has a position.
TEST(OverlayRules, PositionAndPixelSpace) {
    auto track = withID<OverlayTrack>("t");
    EXPECT_FALSE(hasPosition(track));
    track.x = 10;
    EXPECT_FALSE(hasPosition(track));
    track.y = 0;
    EXPECT_TRUE(hasPosition(track));

    struct Case {
        std::optional<double> w, h;
        bool usable;
    };
    // Width and height must both be present and above zero, since pixel coordinates are divided by
    // them. There is no lower limit of a whole pixel: 0.5 by 0.5 passes.
    const Case cases[] = {
        {640, 360, true}, {std::nullopt, 360, false}, {640, 0, false}, {-1, 360, false}, {0.5, 0.5, true}};
    for (const auto& c : cases) {
        OverlayPayload overlay;
        overlay.w = c.w;
        overlay.h = c.h;
        EXPECT_EQ(hasPixelSpace(overlay), c.usable);
    }
}

// The unit is not sent with a polygon, so it is inferred from the numbers, one polygon at a time.
// With a 200 by 100 overlay, the vertex {2, 0.5} exceeds 1.5, so each vertex is divided: it
// becomes {0.01, 0.005}, and {0.1, 0.1} in the same polygon becomes {0.0005, 0.001}. Results are
// not clamped, so x = 400 gives 2.
TEST(OverlayRules, EachPolygonIsNormalisedOnItsOwn) {
    using Points = std::vector<PolygonPoint>;
    struct Case {
        std::vector<std::vector<double>> polygon;
        std::optional<Points> expected;
    };
    const Case cases[] = {
        // Every vertex at most 1.5: already fractions of the picture.
        {{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}}, Points{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}}},
        {{{1.5, 1.5}, {0, 1.5}, {1.5, 0}}, Points{{1.5, 1.5}, {0, 1.5}, {1.5, 0}}},
        // One vertex above 1.5 turns the whole polygon into overlay pixels.
        {{{0.1, 0.1}, {2, 0.5}, {0.9, 0.9}},
         Points{{0.1 / 200, 0.1 / 100}, {0.01, 0.005}, {0.9 / 200, 0.009}}},
        {{{100, 50}, {200, 50}, {200, 100}}, Points{{0.5, 0.5}, {1, 0.5}, {1, 1}}},
        // Short entries are skipped before the decision; extra numbers are ignored.
        {{{0.2}, {400, 0}, {0.1, 0.2, 900}, {0, 0}}, Points{{2, 0}, {0.1 / 200, 0.002}, {0, 0}}},
        // Fewer than 3 readable vertices: not drawn.
        {{{0.1, 0.1}, {0.9, 0.9}, {0.5}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        OverlayRegion region;
        region.polygon = c.polygon;
        auto outline = normalizedOutline(region, 200, 100);
        // A mismatch has to end the test here, because the code below dereferences both optionals
        // and indexes both lists by the outline's size.
        ASSERT_EQ(outline.has_value(), c.expected.has_value());
        if (!outline)
            continue;
        ASSERT_EQ(outline->size(), c.expected->size());
        for (std::size_t i = 0; i < outline->size(); ++i) {
            // Compared with a tolerance of a few units in the last place, since a quotient such as
            // 0.9 / 100 need not equal the literal 0.009 bit for bit.
            EXPECT_DOUBLE_EQ((*outline)[i].x, (*c.expected)[i].x);
            EXPECT_DOUBLE_EQ((*outline)[i].y, (*c.expected)[i].y);
        }
    }

    OverlayRegion noPolygon;
    EXPECT_EQ(normalizedOutline(noPolygon, 200, 100), std::nullopt);

    // A pixel polygon cannot be placed without a pixel space; a normalised one can.
    OverlayRegion pixels;
    pixels.polygon = std::vector<std::vector<double>>{{100, 50}, {200, 50}, {200, 100}};
    EXPECT_EQ(normalizedOutline(pixels, 0, 100), std::nullopt);
    OverlayRegion fractions;
    fractions.polygon = std::vector<std::vector<double>>{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}};
    EXPECT_TRUE(normalizedOutline(fractions, 0, 0).has_value());
}

// Only the exact text "sky" counts. An absent kind is treated like the other kinds and not as sky.
TEST(OverlayRules, OutlineKinds) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"sky", true}, {"terrain", false}, {"exclude", false}, {"Sky", false}, {std::nullopt, false}};
    for (const auto& [kind, sky] : cases) {
        OverlayRegion region;
        region.kind = kind;
        EXPECT_EQ(isSkyOutline(region), sky);
    }
}

// An entry needs at least x and y; shorter ones vanish without leaving a gap, so the seven entries
// give five candidates and positions no longer match. The flag comes from the fifth number, true
// from 0.5 upwards: 0.5 gives true, 0.49 gives false and a missing one false. The third, fourth
// and sixth numbers have no effect.
TEST(OverlayRules, RawCandidatesSkipShortEntriesAndReadTheFlag) {
    OverlayPayload overlay;
    EXPECT_TRUE(rawCandidates(overlay).empty());
    overlay.observations = std::vector<std::vector<double>>{
        {10, 20}, {30}, {}, {1, 2, 3, 4, 0.5}, {5, 6, 7, 8, 0.49}, {9, 8, 7, 6}, {1, 1, 0, 0, 1, 0}};
    const std::vector<RawCandidate> expected{
        {10, 20, false}, {1, 2, true}, {5, 6, false}, {9, 8, false}, {1, 1, true}};
    EXPECT_EQ(rawCandidates(overlay), expected);
}

// An overlay without stars says nothing new about them, so the previous ones stay. Stars that are
// present replace the old ones, even with a status that cannot be drawn.
TEST(OverlayRules, AbsentStarsKeepTheLastOnes) {
    OverlayStars ok;
    ok.status = "ok";
    OverlayStars noSite;
    noSite.status = "no_site";

    EXPECT_EQ(updatedStars(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(updatedStars(ok, std::nullopt), ok);
    EXPECT_EQ(updatedStars(ok, noSite), noSite);
    EXPECT_EQ(updatedStars(std::nullopt, ok), ok);

    // Drawing needs status exactly "ok"; another status, an unset one and "OK" are refused.
    EXPECT_TRUE(starsDrawable(ok));
    EXPECT_FALSE(starsDrawable(noSite));
    EXPECT_FALSE(starsDrawable(OverlayStars{}));
    OverlayStars upper;
    upper.status = "OK";
    EXPECT_FALSE(starsDrawable(upper));
}

// The star gains one field at a time, which shows the precedence: nothing gives no name, a hip
// alone gives "HIP 32349", and a name then wins over the hip that is still set.
TEST(OverlayRules, StarNames) {
    OverlayStar star;
    EXPECT_EQ(starName(star), std::nullopt);
    star.hip = 32349;
    EXPECT_EQ(starName(star), "HIP 32349");
    star.name = "Sirius";
    EXPECT_EQ(starName(star), "Sirius");
}
