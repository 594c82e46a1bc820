/*
 * Feeds plain values to the rule functions of the observe screen and its quick controls and
 * compares the texts, colours, counts and flags they return, with no widget, engine or event loop
 * involved. The rules with many inputs run over tables of cases, and the inputs are streamed into
 * the failure message so that a failing row can be told from the others. Two small builders make
 * records with a few fields set and the rest left as they default. One test depends on order: it
 * walks a single AppliedSetting through observe, edit, begin and fail, and each check rests on the
 * step before.
 */
#include "observe/ObserveRules.h"
#include "observe/QuickControlRules.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ObserveRules = orvane::observe::ObserveRules;
namespace QuickControlRules = orvane::observe::QuickControlRules;
using orvane::app::AppliedSetting;
using orvane::app::SettingScope;
using orvane::presentation::Theme;
using orvane::records::EngineState;
using orvane::records::Scene;
using orvane::records::SceneRegion;

namespace {

// Minutes run on past 59 and fractions are dropped, not rounded: 3599.99 is still 59:59, and
// 3725.5 is 62 minutes (3720 s) and 5 s, so 62:05. Negative zero counts as zero, while negative,
// infinite and NaN values give the placeholder. So does 1e19, which is more than a signed 64-bit
// integer can hold, so converting it to one would be undefined.
TEST(MediaClock, WritesMinutesAndSecondsWithoutHours) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {-0.5, "--:--"},    {-0.0, "00:00"},         {0, "00:00"},      {59.9, "00:59"},  {61, "01:01"},
        {3599.99, "59:59"}, {3600, "60:00"},         {3725.5, "62:05"}, {6000, "100:00"}, {inf, "--:--"},
        {-inf, "--:--"},    {std::nan(""), "--:--"}, {1e19, "--:--"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ObserveRules::mediaClock(c.seconds), c.text) << c.seconds;
    }
}

// An empty argument gives a state that exists but names no active source, which is a different
// input from having no state at all.
EngineState stateWithActive(std::optional<std::string> active) {
    EngineState state;
    state.activeSourceId = std::move(active);
    return state;
}

// The choice falls through in order: the engine's active source, then the local choice, then the
// empty string. A state without an active source falls through just as a missing state does.
TEST(SourcePicker, PrefersTheEngineActiveSourceOverTheLocalChoice) {
    EXPECT_EQ(ObserveRules::pickerSelection(std::nullopt, std::nullopt), "");
    EXPECT_EQ(ObserveRules::pickerSelection(std::nullopt, std::string("b")), "b");
    EXPECT_EQ(ObserveRules::pickerSelection(stateWithActive(std::nullopt), std::string("b")), "b");
    EXPECT_EQ(ObserveRules::pickerSelection(stateWithActive("a"), std::string("b")), "a");
}

// A non-empty value sets the local selection whatever the link says. Activation also needs a
// source other than the active one, a link and write access. The warning replaces the activation
// when write access is the one thing missing: "b" while connected and read-only warns, but "b"
// while disconnected and read-only does not.
TEST(SourcePicker, ActivatesOnlyANewSourceWhenConnectedAndWritable) {
    const std::optional<EngineState> activeA = stateWithActive("a");
    const struct {
        std::string value;
        bool connected;
        bool readOnly;
        bool setsSelection;
        bool activates;
        bool warnsReadOnly;
    } cases[] = {
        {"", true, false, false, false, false},  // "Nenhuma fonte" changes nothing
        {"a", true, false, true, false, false},  // already active: only the local choice
        {"b", true, false, true, true, false},   // a new source
        {"b", false, false, true, false, false}, // not connected: the choice stays local
        {"b", true, true, true, false, true},    // read-only: local, and told why nothing changes
        {"a", true, true, true, false, false},   // read-only, already active: nothing to tell
        {"b", false, true, true, false, false},  // read-only, not connected: the link is the reason
    };
    for (const auto& c : cases) {
        const ObserveRules::PickerChoice choice =
            ObserveRules::pickerChoice(c.value, activeA, c.connected, c.readOnly);
        EXPECT_EQ(choice.setSelection, c.setsSelection) << c.value << c.connected << c.readOnly;
        EXPECT_EQ(choice.activate, c.activates) << c.value << c.connected << c.readOnly;
        EXPECT_EQ(choice.warnReadOnly, c.warnsReadOnly) << c.value << c.connected << c.readOnly;
    }
    // Without an engine state there is no active source for "a" to equal, so it counts as new and
    // is activated.
    EXPECT_TRUE(ObserveRules::pickerChoice("a", std::nullopt, true, false).activate);
}

// Every region gets the same id, so a rule that counted distinct ids would report 1 for the scene
// of three below.
SceneRegion region(std::optional<std::string> kind, std::optional<bool> enabled) {
    SceneRegion r;
    r.id = "r";
    r.kind = std::move(kind);
    r.enabled = enabled;
    return r;
}

TEST(AreaCounts, BadgeCountsEveryRegionOfTheCurrentLoadedScene) {
    std::map<std::string, Scene> scenes;
    const auto scene = [](std::string id, std::optional<std::vector<SceneRegion>> regions) {
        Scene s;
        s.id = std::move(id);
        s.regions = std::move(regions);
        return s;
    };
    // A scene with an empty list and one whose list is absent are both kept in the map, because
    // each has to give no count at all rather than 0. The third scene mixes an enabled, a disabled
    // and an unspecified region, and all three are counted.
    scenes["empty"] = scene("empty", std::vector<SceneRegion>{});
    scenes["none"] = scene("none", std::nullopt);
    scenes["three"] = scene("three", std::vector<SceneRegion>{region("sky", true), region("terrain", false),
                                                              region(std::nullopt, std::nullopt)});
    EXPECT_EQ(ObserveRules::areasCount(std::nullopt, scenes), std::nullopt);
    EXPECT_EQ(ObserveRules::areasCount(std::string("missing"), scenes), std::nullopt);
    EXPECT_EQ(ObserveRules::areasCount(std::string("empty"), scenes), std::nullopt);
    EXPECT_EQ(ObserveRules::areasCount(std::string("none"), scenes), std::nullopt);
    EXPECT_EQ(ObserveRules::areasCount(std::string("three"), scenes), 3);
}

// A missing enabled flag counts as enabled, and any kind other than sky counts as ground. Of the
// two sky regions one is off, which leaves 1. Ground takes the region without a kind, the enabled
// terrain and the enabled "exclude", which makes 3; the last terrain is off.
TEST(AreaCounts, SkyAndGroundCountEnabledRegionsWithAMissingKindAsGround) {
    const std::vector<SceneRegion> regions{
        region("sky", std::nullopt), region("sky", false),    region(std::nullopt, std::nullopt),
        region("terrain", true),     region("exclude", true), region("terrain", false),
    };
    EXPECT_EQ(QuickControlRules::skyCount(regions), 1);
    EXPECT_EQ(QuickControlRules::groundCount(regions), 3);
    EXPECT_EQ(QuickControlRules::skyCount({}), 0);
    EXPECT_EQ(QuickControlRules::areaCountText(0), "nada marcado");
    EXPECT_EQ(QuickControlRules::areaCountText(1), "1 área");
    EXPECT_EQ(QuickControlRules::areaCountText(3), "3 áreas");
}

TEST(Scoreboard, ShowsEachReadoutOnlyWhileItsValueExists) {
    EXPECT_EQ(ObserveRules::trackBadgeText(1), "1 TRILHA");
    EXPECT_EQ(ObserveRules::trackBadgeText(2), "2 TRILHAS");
    EXPECT_EQ(ObserveRules::trackBadgeAccessibility(1), "1 trilha ativa");
    EXPECT_EQ(ObserveRules::trackBadgeAccessibility(2), "2 trilhas ativas");

    // A track count of 0 is treated like a missing value, so the scoreboard has nothing to show.
    const ObserveRules::Scoreboard empty = ObserveRules::scoreboard(0, std::nullopt, std::nullopt);
    EXPECT_FALSE(empty.measuredTracks || empty.fps || empty.frame || empty.mediaClock);

    // A seq of -1 leaves the frame readout out but does not hide the other values: 29.84 is
    // written with one decimal and a comma, and 61.4 s of media becomes 01:01.
    orvane::connection::PreviewFrame noSeq;
    noSeq.seq = -1;
    noSeq.mediaPts = 61.4;
    const ObserveRules::Scoreboard board = ObserveRules::scoreboard(2, 29.84, noSeq);
    EXPECT_EQ(board.measuredTracks, 2);
    EXPECT_EQ(board.fps, "29,8 q/s");
    EXPECT_EQ(board.frame, std::nullopt);
    EXPECT_EQ(board.mediaClock, "01:01");

    // 0 is a valid frame number, so a test for a positive seq would wrongly drop the first
    // picture.
    orvane::connection::PreviewFrame first;
    first.seq = 0;
    EXPECT_EQ(ObserveRules::scoreboard(0, std::nullopt, first).frame, "Q0");
    EXPECT_EQ(ObserveRules::scoreboard(0, std::nullopt, first).mediaClock, std::nullopt);
}

// The capture label says what is known now: the engine's capture only while it answers and accepts
// the profile; a refused token before a silence, and either before the last state it sent.
TEST(CaptureLabel, TellsTheReasonInForceBeforeTheLastCaptureState) {
    using Kind = orvane::app::Connection::Kind;
    EngineState live;
    live.capture = orvane::records::CaptureStatus{};
    live.capture->state = "live";
    // The expected text comes from Labels itself, so the test checks which reason wins and not how
    // the live state is worded.
    const std::string liveText =
        orvane::presentation::Labels::captureState(std::string("live"), std::nullopt).text;
    struct Case {
        Kind link;
        bool answering;
        bool refused;
        std::string text;
    };
    // The rows fix the precedence. A link that is not connected wins over a refused token, and a
    // refused token wins over silence, as the connected row with answering false and refused true
    // shows.
    const Case cases[] = {
        {Kind::connected, true, false, liveText},
        {Kind::connected, false, false, "Motor não responde"},
        {Kind::connected, true, true, "Token recusado"},
        {Kind::connected, false, true, "Token recusado"},
        {Kind::disconnected, true, true, "Motor não conectado"},
        {Kind::connecting, true, false, "Conectando ao motor…"},
    };
    for (const Case& c : cases) {
        const orvane::presentation::StateLabel label =
            ObserveRules::knownCaptureLabel(c.link, live, c.answering, c.refused);
        EXPECT_EQ(label.text, c.text) << static_cast<int>(c.link) << c.answering << c.refused;
    }
    EXPECT_EQ(ObserveRules::knownCaptureLabel(Kind::connected, live, true, true).color, Theme::red());
}

// Beside the switch, the recorder's last word is shown only while the engine still answers the
// profile; a link that is down, silent or refused leaves it unknown.
TEST(RecordingQuickControl, TheRecorderStateIsUnknownWhileTheEngineIsNotCurrent) {
    // The second argument says whether the engine's word is current. When it is false the stored
    // "armed" is withheld and the colour goes gray; when it is true but there is no state at all,
    // the recorder is reported as inactive rather than unknown.
    EngineState state;
    state.recording = orvane::records::RecordingStatus{};
    state.recording->state = "armed";
    EXPECT_EQ(QuickControlRules::recorderState(state, true).text, "Gravação pronta");
    EXPECT_EQ(QuickControlRules::recorderState(state, true).color, Theme::green());
    EXPECT_EQ(QuickControlRules::recorderState(state, false).text, "Gravação: estado desconhecido.");
    EXPECT_EQ(QuickControlRules::recorderState(state, false).color, Theme::gray());
    EXPECT_EQ(QuickControlRules::recorderState(std::nullopt, true).text, "Gravação inativa");
}

TEST(RecordingQuickControl, FollowsTheAppliedSettingCycle) {
    // The true given here is just a starting value. Until observe reports the engine's own value
    // there is nothing confirmed to state or to compare the draft with.
    AppliedSetting<bool> setting(true);
    // Before the engine's value is known: no status, nothing to apply.
    auto r = QuickControlRules::recording(setting, true, false);
    EXPECT_TRUE(r.switchEnabled);
    EXPECT_FALSE(r.applyEnabled);
    EXPECT_EQ(r.status, std::nullopt);

    setting.observe(true); // settled
    r = QuickControlRules::recording(setting, true, false);
    EXPECT_FALSE(r.applyEnabled);
    EXPECT_EQ(r.status, "Clipes habilitados no motor");
    EXPECT_EQ(r.statusColor, Theme::textSecondary());

    setting.edit(false); // edited: the status still shows the confirmed value
    r = QuickControlRules::recording(setting, true, false);
    EXPECT_TRUE(r.applyEnabled);
    EXPECT_EQ(r.status, "Clipes habilitados no motor");
    // The edited draft is still pending here, so applyEnabled would be true but for the flag under
    // test. Either flag alone blocks both the switch and the button.
    EXPECT_FALSE(QuickControlRules::recording(setting, false, false).applyEnabled);
    EXPECT_FALSE(QuickControlRules::recording(setting, false, false).switchEnabled);
    EXPECT_FALSE(QuickControlRules::recording(setting, true, true).applyEnabled);
    EXPECT_FALSE(QuickControlRules::recording(setting, true, true).switchEnabled);

    const SettingScope scope{"local", 1, "src"};
    // The later steps need a write under way, so the test stops here if begin refuses to start
    // one.
    ASSERT_TRUE(setting.begin(scope, true, std::nullopt)); // waiting
    r = QuickControlRules::recording(setting, true, false);
    EXPECT_FALSE(r.switchEnabled);
    EXPECT_FALSE(r.applyEnabled);
    EXPECT_EQ(r.status, "Aguardando confirmação do motor…");
    EXPECT_EQ(r.statusColor, Theme::cyan());

    // After the refusal there is nothing left to apply, and the message given to fail takes the
    // status slot where the confirmed value stood.
    setting.fail("recusado", scope, scope); // refused: draft back, failure shown in orange
    r = QuickControlRules::recording(setting, true, false);
    EXPECT_FALSE(r.applyEnabled);
    EXPECT_EQ(r.status, "recusado");
    EXPECT_EQ(r.statusColor, Theme::orange());
}

} // namespace
