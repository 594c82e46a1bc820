#include "observe/OverlayCanvas.h"
#include "observe/OverlayFixtures.h"
#include "presentation/Theme.h"

#include <QPainter>
#include <gtest/gtest.h>

using orvane::connection::PreviewFrame;
using orvane::observe::OverlayCanvas;
using orvane::observe::OverlayMapping;
using orvane::presentation::Theme;
using orvane::records::SceneRegion;
using orvane::testing::blankNear;
using orvane::testing::fullyBlank;
using orvane::testing::inkNear;
using orvane::testing::overlayFrame;
using orvane::testing::saveRender;

namespace {

// The drawing area is 1000 x 450 and the overlay space 1600 x 900: the picture rectangle is
// 800 x 450 at (100, 0), with black bars left and right; overlay (x, y) lands on (100 + x/2, y/2).
const QSize area(1000, 450);

const std::string scene = R"({
  "w": 1600, "h": 900,
  "tracks": [
    {"id": "m1", "label": "Luz A", "state": "confirmed", "x": 400, "y": 300,
     "trail": [[100, 100], [200, 200], [7], [400, 300]], "observed_this_frame": true, "polarity": "misto"},
    {"id": "h1", "state": "confirmed", "x": 1200, "y": 300, "observed_this_frame": false},
    {"id": "c1", "state": "tentative", "visibility": "scene_context", "x": 1200, "y": 700},
    {"id": "s1", "state": "coasting", "visibility": "scene_context", "x": 200, "y": 800},
    {"id": "nox", "state": "confirmed", "y": 600, "trail": [[1400, 100], [1500, 200]]}
  ],
  "regions": [
    {"kind": "sky", "polygon": [[0.1, 0.1], [0.4, 0.1], [0.4, 0.4]]},
    {"kind": "terrain", "polygon": [[1200, 750], [1500, 750], [1500, 880], [1200, 880]]},
    {"kind": "sky", "polygon": [[0.5, 0.9], [0.9, 0.9]]}
  ],
  "observations": [[1000, 100, 0, 0, 1], [1600, 500], [0, 0], [3]]
})";

const std::string starsJson = R"({"status": "ok", "items": [
    {"name": "Sirius", "mag": -1.46, "x": 800, "y": 100},
    {"name": "Faint", "mag": 3.0, "x": 1000, "y": 200},
    {"name": "Edge5", "mag": 0.5, "x": -10, "y": 200},
    {"name": "Edge7", "mag": 0.5, "x": -14, "y": 600},
    {"name": "", "mag": 0.0, "x": 1000, "y": 880}
]})";

orvane::records::OverlayStars stars() {
    const auto payload = orvane::records::readOverlayHeader(R"({"stars": )" + starsJson + "}");
    EXPECT_TRUE(payload && payload->stars);
    return *payload->stars;
}

struct Layers {
    bool trails = true;
    bool contours = true;
    bool regions = true;
    bool raw = true;
    std::optional<std::string> selected;
    std::vector<SceneRegion> fallback;
    bool withStars = true;
};

QImage render(const PreviewFrame& frame, const Layers& layers, QSize size = area) {
    const OverlayCanvas canvas{
        frame,           QSizeF(size),    layers.trails,
        layers.contours, layers.regions,  layers.raw,
        layers.selected, layers.fallback, layers.withStars ? std::optional(stars()) : std::nullopt};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    canvas.draw(painter, QSizeF(size));
    return image;
}

QColor cyan() {
    return Theme::cyan();
}
QColor orange() {
    return Theme::orange();
}
QColor white() {
    return QColor(255, 255, 255);
}

TEST(OverlayCanvas, DrawsTracksRegionsStarsAndObservationsWhereTheOverlaySaysWithEveryLayerOn) {
    const QImage image = render(overlayFrame(scene), Layers{});
    saveRender(image, "overlay-all-layers");

    // Measured track: a cyan circle of radius 16 around (300, 150), its label to the right, its trail.
    EXPECT_TRUE(inkNear(image, {316, 150}, cyan()));
    EXPECT_TRUE(inkNear(image, {300, 134}, cyan()));
    EXPECT_TRUE(blankNear(image, {310, 145}, 2)) << "the marker is a ring, not a disc";
    EXPECT_TRUE(inkNear(image, {335, 150}, cyan(), 5)) << "label";
    EXPECT_TRUE(inkNear(image, {175, 75}, cyan())) << "trail between its first two points";
    EXPECT_TRUE(inkNear(image, {250, 125}, cyan())) << "trail past the point it skipped";

    // Held track: a dashed orange ring, no label.
    EXPECT_TRUE(inkNear(image, {716, 150}, orange(), 3) || inkNear(image, {684, 150}, orange(), 3));
    EXPECT_TRUE(blankNear(image, {750, 150}, 6));

    // Candidate (tentative wins over scene context): radius 11; scene context: radius 16.
    EXPECT_TRUE(inkNear(image, {711, 350}, white(), 3) || inkNear(image, {689, 350}, white(), 3));
    EXPECT_TRUE(blankNear(image, {716, 350}, 1));
    EXPECT_TRUE(inkNear(image, {216, 400}, white(), 3) || inkNear(image, {184, 400}, white(), 3));

    // A track without x keeps its trail and has no marker.
    EXPECT_TRUE(inkNear(image, {825, 75}, cyan()));

    // Sky region: the cyan outline of the normalized triangle, top edge at y = 45.
    EXPECT_TRUE(inkNear(image, {300, 45}, cyan()));
    EXPECT_TRUE(inkNear(image, {420, 112}, cyan()));
    // Ground region in overlay pixels: a faint fill inside and a dashed outline.
    EXPECT_TRUE(inkNear(image, {775, 407}, white(), 0, 1));
    EXPECT_TRUE(inkNear(image, {700, 407}, white(), 5));
    // A polygon of two vertices is not drawn.
    EXPECT_TRUE(blankNear(image, {660, 405}, 4));

    // Observations: a flagged one at (600, 50), one at the left/top corner, none on the right edge.
    EXPECT_TRUE(inkNear(image, {604, 50}, white(), 2, 8) || inkNear(image, {600, 46}, white(), 2, 8));
    EXPECT_TRUE(inkNear(image, {104, 0}, white(), 2, 8) || inkNear(image, {100, 4}, white(), 2, 8));
    EXPECT_TRUE(blankNear(image, {904, 250}, 2) && blankNear(image, {896, 250}, 2));

    // Stars: Sirius with its name, a faint star without, the one 5 points outside the picture
    // drawn, the one 7 points outside not, a bright star without a name gets no text.
    EXPECT_TRUE(inkNear(image, {506, 50}, cyan()));
    EXPECT_TRUE(inkNear(image, {520, 50}, cyan(), 4)) << "Sirius's name";
    EXPECT_TRUE(inkNear(image, {606, 100}, cyan()));
    EXPECT_TRUE(blankNear(image, {622, 100}, 4)) << "no name for magnitude 3";
    EXPECT_TRUE(inkNear(image, {89, 100}, cyan()));
    EXPECT_TRUE(blankNear(image, {87, 300}, 3));
    EXPECT_TRUE(inkNear(image, {606, 440}, cyan()));
    EXPECT_TRUE(blankNear(image, {622, 440}, 4));
}

TEST(OverlayCanvas, EachLayerSwitchChangesOnlyItsOwnMarks) {
    const PreviewFrame frame = overlayFrame(scene);

    Layers noRaw;
    noRaw.raw = false;
    const QImage withoutRaw = render(frame, noRaw);
    saveRender(withoutRaw, "overlay-without-raw-candidates");
    EXPECT_TRUE(blankNear(withoutRaw, {711, 350}, 3) && blankNear(withoutRaw, {689, 350}, 3));
    EXPECT_TRUE(blankNear(withoutRaw, {216, 400}, 3) && blankNear(withoutRaw, {184, 400}, 3));
    EXPECT_TRUE(blankNear(withoutRaw, {604, 50}, 2) && blankNear(withoutRaw, {596, 50}, 2));
    EXPECT_TRUE(inkNear(withoutRaw, {316, 150}, cyan()));
    EXPECT_TRUE(inkNear(withoutRaw, {300, 45}, cyan()));

    Layers small;
    small.contours = false;
    small.trails = false;
    small.regions = false;
    small.withStars = false;
    const QImage plain = render(frame, small);
    saveRender(plain, "overlay-no-contours-trails-regions-stars");
    EXPECT_TRUE(inkNear(plain, {311, 150}, cyan(), 1));
    EXPECT_TRUE(blankNear(plain, {316, 150}, 1)) << "radius 11 without contours";
    EXPECT_TRUE(blankNear(plain, {175, 75}, 2)) << "no trail";
    EXPECT_TRUE(blankNear(plain, {300, 45}, 2)) << "no region";
    EXPECT_TRUE(blankNear(plain, {506, 50}, 2)) << "no star";
    // Candidate markers stay at 11 whatever the contour switch says; scene context shrinks to 11.
    EXPECT_TRUE(inkNear(plain, {711, 350}, white(), 2) || inkNear(plain, {689, 350}, white(), 2));
    EXPECT_TRUE(inkNear(plain, {211, 400}, white(), 2) || inkNear(plain, {189, 400}, white(), 2));
}

TEST(OverlayCanvas, TheSelectedTrackGetsTheLargeRingAndItsLabel) {
    Layers layers;
    layers.selected = "h1";
    const QImage image = render(overlayFrame(scene), layers);
    saveRender(image, "overlay-held-selected");
    EXPECT_TRUE(inkNear(image, {726, 150}, orange(), 3) || inkNear(image, {674, 150}, orange(), 3));
    EXPECT_TRUE(blankNear(image, {716, 150}, 1));
    EXPECT_TRUE(inkNear(image, {745, 150}, orange(), 5)) << "label with \" (previsto)\"";
}

TEST(OverlayCanvas, FallbackRegionsOnlyWithoutAPayloadRegionList) {
    SceneRegion sky;
    sky.id = "reg_a";
    sky.kind = "sky";
    sky.polygon = std::vector<std::vector<double>>{{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}};
    Layers layers;
    layers.fallback = {sky};
    layers.withStars = false;

    const QImage fallback = render(overlayFrame(R"({"w": 1600, "h": 900})"), layers);
    saveRender(fallback, "overlay-fallback-region");
    EXPECT_TRUE(inkNear(fallback, {300, 45}, cyan()));
    // Drawn at 0.45 of full strength.
    int strongest = 0;
    for (int y = 42; y <= 48; ++y) {
        strongest = std::max(strongest, fallback.pixelColor(300, y).alpha());
    }
    EXPECT_LT(strongest, int(0.5 * 255));

    const QImage emptyList = render(overlayFrame(R"({"w": 1600, "h": 900, "regions": []})"), layers);
    EXPECT_TRUE(fullyBlank(emptyList));
}

TEST(OverlayCanvas, TakesThePictureSizeWhereThePayloadHasNone) {
    Layers layers;
    // No payload and no picture: nothing at all.
    EXPECT_TRUE(fullyBlank(render(overlayFrame(""), layers)));
    // A width but neither a payload height nor a picture: nothing either.
    EXPECT_TRUE(
        fullyBlank(render(overlayFrame(R"({"w": 1600, "tracks": [{"id": "a", "x": 1, "y": 1}]})"), layers)));

    // A picture without payload: the stars are mapped over the picture's 1600 x 900 pixels.
    const QImage stars = render(overlayFrame("", QSize(1600, 900)), layers);
    EXPECT_TRUE(inkNear(stars, {506, 50}, cyan()));
    // A width from the payload and the height from the picture (1600 x 1800: the rectangle is
    // 400 x 450 at (300, 0)): the star at (800, 100) lands on (500, 25).
    const QImage mixed = render(overlayFrame(R"({"w": 1600})", QSize(3200, 1800)), layers);
    EXPECT_TRUE(inkNear(mixed, {506, 25}, cyan()));
}

TEST(OverlayMapping, FitsCentredAndTestsPointsWithLeftAndTopEdgesInside) {
    EXPECT_EQ(OverlayMapping::fit(1600, 900, QSizeF(1000, 450)), QRectF(100, 0, 800, 450));
    EXPECT_EQ(OverlayMapping::fit(1600, 900, QSizeF(800, 900)), QRectF(0, 225, 800, 450));
    EXPECT_EQ(OverlayMapping::fit(1600, 900, QSizeF(0, 450)), QRectF());
    const QRectF r(100, 0, 800, 450);
    EXPECT_TRUE(OverlayMapping::inside(r, {100, 0}));
    EXPECT_FALSE(OverlayMapping::inside(r, {900, 10}));
    EXPECT_FALSE(OverlayMapping::inside(r, {500, 450}));
    EXPECT_FALSE(OverlayMapping::inside(r, {99.9, 10}));
}

} // namespace
