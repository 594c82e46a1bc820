// The profile card's texts: which track is its event's primary object, which hypothesis and whose
// features it shows, and the appearance, shape, size, trajectory and secondary rows.

#include "events/ObjectProfileContent.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvane;
using events::ObjectProfileContent;

namespace {

// The id is the same for all, since the rules under test look only at the tracks and the state. An
// event without a state counts as finished; "active" is what marks an open one in these tests.
records::Event profileEvent(std::optional<std::string> primary,
                            std::optional<std::vector<std::string>> tracks,
                            std::optional<std::string> state = std::nullopt) {
    records::Event e;
    e.id = "evt";
    e.primaryTrackId = std::move(primary);
    e.trackIds = std::move(tracks);
    e.state = std::move(state);
    return e;
}

records::Hypothesis hypothesis(std::string kind, std::string strength,
                               std::optional<std::string> source = {}) {
    records::Hypothesis h;
    h.kind = std::move(kind);
    h.strength = std::move(strength);
    h.source = std::move(source);
    return h;
}

// The duration serves as a tag: the tests give each owner its own number and read it back to learn
// whose features were chosen.
records::TrackFeatures withDuration(double seconds) {
    records::TrackFeatures f;
    f.durationS = seconds;
    return f;
}

records::Track track(std::string id, std::optional<records::TrackFeatures> features = {}) {
    records::Track t;
    t.id = std::move(id);
    t.features = std::move(features);
    return t;
}

} // namespace

// With no event, any track is its own primary object, even when none is given. With an event, its
// named primary decides; without a name, a sole track takes the role, while two tracks leave
// nobody in it.
TEST(ObjectProfileContentRules, PrimaryTrack) {
    struct Case {
        std::optional<records::Event> event;
        std::optional<std::string> track;
        bool primary;
    };
    using Ids = std::vector<std::string>;
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, true},
        {std::nullopt, "t1", true},
        {profileEvent("t1", Ids{"t1", "t2"}), std::nullopt, false},
        {profileEvent("t1", Ids{"t1", "t2"}), "t1", true},
        {profileEvent("t1", Ids{"t1", "t2"}), "t2", false},
        {profileEvent(std::nullopt, Ids{"t1"}), "t1", true},
        {profileEvent(std::nullopt, Ids{"t1"}), "t2", false},
        {profileEvent(std::nullopt, Ids{"t1", "t2"}), "t1", false},
        {profileEvent(std::nullopt, Ids{"t1", "t2"}), "t2", false},
        {profileEvent(std::nullopt, std::nullopt), "t1", false},
    };
    // The index goes into the failure message because the rows have no names; it counts from 0.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ObjectProfileContent::isPrimary(cases[i].event, cases[i].track), cases[i].primary)
            << "case " << i;
    }
}

TEST(ObjectProfileContentRules, HypothesisOnlyForThePrimaryTrackOfAFinishedEvent) {
    records::Event finished = profileEvent("t1", std::vector<std::string>{"t1", "t2"});
    // The expected "meteoro" stands last in the list, so taking simply the first hypothesis would
    // fail. It is also the only one of strength "moderada".
    finished.hypotheses = std::vector{hypothesis("avião", "fraca", "llm"), hypothesis("satélite", "fraca"),
                                      hypothesis("meteoro", "moderada")};
    EXPECT_EQ(ObjectProfileContent::hypothesis(finished, "t1")->kind, "meteoro");
    EXPECT_EQ(ObjectProfileContent::hypothesis(finished, "t2"), std::nullopt);
    // Differs from the finished event in its state alone, so the hypothesis vanishes only because
    // the event is still open.
    records::Event open = finished;
    open.state = "active";
    EXPECT_EQ(ObjectProfileContent::hypothesis(open, "t1"), std::nullopt);
    EXPECT_EQ(ObjectProfileContent::hypothesis(std::nullopt, "t1"), std::nullopt);
    records::Event none = profileEvent("t1", std::nullopt);
    EXPECT_EQ(ObjectProfileContent::hypothesis(none, "t1"), std::nullopt);
}

// Durations tell the owners apart: 9 is the event's, 1 is t1's and 2 is t2's. The event's features
// win only for the primary track of a finished event that has some; otherwise the track's own are
// used, and only when its id matches the one asked for.
TEST(ObjectProfileContentRules, FeaturesOfTheEventOrOfTheMatchingTrack) {
    records::Event finished = profileEvent("t1", std::vector<std::string>{"t1", "t2"});
    finished.features = withDuration(9);
    const records::Track t1 = track("t1", withDuration(1));
    const records::Track t2 = track("t2", withDuration(2));
    EXPECT_EQ(ObjectProfileContent::features(finished, t1, "t1")->durationS, 9);
    EXPECT_EQ(ObjectProfileContent::features(finished, t2, "t2")->durationS, 2);
    // An open event's primary track shows its own features.
    records::Event open = finished;
    open.state = "active";
    EXPECT_EQ(ObjectProfileContent::features(open, t1, "t1")->durationS, 1);
    // A finished event without features falls back to the track's; another track's id gives none.
    records::Event bare = profileEvent("t1", std::nullopt);
    EXPECT_EQ(ObjectProfileContent::features(bare, t1, "t1")->durationS, 1);
    // The track handed in is t2 while t1 is asked for. Showing t2's values under t1's name would
    // be wrong, so the answer is nothing.
    EXPECT_EQ(ObjectProfileContent::features(bare, t2, "t1"), std::nullopt);
    // Two tracks and no primary: nobody uses the event's features.
    records::Event shared = profileEvent(std::nullopt, std::vector<std::string>{"t1", "t2"});
    shared.features = withDuration(9);
    EXPECT_EQ(ObjectProfileContent::features(shared, t1, "t1")->durationS, 1);
}

TEST(ObjectProfileContentTexts, AppearanceAndShape) {
    records::TrackFeatures f;
    f.appearanceLabel = "  luz pontual \n";
    EXPECT_EQ(ObjectProfileContent::appearance(f, "escuro"), "luz pontual");
    // This label states that there is no shape to describe, so it is passed over like a missing
    // one and the polarity decides.
    f.appearanceLabel = "forma indisponível";
    EXPECT_EQ(ObjectProfileContent::appearance(f, "escuro"), "silhueta escura");
    EXPECT_EQ(ObjectProfileContent::appearance(std::nullopt, "claro"), "ponto claro");
    EXPECT_EQ(ObjectProfileContent::appearance(std::nullopt, "misto"), "contraste misto");
    // Polarity is compared exactly: a capital letter already makes the value unknown.
    EXPECT_EQ(ObjectProfileContent::appearance(std::nullopt, "Escuro"), "desconhecida");
    EXPECT_EQ(ObjectProfileContent::appearance(std::nullopt, std::nullopt), "desconhecida");

    EXPECT_EQ(ObjectProfileContent::shape(std::nullopt), "não resolvida");
    records::TrackFeatures s;
    EXPECT_EQ(ObjectProfileContent::shape(s), "não resolvida");
    s.shapeLabel = "   ";
    EXPECT_EQ(ObjectProfileContent::shape(s), "não resolvida");
    // The masculine form is brought to the card's own wording, so one state never reads in two
    // ways.
    s.shapeLabel = "não resolvido";
    EXPECT_EQ(ObjectProfileContent::shape(s), "não resolvida");
    s.shapeLabel = " alongada\n";
    EXPECT_EQ(ObjectProfileContent::shape(s), "alongada");
}

TEST(ObjectProfileContentTexts, SizeAndTrajectory) {
    records::TrackFeatures f;
    // Zero counts as not measured, so the box stands in: √(4 × 9) = 6, with a note that says where
    // the number comes from. A measured size, as the next one, ignores the box.
    f.apparentSizePx = 0;
    EXPECT_EQ(ObjectProfileContent::sizeText(f, 4, 9), "6 px (caixa medida)");
    f.apparentSizePx = 7.26;
    EXPECT_EQ(ObjectProfileContent::sizeText(f, 4, 9), "7,3 px");
    // A box side that is zero, missing or infinite gives no size at all, so the row can be left
    // out instead of showing a meaningless number.
    EXPECT_EQ(ObjectProfileContent::sizeText(std::nullopt, 4, 0), std::nullopt);
    EXPECT_EQ(ObjectProfileContent::sizeText(std::nullopt, 4, std::nullopt), std::nullopt);
    EXPECT_EQ(ObjectProfileContent::sizeText(std::nullopt, std::numeric_limits<double>::infinity(), 4),
              std::nullopt);

    EXPECT_EQ(ObjectProfileContent::trajectoryText(std::nullopt), std::nullopt);
    records::TrackFeatures t;
    EXPECT_EQ(ObjectProfileContent::trajectoryText(t), std::nullopt);
    // Linearity and heading stand exactly on their limits, 0.95 and 15° further down, or above
    // them; the values just below, 0.9499 and 14.9, show that each limit itself is included.
    t.linearityR2 = 0.95;
    t.headingChangeDeg = 20;
    t.meanSpeedPxS = 12;
    EXPECT_EQ(ObjectProfileContent::trajectoryText(t), "retilínea • mudança de rumo 20° • 12 px/s");
    t.linearityR2 = 0.9499;
    t.headingChangeDeg = 14.9;
    // A mean speed of zero adds no part, and neither does the small heading change, so only the
    // word for the linearity is left.
    t.meanSpeedPxS = 0;
    EXPECT_EQ(ObjectProfileContent::trajectoryText(t), "irregular");
    // Without a linearity value the path is called neither straight nor irregular, and the text
    // starts with the next part.
    t.linearityR2.reset();
    t.headingChangeDeg = 15;
    EXPECT_EQ(ObjectProfileContent::trajectoryText(t), "mudança de rumo 15°");
}

TEST(ObjectProfileContentTexts, SecondaryRowsInOrder) {
    EXPECT_TRUE(ObjectProfileContent::secondary(std::nullopt, std::nullopt, std::nullopt).empty());

    records::TrackFeatures f;
    // 2.25 is held exactly in binary and so is a true tie at one decimal; the expected text is
    // "2,2", not "2,3".
    f.durationS = 2.25;
    f.meanSpeedPxS = 12.34;
    f.pathLengthPx = 120.6;
    f.peakBrightness = 200.4;
    f.polarity = "claro";
    // Shown as a whole percentage, 0.256 becoming 26%, while the resolved fraction below stays a
    // plain decimal, 0,5.
    f.darkFraction = 0.256;
    f.shapeResolvedFraction = 0.5;
    f.shapeAspectRatio = 1.234;
    f.shapeVariation = 0.1;
    f.shapeMaxGapS = 0.4;
    // The leading space is kept in this row, unlike in shape(), which trims the same field.
    f.shapeLabel = " alongada";
    f.morphologyNote = "borda nítida";
    records::Track t = track("t1");
    t.observedRatio = 1;
    records::TrackObservation o;
    o.shapeStatus = "resolved";
    o.shapeEdgeWidthPx = 1.5;
    // The comparison covers order as well as text. Rows from the features come first, then the
    // track's observed share, then the contour and edge of the single observation.
    const std::vector<ObjectProfileContent::Row> expected{
        {"Duração", "2,2 s"},
        {"Vel. média", "12,3 px/s"},
        {"Percurso", "121 px"},
        {"Brilho de pico", "200"},
        {"Polaridade", "claro"},
        {"Fração escura", "26%"},
        {"Fração resolvida", "0,5"},
        {"Aspecto", "1,23"},
        {"Variação", "0,1"},
        {"Maior intervalo", "0,4 s"},
        {"Rótulo de forma", " alongada"},
        {"Nota", "borda nítida"},
        {"Observada", "100%"},
        {"Contorno", "resolved"},
        {"Borda", "1,5 px"},
    };
    EXPECT_EQ(ObjectProfileContent::secondary(f, t, o), expected);

    records::TrackFeatures sparse;
    // NaN and an empty label are both set values, yet neither may produce a row. The polarity is
    // there to show that the valid field beside them still does.
    sparse.durationS = std::numeric_limits<double>::quiet_NaN();
    sparse.shapeLabel = "";
    sparse.polarity = "escuro";
    EXPECT_EQ(ObjectProfileContent::secondary(sparse, std::nullopt, std::nullopt),
              (std::vector<ObjectProfileContent::Row>{{"Polaridade", "escuro"}}));
}
