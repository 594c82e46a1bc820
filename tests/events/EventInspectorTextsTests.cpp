// What the inspector says about the selected track and event: the profile track, the texts, the
// duration, the measured-trajectory test and the values of its summary and tiles.

#include "events/EventInspectorFixture.h"
#include "events/EventInspectorTexts.h"
#include "events/EventParts.h"
#include "presentation/Labels.h"

#include <cmath>
#include <limits>

using namespace orvane;
using events::EventInspectorTexts;
using Texts = events::EventInspectorTexts;

namespace {

// The functions under test are static. Those that take textParts also read the model, while the
// others work from their arguments alone, so many cases need nothing but records built by hand.
class InspectorTexts : public orvane::testing::InspectorModel {};

// Appends the unit as a whole, so a character of several bytes is not split. A count of zero or
// less gives an empty string.
std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += unit;
    }
    return out;
}

} // namespace

// Outside the observe section the order is: the operator's choice for the event, its primary
// track, the first track it lists, then nothing. The cases below take these steps one at a time,
// and the parts are built again for each call after the model has changed.
TEST_F(InspectorTexts, TheProfileTrackFollowsTheLiveSelectionInObserveAndTheEventElsewhere) {
    records::Event primary = event("e1");
    primary.primaryTrackId = "t_main";
    // The primary track is listed second, so a result taken from the first entry would show up as
    // t_first.
    primary.trackIds = std::vector<std::string>{"t_first", "t_main"};
    records::Event firstOnly = event("e2");
    firstOnly.trackIds = std::vector<std::string>{"t_first"};
    records::Event bare = event("e3");
    model->catalog.events.set({primary, firstOnly, bare});

    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::event("e1"));
    EXPECT_EQ(Texts::profileTrackID(events::textParts(model->view())), "t_main");
    // A track selection resolves to its event, then to the event's primary track.
    model->navigation.selection.set(app::Selection::track("t_first"));
    EXPECT_EQ(Texts::selectedEvent(events::textParts(model->view()))->id, "e1");
    EXPECT_EQ(Texts::profileTrackID(events::textParts(model->view())), "t_main");
    model->navigation.selection.set(app::Selection::event("e2"));
    EXPECT_EQ(Texts::profileTrackID(events::textParts(model->view())), "t_first");
    model->navigation.selection.set(app::Selection::event("e3"));
    EXPECT_EQ(Texts::profileTrackID(events::textParts(model->view())), std::nullopt);
    // An event ID missing from the catalog gives no track, the same result as e3, which exists but
    // names none.
    model->navigation.selection.set(app::Selection::event("gone"));
    EXPECT_EQ(Texts::profileTrackID(events::textParts(model->view())), std::nullopt);
    // The track the operator chose in the event's review wins, also through a track selection.
    model->review.replayTrackChoice.set({{"e1", "t_first"}});
    model->navigation.selection.set(app::Selection::event("e1"));
    EXPECT_EQ(Texts::profileTrackID(events::textParts(model->view())), "t_first");
    // The choice is stored by event, not by track: t_main resolves to e1, and e1's choice is
    // t_first, so even selecting t_main itself yields t_first.
    model->navigation.selection.set(app::Selection::track("t_main"));
    EXPECT_EQ(Texts::profileTrackID(events::textParts(model->view())), "t_first");

    // On the observe screen the live selection decides, whatever event was inspected before.
    model->navigation.section.set(app::Section::observe);
    model->navigation.selection.set(app::Selection::track("t_live"));
    // t_live belongs to no event and is not among the live tracks either, so the ID has to come
    // straight from the selection.
    EXPECT_EQ(Texts::profileTrackID(events::textParts(model->view())), "t_live");
}

TEST_F(InspectorTexts, TheTrackIsTheLiveOneElseTheEventsRecordedTrackWithTheProfileID) {
    records::Event e = event("e1");
    e.primaryTrackId = "t1";
    e.trackIds = std::vector<std::string>{"t1", "t2"};
    model->catalog.events.set({e});
    // The recorded tracks are in the opposite order to the event's list, so the match must go by
    // ID: the profile track t1 is the second entry, with state "confirmed". A lookup by position
    // would return "lost".
    model->catalog.tracksByEvent.set({{"e1", {track("t2", "lost"), track("t1", "confirmed")}}});
    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::event("e1"));
    auto profile = Texts::profileTrackID(events::textParts(model->view()));
    EXPECT_EQ(Texts::selectedTrack(events::textParts(model->view()),
                                   Texts::selectedEvent(events::textParts(model->view())), profile)
                  ->state,
              "confirmed");

    // t2 now exists twice, live as "tentative" and recorded as "lost", so the state tells which of
    // them was returned.
    model->picture.liveTracks.set({track("t2", "tentative")});
    model->navigation.selection.set(app::Selection::track("t2"));
    // Selecting t2 still gives the profile ID t1, the primary track of e1. The expected
    // "tentative" therefore shows that the live track is matched by the selection and comes before
    // the recorded track with the profile ID, which would say "confirmed".
    profile = Texts::profileTrackID(events::textParts(model->view()));
    EXPECT_EQ(Texts::selectedTrack(events::textParts(model->view()),
                                   Texts::selectedEvent(events::textParts(model->view())), profile)
                  ->state,
              "tentative");
    // Without a recorded entry for the event there is no recorded track.
    model->picture.liveTracks.set({});
    // Both sources are emptied, while the selection and the profile ID stay as they were, so an ID
    // alone does not produce a track.
    model->catalog.tracksByEvent.set({});
    EXPECT_EQ(Texts::selectedTrack(events::textParts(model->view()),
                                   Texts::selectedEvent(events::textParts(model->view())), profile),
              std::nullopt);
}

TEST_F(InspectorTexts, ObservationAndEngineVerdictTexts) {
    // Both manual and active, to show that the manual mark is tested before the state.
    records::Event manualActive = event("m");
    manualActive.manual = true;
    manualActive.state = "active";
    records::Event active = event("a");
    active.state = "active";
    records::Event closed = event("c");
    closed.state = "closed";
    const records::Track tracked = track("t", "coasting");

    EXPECT_EQ(Texts::observationText(std::nullopt, manualActive), "Marcação manual");
    EXPECT_EQ(Texts::observationText(std::nullopt, active), "Evento em andamento");
    EXPECT_EQ(Texts::observationText(std::nullopt, closed), "Evento encerrado");
    EXPECT_EQ(Texts::observationText(std::nullopt, std::nullopt), "\u2014");
    // Here the track comes before the event: a closed event with a coasting track reads as
    // coasting. The verdict below uses the opposite order, with the hypothesis first, then the
    // event, then the track.
    EXPECT_EQ(Texts::observationText(tracked, closed), presentation::Labels::trackState("coasting"));

    // Without a hypothesis the event decides, whatever the track.
    EXPECT_EQ(Texts::engineVerdictText(std::nullopt, active, tracked), "Em andamento");
    EXPECT_EQ(Texts::engineVerdictText(std::nullopt, closed, tracked), "Indeterminada");
    EXPECT_EQ(Texts::engineVerdictText(std::nullopt, std::nullopt, std::nullopt), "\u2014");
    EXPECT_EQ(Texts::engineVerdictText(std::nullopt, std::nullopt, tracked),
              presentation::Labels::trackState("coasting"));
    records::Hypothesis hyp;
    hyp.kind = "aeronave";
    // The active event would give "Em andamento" and the track its own label, so this result can
    // only come from the hypothesis.
    EXPECT_EQ(Texts::engineVerdictText(hyp, active, tracked),
              presentation::Labels::hypothesisKind("aeronave"));
}

TEST_F(InspectorTexts, TheSummarySentence) {
    // Without an event: the last narrator line, or by the track's state.
    EXPECT_EQ(Texts::resumeText(events::textParts(model->view()), std::nullopt, std::nullopt), "\u2014");
    // Stays set for the rest of the test, so the rows below also show that a track's state or an
    // event takes precedence over the last narrator line.
    model->catalog.lastNarrator.set("Linha do narrador.");
    EXPECT_EQ(Texts::resumeText(events::textParts(model->view()), std::nullopt, std::nullopt),
              "Linha do narrador.");
    // "confirmed" and a missing state share one sentence.
    const struct {
        std::optional<std::string> state;
        const char* sentence;
    } tracks[] = {
        {"tentative", "Candidato em observação; ainda não confirmado como trilha."},
        {"coasting", "A trilha perdeu o alvo temporariamente e mantém a previsão."},
        {"lost", "A trilha foi perdida."},
        {"confirmed", "Uma luz está sendo acompanhada. Nenhum evento associado ainda."},
        {std::nullopt, "Uma luz está sendo acompanhada. Nenhum evento associado ainda."},
    };
    for (const auto& row : tracks) {
        EXPECT_EQ(Texts::resumeText(events::textParts(model->view()), track("t", row.state), std::nullopt),
                  row.sentence);
    }

    // The sentence is put together from two parts, the kind of movement and the state of the clip,
    // joined by a space.
    records::Event moving = event("e1");
    moving.state = "closed";
    moving.qualification = records::Qualification{};
    moving.qualification->kind = "moving";
    moving.clip = records::ClipInfo{};
    moving.clip->state = "saved";
    EXPECT_EQ(Texts::resumeText(events::textParts(model->view()), std::nullopt, moving),
              "Uma luz foi detectada em movimento. O clipe foi salvo.");

    // The kind is looked at first. "other" has no sentence of its own, so the manual flag supplies
    // one, and "vetoed_by_zone" adds nothing about the clip. With neither kind nor flag the text
    // is "Evento em andamento.", even though the event has no state.
    const struct {
        std::optional<std::string> kind;
        std::optional<bool> manual;
        std::optional<std::string> clip;
        const char* sentence;
    } fallbacks[] = {
        {"near_fixed",
         {},
         "preparing",
         "Uma luz quase fixa persistente está sendo acompanhada. O trecho está sendo gravado."},
        {"transient", {}, "partial", "Transitório breve detectado. O clipe foi salvo parcialmente."},
        {"manual", {}, "failed", "Evento marcado manualmente. A gravação do clipe falhou."},
        {"other", true, "vetoed_by_zone", "Evento marcado manualmente."},
        {std::nullopt, std::nullopt, std::nullopt, "Evento em andamento."},
    };
    for (const auto& row : fallbacks) {
        records::Event e = event("f");
        // A row without a kind leaves the whole qualification out, which is not the same as a
        // qualification without a kind. The clip is handled likewise.
        if (row.kind) {
            e.qualification = records::Qualification{};
            e.qualification->kind = row.kind;
        }
        e.manual = row.manual;
        if (row.clip) {
            e.clip = records::ClipInfo{};
            e.clip->state = row.clip;
        }
        EXPECT_EQ(Texts::resumeText(events::textParts(model->view()), std::nullopt, e), row.sentence);
    }

    // The reasons of the top hypothesis come before the fallback, the narrator line before both.
    records::Hypothesis hyp;
    // The reasons are joined with "; " and closed with a full stop, and they replace both parts of
    // the fallback, including the sentence about the clip.
    hyp.reasons = std::vector<std::string>{"A", "B"};
    moving.hypotheses = std::vector<records::Hypothesis>{hyp};
    EXPECT_EQ(Texts::resumeText(events::textParts(model->view()), std::nullopt, moving), "A; B.");
    // Stored under the event's ID, so it applies to e1 alone, unlike the last narrator line above.
    model->catalog.narratorByEvent.set({{"e1", "O narrador fala deste evento."}});
    EXPECT_EQ(Texts::resumeText(events::textParts(model->view()), std::nullopt, moving),
              "O narrador fala deste evento.");
}

TEST_F(InspectorTexts, DurationOfEventAndTrack) {
    records::Track live = track("t", "confirmed");
    live.features = records::TrackFeatures{};
    // Rounded to one decimal and written with a comma: 2.46 becomes "2,5 s".
    live.features->durationS = 2.46;
    EXPECT_EQ(Texts::durationValue(events::textParts(model->view()), live, std::nullopt), "2,5 s");

    // Has no features, so the duration is the last time minus the first: 4.0 - 4.0 = 0. Zero reads
    // as still running, not as "0,0 s".
    records::Track still = track("t");
    still.firstTime = at(4.0);
    still.lastTime = at(4.0);
    EXPECT_EQ(Texts::durationValue(events::textParts(model->view()), still, std::nullopt), "Em andamento");
    still.lastTime = at(3.0); // raised to 0
    EXPECT_EQ(Texts::durationValue(events::textParts(model->view()), still, std::nullopt), "Em andamento");
    // 7.25 - 4.0 = 3.25, which is exact in binary and so a true tie. It goes to the even digit and
    // gives "3,2 s"; rounding half up would give "3,3 s".
    still.lastTime = at(7.25);
    EXPECT_EQ(Texts::durationValue(events::textParts(model->view()), still, std::nullopt), "3,2 s");

    records::Track endless = track("t");
    endless.features = records::TrackFeatures{};
    // A duration that is not finite shows the dash, not the text for a running track.
    endless.features->durationS = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Texts::durationValue(events::textParts(model->view()), endless, std::nullopt), "\u2014");
    EXPECT_EQ(Texts::durationValue(events::textParts(model->view()), std::nullopt, std::nullopt), "\u2014");

    // An event with a duration speaks first; one without falls back to the track.
    records::Event measured = event("e");
    measured.durationS = 1.5;
    EXPECT_EQ(Texts::durationValue(events::textParts(model->view()), live, measured),
              model->durationText(measured));
    // The event carries no duration, so the track's 2.46 is used again.
    EXPECT_EQ(Texts::durationValue(events::textParts(model->view()), live, event("bare")), "2,5 s");
}

TEST_F(InspectorTexts, MeasuredTrajectory) {
    // Keeps a missing value apart from an empty one: nullopt means the field was not reported, an
    // empty vector that it was reported with nothing in it. The answers below depend on that
    // difference.
    auto with = [](std::optional<std::int64_t> n, std::optional<std::vector<std::vector<double>>> trail,
                   std::optional<std::vector<records::TrackObservation>> observations) {
        records::Track t = track("t");
        t.nObservations = n;
        t.trail = std::move(trail);
        t.observations = std::move(observations);
        return t;
    };
    const std::vector<std::vector<double>> points{{1, 2}};
    // With none of the three reported, the track itself counts as measured.
    EXPECT_TRUE(Texts::hasMeasuredTrajectory(with({}, {}, {}), std::nullopt));
    // A reported count outranks the trail: 0 gives false in spite of a point, and 3 in the next
    // case gives true in spite of an empty trail.
    EXPECT_FALSE(Texts::hasMeasuredTrajectory(with(0, points, {}), std::nullopt));
    // The empty vector has to be spelled out, since a bare {} would make the optional itself empty
    // and test another case.
    EXPECT_TRUE(Texts::hasMeasuredTrajectory(with(3, std::vector<std::vector<double>>{}, {}), std::nullopt));
    EXPECT_FALSE(
        Texts::hasMeasuredTrajectory(with({}, std::vector<std::vector<double>>{}, {}), std::nullopt));
    EXPECT_FALSE(
        Texts::hasMeasuredTrajectory(with({}, {}, std::vector<records::TrackObservation>{}), std::nullopt));

    // Without a track the event decides. It needs a primary track or at least one listed track; an
    // empty list counts the same as no list.
    EXPECT_FALSE(Texts::hasMeasuredTrajectory(std::nullopt, std::nullopt));
    EXPECT_FALSE(Texts::hasMeasuredTrajectory(std::nullopt, event("e")));
    records::Event listed = event("e");
    listed.trackIds = std::vector<std::string>{};
    EXPECT_FALSE(Texts::hasMeasuredTrajectory(std::nullopt, listed));
    listed.trackIds = std::vector<std::string>{"t"};
    EXPECT_TRUE(Texts::hasMeasuredTrajectory(std::nullopt, listed));
    records::Event primary = event("e");
    primary.primaryTrackId = "t";
    EXPECT_TRUE(Texts::hasMeasuredTrajectory(std::nullopt, primary));
}

TEST_F(InspectorTexts, PrimaryObjectAndTheFeaturesTheTilesRead) {
    records::Event e = event("e");
    e.trackIds = std::vector<std::string>{"only"};
    // With no event there is nothing to compare with, so the answer is true. An event without a
    // track ID gives false.
    EXPECT_TRUE(Texts::isPrimary(std::nullopt, std::nullopt));
    EXPECT_FALSE(Texts::isPrimary(e, std::nullopt));
    EXPECT_TRUE(Texts::isPrimary(e, "only"));
    // A single listed track is primary by itself, but two without a named primary leave it open,
    // so neither "only" nor a guess by position is accepted. Naming one then settles it.
    e.trackIds = std::vector<std::string>{"only", "other"};
    EXPECT_FALSE(Texts::isPrimary(e, "only"));
    e.primaryTrackId = "other";
    EXPECT_TRUE(Texts::isPrimary(e, "other"));

    // The speeds 1 and 2 serve as marks: the value returned tells whether the event's or the
    // track's features were used.
    records::TrackFeatures ofEvent;
    ofEvent.meanSpeedPxS = 1;
    records::TrackFeatures ofTrack;
    ofTrack.meanSpeedPxS = 2;
    e.features = ofEvent;
    records::Track t = track("other");
    t.features = ofTrack;
    EXPECT_EQ(Texts::features(e, t, "other")->meanSpeedPxS, 1); // the primary object: the event's
    e.state = "active";
    EXPECT_EQ(Texts::features(e, t, "other")->meanSpeedPxS, 2); // still measured: the track's
    e.state = "closed";
    // The track is renamed to match the ID asked for. Its features count only under that match,
    // which is why "someone" below gets nothing, neither from the track nor from the event.
    t.id = "only";
    EXPECT_EQ(Texts::features(e, t, "only")->meanSpeedPxS, 2); // not the primary object
    EXPECT_EQ(Texts::features(e, t, "someone"), std::nullopt); // the track does not count
}

// The limit is on characters as a reader sees them, and exactly 150 is still within it. Counting
// bytes or code points would offer more too early: 150 accented letters built from two code points
// make 300 code points and 450 bytes.
TEST_F(InspectorTexts, MoreIsOfferedAfter150UserPerceivedCharacters) {
    EXPECT_FALSE(Texts::offersMore(repeated("a", 150)));
    EXPECT_TRUE(Texts::offersMore(repeated("a", 151)));
    // "é" as e and a combining accent is one character of two code points.
    EXPECT_FALSE(Texts::offersMore(repeated("e\u0301", 150)));
    EXPECT_TRUE(Texts::offersMore(repeated("e\u0301", 151)));
    // A flag is one character of four bytes outside the basic plane.
    EXPECT_FALSE(Texts::offersMore(repeated("\U0001F1E7\U0001F1F7", 150)));
}

TEST_F(InspectorTexts, LimitationsCountOnceInKeyOrder) {
    records::Event e = event("e");
    // A repeated key, and keys out of order. Sorting goes by the key, not by the translated label:
    // "fast_replay" comes before "weak_signal", and the second "weak_signal" is dropped.
    e.limitations = std::vector<std::string>{"weak_signal", "fast_replay", "weak_signal"};
    EXPECT_EQ(Texts::limitationLabels(events::textParts(model->view()), e),
              (std::vector<std::string>{presentation::Labels::limitation("fast_replay"),
                                        presentation::Labels::limitation("weak_signal")}));
    EXPECT_TRUE(Texts::limitationLabels(events::textParts(model->view()), event("none")).empty());

    // Without an event, the engine's capture limitations.
    records::EngineState state;
    // The capture status is optional and has to be created before its limitations can be filled
    // in.
    state.capture = records::CaptureStatus{};
    state.capture->limitations = std::vector<std::string>{"no_capture_time"};
    model->link.state.set(state);
    EXPECT_EQ(Texts::limitationLabels(events::textParts(model->view()), std::nullopt),
              std::vector<std::string>{presentation::Labels::limitation("no_capture_time")});
}

TEST_F(InspectorTexts, SummaryFootLinesAndTileValues) {
    records::Event e = event("e");
    // No hypotheses means no line at all, rather than a sentence with an empty list.
    EXPECT_EQ(Texts::notExcludedLine(e), std::nullopt);
    records::Hypothesis hyp;
    hyp.notExcluded = std::vector<std::string>{"aeronave", "satelite"};
    e.hypotheses = std::vector<records::Hypothesis>{hyp};
    // The keys are printed as they are, joined with a comma, and not turned into labels.
    EXPECT_EQ(Texts::notExcludedLine(e), "Não excluído: aeronave, satelite.");
    e.patternMatches = std::vector<records::PatternMatch>{{"p1", std::nullopt}};
    EXPECT_EQ(Texts::patternLine(e), "Coincide com o aprendizado da cena: .");
    // p1 has no name, so it adds neither text nor a separator: three matches give the two names
    // "Poste, Antena".
    e.patternMatches->push_back({"p2", "Poste"});
    e.patternMatches->push_back({"p3", "Antena"});
    EXPECT_EQ(Texts::patternLine(e), "Coincide com o aprendizado da cena: Poste, Antena.");

    // The third argument is the number of decimals: 12.345 with one gives "12,3", and 200.4 with
    // none gives "200".
    EXPECT_EQ(Texts::measuredValue(true, 12.345, 1, "px/s"), "12,3 px/s");
    EXPECT_EQ(Texts::measuredValue(true, 200.4, 0, ""), "200");
    // The flag outranks the value, so even a usable 12.0 is withheld. With the flag set, a
    // missing, infinite or NaN value ends in the same text, so no such number reaches a tile.
    EXPECT_EQ(Texts::measuredValue(false, 12.0, 1, "px/s"), "Não medido");
    EXPECT_EQ(Texts::measuredValue(true, std::nullopt, 1, "px/s"), "Não medido");
    EXPECT_EQ(Texts::measuredValue(true, std::numeric_limits<double>::infinity(), 1, "px/s"), "Não medido");
    EXPECT_EQ(Texts::measuredValue(true, std::nan(""), 1, "px/s"), "Não medido");
}
