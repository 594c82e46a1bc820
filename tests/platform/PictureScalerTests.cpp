// The picture scaler: the fitted size; a JPEG's planes, a video frame's planes in either range and
// 32-bit pictures resized into opaque pixels; a smaller picture that averages what it drops and keeps
// thin lines where they were; the shown and the whole picture of one frame; a picture made band by
// band as its planes are decoded, pixel for pixel the one made of the whole planes; and what it
// refuses.

#include "platform/JpegDecoder.h"
#include "platform/JpegSamples.h"
#include "platform/PictureScaler.h"

#include <QColor>
#include <QPainter>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <turbojpeg.h>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

using orvane::platform::JpegDecoder;
using orvane::platform::PicturePlanes;
using orvane::platform::PictureScaler;
using orvane::platform::PlaneBands;
using orvane::testing::encodeJpeg;
using orvane::testing::encodeJpegAs;
using orvane::testing::quadrants;

namespace {

// A 4:2:0 picture whose luma is given per pixel and whose chroma is one value, with the room after
// its planes that a decoder's frames have.
struct Yuv420 {
    // Luma starts at zero and is filled by the tests, while the chroma planes take their value
    // here. Sizes must be even, since halving drops an odd column or row: 16 by 8 gives 128 luma
    // bytes and 32 in each chroma plane, plus the slack.
    Yuv420(QSize size, std::uint8_t u, std::uint8_t v)
        : size(size)
        , y(std::size_t(size.width() * size.height()) + PictureScaler::planeSlack)
        , cb(std::size_t(size.width() / 2 * size.height() / 2) + PictureScaler::planeSlack, u)
        , cr(std::size_t(size.width() / 2 * size.height() / 2) + PictureScaler::planeSlack, v) {}

    // Hands out pointers into the vectors, not copies, so this object must outlive the planes and
    // its vectors must not be resized meanwhile. The strides are the bare widths, as the lines
    // have no padding. The format is passed on unchecked, which lets a test give one that does not
    // exist.
    PicturePlanes planes(int format, bool fullRange) const {
        PicturePlanes p;
        p.data[0] = y.data();
        p.data[1] = cb.data();
        p.data[2] = cr.data();
        p.strides[0] = size.width();
        p.strides[1] = p.strides[2] = size.width() / 2;
        p.format = format;
        p.size = size;
        p.fullRange = fullRange;
        return p;
    }

    QSize size;
    std::vector<std::uint8_t> y;
    std::vector<std::uint8_t> cb;
    std::vector<std::uint8_t> cr;
};

// Compares channel by channel and leaves alpha out; a failure prints the actual colour's name.
void expectNear(QColor actual, QColor expected, int tolerance) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << actual.name().toStdString();
}

// The wide tolerance of 24 leaves room for what JPEG compression and resizing do to a colour,
// while still telling the quadrants apart. Alpha has no tolerance, since the results must be
// opaque.
void expectColour(const QImage& image, QPoint at, QColor want, const char* what) {
    const QColor got = image.pixelColor(at);
    EXPECT_NEAR(got.red(), want.red(), 24) << what << " at " << at.x() << "," << at.y();
    EXPECT_NEAR(got.green(), want.green(), 24) << what << " at " << at.x() << "," << at.y();
    EXPECT_NEAR(got.blue(), want.blue(), 24) << what << " at " << at.x() << "," << at.y();
    EXPECT_EQ(got.alpha(), 255) << what;
}

// Samples the middle of each quadrant, far from the borders where resizing blends neighbours. At
// 101 by 77 the columns are 25 and 75 and the rows 19 and 57, with the borders near 50 and 38.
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
             Case{{8, 6}, {200, 100}, {133, 100}},
             Case{{1280, 720}, {1280, 720}, {1280, 720}},
             Case{{4000, 10}, {100, 100}, {100, 1}}, // never thinner than one pixel
             Case{{0, 720}, {960, 540}, {}},
             Case{{1280, 720}, {0, 540}, {}},
         }) {
        // The smaller of the two ratios decides. For 1920x1080 in 1100x700 the width gives 0.573
        // and the height 0.648, so the height becomes 618.75, rounded to 619. An empty source or
        // area is expected to give a default QSize, which is invalid and not 0 by 0.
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
    // Covers the picture's own size, a smaller one, one with odd sides and one twice as large, all
    // through one scaler, so whatever it keeps between calls must follow the size.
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
    // Copies of a QImage that share their pixels have the same cache key, so this shows that no
    // new picture was made, which comparing pixels could not.
    EXPECT_EQ(same.cacheKey(), decoded.cacheKey()) << "nothing to do, nothing copied";
    // The same quadrants as a decoded JPEG, as 32-bit pixels and as packed 24-bit ones, which have
    // to be brought to 32 bits on the way.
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
    // The result is premultiplied: a red of 255 at alpha 128 is stored as about 128, and
    // `pixelColor` divides the alpha out again. A red near 128 here would mean that coverage had
    // been applied twice.
    EXPECT_NEAR(qAlpha(half.pixel(10, 10)), 128, 2);
    EXPECT_NEAR(half.pixelColor(10, 10).red(), 255, 4) << "the colour kept with its coverage";

    // An empty target, a null picture and planes without data each give a null image, so callers
    // can test for failure with `isNull`.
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
    // Puts lines at 301, 451, 601 and 751. Each is the middle one of the three columns that shrink
    // into one, so it belongs at column 100, 150, 200 or 250 of the result.
    for (int x = 301; x < 900; x += 150) {
        // The temporary painter ends with the statement, so no painter is still active on the
        // picture when it is scaled.
        QPainter(&picture).fillRect(x, 0, 1, 300, Qt::white);
    }
    const QImage out = scaler.scaled(picture, QSize(300, 100));
    ASSERT_EQ(out.size(), QSize(300, 100));
    for (int x = 301; x < 900; x += 150) {
        const int at = x / 3;
        int brightest = 0;
        // Looks one column to either side, as a filter may spread the line. One white column in
        // three averages to 255 / 3 = 85, so the bound of 40 leaves room for that spread.
        for (int dx = -1; dx <= 1; ++dx) {
            brightest = std::max(brightest, qGray(out.pixel(at + dx, 50)));
        }
        EXPECT_GT(brightest, 40) << "the line at " << x;
        // Eight columns of the result are 24 of the source, well clear of this line and of the
        // next one, 150 away, so the pixel must have stayed black.
        EXPECT_LT(qGray(out.pixel(at + 8, 50)), 10) << "beside the line at " << x;
    }
}

TEST(PictureScaler, ConvertsYuvAtItsOwnSizeInEitherRange) {
    struct Case {
        const char* name;
        int format;
        bool fullRange;
        std::uint8_t y, u, v;
        QColor expected;
    };
    // Video range puts black at 16 and white at 235, so luma is stretched: (235 - 16) * 255 / 219
    // = 255. In full range luma is taken as it is. A chroma value of 128 is neutral and leaves
    // grey.
    const Case cases[] = {
        {"video white", AV_PIX_FMT_YUV420P, false, 235, 128, 128, QColor(255, 255, 255)},
        {"video black", AV_PIX_FMT_YUV420P, false, 16, 128, 128, QColor(0, 0, 0)},
        {"video red", AV_PIX_FMT_YUV420P, false, 81, 90, 240, QColor(255, 0, 0)},
        {"JPEG white", AV_PIX_FMT_YUV420P, true, 255, 128, 128, QColor(255, 255, 255)},
        {"JPEG black", AV_PIX_FMT_YUV420P, true, 0, 128, 128, QColor(0, 0, 0)},
        {"JPEG grey", AV_PIX_FMT_YUV420P, true, 128, 128, 128, QColor(128, 128, 128)},
        {"JPEG format, grey", AV_PIX_FMT_YUVJ420P, false, 128, 128, 128, QColor(128, 128, 128)},
    };
    PictureScaler scaler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Yuv420 picture(QSize(16, 8), c.u, c.v);
        std::fill(picture.y.begin(), picture.y.end(), c.y);
        // Sizes whose lines end inside the library's vectors: nothing is written past the picture.
        for (const QSize odd : {QSize(1, 1), QSize(7, 3), QSize(8, 4), QSize(17, 9)}) {
            EXPECT_EQ(scaler.scaled(picture.planes(c.format, c.fullRange), odd).size(), odd);
        }
        const QImage out = scaler.scaled(picture.planes(c.format, c.fullRange), QSize(16, 8));
        ASSERT_EQ(out.size(), QSize(16, 8));
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
        // The picture is one flat colour, so opposite corners must match it too; a filter that
        // took in samples from beyond the edges would show there first.
        expectNear(out.pixelColor(0, 0), c.expected, 3);
        expectNear(out.pixelColor(15, 7), c.expected, 3);
    }
}

// Planes of each layout resized (smaller, larger, to odd sizes) keep each half of the picture in
// its colour: the chroma planes are read at their own size and in their own order.
TEST(PictureScaler, ResizesEachPlanarLayoutWithItsColours) {
    struct Layout {
        const char* name;
        int format;
        int across, down; // the chroma planes' share of the width and height
    };
    struct Colour {
        std::uint8_t y, u, v;
        QColor rgb;
    };
    // Full-range BT.601: red on the left, blue on the right.
    const Colour red{76, 85, 255, QColor(255, 0, 0)};
    // Its chroma values differ enough to reveal swapped planes: read as 107 and 255, they would
    // give a red of about 207 and no blue at all.
    const Colour blue{29, 255, 107, QColor(0, 0, 255)};
    PictureScaler scaler;
    for (const Layout& layout :
         {Layout{"4:2:0", AV_PIX_FMT_YUV420P, 2, 2}, Layout{"4:2:2", AV_PIX_FMT_YUV422P, 2, 1},
          Layout{"4:4:4", AV_PIX_FMT_YUV444P, 1, 1}}) {
        SCOPED_TRACE(layout.name);
        const QSize size(128, 72);
        // The layout's numbers are divisors: 4:2:2 halves only the width, so a picture of 128 by
        // 72 has chroma planes of 64 by 72.
        const QSize chroma(size.width() / layout.across, size.height() / layout.down);
        std::vector<std::uint8_t> planes[3];
        const int widths[3] = {size.width(), chroma.width(), chroma.width()};
        const int heights[3] = {size.height(), chroma.height(), chroma.height()};
        PicturePlanes p;
        for (int i = 0; i < 3; ++i) {
            planes[i].resize(std::size_t(widths[i] * heights[i]) + PictureScaler::planeSlack);
            for (int row = 0; row < heights[i]; ++row) {
                for (int column = 0; column < widths[i]; ++column) {
                    // Splits every plane at half its own width, column 64 in luma and column 32 in
                    // halved chroma, so that the colour edge falls at the same place in all three.
                    const Colour& c = column < widths[i] / 2 ? red : blue;
                    planes[i][std::size_t(row * widths[i] + column)] = i == 0 ? c.y : i == 1 ? c.u : c.v;
                }
            }
            // Set after the resize, which may move the buffer. The pointers stay good as long as
            // `planes` is neither resized nor destroyed.
            p.data[i] = planes[i].data();
            p.strides[i] = widths[i];
        }
        p.format = layout.format;
        p.size = size;
        p.fullRange = true;
        for (const QSize to : {QSize(110, 62), QSize(64, 36), QSize(77, 43), QSize(200, 113)}) {
            SCOPED_TRACE(to.width());
            const QImage out = scaler.scaled(p, to);
            ASSERT_EQ(out.size(), to);
            // Checks the quarter points and two opposite corners, away from the red and blue edge
            // in the middle. A chroma plane read at the wrong width would carry one half's colour
            // into the other.
            expectNear(out.pixelColor(to.width() / 4, to.height() / 2), red.rgb, 6);
            expectNear(out.pixelColor(3 * to.width() / 4, to.height() / 2), blue.rgb, 6);
            expectNear(out.pixelColor(0, 0), red.rgb, 6);
            expectNear(out.pixelColor(to.width() - 1, to.height() - 1), blue.rgb, 6);
        }
    }
}

TEST(PictureScaler, ASmallerPictureAveragesWhatItDrops) {
    // One-pixel stripes of black and white: a picture a quarter as wide is grey, never stripes.
    const QSize from(64, 32);
    // Four source columns fall into one, two black and two white, so the average is 127.5. Picking
    // single columns would give 0 or 255 instead.
    const QSize to(16, 8);
    Yuv420 yuv(from, 128, 128);
    for (int row = 0; row < from.height(); ++row) {
        for (int column = 0; column < from.width(); ++column) {
            yuv.y[std::size_t(row * from.width() + column)] = column % 2 == 0 ? 0 : 255;
        }
    }
    QImage rgb(from.width(), from.height() + 4, QImage::Format_RGB32); // room after the lines
    for (int column = 0; column < from.width(); ++column) {
        for (int row = 0; row < from.height(); ++row) {
            rgb.setPixel(column, row, column % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    PicturePlanes rgbPlanes;
    rgbPlanes.data[0] = rgb.constBits();
    rgbPlanes.strides[0] = int(rgb.bytesPerLine());
    // Format_RGB32 holds 0xffRRGGBB in one 32-bit word, which a little-endian machine stores as
    // blue, green, red, alpha; hence BGRA.
    rgbPlanes.format = AV_PIX_FMT_BGRA;
    // Gives the size without the four extra rows, which are never filled and serve only as room
    // behind the last line.
    rgbPlanes.size = from;

    PictureScaler scaler;
    for (const auto& [name, planes] :
         {std::pair{"YUV", yuv.planes(AV_PIX_FMT_YUV420P, true)}, std::pair{"32-bit", rgbPlanes}}) {
        SCOPED_TRACE(name);
        const QImage out = scaler.scaled(planes, to);
        ASSERT_EQ(out.size(), to);
        // Leaves out the outermost columns, where the filter has neighbours on one side only and
        // the average may lean to black or white.
        for (int column = 1; column < to.width() - 1; ++column) {
            expectNear(out.pixelColor(column, 4), QColor(128, 128, 128), 16);
        }
    }
    // The same scaler, asked for another size, makes that size.
    EXPECT_EQ(scaler.scaled(yuv.planes(AV_PIX_FMT_YUV420P, true), QSize(30, 14)).size(), QSize(30, 14));
}

// The shown picture and the whole one from one call: each at its size with the picture's colours,
// the whole one itself when both sizes are one, and a reduction past half still averaged.
TEST(PictureScaler, MakesTheShownAndTheWholePictureOfOnePlanes) {
    JpegDecoder decoder;
    PictureScaler scaler;
    const QByteArray jpeg = encodeJpeg(quadrants(320, 240), 95);
    const std::optional<PicturePlanes> planes = decoder.decodePlanes(jpeg);
    ASSERT_TRUE(planes);
    // The shown size is a little smaller, exactly half, larger and a fifth of the picture, while
    // the whole one must stay 320 by 240 throughout.
    for (const QSize size : {QSize(275, 206), QSize(160, 120), QSize(480, 360), QSize(64, 48)}) {
        SCOPED_TRACE(size.width());
        const PictureScaler::Pictures both = scaler.scaledAndWhole(*planes, size);
        ASSERT_EQ(both.shown.size(), size);
        ASSERT_EQ(both.whole.size(), QSize(320, 240));
        expectQuadrants(both.shown, "shown");
        expectQuadrants(both.whole, "whole");
    }
    const PictureScaler::Pictures same = scaler.scaledAndWhole(*planes, QSize(320, 240));
    EXPECT_EQ(same.shown.cacheKey(), same.whole.cacheKey()) << "one picture for both";

    Yuv420 stripes(QSize(64, 32), 128, 128);
    // A running index can stand for the column because the width of 64 is even: every row starts
    // with black. The values 16 and 235 are black and white in video range.
    for (std::size_t i = 0; i < std::size_t(64 * 32); ++i) {
        stripes.y[i] = i % 2 == 0 ? 16 : 235;
    }
    const PictureScaler::Pictures video =
        scaler.scaledAndWhole(stripes.planes(AV_PIX_FMT_YUV420P, false), {16, 8});
    ASSERT_EQ(video.shown.size(), QSize(16, 8));
    // The mean luma is (16 + 235) / 2 = 125.5, which video range stretches to (125.5 - 16) * 255 /
    // 219 = 127.5.
    expectNear(video.shown.pixelColor(8, 4), QColor(128, 128, 128), 16);
    // The whole picture is not reduced, so neighbouring pixels must still be pure black and pure
    // white. Grey here would mean it was made from the reduced one.
    expectNear(video.whole.pixelColor(0, 0), QColor(0, 0, 0), 3);
    expectNear(video.whole.pixelColor(1, 0), QColor(255, 255, 255), 3);
    EXPECT_TRUE(scaler.scaledAndWhole(PicturePlanes{}, QSize(10, 10)).shown.isNull());
}

TEST(PictureScaler, WhatItCannotReadMakesNoPicture) {
    Yuv420 yuv(QSize(16, 8), 128, 128);
    PictureScaler scaler;
    // Each of these starts from valid planes and spoils one thing, the format, the size or the
    // luma pointer, so a refusal can be traced to that one cause.
    PicturePlanes unknown = yuv.planes(-1, false);
    PicturePlanes empty = yuv.planes(AV_PIX_FMT_YUV420P, false);
    empty.size = QSize();
    PicturePlanes noData = yuv.planes(AV_PIX_FMT_YUV420P, false);
    noData.data[0] = nullptr;
    EXPECT_TRUE(scaler.scaled(unknown, QSize(16, 8)).isNull());
    EXPECT_TRUE(scaler.scaled(empty, QSize(16, 8)).isNull());
    EXPECT_TRUE(scaler.scaled(noData, QSize(16, 8)).isNull());
    EXPECT_TRUE(scaler.scaled(yuv.planes(AV_PIX_FMT_YUV420P, false), QSize()).isNull());
    EXPECT_FALSE(scaler.scaled(yuv.planes(AV_PIX_FMT_YUV420P, false), QSize(8, 4)).isNull())
        << "and it still works after";
}

// A picture with detail everywhere (gradients under noise), so that any sample taken from the wrong
// line or weighed wrongly shows.
QImage detailed(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every run, so a failing comparison can be repeated.
    std::mt19937 noise(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(noise() % 64);
            // The remainder wraps bright values round to dark: 254 + 63 = 317 becomes 61. This
            // adds hard edges to the smooth gradients. Blue takes the noise twice, so the channels
            // do not simply follow one another.
            line[x] =
                qRgb((x * 255 / width + n) % 256, (y * 255 / height + n) % 256, ((x + y) + 2 * n) % 256);
        }
    }
    return image;
}

} // namespace

TEST(PictureScaler, APictureMadeBandByBandIsTheOneMadeOfTheWholePlanes) {
    struct Case {
        const char* name;
        QSize picture;
        int subsampling;
        int flags;
        QSize shown;
    };
    const Case cases[] = {
        {"4:2:0, a little smaller", {1280, 720}, TJSAMP_420, 0, {1102, 620}},
        {"4:2:0, odd sizes", {1279, 717}, TJSAMP_420, 0, {1101, 611}},
        {"4:2:0, exactly half", {640, 480}, TJSAMP_420, 0, {320, 240}},
        {"4:2:0, as it is", {640, 480}, TJSAMP_420, 0, {640, 480}},
        {"4:2:0, as wide, less high", {1920, 1080}, TJSAMP_420, 0, {1920, 1000}},
        {"4:2:0, half as large again", {320, 240}, TJSAMP_420, 0, {480, 360}},
        {"4:2:2, smaller", {640, 480}, TJSAMP_422, 0, {500, 375}},
        {"4:4:4, smaller", {640, 480}, TJSAMP_444, 0, {500, 375}},
        {"4:4:4, as it is", {640, 480}, TJSAMP_444, 0, {640, 480}},
        {"progressive 4:2:0", {800, 600}, TJSAMP_420, TJFLAG_PROGRESSIVE, {700, 525}},
    };
    JpegDecoder decoder;
    // Uses separate scalers, so the expected picture cannot lean on anything the banded one has
    // kept. Both go through all the cases, which also tests the change from one layout and size to
    // the next.
    PictureScaler whole;
    PictureScaler banded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray jpeg =
            encodeJpegAs(detailed(c.picture.width(), c.picture.height()), c.subsampling, 90, c.flags);
        // The encoder helper returns an empty array when it fails; stopping here keeps that apart
        // from a decoding failure.
        ASSERT_FALSE(jpeg.isEmpty());
        const std::optional<PicturePlanes> planes = decoder.decodePlanes(jpeg);
        ASSERT_TRUE(planes);
        const QImage expected = whole.scaled(*planes, c.shown);
        const QImage made = banded.scaledInBands(decoder, jpeg, c.shown);
        ASSERT_EQ(made.size(), c.shown);
        EXPECT_EQ(made.format(), QImage::Format_RGB32);
        // Compares exactly, with no tolerance: a line missed or weighed differently where two
        // bands meet changes pixels and fails the test.
        EXPECT_TRUE(made == expected) << "the same pixels";
    }
    // A scan cut short: the library fills in what is missing, as the whole planes' decode does.
    const QByteArray jpeg = encodeJpegAs(detailed(640, 480), TJSAMP_420);
    // Keeps the first half of the bytes, which holds the headers and the start of the scan, so the
    // size is known but the lower part of the picture has no data.
    const QByteArray cut = jpeg.left(jpeg.size() / 2);
    const std::optional<PicturePlanes> planes = decoder.decodePlanes(cut);
    ASSERT_TRUE(planes);
    EXPECT_TRUE(banded.scaledInBands(decoder, cut, {600, 450}) == whole.scaled(*planes, {600, 450}));
}

TEST(PictureScaler, WhatIsNotMadeBandByBandSaysSo) {
    JpegDecoder decoder;
    PictureScaler scaler;
    const QImage picture = detailed(320, 240);
    const QByteArray colour = encodeJpegAs(picture, TJSAMP_420);
    // The 300 by 225 used here is more than half of 320 by 240, so the size is no ground for
    // refusal and the layout alone decides.
    EXPECT_TRUE(scaler.scaledInBands(decoder, encodeJpeg(picture, 90, true), {300, 225}).isNull()) << "grey";
    EXPECT_TRUE(scaler.scaledInBands(decoder, encodeJpegAs(picture, TJSAMP_440), {300, 225}).isNull())
        << "4:4:0";
    // Half would be 160 by 120, and this is below it. The same JPEG is accepted at 300 by 225
    // further down.
    EXPECT_TRUE(scaler.scaledInBands(decoder, colour, {100, 75}).isNull()) << "reduced past half";
    EXPECT_TRUE(scaler.scaledInBands(decoder, QByteArray("\xff\xd8\xff not a picture"), {300, 225}).isNull());
    int bands = 0;
    // The callback's result tells the decoder whether to go on: true for the first two bands,
    // false at the third. The decoder then returns false, and the count shows that no further band
    // was delivered.
    const auto count = [&](const PlaneBands&) { return ++bands < 3; };
    EXPECT_FALSE(decoder.decodeInBands(colour, count));
    EXPECT_EQ(bands, 3) << "stopped when told";
    EXPECT_FALSE(scaler.scaledInBands(decoder, colour, {300, 225}).isNull()) << "and it still works after";
}

TEST(PictureScaler, DamagedDataMakesAWholePictureOrNone) {
    JpegDecoder decoder;
    PictureScaler scaler;
    const QByteArray jpeg = encodeJpegAs(detailed(320, 240), TJSAMP_420);
    std::mt19937 pick(11);
    for (int round = 0; round < 64; ++round) {
        // The copy shares its bytes with `jpeg` until it is first changed, so damage never reaches
        // the original and does not add up over the rounds.
        QByteArray damaged = jpeg;
        if (round % 2 == 0) {
            // Even rounds cut the data at a random length from 0 to one byte short of the whole,
            // so an empty input is possible too.
            damaged.truncate(qsizetype(pick() % std::uint32_t(jpeg.size())));
        } else {
            for (int i = 0; i < 8; ++i) {
                // Odd rounds overwrite up to eight places, in headers or scan alike; the cast
                // keeps the low byte of the random number.
                damaged[qsizetype(pick() % std::uint32_t(jpeg.size()))] = char(pick());
            }
        }
        const QImage made = scaler.scaledInBands(decoder, damaged, {300, 225});
        // Only the size can be asked for, since damaged data may decode to any colours. What is
        // ruled out is a picture of another size.
        EXPECT_TRUE(made.isNull() || made.size() == QSize(300, 225)) << round;
    }
    // The decoder and scaler have just been through 64 damaged inputs, so a match with the picture
    // made of whole planes shows that nothing of them was carried over.
    EXPECT_TRUE(scaler.scaledInBands(decoder, jpeg, {300, 225}) ==
                scaler.scaled(*decoder.decodePlanes(jpeg), {300, 225}))
        << "and the next picture is whole again";
}
