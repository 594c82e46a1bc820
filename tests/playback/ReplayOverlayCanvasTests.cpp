// The replay overlay and the interval bar: what is drawn where, sampled from offscreen renders, and
// the bar's span and playhead.

#include "playback/ReplayIntervalBar.h"
#include "playback/ReplayOverlayCanvas.h"
#include "presentation/Theme.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <gtest/gtest.h>

namespace orvane::playback {
namespace {

using presentation::Theme;

// Checks the overlay by rendering it into a transparent image and asking which pixels carry ink,
// and the interval bar by comparing its computed rectangles. The builders give one standard scene
// at half scale; a test changes parts of a fresh copy and renders again. The extent test ties
// drawing to repainting: all ink must lie inside the canvas's extent, and the layer must repaint
// both the old and the new extent when its canvas changes.
player::ReplayObservation at(double x, double y, double w = 4, double h = 4) {
    player::ReplayObservation o;
    o.x = x;
    o.y = y;
    o.w = w;
    o.h = h;
    return o;
}

// A 1920x1080 measurement on a 1280x720 video, drawn into 960x540: 1 measured pixel is 0.5 points.
ReplayOverlayCanvas canvas() {
    ReplayOverlayCanvas c;
    // The target size reaches draw as its own argument, so the third size stays empty here; the
    // radius test sets bounds itself.
    c.geometry = player::ReplayGeometry{QSizeF(1920, 1080), QSizeF(1280, 720), QSizeF()};
    // At half scale the ring's centre lands at (480, 270), the middle of the image.
    c.marker = player::ReplayMarker::measured(at(960, 540));
    c.label = "T1";
    // Drawn at y = 100 from x = 100 to 900; the trail below runs over the same columns at y = 450.
    c.fullPath = {at(200, 200), at(1800, 200)};
    // The trail is a list of segments, each a list of observations, hence the double braces.
    c.trail = {{at(200, 900), at(1800, 900)}};
    return c;
}

QImage render(const ReplayOverlayCanvas& c) {
    QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; cleared to transparent, any alpha left afterwards is
    // ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    c.draw(painter, QSizeF(960, 540));
    return image;
}

// Whether anything is drawn in the 5x5 box around (x, y).
bool inked(const QImage& image, int x, int y) {
    // The box forgives rounding and soft edges. The point must lie at least two pixels inside the
    // image, since QImage::pixel needs a valid position.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (qAlpha(image.pixel(x + dx, y + dy)) > 0) {
                return true;
            }
        }
    }
    return false;
}

TEST(ReplayOverlayCanvas, DrawsPathTrailAndRingOnlyWhereTheGeometryAllows) {
    const QImage all = render(canvas());
    EXPECT_TRUE(inked(all, 480 + 16, 270)) << "the ring, radius 16 around the centre";
    // The box spans x from 478 to 482, well within the radius of 16, so the stroke cannot touch
    // it.
    EXPECT_FALSE(inked(all, 480, 270)) << "the ring is not filled";
    EXPECT_TRUE(inked(all, 480, 450)) << "the trail";
    // A gap between dots may fall on one box, so two are tried; together they cover x from 478 to
    // 485.
    EXPECT_TRUE(inked(all, 480, 100) || inked(all, 483, 100)) << "the dotted full path";
    EXPECT_TRUE(inked(all, 480 + 16 + 10 + 4, 270)) << "the label beside the ring";

    ReplayOverlayCanvas apart = canvas();
    // With differing shapes a measured position has no sure place on the video, so the whole
    // drawing is dropped rather than misplaced.
    apart.geometry.video = QSizeF(1280, 960); // 1.78 against 1.33
    const QImage none = render(apart);
    for (const QPoint& p : {QPoint(480 + 16, 270), QPoint(480, 450), QPoint(480, 100), QPoint(480, 120)}) {
        EXPECT_FALSE(inked(none, p.x(), p.y())) << "nothing at all, not even the paths";
    }

    ReplayOverlayCanvas noMarker = canvas();
    // The marker itself is still a measured one: the switch alone must silence both ring and
    // label.
    noMarker.showMarker = false;
    const QImage paths = render(noMarker);
    EXPECT_FALSE(inked(paths, 480 + 16, 270));
    EXPECT_TRUE(inked(paths, 480, 450));
    EXPECT_EQ(noMarker.ringLabel(), "");

    ReplayOverlayCanvas single = canvas();
    single.fullPath = {at(200, 200)};
    // The second segment, at measured y = 1000, is drawn at y = 500, apart from the standard trail
    // at 450.
    single.trail = {{at(200, 900)}, {at(200, 1000), at(1800, 1000)}};
    const QImage one = render(single);
    EXPECT_FALSE(inked(one, 480, 100)) << "one observation draws no path";
    EXPECT_FALSE(inked(one, 480, 450)) << "a one-point trail segment draws nothing";
    EXPECT_TRUE(inked(one, 480, 500)) << "the other segment still does";
    EXPECT_TRUE(inked(one, 480 + 16, 270));

    // None of these markers carries an observation, so there is no place for a ring and no text
    // for it.
    for (const player::ReplayMarker& none :
         {player::ReplayMarker::unavailable(records::ReplayUnavailable::unknown),
          player::ReplayMarker::noMeasurement(), player::ReplayMarker::beforeFirst(),
          player::ReplayMarker::afterLast()}) {
        ReplayOverlayCanvas c = canvas();
        c.marker = none;
        EXPECT_FALSE(inked(render(c), 480 + 16, 270));
        EXPECT_EQ(c.ringLabel(), "");
    }
}

TEST(ReplayOverlayCanvas, RingRadiusAndLabel) {
    ReplayOverlayCanvas c = canvas();
    player::ReplayGeometry g = c.geometry;
    g.bounds = QSizeF(960, 540);
    // 4 * 0.5 / 2 + 8 = 9, which is below the least radius of 16.
    EXPECT_DOUBLE_EQ(c.ringRadius(g, at(0, 0, 4, 4)), 16);
    // The longer side counts; the 40 would give only 18.
    EXPECT_DOUBLE_EQ(c.ringRadius(g, at(0, 0, 120, 40)), 38); // 120 * 0.5 / 2 + 8 = 38
    c.emphasized = true;
    // Emphasis raises the least radius from 16 to 26. A ring that is already larger, like the 38
    // below, keeps its size.
    EXPECT_DOUBLE_EQ(c.ringRadius(g, at(0, 0, 4, 4)), 26);
    EXPECT_DOUBLE_EQ(c.ringRadius(g, at(0, 0, 120, 40)), 38);

    ReplayOverlayCanvas repeated = canvas();
    repeated.marker = player::ReplayMarker::repeatedFrame(at(960, 540));
    // With no label of its own the marker shows just the suffix, leading space included.
    repeated.label = "";
    repeated.emphasized = true;
    EXPECT_EQ(repeated.ringLabel(), " (quadro repetido)");
    const QImage image = render(repeated);
    // Orange and dashed: along the ring some points carry ink, some do not.
    int inkedPoints = 0;
    int orange = 0;
    // 120 samples, one every three degrees on the emphasized radius of 26. A solid ring would ink
    // all of them, which the upper limit below rules out.
    for (int deg = 0; deg < 360; deg += 3) {
        const double a = deg * M_PI / 180;
        const QColor pixel = image.pixelColor(static_cast<int>(480 + 26 * std::cos(a)),
                                              static_cast<int>(270 + 26 * std::sin(a)));
        // Faint edge pixels are left out, so that the dashes' soft ends count neither as ink nor
        // in the colour check.
        if (pixel.alpha() > 100) {
            ++inkedPoints;
            if (pixel.red() > pixel.blue()) {
                ++orange;
            }
        }
    }
    EXPECT_GT(inkedPoints, 10);
    EXPECT_LT(inkedPoints, 110) << "dashed";
    EXPECT_EQ(orange, inkedPoints);
}

// The layer repaints only where the marks were and are, so that the picture under the rest is left
// alone: that part must hold every pixel the canvas inks.
TEST(ReplayOverlayCanvas, ItsExtentHoldsAllItDraws) {
    struct Case {
        const char* what;
        ReplayOverlayCanvas canvas;
    };
    ReplayOverlayCanvas atTheEdge = canvas();
    // The centre lands at (950, 10) with radius 300 * 0.5 / 2 + 8 = 83, so the ring runs past the
    // top and right edges and the extent has to be clipped.
    atTheEdge.marker = player::ReplayMarker::measured(at(1900, 20, 300, 300));
    atTheEdge.label = "Objeto com um nome longo";
    atTheEdge.emphasized = true;
    ReplayOverlayCanvas repeated = canvas();
    repeated.marker = player::ReplayMarker::repeatedFrame(at(100, 1000));
    ReplayOverlayCanvas pathsOnly = canvas();
    pathsOnly.showMarker = false;
    ReplayOverlayCanvas apart = canvas();
    apart.geometry.video = QSizeF(1280, 960);
    const Case cases[] = {{"path, trail, ring and label", canvas()},
                          {"a wide emphasized ring at the corner", atTheEdge},
                          {"a repeated frame", repeated},
                          {"the paths alone", pathsOnly},
                          {"nothing", apart}};
    for (const Case& c : cases) {
        const QImage image = render(c.canvas);
        // toAlignedRect rounds outwards, so a pixel the extent covers only in part still counts as
        // inside.
        const QRect extent = c.canvas.extent(QSizeF(960, 540)).toAlignedRect();
        int inkedPixels = 0;
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    ++inkedPixels;
                    outside += extent.contains(x, y) ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(outside, 0) << c.what;
        // The extent must be empty exactly when nothing is drawn; an empty one over ink would
        // leave marks unpainted.
        EXPECT_EQ(extent.isEmpty(), inkedPixels == 0) << c.what;
        EXPECT_TRUE(QRect(0, 0, 960, 540).contains(extent) || extent.isEmpty()) << c.what;
    }

    // A marker that moves is wiped where it was and drawn where it is.
    ReplayOverlayLayer layer;
    layer.resize(960, 540);
    layer.setCanvas(canvas());
    layer.show();
    QRegion repainted;
    // Adds up the region of each paint event the layer gets. It returns false so that the event
    // still reaches the layer and is painted.
    struct Watch : QObject {
        QRegion* region;
        explicit Watch(QRegion* r)
            : region(r) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                *region += static_cast<QPaintEvent*>(event)->region();
            }
            return false;
        }
    } watch(&repainted);
    // The first paint after show is worked off before the filter goes in, so that only the change
    // of canvas is recorded.
    QCoreApplication::processEvents();
    layer.installEventFilter(&watch);
    repainted = QRegion();
    ReplayOverlayCanvas moved = canvas();
    moved.marker = player::ReplayMarker::measured(at(300, 300));
    // Without the trail the new extent no longer reaches down to y = 450, so the old one has to be
    // repainted for its own sake.
    moved.trail = {};
    layer.setCanvas(moved);
    QCoreApplication::processEvents();
    const QRect was = canvas().extent(QSizeF(960, 540)).toAlignedRect();
    const QRect is = moved.extent(QSizeF(960, 540)).toAlignedRect();
    // Compares the overlap with the whole rectangle: more may be repainted, but no part of the
    // extent may be missed.
    EXPECT_EQ(repainted & was, QRegion(was)) << "where it was";
    EXPECT_EQ(repainted & is, QRegion(is)) << "where it is";
    EXPECT_NE(repainted & QRect(0, 0, 960, 540), QRegion(QRect(0, 0, 960, 540))) << "not everything";
}

TEST(ReplayIntervalBar, SpanAndPlayhead) {
    const double w = 200;
    const double h = 6;
    struct Case {
        const char* what;
        // In the order duration, start, end and playhead, all in seconds.
        ReplayIntervalBarValues values;
        std::optional<QRectF> span;
        std::optional<QRectF> playhead;
    };
    // With 10 s on 200 points a second is 20 points wide: 2 s to 6 s gives x = 40 and width 80. A
    // missing, equal or earlier end gives the least width of 3. The playhead is 2 wide and centred
    // on its time, so 5 s starts at 99; times outside the clip are held to its ends, so 12 s gives
    // 199 and -3 s gives -1. A duration of 0 gives neither rectangle.
    const Case cases[] = {
        {"no duration", {0, 2, 4, 1}, std::nullopt, std::nullopt},
        {"start and end at 2 s", {10, 2, 2, 5}, QRectF(40, 0, 3, h), QRectF(99, 0, 2, h)},
        {"start without end", {10, 4, std::nullopt, 0}, QRectF(80, 0, 3, h), QRectF(-1, 0, 2, h)},
        {"end before start", {10, 5, 3, 0}, QRectF(100, 0, 3, h), QRectF(-1, 0, 2, h)},
        {"a real span", {10, 2, 6, 0}, QRectF(40, 0, 80, h), QRectF(-1, 0, 2, h)},
        {"playhead beyond the end", {10, std::nullopt, std::nullopt, 12}, std::nullopt, QRectF(199, 0, 2, h)},
        {"negative playhead", {10, std::nullopt, std::nullopt, -3}, std::nullopt, QRectF(-1, 0, 2, h)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.values.span(w, h), c.span) << c.what;
        EXPECT_EQ(c.values.playhead(w, h), c.playhead) << c.what;
    }
}

} // namespace
} // namespace orvane::playback
