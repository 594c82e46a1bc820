/*
 * Checks how a position measured on one video frame is carried over to the image on screen, and
 * how the replay profile card follows from that. The geometry tests call ProfileGeometry directly
 * with small hand-made inputs. The card tests start from facts(), which joins the time map of
 * replayMap() with a synthetic track, then change a few facts and compare the fields of the card
 * returned. The frame shown is chosen by frameClipTime, which facts() leaves unset, so a test
 * about a given frame has to set it before asking for the card.
 */
#include "events/ObjectProfileContent.h"
#include "presentation/Theme.h"
#include "review/ProfileGeometry.h"
#include "review/ReplayProfileCard.h"

#include <gtest/gtest.h>

namespace orvane::review {
namespace {

using player::ReplayMarker;
using presentation::Theme;

// Each axis is scaled by image size over measurement size: 960 * 1280 / 1920 = 640 and 540 * 720 /
// 1080 = 360. An expected value of nullopt means that the position must be refused rather than
// clamped or guessed.
TEST(ProfileGeometry, KeyframeCentreScalesFromTheMeasurementFrame) {
    struct Case {
        const char* name;
        double x, y, w, h;
        QSize image;
        std::optional<QSizeF> measurement;
        std::optional<QPointF> expected;
    };
    // The shape test compares the two axis scales. For 1280x1024 they are 0.667 and 0.948, far
    // apart, so there is no centre. For 1280x730 they are 0.667 and 0.676, about 1.4 % apart, so
    // the centre stays and y uses its own scale: 540 * 730 / 1080 = 365. The point at x = 2000
    // lands at 1333, outside a 1280 wide image.
    const Case cases[] = {
        {"1920x1080 to 1280x720", 960, 540, 20, 20, {1280, 720}, QSizeF(1920, 1080), QPointF(640, 360)},
        {"1280x1024 differs in shape", 960, 540, 20, 20, {1280, 1024}, QSizeF(1920, 1080), std::nullopt},
        {"no measurement frame: scale 1", 100, 50, 10, 10, {640, 360}, std::nullopt, QPointF(100, 50)},
        {"within 2 %", 960, 540, 10, 10, {1280, 730}, QSizeF(1920, 1080), QPointF(640, 540 * 730.0 / 1080)},
        {"beyond the right edge", 2000, 540, 10, 10, {1280, 720}, QSizeF(1920, 1080), std::nullopt},
        {"zero-sized measurement", 10, 10, 4, 4, {1280, 720}, QSizeF(0, 1080), std::nullopt},
        {"empty image", 10, 10, 4, 4, {0, 0}, std::nullopt, std::nullopt},
        {"infinite position",
         std::numeric_limits<double>::infinity(),
         10,
         4,
         4,
         {1280, 720},
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QPointF> centre =
            ProfileGeometry::keyframeCentre(c.x, c.y, c.w, c.h, c.image, c.measurement);
        // Presence is compared first and ends the test on a mismatch, so the expected point is
        // read below only when it exists.
        ASSERT_EQ(centre.has_value(), c.expected.has_value()) << c.name;
        if (centre) {
            EXPECT_NEAR(centre->x(), c.expected->x(), 1e-9) << c.name;
            EXPECT_NEAR(centre->y(), c.expected->y(), 1e-9) << c.name;
        }
    }
}

// The replay's own measurement frame comes first, and the scene's calibration image size is the
// fallback, used only when its version equals the one the event was measured with.
TEST(ProfileGeometry, MeasurementSizeFromReplayDataElseTheMatchingCalibration) {
    records::Event event;
    event.id = "evt_1";
    event.calibrationVersion = 3;
    records::Scene scene;
    scene.id = "scn_1";
    scene.calibration = records::Calibration{};
    scene.calibration->version = 3;
    scene.calibration->imageWidth = 1280;
    scene.calibration->imageHeight = 720;
    records::ReplayMetadata replay;
    replay.measurementFrame = records::ReplayMeasurementFrame{1920.0, 1080.0, std::nullopt};

    EXPECT_EQ(ProfileGeometry::measurementSize(event, &replay, scene), QSizeF(1920, 1080));
    // One zero side makes the whole replay frame unusable, even though its width is still 1920.
    // Versions 3 and 3 match, so the calibration's 1280x720 takes over.
    replay.measurementFrame->height = 0.0;
    EXPECT_EQ(ProfileGeometry::measurementSize(event, &replay, scene), QSizeF(1280, 720));
    // Version 2 against calibration 3: the scene was calibrated differently for this event, so no
    // size is better than a wrong one.
    event.calibrationVersion = 2;
    EXPECT_EQ(ProfileGeometry::measurementSize(event, &replay, scene), std::nullopt);
    event.calibrationVersion = std::nullopt;
    scene.calibration->version = std::nullopt;
    EXPECT_EQ(ProfileGeometry::measurementSize(event, nullptr, scene), std::nullopt)
        << "two absent versions do not match";
}

// The tolerance is 0.6 of a frame's duration: 0.6 / 25 = 0.024 s and 0.6 / 10 = 0.06 s. A zero or
// negative rate gives the 25 fps value instead of a division by zero or a negative tolerance.
TEST(ProfileGeometry, ReplayToleranceFollowsTheFrameRate) {
    EXPECT_DOUBLE_EQ(ProfileGeometry::replayTolerance(25), 0.024);
    EXPECT_DOUBLE_EQ(ProfileGeometry::replayTolerance(10), 0.06);
    EXPECT_DOUBLE_EQ(ProfileGeometry::replayTolerance(0), 0.024);
    EXPECT_DOUBLE_EQ(ProfileGeometry::replayTolerance(-5), 0.024);
}

// A 25 fps clip of 50 frames, each showing source frame 100 + n at 10 + n/25 s; frame 10 repeats
// frame 9.
records::ReplayMetadata replayMap() {
    records::ReplayMetadata metadata;
    metadata.timeMap = records::ReplayTimeMap{};
    metadata.timeMap->kind = "frame_index";
    metadata.timeMap->fps = 25.0;
    std::vector<std::vector<double>> rows;
    for (int n = 0; n < 50; ++n) {
        // A row holds the clip frame, the source time, the repeat flag and the source frame. Row 9
        // is {9, 10.36, 0, 109}; row 10 is {10, 10.36, 1, -1}, with the time of row 9 and no
        // source frame of its own; row 11 goes on with {11, 10.44, 0, 111}.
        const bool duplicated = n == 10;
        rows.push_back({double(n), 10 + (duplicated ? 9 : n) / 25.0, duplicated ? 1.0 : 0.0,
                        duplicated ? -1.0 : 100.0 + n});
    }
    metadata.timeMap->frames = rows;
    metadata.measurementFrame = records::ReplayMeasurementFrame{1920.0, 1080.0, std::nullopt};
    return metadata;
}

// Builds a complete set of facts for a replay that can show a crop once a frame time is set. It
// returns by value, so a test may change its copy without touching the others.
ReplayCardFacts facts() {
    ReplayCardFacts f;
    f.event = records::Event{};
    f.event->id = "evt_1";
    f.event->label = "Evento";
    f.event->primaryTrackId = "trk_1";
    f.event->limitations = std::vector<std::string>{"low_fps"};
    records::ClipInfo clip;
    clip.state = "saved";
    f.event->clip = clip;
    f.timeline = std::make_shared<const player::ClipTimeline>(player::ClipTimeline::make(replayMap(), clip));
    // Observations at source frames 105...115 (times 10.2...10.6), all at (960, 540).
    std::vector<player::ReplayObservation> observations;
    // Time and sequence follow the same formula as the rows of replayMap(): sequence 105 at 10.2 s
    // is clip frame 5. If one of the two formulas changes, the observations no longer line up with
    // the frames.
    for (int seq = 105; seq <= 115; ++seq) {
        observations.push_back({10 + (seq - 100) / 25.0, seq, 960, 540, 12, 8});
    }
    f.replayTrack = std::make_shared<const player::TrackReplay>("trk_1", "Objeto A", observations, false);
    f.measurementSize = QSizeF(1920, 1080);
    ReplayPlayerFacts player;
    // The shown image is half the video's size on each side, while the video has the size of the
    // measurement frame. A position at (960, 540) must therefore come out at (480, 270).
    player.frameImage = QImage(960, 540, QImage::Format_RGB32);
    player.videoSize = QSize(1920, 1080);
    f.player = player;
    return f;
}

TEST(ReplayProfileCard, StatusColourAndCropByFrame) {
    struct Case {
        const char* name;
        double clipTime;
        const char* status;
        bool cyan;
        bool stale;
        bool crop;
    };
    // Clip times are written as frame / fps. Frame 6 shows source frame 106, inside the observed
    // 105 to 115. Frame 10 repeats frame 9, source 109, so it still has a position to crop but is
    // marked stale. Frames 1 and 40 show sources 101 and 140, on either side of the track.
    const Case cases[] = {
        {"measured", 6 / 25.0, "Neste quadro", true, false, true},
        {"repeated frame", 10 / 25.0, "Quadro repetido", false, true, true},
        {"before the first observation", 1 / 25.0, "Antes do objeto aparecer", false, false, false},
        {"after the last observation", 40 / 25.0, "Após a última observação", false, false, false},
    };
    for (const Case& c : cases) {
        ReplayCardFacts f = facts();
        f.player->frameClipTime = c.clipTime;
        const events::ObjectProfileCardInputs card = ReplayProfileCard::card(f);
        EXPECT_EQ(card.statusText.toStdString(), c.status) << c.name;
        EXPECT_EQ(card.statusColor, c.cyan ? Theme::cyan() : Theme::orange()) << c.name;
        EXPECT_EQ(card.isStale, c.stale) << c.name;
        EXPECT_EQ(card.centerInImage.has_value(), c.crop) << c.name;
        EXPECT_EQ(card.fullImage.has_value(), c.crop) << c.name;
        EXPECT_EQ(card.imageSize, QSizeF(960, 540)) << c.name << ": the frame's size even without a crop";
        EXPECT_EQ(card.identifier, QStringLiteral("Objeto A"));
        EXPECT_EQ(card.emptyMessage, QStringLiteral("Sem posição medida para ampliar neste quadro."));
        if (card.centerInImage) {
            EXPECT_EQ(*card.centerInImage, QPointF(480, 270)) << c.name;
        }
    }
}

TEST(ReplayProfileCard, TheCropIsCutFromTheWholeFrameAroundThePositionForEveryZoom) {
    // A whole frame whose every pixel tells where it lies.
    QImage pixels(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            // Red and green hold x and y modulo 256, and blue holds the two quotients. Pixel (700,
            // 300) gets red 188, green 44 and blue 2 * 16 + 1 = 33. As y / 256 stays below 16, no
            // two pixels share a colour, and a crop shifted by one pixel is noticed.
            pixels.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
        }
    }
    const auto whole = std::make_shared<const player::WholeFrame>(pixels);
    struct Case {
        const char* name;
        double x, y;
    };
    // The second position has fractions, and the third lies 3 pixels from the left edge and 2 from
    // the bottom, where a window centred on it would reach outside the frame.
    for (const Case& c : {Case{"in the middle", 960, 540}, Case{"off the middle", 700.5, 300.25},
                          Case{"by a corner", 3, 1078}}) {
        ReplayCardFacts f = facts();
        std::vector<player::ReplayObservation> observations;
        for (int seq = 105; seq <= 115; ++seq) {
            observations.push_back({10 + (seq - 100) / 25.0, seq, c.x, c.y, 12, 8});
        }
        f.replayTrack = std::make_shared<const player::TrackReplay>("trk_1", "Objeto A", observations, false);
        f.player->frameClipTime = 6 / 25.0;
        // With a whole frame present the card measures in its pixels instead of those of the
        // 960x540 image. The whole frame has the measurement size, so the scale is 1 and the
        // centre equals the observed position.
        f.player->wholeFrame = whole;
        const events::ObjectProfileCardInputs card = ReplayProfileCard::card(f);
        ASSERT_TRUE(card.centerInImage && card.fullImage) << c.name;
        EXPECT_EQ(card.imageSize, QSizeF(1920, 1080))
            << c.name << ": the whole frame's size, not the shown one's";
        EXPECT_EQ(*card.centerInImage, QPointF(c.x, c.y)) << c.name;
        EXPECT_LE(card.fullImage->width(), 129) << c.name << ": only the part around the position";
        EXPECT_LE(card.fullImage->height(), 129) << c.name;
        // The window is in whole-frame coordinates, while the card holds just a piece that begins
        // at imageOrigin. The piece must contain the window of each zoom, and subtracting the
        // origin finds the window inside it: with an origin of (900, 480), a window starting at
        // (930, 500) would be read from (30, 20).
        for (const events::ObjectZoom zoom : events::ObjectZooms::all()) {
            const std::optional<QRect> window =
                events::ObjectProfile::cropRect(*card.centerInImage, *card.imageSize, zoom);
            ASSERT_TRUE(window) << c.name;
            const QRect held = card.fullImage->rect().translated(card.imageOrigin);
            ASSERT_TRUE(held.contains(*window)) << c.name << " at zoom " << events::ObjectZooms::window(zoom);
            EXPECT_EQ(card.fullImage->copy(window->translated(-card.imageOrigin)), pixels.copy(*window))
                << c.name << " at zoom " << events::ObjectZooms::window(zoom);
        }
    }
}

TEST(ReplayProfileCard, RefusesAVideoOfAnotherShape) {
    ReplayCardFacts f = facts();
    f.player->frameClipTime = 6 / 25.0;
    // 1440x1080 is 4:3 and the measurement frame is 16:9, so the position cannot be carried over,
    // although frame 6 has an observation.
    f.player->videoSize = QSize(1440, 1080);
    events::ObjectProfileCardInputs card = ReplayProfileCard::card(f);
    EXPECT_FALSE(card.centerInImage);
    EXPECT_EQ(card.imageSize, QSizeF(960, 540));

    f = facts();
    f.player->frameClipTime = 6 / 25.0;
    f.measurementSize = std::nullopt;
    EXPECT_FALSE(ReplayProfileCard::card(f).centerInImage) << "no measurement size, never a crop";
}

// Frame 6 is a measured one, so the colour stays cyan while the text reports the failure. The note
// still gives the clip time, 6 / 25 = 0.24 s, with one decimal.
TEST(ReplayProfileCard, AFailedClipKeepsTheMarkerColourAndShowsNoImage) {
    ReplayCardFacts f = facts();
    f.player->frameClipTime = 6 / 25.0;
    f.player->failed = "decodificador";
    const events::ObjectProfileCardInputs card = ReplayProfileCard::card(f);
    EXPECT_EQ(card.statusText, QStringLiteral("Falha ao reproduzir"));
    EXPECT_EQ(card.statusColor, Theme::cyan());
    EXPECT_FALSE(card.fullImage);
    EXPECT_FALSE(card.imageSize);
    EXPECT_EQ(card.originNote, QStringLiteral("Recorte do vídeo • 00:00:00,2"));
}

TEST(ReplayProfileCard, WithoutPlayerOrTrack) {
    ReplayCardFacts f = facts();
    f.player = std::nullopt;
    events::ObjectProfileCardInputs card = ReplayProfileCard::card(f);
    EXPECT_EQ(card.statusText, QStringLiteral("Sem medição neste quadro"));
    EXPECT_EQ(card.originNote, QStringLiteral("Recorte do vídeo"));

    f = facts();
    // Without a track the name falls back step by step: the event's label, then its id when the
    // label is empty, then a generic word when there is no event.
    f.replayTrack = nullptr;
    f.player->frameClipTime = 6 / 25.0;
    card = ReplayProfileCard::card(f);
    EXPECT_EQ(card.statusText, QStringLiteral("Sem medição neste quadro"));
    EXPECT_EQ(card.identifier, QStringLiteral("Evento"));
    EXPECT_EQ(card.hypothesisSentence.toStdString(),
              "Sem hipótese individual para esta trilha: a hipótese do evento pertence ao objeto principal.");

    f.event->label = "";
    EXPECT_EQ(ReplayProfileCard::card(f).identifier, QStringLiteral("evt_1"));
    f.event = std::nullopt;
    EXPECT_EQ(ReplayProfileCard::card(f).identifier, QStringLiteral("Objeto"));
}

TEST(ReplayProfileCard, SecondaryRowsAreThoseOfTheSavedCard) {
    // The replayed track's recorded share of observed frames is a secondary row, as on the card
    // built from a saved keyframe of the same event.
    ReplayCardFacts f = facts();
    f.player->frameClipTime = 6 / 25.0;
    records::Track track;
    track.id = "trk_1";
    track.observedRatio = 1.0;
    const std::vector<records::Track> tracks{track};
    // The facts hold a pointer to this vector, so it has to outlive the call to card().
    f.tracks = &tracks;
    const events::ObjectProfileCardInputs card = ReplayProfileCard::card(f);
    const auto features = events::ObjectProfileContent::features(f.event, track, std::string("trk_1"));
    std::vector<std::pair<QString, QString>> saved;
    for (const auto& [label, value] :
         events::ObjectProfileContent::secondary(features, track, std::nullopt)) {
        saved.emplace_back(QString::fromStdString(label), QString::fromStdString(value));
    }
    // Looked for by itself, because the comparison of the two lists would also pass if both were
    // empty.
    const std::pair<QString, QString> observed{QStringLiteral("Observada"), QStringLiteral("100%")};
    EXPECT_NE(std::find(card.secondary.begin(), card.secondary.end(), observed), card.secondary.end());
    EXPECT_EQ(card.secondary, saved);
}

} // namespace
} // namespace orvane::review
