// The detection-tuning draft on its own: snapping, readbacks, the request it hands out and how its
// answer or failure settles it.

#include "app-model/DetectionTuningDraft.h"
#include "records/Coding.h"

#include <boost/json/parse.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace orvane::app;
using orvane::records::DetectionSettings;

namespace {

// The two scopes differ only in their last member, which is enough for an answer given under one
// to be refused under the other.
const SettingScope scopeA{"prof_local", 1, "cam1"};
const SettingScope scopeB{"prof_local", 1, "cam2"};

// What a fresh engine reports for the five numbers and three switches.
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

// A draft that has already had one readback. The tests that edit start here, because a value the
// engine has not reported takes no edit.
DetectionTuningDraft reportedDraft() {
    DetectionTuningDraft draft;
    draft.observe(engineValues());
    return draft;
}

// Parsing the encoded patch lets the tests compare JSON by content, so the order in which the
// encoder writes the keys does not matter.
boost::json::value patchJSON(const DetectionTuningRequest& request) {
    return boost::json::parse(orvane::records::encode(request.patch).value());
}

} // namespace

// Drafts start at the standards so there is something to show, while the effective values stay
// empty until the engine reports. With nothing reported there is nothing to differ from, so
// begin() has no request to hand out even though sending is allowed.
TEST(DetectionTuningDraft, AFreshDraftHoldsTheStandardsUnreportedAndOffersNothing) {
    DetectionTuningDraft draft;
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::floorGround).draft, 30);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::skyReserve).draft, 20);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::minTrackDurationS).draft, 0.7);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 1.5);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::momentSilenceS).draft, 3.0);
    for (DetectionSwitch value : DetectionSwitches::allCases) {
        EXPECT_TRUE(draft.switches.at(value).draft);
        EXPECT_FALSE(draft.switches.at(value).effective);
    }
    draft.edit(DetectionNumeric::maxGapS, 2.0);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 1.5) << "an unreported value takes no edit";
    EXPECT_EQ(draft.dirtyCount(), 0);
    EXPECT_FALSE(draft.begin(scopeA, true, std::nullopt, true));
    EXPECT_FALSE(draft.isPending());
}

TEST(DetectionTuningDraft, EditsSnapToTheRangeAndStep) {
    struct Case {
        DetectionNumeric value;
        double typed;
        double expected;
    };
    // Values are rounded to the step, halves going up, and held within the range. For the ground
    // floor 33.5 becomes 34, 9 is raised to 10 and 72 is lowered to 60. The shortest track moves
    // in tenths: 0.25 becomes 0.3, and 0.04 ends at the lower limit of 0.1.
    const Case cases[] = {
        {DetectionNumeric::floorGround, 33.5, 34},        {DetectionNumeric::floorGround, 9, 10},
        {DetectionNumeric::floorGround, 72, 60},          {DetectionNumeric::minTrackDurationS, 0.76, 0.8},
        {DetectionNumeric::minTrackDurationS, 0.25, 0.3}, {DetectionNumeric::minTrackDurationS, 0.04, 0.1},
        {DetectionNumeric::momentSilenceS, 0.44, 0.5},    {DetectionNumeric::maxGapS, 5.04, 5},
        {DetectionNumeric::skyReserve, 40.6, 40},
    };
    for (const Case& c : cases) {
        DetectionTuningDraft draft = reportedDraft();
        draft.edit(c.value, c.typed);
        // Steps of a tenth have no exact binary form, so the comparison allows for the last bits
        // of the rounding.
        EXPECT_DOUBLE_EQ(draft.numeric.at(c.value).draft, c.expected)
            << DetectionNumerics::rawValue(c.value) << " " << c.typed;
    }
    // Neither value can be snapped to a step, so each edit must leave the draft as it was, at the
    // reported 1.5, instead of moving it to an end of the range.
    DetectionTuningDraft draft = reportedDraft();
    draft.edit(DetectionNumeric::maxGapS, std::numeric_limits<double>::quiet_NaN());
    draft.edit(DetectionNumeric::maxGapS, std::numeric_limits<double>::infinity());
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 1.5)
        << "a number that is not finite is ignored";
}

TEST(DetectionTuningDraft, ReadbacksCarryUneditedDraftsAndKeepEditedOnes) {
    DetectionTuningDraft draft = reportedDraft();
    draft.edit(DetectionNumeric::maxGapS, 2.3);
    // Three fields change at once to tell the cases apart: one the operator has edited, one left
    // alone, and one whose new value lies outside the range that edits are held to.
    DetectionSettings later = engineValues();
    later.maxGapS = 1.8;
    later.momentSilenceS = 4.0;
    later.floorGround = 5; // outside the range: held as sent, not changed by it
    draft.observe(later);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).effective, 1.8);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 2.3) << "the operator's edit survives";
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::momentSilenceS).draft, 4.0) << "an unedited value follows";
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::floorGround).draft, 5);
    // Only the gap counts, with a draft of 2.3 against the engine's 1.8. The floor's 5 is out of
    // range but equals its engine value, so it is no change.
    EXPECT_EQ(draft.dirtyCount(), 1);

    // Losing the readback clears the engine values but not the drafts. The count falls to 0
    // because a draft is dirty only against a known engine value; the edit itself is still there.
    draft.observe(std::nullopt);
    EXPECT_FALSE(draft.numeric.at(DetectionNumeric::maxGapS).effective);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 2.3) << "no readback changes no draft";
    EXPECT_EQ(draft.dirtyCount(), 0);
}

TEST(DetectionTuningDraft, BeginSendsOnlyTheChangedValuesUnderTheScope) {
    DetectionTuningDraft draft = reportedDraft();
    draft.edit(DetectionNumeric::floorGround, 35);
    draft.edit(DetectionNumeric::skyReserve, 25);
    draft.edit(DetectionSwitch::detectDarkObjects, false);

    // Without ground tuning the floor is neither counted as applicable nor sent.
    EXPECT_TRUE(draft.hasChanges(false));
    // Three values were edited, but the last argument says the ground floor cannot be tuned, so
    // the patch carries two. Unchanged values are left out as well, so the request cannot
    // overwrite them in the engine.
    std::optional<DetectionTuningRequest> request = draft.begin(scopeA, true, std::nullopt, false);
    ASSERT_TRUE(request);
    EXPECT_EQ(patchJSON(*request), boost::json::parse(R"({"detection":{"detect_dark_objects":false,
                                                                        "sky_reserve":25}})"));
    EXPECT_EQ(request->numericFields, std::set<DetectionNumeric>{DetectionNumeric::skyReserve});
    EXPECT_EQ(request->scope, scopeA);
    EXPECT_EQ(draft.pendingID, request->id);
    // The in-flight mark holds the scope the value was sent under, not a mere yes or no. The floor
    // has none, since it was edited but not sent.
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::skyReserve).inFlight, scopeA);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::skyReserve).requested, 25);
    EXPECT_FALSE(draft.numeric.at(DetectionNumeric::floorGround).inFlight);

    // While pending nothing moves: no second request, no edit, restore or discard.
    draft.edit(DetectionNumeric::maxGapS, 3);
    // Both calls would move drafts if they were let through: restoring would take the floor from
    // 35 to 30, and discarding would take it back to the reported 30 too. The floor still at 35
    // below shows that neither did.
    draft.restoreDefaults(true);
    draft.discardChanges();
    EXPECT_FALSE(draft.begin(scopeA, true, std::nullopt, true));
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 1.5);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::floorGround).draft, 35);

    // A readback meanwhile only refreshes the engine value of what is in flight.
    DetectionSettings meanwhile = engineValues();
    // The engine value goes from 20 to 22 while 25 is on its way. The draft must stay at 25, the
    // value whose answer is awaited.
    meanwhile.skyReserve = 22;
    draft.observe(meanwhile);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::skyReserve).effective, 22);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::skyReserve).draft, 25);
}

// A refusal before sending differs from a failure after it: the draft keeps the operator's 2.0 so
// it can be applied again later, and only the failure text is added. No request is left pending.
TEST(DetectionTuningDraft, ARefusedBeginMarksTheChangedValuesAndKeepsThem) {
    DetectionTuningDraft draft = reportedDraft();
    draft.edit(DetectionNumeric::maxGapS, 2.0);
    EXPECT_FALSE(draft.begin(scopeA, false, "Sem conexão com o motor: nada é enviado.", true));
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).failure,
              "Sem conexão com o motor: nada é enviado.");
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 2.0);
    EXPECT_FALSE(draft.isPending());
    EXPECT_FALSE(draft.numeric.at(DetectionNumeric::momentSilenceS).failure) << "unchanged values stay clean";

    // When the caller gives no reason the default text is used, and it replaces the failure left
    // by the earlier attempt.
    EXPECT_FALSE(draft.begin(scopeA, false, std::nullopt, true));
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).failure, DetectionTuningDraft::defaultRefusal);
}

TEST(DetectionTuningDraft, AcceptSettlesWithTheEngineAnswer) {
    DetectionTuningDraft draft = reportedDraft();
    draft.edit(DetectionNumeric::maxGapS, 2.3);
    draft.edit(DetectionNumeric::momentSilenceS, 5);
    const DetectionTuningRequest request = *draft.begin(scopeA, true, std::nullopt, true);

    // The answer covers three cases at once: a sent value confirmed differently, a sent value
    // missing from the answer, and a value that was never sent.
    DetectionSettings answer = engineValues();
    answer.maxGapS = 2.0;             // confirmed with another value
    answer.momentSilenceS.reset();    // not confirmed at all
    answer.detectFixedPoints = false; // changed elsewhere, not in the request
    EXPECT_TRUE(draft.accept(answer, request, scopeA));
    EXPECT_FALSE(draft.isPending());
    const AppliedSetting<double>& gap = draft.numeric.at(DetectionNumeric::maxGapS);
    EXPECT_EQ(gap.effective, 2.0);
    EXPECT_EQ(gap.draft, 2.0);
    // The engine's 2.0 wins over the 2.3 that was asked for. Both numbers are kept, so the
    // difference can still be told after the request has settled.
    EXPECT_EQ(gap.accepted, 2.0);
    EXPECT_EQ(gap.requested, 2.3);
    const AppliedSetting<double>& silence = draft.numeric.at(DetectionNumeric::momentSilenceS);
    // A missing confirmation is not taken as success: nothing is recorded as accepted, and the
    // draft falls from 5 to the 3.0 reported before the request.
    EXPECT_TRUE(silence.readbackMissing);
    EXPECT_FALSE(silence.accepted);
    EXPECT_EQ(silence.draft, 3.0) << "back to the last known engine value";
    EXPECT_FALSE(draft.switches.at(DetectionSwitch::detectFixedPoints).draft)
        << "the observe rule for the rest";
}

// An answer or failure settles the draft only if its request is the pending one and the current
// scope is the one it was sent under. Either mismatch alone is enough to refuse it.
TEST(DetectionTuningDraft, FailAndForeignAnswers) {
    DetectionTuningDraft draft = reportedDraft();
    draft.edit(DetectionNumeric::maxGapS, 2.3);
    const DetectionTuningRequest request = *draft.begin(scopeA, true, std::nullopt, true);

    DetectionTuningRequest other = request;
    other.id = QUuid::createUuid();
    // A full copy, so that the comparison below covers every value and the pending request: a
    // refused answer must leave no trace at all.
    const DetectionTuningDraft before = draft;
    EXPECT_FALSE(draft.accept(engineValues(), other, scopeA)) << "another request's answer";
    EXPECT_FALSE(draft.fail("x", request, scopeB)) << "the active source changed meanwhile";
    EXPECT_FALSE(draft.accept(engineValues(), request, scopeB));
    EXPECT_EQ(draft, before);

    EXPECT_TRUE(draft.fail("Falha ao gravar", request, scopeA));
    const AppliedSetting<double>& gap = draft.numeric.at(DetectionNumeric::maxGapS);
    EXPECT_EQ(gap.failure, "Falha ao gravar");
    // Unlike a refused begin, a failed request puts the draft back to the engine's 1.5. The 2.3
    // that was tried survives only as the requested value.
    EXPECT_EQ(gap.draft, 1.5);
    EXPECT_EQ(gap.requested, 2.3);
    EXPECT_FALSE(gap.inFlight);
    EXPECT_FALSE(draft.isPending());
    // The failure ended the request, so a late answer to the same one finds nothing pending and is
    // turned away.
    EXPECT_FALSE(draft.accept(engineValues(), request, scopeA)) << "settled once";
}

TEST(DetectionTuningDraft, AStaleRequestEndsAndTheValuesCanBeSentAgain) {
    DetectionTuningDraft draft = reportedDraft();
    draft.edit(DetectionNumeric::maxGapS, 2.3);
    ASSERT_TRUE(draft.begin(scopeA, true, std::nullopt, true));
    EXPECT_FALSE(draft.endStaleRequest(scopeA)) << "still current";
    // Only the middle member of the scope differs, 2 instead of 1, and that already makes the
    // request stale. The draft then returns to the engine's 1.5, so the operator's 2.3 has to be
    // entered again.
    EXPECT_TRUE(draft.endStaleRequest(SettingScope{"prof_local", 2, "cam1"}));
    EXPECT_FALSE(draft.isPending());
    EXPECT_FALSE(draft.numeric.at(DetectionNumeric::maxGapS).inFlight);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 1.5);
}

TEST(DetectionTuningDraft, RestoreLeavesTheGroundFloorAloneUnlessEditable) {
    DetectionTuningDraft draft;
    // Each tuned value differs from its standard, so a restored draft can be told from one that
    // was left alone.
    DetectionSettings tuned = engineValues();
    tuned.floorGround = 40;
    tuned.maxGapS = 2.5;
    tuned.detectFixedPoints = false;
    draft.observe(tuned);
    draft.restoreDefaults(false);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::floorGround).draft, 40);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 1.5);
    EXPECT_TRUE(draft.switches.at(DetectionSwitch::detectFixedPoints).draft);
    // Restoring moves only the drafts. The engine still reports 2.5, which is why discarding
    // brings the gap back from 1.5 to 2.5.
    draft.discardChanges();
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 2.5);
    draft.restoreDefaults(true);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::floorGround).draft, 30);
}

// Durations take a decimal comma and the unit, the floor is a bare number, and a value that is not
// finite reads as unavailable instead of being printed.
TEST(DetectionTuningDraft, ValuesReadInPortuguese) {
    EXPECT_EQ(DetectionNumerics::format(DetectionNumeric::floorGround, 30), "30");
    EXPECT_EQ(DetectionNumerics::format(DetectionNumeric::minTrackDurationS, 0.7), "0,7 s");
    EXPECT_EQ(DetectionNumerics::format(DetectionNumeric::maxGapS, std::numeric_limits<double>::infinity()),
              "Indisponível");
}
