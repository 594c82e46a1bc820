// The request body a detection-tuning apply sends, for a table of prepared changes: only what
// changed, under "detection", each value on its wire key and in its wire type.

#include "app-model/DetectionTuningDraft.h"
#include "records/Coding.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <functional>
#include <gtest/gtest.h>

using namespace orvane::app;
using orvane::records::DetectionSettings;

namespace {

// The baseline both tests observe, the second after changing two fields. A value reaches a body
// because it differs from the one set here, so the table leans on these numbers: the three
// switches are true so that false is a change, and maxGapS is 1.5 so that the edit back to 1.5 is
// none.
DetectionSettings engineValues() {
    DetectionSettings settings;
    settings.floorGround = 30;
    settings.skyReserve = 20;
    settings.minTrackDurationS = 0.7;
    settings.maxGapS = 1.5;
    settings.momentSilenceS = 3.0;
    settings.protectSlowLights = true;
    settings.detectFixedPoints = true;
    settings.detectDarkObjects = true;
    return settings;
}

} // namespace

TEST(TuningDraftBodies, OnlyTheChangedValuesTravelOnTheirWireKeys) {
    struct Case {
        const char* what;
        std::function<void(DetectionTuningDraft&)> prepare;
        bool groundEditable;
        const char* body; // nullptr: no request
    };
    const Case cases[] = {
        {"nothing changed", [](DetectionTuningDraft&) {}, true, nullptr},
        {"the floor and one switch",
         [](DetectionTuningDraft& d) {
             d.edit(DetectionNumeric::floorGround, 35);
             d.edit(DetectionSwitch::detectDarkObjects, false);
         },
         true, R"({"detection":{"floor_ground":35.0,"detect_dark_objects":false}})"},
        {"the floor while ground tuning is not available",
         [](DetectionTuningDraft& d) { d.edit(DetectionNumeric::floorGround, 35); }, false, nullptr},
        {"the reserve is an integer",
         [](DetectionTuningDraft& d) { d.edit(DetectionNumeric::skyReserve, 25.4); }, true,
         R"({"detection":{"sky_reserve":25}})"},
        {"durations snapped to the step",
         [](DetectionTuningDraft& d) {
             // 0.76 is expected as 0.8, which is the snapping; 12 is expected as 10.0, so that
             // value is also held to an upper limit.
             d.edit(DetectionNumeric::minTrackDurationS, 0.76);
             d.edit(DetectionNumeric::momentSilenceS, 12);
         },
         true, R"({"detection":{"min_track_duration_s":0.8,"moment_silence_s":10.0}})"},
        {"an edit back to the engine's value",
         [](DetectionTuningDraft& d) {
             // The first edit differs from the observed 1.5 and the second returns to it, so what
             // counts is the difference from the engine's value and not that an edit took place.
             d.edit(DetectionNumeric::maxGapS, 2.0);
             d.edit(DetectionNumeric::maxGapS, 1.5);
         },
         true, nullptr},
        {"every switch",
         [](DetectionTuningDraft& d) {
             for (DetectionSwitch value : DetectionSwitches::allCases) {
                 d.edit(value, false);
             }
         },
         true,
         R"({"detection":{"protect_slow_lights":false,"detect_fixed_points":false,"detect_dark_objects":false}})"},
    };
    const SettingScope scope{"prof_local", 3, "cam1"};
    for (const Case& c : cases) {
        // A new draft for each row, so that neither an edit nor a pending request carries over
        // into the next one.
        DetectionTuningDraft draft;
        draft.observe(engineValues());
        c.prepare(draft);
        const std::optional<DetectionTuningRequest> request =
            draft.begin(scope, true, std::nullopt, c.groundEditable);
        if (c.body == nullptr) {
            // When begin gives no request it must leave nothing pending either; the continue then
            // keeps the empty optional from being dereferenced below.
            EXPECT_FALSE(request) << c.what;
            EXPECT_FALSE(draft.isPending()) << c.what;
            continue;
        }
        ASSERT_TRUE(request) << c.what;
        // Both sides are parsed, so key order and spacing do not matter, but number types do:
        // Boost.JSON holds 25 as an integer and 25.0 as a double and does not treat them as equal.
        EXPECT_EQ(boost::json::parse(orvane::records::encode(request->patch).value()),
                  boost::json::parse(c.body))
            << c.what << ": " << orvane::records::encode(request->patch).value();
        EXPECT_EQ(draft.pendingID, request->id) << c.what;
    }
}

TEST(TuningDraftBodies, AnEngineValueOutsideTheRangeIsNotSentUnlessEdited) {
    DetectionTuningDraft draft;
    DetectionSettings settings = engineValues();
    settings.floorGround = 5;
    settings.skyReserve = 25;
    draft.observe(settings);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::floorGround).draft, 5) << "held as the engine sent it";
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::skyReserve).effective, 25.0);
    EXPECT_EQ(draft.dirtyCount(), 0);
    // The edit asks for the same 5 the engine sent, yet the body below carries 10.0, the lower
    // limit, and 10.0 differs from 5. skyReserve stays at its observed 25 and is left out.
    draft.edit(DetectionNumeric::floorGround, 5);
    const std::optional<DetectionTuningRequest> request =
        draft.begin(SettingScope{"p", 1, std::nullopt}, true, std::nullopt, true);
    ASSERT_TRUE(request) << "an edit of it is clamped into the range, so it changed";
    EXPECT_EQ(boost::json::parse(orvane::records::encode(request->patch).value()),
              boost::json::parse(R"({"detection":{"floor_ground":10.0}})"));
}
