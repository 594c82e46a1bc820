// The magnifier lens's picture: inside its circle, the frame under the pointer three times larger,
// from the part the player made for the lens, from the still where that part does not reach (the
// pointer moved on), and at whole and fractional pixel ratios; outside the circle, no frame.

#include "playback/MagnifierLens.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace orvane::playback::testing {
namespace {

// A 1920 x 1080 frame whose pixel (x, y) reads red x mod 256, green y mod 256: a colour says where
// in the frame it came from, to within a pixel or two.
QImage frame() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = qRgb(x & 255, y & 255, 128);
        }
    }
    return image;
}

TEST(MagnifierLensPicture, ShowsTheFrameUnderThePointerThreeTimesLarger) {
    const QImage source = frame();
    const QSize view(1060, 596);
    const double toFrame = 1920.0 / view.width(); // frame pixels a point of the view
    const QImage still = source.scaled(view, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    enum class Part { made, none, stale };
    struct Case {
        const char* name;
        QPointF pointer; // in points of the view
        qreal ratio;
        Part part;
    };
    // Pointers inside one period of the pattern, so that the colours around them do not wrap.
    const QPointF middle(384 / toFrame, 640 / toFrame);
    const Case cases[] = {
        {"the part made for the lens", middle, 1, Part::made},
        {"the still alone, enlarged", middle, 1, Part::none},
        {"a part made for a pointer 30 points to the left, the still beside it", middle, 1, Part::stale},
        {"two device pixels a point", middle, 2, Part::made},
        {"1.25 device pixels a point, the still beside a stale part", middle, 1.25, Part::stale},
        {"the lens held inside the top-left corner", QPointF(20, 20), 1, Part::made},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const player::ReviewZoomGeometry geometry{QSizeF(view), QSizeF(1920, 1080), c.pointer, 176, 3};
        QImage detail;
        QRect detailRect;
        if (c.part != Part::none) {
            player::ReviewZoomGeometry askedFor = geometry;
            askedFor.pointer -= QPointF(c.part == Part::stale ? 30 : 0, 0);
            const std::optional<MagnifierLens::Detail> asked = MagnifierLens::detailFor(askedFor, c.ratio);
            ASSERT_TRUE(asked);
            detailRect = asked->region;
            detail =
                source.copy(detailRect).scaled(asked->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        MagnifierLens lens;
        lens.resize(view);
        lens.setLens(still, geometry, detail, detailRect);
        ASSERT_TRUE(lens.showsLens());
        const MagnifierLens::Made made = lens.make(c.ratio);
        ASSERT_NE(made.picture, nullptr);
        ASSERT_EQ(made.picture->size(), made.area.size());

        const QPointF centre = *geometry.lensCenter();
        // The colour at a point of the view (points), from the lens's picture.
        const auto at = [&](QPointF point) {
            const QPoint device(int(std::floor(point.x() * c.ratio)) - made.area.left(),
                                int(std::floor(point.y() * c.ratio)) - made.area.top());
            return made.picture->pixel(device);
        };
        // Over the circle, clear of the ring (76 of its 88 points) and of the label at its bottom.
        int checked = 0;
        for (int dy = -72; dy <= 36; dy += 12) {
            for (int dx = -72; dx <= 72; dx += 12) {
                if (std::hypot(dx, dy) > 76) {
                    continue;
                }
                const QPointF shown = c.pointer + QPointF(dx, dy) / 3;
                const QRgb pixel = at(centre + QPointF(dx, dy));
                const std::string where = "at " + std::to_string(dx) + "," + std::to_string(dy);
                EXPECT_EQ(qAlpha(pixel), 255) << where;
                if (shown.x() < 0 || shown.y() < 0) {
                    // Beyond the frame's edge the lens is black.
                    EXPECT_EQ(qRgb(0, 0, 0), pixel | 0xff000000u) << where;
                    continue;
                }
                EXPECT_NEAR(qRed(pixel), std::fmod(shown.x() * toFrame, 256), 4) << where;
                EXPECT_NEAR(qGreen(pixel), std::fmod(shown.y() * toFrame, 256), 4) << where;
                ++checked;
            }
        }
        EXPECT_GT(checked, 80);
        // The corners of the lens's square lie outside its circle: only the shadow is there.
        for (const QPointF corner :
             {QPointF(-82, -82), QPointF(82, -82), QPointF(-82, 82), QPointF(82, 82)}) {
            EXPECT_LT(qAlpha(at(centre + corner)), 128) << corner.x() << "," << corner.y();
        }
    }
}

TEST(MagnifierLensPicture, IsPaintedWhereItWasMadeFor) {
    // The widget lays the picture over the video as it was made: the same pixels on the screen.
    const QImage source = frame();
    const QSize view(1060, 596);
    const QImage still = source.scaled(view, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const player::ReviewZoomGeometry geometry{QSizeF(view), QSizeF(1920, 1080), QPointF(500.5, 300.25), 176,
                                              3};
    MagnifierLens lens;
    lens.resize(view);
    lens.setLens(still, geometry);
    QImage shown(view, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    lens.render(&shown);
    const MagnifierLens::Made made = lens.make(1);
    ASSERT_NE(made.picture, nullptr);
    EXPECT_EQ(shown.copy(made.area), made.picture->convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(qAlpha(shown.pixel(made.area.left() - 2, made.area.center().y())), 0) << "nothing beside it";
}

} // namespace
} // namespace orvane::playback::testing
