#include "platform/JpegDecoder.h"
#include "platform/JpegSamples.h"
#include "platform/PictureScaler.h"

#include <QPainter>
#include <gtest/gtest.h>

using orvane::platform::JpegDecoder;
using orvane::platform::PicturePlanes;
using orvane::platform::PictureScaler;
using orvane::testing::encodeJpeg;
using orvane::testing::quadrants;

namespace {

void expectColour(const QImage& image, QPoint at, QColor want, const char* what) {
    const QColor got = image.pixelColor(at);
    EXPECT_NEAR(got.red(), want.red(), 24) << what << " at " << at.x() << "," << at.y();
    EXPECT_NEAR(got.green(), want.green(), 24) << what << " at " << at.x() << "," << at.y();
    EXPECT_NEAR(got.blue(), want.blue(), 24) << what << " at " << at.x() << "," << at.y();
    EXPECT_EQ(got.alpha(), 255) << what;
}

void expectQuadrants(const QImage& image, const char* what) {
    const int w = image.width();
    const int h = image.height();
    expectColour(image, {w / 4, h / 4}, Qt::red, what);
    expectColour(image, {3 * w / 4, h / 4}, Qt::green, what);
    expectColour(image, {w / 4, 3 * h / 4}, Qt::blue, what);
    expectColour(image, {3 * w / 4, 3 * h / 4}, Qt::white, what);
}

TEST(PictureScaler, FitsAPictureWholeIntoAnAreaKeepingItsAspect) {
    struct Case {
        QSize source, area, fitted;
    };
    for (const Case& c : {
             Case{{1920, 1080}, {960, 540}, {960, 540}},   // the same aspect
             Case{{1920, 1080}, {1100, 700}, {1100, 619}}, // bars above and below, rounded
             Case{{1280, 720}, {700, 900}, {700, 394}},
             Case{{720, 1280}, {900, 700}, {394, 700}},     // bars at the sides
             Case{{1280, 720}, {2560, 1600}, {2560, 1440}}, // larger than sent
             Case{{4000, 10}, {100, 100}, {100, 1}},        // never thinner than one pixel
             Case{{0, 720}, {960, 540}, {}},
             Case{{1280, 720}, {0, 540}, {}},
         }) {
        EXPECT_EQ(PictureScaler::fittedSize(c.source, c.area), c.fitted)
            << c.source.width() << "x" << c.source.height() << " in " << c.area.width() << "x"
            << c.area.height();
    }
}

// A JPEG's planes resized in one pass give the picture's colours at the new size, smaller or
// larger, from the picture's own subsampling; a picture's size and format, kept as they are, give
// the picture itself.
TEST(PictureScaler, ResizesPlanesAndPicturesIntoOpaquePixels) {
    JpegDecoder decoder;
    PictureScaler scaler;
    const QByteArray jpeg = encodeJpeg(quadrants(320, 240), 95);
    for (const QSize size : {QSize(320, 240), QSize(200, 150), QSize(101, 77), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        const std::optional<PicturePlanes> planes = decoder.decodePlanes(jpeg);
        ASSERT_TRUE(planes);
        const QImage out = scaler.scaled(*planes, size);
        ASSERT_EQ(out.size(), size);
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
        expectQuadrants(out, "from planes");
    }

    const QImage decoded = *decoder.decode(jpeg);
    const QImage same = scaler.scaled(decoded, decoded.size());
    EXPECT_EQ(same.cacheKey(), decoded.cacheKey()) << "nothing to do, nothing copied";
    for (const QImage& picture :
         {decoded, quadrants(320, 240), quadrants(320, 240).convertToFormat(QImage::Format_RGB888)}) {
        const QImage out = scaler.scaled(picture, QSize(160, 90));
        ASSERT_EQ(out.size(), QSize(160, 90));
        EXPECT_EQ(out.format(),
                  picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        expectQuadrants(out, "from a picture");
    }
    QImage translucent(40, 40, QImage::Format_ARGB32);
    translucent.fill(QColor(255, 0, 0, 128));
    const QImage half = scaler.scaled(translucent, QSize(20, 20));
    ASSERT_EQ(half.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_NEAR(qAlpha(half.pixel(10, 10)), 128, 2);
    EXPECT_NEAR(half.pixelColor(10, 10).red(), 255, 4) << "the colour kept with its coverage";

    EXPECT_TRUE(scaler.scaled(decoded, QSize()).isNull());
    EXPECT_TRUE(scaler.scaled(QImage(), QSize(10, 10)).isNull());
    EXPECT_TRUE(scaler.scaled(PicturePlanes{}, QSize(10, 10)).isNull());
}

// Shrinking filters every line into the result: a one-pixel line of a picture shrunk to a third
// stays visible, at its place, where skipping lines would lose it.
TEST(PictureScaler, ShrinkingKeepsThinLinesWhereTheyWere) {
    PictureScaler scaler;
    QImage picture(900, 300, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int x = 301; x < 900; x += 150) {
        QPainter(&picture).fillRect(x, 0, 1, 300, Qt::white);
    }
    const QImage out = scaler.scaled(picture, QSize(300, 100));
    ASSERT_EQ(out.size(), QSize(300, 100));
    for (int x = 301; x < 900; x += 150) {
        const int at = x / 3;
        int brightest = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            brightest = std::max(brightest, qGray(out.pixel(at + dx, 50)));
        }
        EXPECT_GT(brightest, 40) << "the line at " << x;
        EXPECT_LT(qGray(out.pixel(at + 8, 50)), 10) << "beside the line at " << x;
    }
}

} // namespace
