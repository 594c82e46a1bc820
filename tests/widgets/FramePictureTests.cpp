// The picture view shared by the live picture and the clip player: a picture made at the size it is
// shown goes on the screen pixel for pixel, at one and two device pixels a point; one of another size
// is scaled into the same place; without one the area is black.

#include "widgets/FramePicture.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace orvane::widgets::testing {
namespace {

// Rounds to whole device pixels: 101 x 99 points at 1.5 is 151.5 x 148.5, so the image is 152 x
// 149. The white fill lets the tests tell an unpainted pixel from one painted black.
QImage canvas(QSizeF area, qreal ratio) {
    QImage out(QSize(int(std::lround(area.width() * ratio)), int(std::lround(area.height() * ratio))),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::white);
    return out;
}

TEST(FramePicture, APictureMadeForItsPlaceIsPaintedPixelForPixel) {
    const QSize source(8, 6);
    struct Case {
        QSizeF area;
        qreal ratio;
        // In device pixels, from a 4:3 source. 200 x 100 points at 1 is bound by its height: 100 *
        // 4 / 3 gives 133 wide; at 2 the area is 400 x 200 and the width comes to 267. In the last
        // case the area is 151.5 device pixels wide and the picture must take 151, not 152.
        QSize shown;
    };
    const Case cases[] = {
        {{200, 100}, 1, {133, 100}},
        {{200, 100}, 2, {267, 200}},
        {{100, 200}, 1, {100, 75}},
        {{101, 99}, 1.5, {151, 113}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.area.width() << "x" << c.area.height() << " at " << c.ratio);
        EXPECT_EQ(FramePicture::shownSize(source, c.area, c.ratio), c.shown);
        QImage picture(c.shown, QImage::Format_RGB32);
        for (int y = 0; y < c.shown.height(); ++y) {
            for (int x = 0; x < c.shown.width(); ++x) {
                // Neighbouring pixels differ by 160 in blue, so a shift by one pixel or any
                // smoothing changes what is read back.
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 2 == 0 ? 40 : 200));
            }
        }
        QImage out = canvas(c.area, c.ratio);
        {
            QPainter painter(&out);
            EXPECT_TRUE(FramePicture::paint(painter, QRectF(QPointF(0, 0), c.area), picture, source));
        }
        // The placement is in points; multiplied by the ratio it gives the device pixels that
        // QImage::pixel() counts in.
        const QRectF placed = FramePicture::placement(QRectF(QPointF(0, 0), c.area), source, c.ratio);
        const int x0 = int(std::lround(placed.left() * c.ratio));
        const int y0 = int(std::lround(placed.top() * c.ratio));
        // The tolerance only covers floating-point error. A picture starting between two device
        // pixels would have to be blended and could not match pixel for pixel.
        ASSERT_NEAR(placed.left() * c.ratio, x0, 1e-9) << "on a whole device pixel";
        ASSERT_NEAR(placed.top() * c.ratio, y0, 1e-9);
        EXPECT_NEAR(placed.width() * c.ratio, c.shown.width(), 1e-9);
        for (int y = 0; y < c.shown.height(); ++y) {
            for (int x = 0; x < c.shown.width(); ++x) {
                if (out.pixel(x0 + x, y0 + y) != picture.pixel(x, y)) {
                    ADD_FAILURE() << "picture pixel " << x << "," << y << " changed";
                    // Stops at the first difference, since a shifted picture would otherwise
                    // report thousands; the cases after it are not run.
                    return;
                }
            }
        }
        // Black all around it, and nothing left unpainted.
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const bool inside =
                    x >= x0 && x < x0 + c.shown.width() && y >= y0 && y < y0 + c.shown.height();
                if (!inside && out.pixel(x, y) != qRgb(0, 0, 0)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " around the picture is not black";
                    return;
                }
            }
        }
    }
}

TEST(FramePicture, APictureOfAnotherSizeFillsTheSamePlace) {
    const QSizeF area(200, 100);
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(qRgb(200, 0, 0));
    QImage out = canvas(area, 1);
    {
        QPainter painter(&out);
        EXPECT_TRUE(FramePicture::paint(painter, QRectF(QPointF(0, 0), area), picture, QSize(8, 6)));
    }
    // 133 of 200 pixels leave 67 over, split as 33 on the left and 34 on the right. QRect::right()
    // is the last column inside, 33 + 133 - 1 = 165, so column 166 must be black.
    const QRect placed = FramePicture::placement(QRectF(QPointF(0, 0), area), QSize(8, 6), 1).toRect();
    EXPECT_EQ(placed, QRect(33, 0, 133, 100));
    // The outermost columns must have the exact colour: scaling up from 8 x 6 may not blend the
    // edge with the black beside it.
    EXPECT_EQ(out.pixel(placed.left(), 50), qRgb(200, 0, 0));
    EXPECT_EQ(out.pixel(placed.right(), 50), qRgb(200, 0, 0));
    EXPECT_EQ(out.pixel(placed.left() - 1, 50), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(placed.right() + 1, 50), qRgb(0, 0, 0));
}

TEST(FramePicture, WithoutAPictureTheAreaIsBlack) {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A null image with a valid frame size, then a real image with an invalid one: either alone is
    // enough for paint() to return false. The area is 4:3 like the picture, so a red picture
    // painted by mistake would cover both pixels read below.
    for (const auto& [name, image, source] :
         {std::tuple{"no picture", QImage(), QSize(8, 6)}, std::tuple{"no frame size", picture, QSize()}}) {
        SCOPED_TRACE(name);
        QImage out = canvas(QSizeF(40, 30), 1);
        {
            QPainter painter(&out);
            EXPECT_FALSE(FramePicture::paint(painter, QRectF(0, 0, 40, 30), image, source));
        }
        EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 0));
        EXPECT_EQ(out.pixel(20, 15), qRgb(0, 0, 0));
    }
}

} // namespace
} // namespace orvane::widgets::testing
