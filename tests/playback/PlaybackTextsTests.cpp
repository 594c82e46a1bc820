// The texts of the event playback view: the subtitle, the marker and reason texts with their
// colours and warning badges, the no-track explanation, the geometry problem, the byte count and
// the provenance rows.

#include "playback/PlaybackTexts.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvane::playback::PlaybackTexts {
namespace {

using presentation::Theme;

// Compares the Portuguese texts with what the view should say, down to the decimal comma and the
// dash for an unusable number, so a change of wording has to be made here as well. Most tests run
// a table of inputs and expected texts through one function; colours are checked against the
// theme's own values. Long explanations are matched by their opening words only. This helper's
// events name cam1 as their source and have no start, which the subtitle test adds where it needs
// one.
records::Event event(const std::string& id, std::optional<std::string> label = std::nullopt) {
    records::Event e;
    e.id = id;
    e.label = std::move(label);
    e.sourceId = "cam1";
    return e;
}

// An empty label counts as a missing one: the event falls back to its id and the source to cam1.
// The camera part is left out when no source is given, even though the event names one, and also
// when there is no event.
TEST(PlaybackTexts, SubtitleJoinsNameCameraAndCaptureTime) {
    records::Source named;
    named.id = "cam1";
    named.label = "Telhado";
    records::Source unnamed;
    unnamed.id = "cam1";
    unnamed.label = "";
    records::Event timed = event("evt_1", "Meteoro");
    timed.start = records::TimeRef{};
    timed.start->captureUtc = "2024-05-01T12:00:00Z";
    // Has a start, but only a position in the media. That is not a capture time, so the subtitle
    // must say that none was recorded.
    records::Event noCapture = event("evt_1", "");
    noCapture.start = records::TimeRef{};
    noCapture.start->mediaPtsS = 3;
    // Built with the same formatter the records use, so the expectation does not fix a date format
    // or time zone here.
    const std::string at = "Captura (hora local) " + records::Formatters::utc("2024-05-01T12:00:00Z");
    struct Case {
        std::optional<records::Event> event;
        std::optional<records::Source> source;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, named, "evt_x \u2022 sem hora de captura registrada"},
        {timed, named, "Meteoro \u2022 Telhado \u2022 " + at},
        {timed, unnamed, "Meteoro \u2022 cam1 \u2022 " + at},
        {noCapture, std::nullopt, "evt_1 \u2022 sem hora de captura registrada"},
        {event("evt_1"), std::nullopt, "evt_1 \u2022 sem hora de captura registrada"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(subtitle("evt_x", c.event, c.source), c.expected);
    }
}

TEST(PlaybackTexts, MarkerTextsColoursAndWarnings) {
    // A default observation is enough, because no expected text quotes a value from it.
    player::ReplayObservation o;
    struct Case {
        player::ReplayMarker marker;
        std::string text;
        QColor color;
        std::optional<std::string> warning;
    };
    // The orange markers are the ones that carry a badge. Before the first and after the last
    // measurement nothing is wrong, so those use the secondary colour and give no warning.
    const Case cases[] = {
        {player::ReplayMarker::measured(o), "Medida neste quadro", Theme::cyan(), std::nullopt},
        {player::ReplayMarker::repeatedFrame(o), "Quadro repetido: última medição, sem medição nova",
         Theme::orange(), "QUADRO REPETIDO"},
        {player::ReplayMarker::unavailable(records::ReplayUnavailable::beyondFrameMap),
         reasonText(records::ReplayUnavailable::beyondFrameMap), Theme::orange(),
         "SEM SINCRONIA COM A GRAVAÇÃO"},
        {player::ReplayMarker::noMeasurement(), "Sem medição neste quadro", Theme::orange(),
         "SEM MEDIÇÃO NESTE QUADRO"},
        {player::ReplayMarker::beforeFirst(), "Antes da primeira medição", Theme::textSecondary(),
         std::nullopt},
        {player::ReplayMarker::afterLast(), "Depois da última medição", Theme::textSecondary(), std::nullopt},
    };
    for (const Case& c : cases) {
        // The extra parentheses are required: the preprocessor would otherwise split the macro's
        // arguments at the comma inside the braces.
        EXPECT_EQ(markerLabel(c.marker), (ColouredText{c.text, c.color})) << c.text;
        EXPECT_EQ(markerWarning(c.marker), c.warning) << c.text;
    }
    // The unavailable row above takes its expected text from reasonText itself and so cannot catch
    // a change of wording; the literals here do that for two of the reasons.
    EXPECT_EQ(reasonText(records::ReplayUnavailable::clipUnavailable),
              "Ainda não há clipe salvo para este evento.");
    // Compares two reasons with each other: they must read the same, whatever the wording is.
    EXPECT_EQ(reasonText(records::ReplayUnavailable::noFrameMap),
              reasonText(records::ReplayUnavailable::frameMapMissing));
    EXPECT_EQ(reasonText(records::ReplayUnavailable::badFrameMap),
              reasonText(records::ReplayUnavailable::frameMapUnreadable));
    EXPECT_EQ(reasonText(records::ReplayUnavailable::unknown),
              "Não há informação suficiente para sincronizar as medições com este vídeo.");
}

TEST(PlaybackTexts, NoTrackExplanationPrefersTheManualText) {
    records::Event manual = event("e");
    manual.manual = true;
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with these words.
    EXPECT_EQ(noTrackExplanation(manual, true).rfind("Marcação manual:", 0), 0u)
        << "even with loaded, empty tracks";
    EXPECT_EQ(noTrackExplanation(event("e"), true).rfind("Este evento não tem medições", 0), 0u);
    EXPECT_EQ(noTrackExplanation(std::nullopt, true).rfind("Este evento não tem medições", 0), 0u);
    EXPECT_EQ(noTrackExplanation(event("e"), false), "Carregando as medições deste evento…");
}

TEST(PlaybackTexts, GeometryProblemNamesBothSizesOnlyBeyondTwoPercent) {
    // The video's size comes first and the measured image's second. Each has its own text when
    // missing, because the video's size is still awaited while the other is simply not known.
    EXPECT_EQ(geometryProblem(std::nullopt, QSizeF(1920, 1080)),
              "Aguardando as dimensões do vídeo para posicionar a marcação.");
    EXPECT_EQ(geometryProblem(QSizeF(1920, 1080), std::nullopt),
              "As dimensões da imagem em que as medições foram feitas não são conhecidas: a marcação não é "
              "desenhada.");
    // The sizes differ but both are 16:9, and only the proportions count.
    EXPECT_EQ(geometryProblem(QSizeF(1280, 720), QSizeF(1920, 1080)), std::nullopt);
    // Exactly 2 % of the larger ratio still passes; 2.1 % does not.
    EXPECT_EQ(geometryProblem(QSizeF(100, 100), QSizeF(98, 100)), std::nullopt);
    // The ratio is judged on the full value, 0.979, while the message cuts 97.9 to 97. The
    // measured size is named first, the reverse of the argument order.
    EXPECT_EQ(
        geometryProblem(QSizeF(100, 100), QSizeF(97.9, 100)),
        "A imagem medida (97×100) e o vídeo salvo (100×100) têm proporções diferentes: a marcação não é "
        "desenhada.");
    EXPECT_EQ(
        geometryProblem(QSizeF(1920, 1080), QSizeF(1440.9, 1080)),
        "A imagem medida (1440×1080) e o vídeo salvo (1920×1080) têm proporções diferentes: a marcação não "
        "é desenhada.");
    // Cuts toward zero; rounding down would give -4.
    EXPECT_EQ(wholeNumber(-3.7), "-3");
    // Neither infinity nor 1e300 fits an integer, and converting such a double is undefined in
    // C++, so both must be caught before the cast and shown as a dash.
    EXPECT_EQ(wholeNumber(std::numeric_limits<double>::infinity()), "—");
    EXPECT_EQ(wholeNumber(1e300), "—");
}

// Two neighbouring frames never read the same position, whatever the frame rate.
TEST(PlaybackTexts, AFrameStepReadsAPositionItsNeighbourDoesNot) {
    struct Case {
        double fps;
        double at;
        const char* said;
        const char* next;
    };
    // The number of decimals follows the frame length: one at 5 and 10 fps, two at 25, 30 and 60,
    // three at 120. At 60 fps the second frame lies at 0.0167 s and reads 00,02; with one decimal
    // it would read the same as the first. Values are rounded, not cut, and 3.96 plus one frame at
    // 25 fps carries into the next second.
    const Case cases[] = {
        {25, 4.2, "00:00:04,20", "00:00:04,24"},       {25, 3.96, "00:00:03,96", "00:00:04,00"},
        {30, 4.2333333, "00:00:04,23", "00:00:04,27"}, {60, 0, "00:00:00,00", "00:00:00,02"},
        {120, 1, "00:00:01,000", "00:00:01,008"},      {5, 4.2, "00:00:04,2", "00:00:04,4"},
        {10, 3600.5, "01:00:00,5", "01:00:00,6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(PlaybackTexts::stepPosition(c.at, c.fps), c.said);
        EXPECT_EQ(PlaybackTexts::stepPosition(c.at + 1 / c.fps, c.fps), c.next);
    }
    // A NaN position must read exactly as a missing time does.
    EXPECT_EQ(PlaybackTexts::stepPosition(std::numeric_limits<double>::quiet_NaN(), 25),
              records::Formatters::mediaTime(std::nullopt));
}

TEST(PlaybackTexts, ByteCountInTheFileStyle) {
    // Units go by 1000, not 1024. KB shows no decimals, so 1499 reads 1 KB; MB shows up to one and
    // GB up to two, as in 12,3 MB and 3,46 GB. Trailing zeros are dropped, and zero and a single
    // byte have forms of their own.
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {12'345'678, "12,3 MB"},
        {1'000'000, "1 MB"},
        {3'456'000'000, "3,46 GB"},
        {2'000'000'000'000, "2 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(byteCount(bytes), text) << bytes;
    }
}

TEST(PlaybackTexts, ProvenanceRows) {
    records::RecordingStatus degraded;
    degraded.state = "degraded";
    records::RecordingStatus degradedWithMessage = degraded;
    degradedWithMessage.message = "disco cheio";
    // A clip still being prepared with nothing but a size: its row shows 2,5 MB, the fidelity
    // stays unknown, and the degraded row may still appear.
    records::ClipInfo sized;
    sized.state = "preparing";
    sized.bytes = 2'500'000;
    records::ClipInfo full;
    full.state = "saved";
    full.fidelity = "reencoded_frames";
    full.preRollS = 2;
    // A value that is present but not finite keeps its row and shows a dash; the row does not
    // disappear.
    full.postRollS = std::numeric_limits<double>::infinity();
    full.fps = 29.97;
    full.bytes = 999;
    records::ReplayMetadata frame;
    // The fraction is there to show that the width is cut to 1920, not rounded to 1921.
    frame.measurementFrame = records::ReplayMeasurementFrame{1920.6, 1080, "clip_video"};
    // A width of 0 drops the whole measurement row, although the height and the source are known.
    records::ReplayMetadata zeroWidth;
    zeroWidth.measurementFrame = records::ReplayMeasurementFrame{0, 1080, "clip_video"};
    records::ReplayMetadata noSource;
    noSource.measurementFrame = records::ReplayMeasurementFrame{1280, 720, std::nullopt};

    const std::string current = "Gravação degradada no motor agora: ";
    struct Case {
        const char* what;
        std::optional<records::ClipInfo> clip;
        std::optional<records::ReplayMetadata> metadata;
        std::optional<records::RecordingStatus> recording;
        Provenance expected;
    };
    // The expected values go by position: fidelity, seconds before, seconds after, rate, size,
    // measurement frame and degraded recording. An empty pair of braces means that the row is not
    // shown.
    const Case cases[] = {
        {"no clip record", std::nullopt, std::nullopt, std::nullopt, {"Fidelidade do clipe não informada"}},
        {"no clip, degraded without a message",
         std::nullopt,
         std::nullopt,
         degraded,
         {"Fidelidade do clipe não informada",
          {},
          {},
          {},
          {},
          {},
          current + "novos clipes recusados; a captura continua."}},
        {"only a size, degraded with a message",
         sized,
         zeroWidth,
         degradedWithMessage,
         {"Fidelidade do clipe não informada", {}, {}, {}, "2,5 MB", {}, current + "disco cheio"}},
        {"a saved clip never shows the degraded row",
         full,
         frame,
         degraded,
         {"Regravado a taxa fixa a partir dos instantes reais",
          "Antes: 2 s",
          "Depois: —",
          "29,97 q/s",
          "999 bytes",
          "Medições em 1920×1080 px (quadro do próprio clipe)",
          {}}},
        {"no source for the measurement frame",
         std::nullopt,
         noSource,
         std::nullopt,
         {"Fidelidade do clipe não informada",
          {},
          {},
          {},
          {},
          "Medições em 1280×720 px (origem não informada)",
          {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(provenance(c.clip, c.metadata ? &*c.metadata : nullptr, c.recording), c.expected) << c.what;
    }
    // A partial clip suppresses the degraded row just as a saved one does.
    records::ClipInfo partial = full;
    partial.state = "partial";
    EXPECT_FALSE(provenance(partial, nullptr, degraded).degraded);
    // A clip record without a byte count shows a dash for the size, while no clip record at all
    // leaves the size row out.
    records::ClipInfo noBytes;
    EXPECT_EQ(provenance(noBytes, nullptr, std::nullopt).size, "—");
}

} // namespace
} // namespace orvane::playback::PlaybackTexts
