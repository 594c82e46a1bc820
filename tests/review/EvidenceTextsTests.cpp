/*
 * Checks the Portuguese text that EvidenceTexts builds for reviewing an event: measurement rows,
 * time reference, scene matches, primary track and region line. Each test fills plain records or
 * decodes small JSON values, calls static EvidenceTexts functions and compares the returned
 * strings, kinds and colours. Where wording or colour belongs to presentation, most expectations
 * call Labels or Theme instead of repeating it. The tests share no state apart from a lookup
 * helper, so they can run in any order.
 */
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Coding.h"
#include "review/EvidenceTexts.h"

#include <gtest/gtest.h>

namespace orvane::review {
namespace {

using presentation::Theme;
using Kind = MeasurementLine::Kind;

// Finds a row by its label and returns the first match. Captions and warnings are skipped, so
// their text can't satisfy a row check. A missing row yields "<absent>", which lets a table expect
// absence with the same string comparison as a value.
std::string valueOf(const std::vector<MeasurementLine>& lines, const std::string& key) {
    for (const MeasurementLine& line : lines) {
        if (line.kind == Kind::row && line.key == key) {
            return line.text;
        }
    }
    return "<absent>";
}

TEST(EvidenceTexts, MeasurementRows) {
    records::TrackFeatures f;
    // Values are picked to exercise rounding and the decimal comma: 12.34 becomes "12,3 s", 311.6
    // becomes "312 px", 0.987 becomes "0,99". 25.25 is an exact tie in binary and is expected as
    // "25,2", so rounding half up would fail here.
    f.durationS = 12.34;
    f.pathLengthPx = 311.6;
    f.meanSpeedPxS = 25.25;
    f.peakBrightness = 201.4;
    f.linearityR2 = 0.987;
    f.headingDeg = 92.4;
    f.meanSkyRatio = -0.2;
    // One label with its expected text when the flag passed to measurementLines is true and when
    // it is false.
    struct Case {
        const char* key;
        std::string measured;
        std::string unmeasured;
    };
    const Case cases[] = {
        {"Duração", "12,3 s", "12,3 s"},
        {"Percurso", "312 px", "Não medido"},
        {"Vel. na imagem", "25,2 px/s", "Não medido"},
        {"Brilho de pico", "201", "Não medido"},
        {"Linearidade R²", "0,99", "0,99"},
        {"Rumo (imagem)", "92°", "92°"},
        {"Intermitência", "—", "—"},
        {"Alongamento", "—", "—"},
        {"Razão azul-vermelho do entorno", "-0,2", "-0,2"},
        {"Fundo local", "<absent>", "<absent>"},
        {"Tamanho aparente", "<absent>", "<absent>"},
        {"Observada", "<absent>", "<absent>"},
    };
    const std::vector<MeasurementLine> measured = EvidenceTexts::measurementLines(f, true, std::nullopt);
    // Same features with the flag off: path length, image speed and peak brightness must read "Não
    // medido" even though f holds numbers for them, while duration, linearity and heading keep
    // their values. With no track passed, "Observada" is absent in both runs.
    const std::vector<MeasurementLine> unmeasured = EvidenceTexts::measurementLines(f, false, std::nullopt);
    for (const Case& c : cases) {
        EXPECT_EQ(valueOf(measured, c.key), c.measured) << c.key;
        EXPECT_EQ(valueOf(unmeasured, c.key), c.unmeasured) << c.key;
    }
    // The eight rows always shown come first, in order.
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < 8; ++i) {
        keys.push_back(measured[i].key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"Duração", "Percurso", "Vel. na imagem", "Linearidade R²",
                                        "Rumo (imagem)", "Intermitência", "Brilho de pico", "Alongamento"}));
    // The sky ratio carries its caption.
    ASSERT_EQ(measured.size(), 10u);
    // Ten lines are the eight fixed rows, the sky ratio row at index 8 and its caption at index 9.
    // The size assertion ends the test on a mismatch, so this index is in range.
    EXPECT_EQ(measured[9].kind, Kind::caption);
}

TEST(EvidenceTexts, ConditionalRowsAndCaptions) {
    records::TrackFeatures f;
    // A whole number of seconds drops its decimal: 12.0 gives "12 s", not "12,0 s".
    f.durationS = 12.0;
    f.polarity = "escuro";
    f.darkFraction = 0.25;
    // Zero background, sharpness of -1 and a zero sky ratio must each leave their row out. For the
    // sky ratio it is zero that hides the row, not the sign, as -0.2 is shown in the previous
    // test.
    f.meanLocalBackground = 0;
    f.apparentSizePx = 3.25;
    f.meanEdgeSharpness = -1;
    f.meanSkyRatio = 0;
    f.morphologyNote = "";
    f.imageSpeedNote = "";
    records::Track primary;
    primary.id = "trk_1";
    primary.observedRatio = 0.8;
    primary.nEvaluated = 40;
    primary.windowTruncated = true;
    const std::vector<MeasurementLine> lines = EvidenceTexts::measurementLines(f, true, primary);
    EXPECT_EQ(valueOf(lines, "Duração"), "12 s");
    EXPECT_EQ(valueOf(lines, "Polaridade"), "Escuro (25% escuras)");
    EXPECT_EQ(valueOf(lines, "Fundo local"), "<absent>");
    EXPECT_EQ(valueOf(lines, "Tamanho aparente"), "3,2 px");
    EXPECT_EQ(valueOf(lines, "Nitidez de borda"), "<absent>");
    EXPECT_EQ(valueOf(lines, "Razão azul-vermelho do entorno"), "<absent>");
    EXPECT_EQ(valueOf(lines, "Observada"), "80% dos quadros avaliados (40)");

    // Skips the eight fixed rows so that only the conditional lines are compared, by kind and
    // order.
    std::vector<MeasurementLine> tail(lines.begin() + 8, lines.end());
    // Asks the vocabulary whether a caption exists, so the expected sequence follows Labels
    // whether or not "escuro" has one.
    const std::optional<std::string> polarityCaption = presentation::Labels::polarityCaption("escuro");
    std::vector<Kind> kinds;
    for (const MeasurementLine& line : tail) {
        kinds.push_back(line.kind);
    }
    // Polarity (and its caption when the vocabulary has one), size, the empty speed note (shown even
    // when empty; an empty morphology note is not), observed ratio, truncation warning.
    std::vector<Kind> expected = {Kind::row};
    if (polarityCaption) {
        expected.push_back(Kind::caption);
    }
    expected.insert(expected.end(), {Kind::row, Kind::caption, Kind::row, Kind::warning});
    EXPECT_EQ(kinds, expected);
}

TEST(EvidenceTexts, Capitalized) {
    EXPECT_EQ(EvidenceTexts::capitalized("escuro"), "Escuro");
    // Each word gets a capital and the rest is lowered, so "PONTO" becomes "Ponto". The accented
    // case below needs Unicode-aware casing, since "é" takes more than one byte in UTF-8.
    EXPECT_EQ(EvidenceTexts::capitalized("PONTO claro"), "Ponto Claro");
    EXPECT_EQ(EvidenceTexts::capitalized("ébano"), "Ébano");
}

TEST(EvidenceTexts, TimeReference) {
    records::TimeRef start;
    // Without a capture time there is no reference to show at all.
    EXPECT_FALSE(EvidenceTexts::timeReference(start));
    start.captureUtc = "2025-05-01T12:00:00Z";
    start.captureUtcUncertaintyS = 0.5;
    start.timeOrigin = "wallclock_receipt";
    std::optional<TimeReferenceLines> lines = EvidenceTexts::timeReference(start);
    ASSERT_TRUE(lines);
    // Orange here comes from the receipt origin, since the uncertainty is known. The next two
    // steps separate the causes: a known uncertainty with "engine_clock" gives the secondary
    // colour, and removing the uncertainty brings orange back.
    EXPECT_EQ(lines->color, Theme::orange());
    EXPECT_TRUE(lines->line.ends_with(" • ± 0,5 s")) << lines->line;
    EXPECT_EQ(lines->receiptNote, "Hora de recepção (atraso desconhecido); não é hora de captura.");

    start.timeOrigin = "engine_clock";
    lines = EvidenceTexts::timeReference(start);
    EXPECT_EQ(lines->color, Theme::textSecondary());
    EXPECT_FALSE(lines->receiptNote);

    start.captureUtcUncertaintyS = std::nullopt;
    lines = EvidenceTexts::timeReference(start);
    EXPECT_EQ(lines->color, Theme::orange());
    EXPECT_TRUE(lines->line.ends_with(" • incerteza desconhecida")) << lines->line;
}

TEST(EvidenceTexts, SceneLearningAndContextMatches) {
    records::PatternMatch unnamed;
    records::PatternMatch named;
    named.label = "Poste";
    // Unnamed matches are skipped but the prefix stays, trailing space included. Repeated names
    // are kept, as the next check shows.
    EXPECT_EQ(EvidenceTexts::sceneLearningLine({unnamed}), "Aprendizado desta cena: ");
    EXPECT_EQ(EvidenceTexts::sceneLearningLine({named, unnamed, named}),
              "Aprendizado desta cena: Poste, Poste");

    struct Case {
        const char* json;
        std::optional<std::string> chip;
        QColor color;
        std::string text;
    };
    const Case cases[] = {
        {R"({"summary": "Voo AZU", "confidence": "alta"})", "alta", Theme::cyan(), "Voo AZU"},
        {R"({"summary": "Voo B", "confidence": "moderada"})", "moderada", Theme::yellow(), "Voo B"},
        {R"({"summary": "Voo C", "confidence": "baixa"})", "baixa", Theme::orange(), "Voo C"},
        {R"({"summary": "Voo D", "confidence": 3})", std::nullopt, QColor(), "Voo D"},
    };
    for (const Case& c : cases) {
        const records::JSONValue match =
            records::decode<records::JSONValue>(std::string_view(c.json)).value();
        const ContextMatchRow row = EvidenceTexts::contextMatch(match);
        EXPECT_EQ(row.chip, c.chip) << c.json;
        // The colour is compared only when a chip is expected; the QColor() in the last case is
        // just a filler.
        if (c.chip) {
            EXPECT_EQ(row.chipColor, c.color) << c.json;
        }
        EXPECT_EQ(row.text, c.text) << c.json;
    }
    const records::JSONValue plain =
        records::decode<records::JSONValue>(std::string_view(R"("só texto")")).value();
    // A bare JSON string, or an object without a summary, falls back to the value's own display
    // text.
    EXPECT_FALSE(EvidenceTexts::contextMatch(plain).chip);
    EXPECT_EQ(EvidenceTexts::contextMatch(plain).text, plain.display());
    const records::JSONValue object =
        records::decode<records::JSONValue>(std::string_view(R"({"id": 7})")).value();
    EXPECT_EQ(EvidenceTexts::contextMatch(object).text, object.display());
}

TEST(EvidenceTexts, PrimaryTrackAndRegions) {
    records::Event event;
    event.id = "evt_1";
    event.primaryTrackId = "trk_missing";
    records::Track a;
    a.id = "trk_a";
    records::Track b;
    b.id = "trk_b";
    // An id that matches no track falls back to the first one, here "trk_a"; a matching id wins
    // over position. No tracks, or no event, gives no result.
    EXPECT_EQ(EvidenceTexts::primaryTrack(event, std::vector<records::Track>{a, b})->id, "trk_a");
    event.primaryTrackId = "trk_b";
    EXPECT_EQ(EvidenceTexts::primaryTrack(event, std::vector<records::Track>{a, b})->id, "trk_b");
    EXPECT_FALSE(EvidenceTexts::primaryTrack(event, std::vector<records::Track>{}));
    EXPECT_FALSE(EvidenceTexts::primaryTrack(std::nullopt, std::vector<records::Track>{a}));

    // An event without a qualification has no region line.
    EXPECT_FALSE(EvidenceTexts::regionLine(event));
    event.qualification = records::Qualification{};
    event.qualification->regionsContext =
        std::vector<records::RegionContext>{{"r1", "sky", std::nullopt}, {"r2", "terrain", std::nullopt}};
    event.regionsVersion = 3;
    const std::string line = *EvidenceTexts::regionLine(event);
    // Regions keep their stored order, joined by commas, with the regions version appended as
    // "(v3)".
    EXPECT_EQ(line, "Região da cena: " + presentation::Labels::regionKind("sky") + ", " +
                        presentation::Labels::regionKind("terrain") + " (v3)");
}

} // namespace
} // namespace orvane::review
