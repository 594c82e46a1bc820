// Mapping measurement pixels onto the fitted video, and placing the magnifier lens.

#include "player/ReplayGeometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvane::player {
namespace {

TEST(ReplayGeometry, MapsMeasurementPixelsOntoTheFittedVideo) {
    const ReplayGeometry same{QSizeF(1920, 1080), QSizeF(1920, 1080), QSizeF(960, 600)};
    // Both axes share the smaller ratio: min(960/1920, 600/1080) = 0.5 gives 960x540, and the
    // spare 60 of height is split into bands of 30.
    EXPECT_EQ(videoRect(same.video, same.bounds), QRectF(0, 30, 960, 540));
    EXPECT_TRUE(same.canDraw());
    // The band is added after scaling: y = 30 + 540 * 0.5 = 300. A length is only scaled.
    EXPECT_EQ(same.point(960, 540), QPointF(480, 300));
    EXPECT_DOUBLE_EQ(same.length(100), 50);

    const ReplayGeometry smaller{QSizeF(1920, 1080), QSizeF(1280, 720), QSizeF(960, 600)};
    EXPECT_TRUE(smaller.canDraw());
    // Points scale from the measurement size, so a smaller video of the same shape changes
    // nothing.
    EXPECT_EQ(smaller.point(960, 540), QPointF(480, 300));

    struct Case {
        QSizeF measurement;
        QSizeF video;
        QSizeF bounds;
        bool drawable;
    };
    // The shapes may differ by 2% (1020 against 1000) but not 2.1%; empty or NaN sizes cannot be
    // drawn.
    for (const Case& c : std::vector<Case>{
             {QSizeF(1000, 1000), QSizeF(1020, 1000), QSizeF(500, 500), true},
             {QSizeF(1000, 1000), QSizeF(1021, 1000), QSizeF(500, 500), false},
             {QSizeF(1920, 1080), QSizeF(1440, 1080), QSizeF(500, 500), false},
             {QSizeF(1920, 1080), QSizeF(1920, 1080), QSizeF(0, 0), false},
             {QSizeF(0, 1080), QSizeF(1920, 1080), QSizeF(500, 500), false},
             {QSizeF(1920, std::nan("")), QSizeF(1920, 1080), QSizeF(500, 500), false},
         }) {
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((ReplayGeometry{c.measurement, c.video, c.bounds}.canDraw()), c.drawable)
            << c.measurement.width() << "x" << c.measurement.height() << " on " << c.video.width();
    }
    const ReplayGeometry widthless{QSizeF(0, 1080), QSizeF(1920, 1080), QSizeF(960, 600)};
    EXPECT_EQ(widthless.point(10, 10), QPointF(0, 0));
    EXPECT_EQ(widthless.length(10), 0);
}

TEST(ReviewZoomGeometry, KeepsTheLensInsideThePicture) {
    // Here the bounds come first, then the video.
    ReviewZoomGeometry lens{QSizeF(800, 600), QSizeF(1600, 900), QPointF(10, 100), 176, 3};
    EXPECT_EQ(videoRect(lens.video, lens.bounds), QRectF(0, 75, 800, 450));
    EXPECT_EQ(lens.samplePoint(), QPointF(10, 100));
    EXPECT_EQ(lens.diameter(), 176);
    // The radius is 88, so the centre is held at x = 0 + 88 and y = 75 + 88, away from the
    // pointer.
    EXPECT_EQ(lens.lensCenter(), QPointF(88, 163));
    // In the lens's own coordinates: 88 - 10 * 3 = 58 and 88 - 100 * 3 = -212 put the sampled
    // point at its middle.
    EXPECT_EQ(lens.magnifiedPlayerFrame(), QRectF(58, -212, 2400, 1800));

    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // y = 70 lies in the band above the picture, and x = 800 shows that the right edge is
    // excluded.
    for (QPointF outside : {QPointF(400, 70), QPointF(800, 300), QPointF(nan, 100), QPointF(10, inf)}) {
        ReviewZoomGeometry off = lens;
        off.pointer = outside;
        EXPECT_EQ(off.samplePoint(), std::nullopt) << outside.x() << "," << outside.y();
        EXPECT_EQ(off.lensCenter(), std::nullopt);
        EXPECT_EQ(off.magnifiedPlayerFrame(), std::nullopt);
    }

    ReviewZoomGeometry narrow{QSizeF(300, 100), QSizeF(1600, 900), QPointF(150, 50), 176, 3};
    EXPECT_NEAR(videoRect(narrow.video, narrow.bounds).width(), 177.78, 0.01);
    // The picture's height of 100 caps the requested 176.
    EXPECT_DOUBLE_EQ(narrow.diameter(), 100);

    ReviewZoomGeometry flat = lens;
    flat.scale = 1;
    // A scale of 1 yields no magnified frame, though the lens keeps its centre.
    EXPECT_EQ(flat.magnifiedPlayerFrame(), std::nullopt);
    EXPECT_TRUE(flat.lensCenter());
}

} // namespace
} // namespace orvane::player
