/*
 * Checks the decoder against pictures encoded on the spot, each split into four coloured quarters
 * so that a few sampled pixels reveal a wrong colour, place or scale. The same data goes through
 * header reading, full and reduced decoding, and decoding to planes that the scaler turns into
 * pixels. Input the decoder refuses comes back as an empty optional, so each result is tested
 * before use. A decoder may also draw its picture memory from a shared pool, whose count of free
 * buffers shows when that memory returns.
 */
#include "platform/JpegDecoder.h"
#include "platform/JpegSamples.h"
#include "platform/PictureBufferPool.h"
#include "platform/PictureScaler.h"

#include <QBuffer>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

using orvane::platform::JpegDecoder;
using orvane::platform::PictureBufferPool;
using orvane::platform::PicturePlanes;
using orvane::platform::PictureScaler;
using orvane::testing::encodeJpeg;
using orvane::testing::quadrants;

namespace {

// JPEG is lossy: compare colours with some slack.
void expectPixelNear(QRgb actual, QColor expected, const char* where) {
    // A slack of 24 out of 255 per channel absorbs compression loss yet still keeps the test
    // colours apart. Alpha is exact, since JPEG stores none.
    EXPECT_NEAR(qRed(actual), expected.red(), 24) << where;
    EXPECT_NEAR(qGreen(actual), expected.green(), 24) << where;
    EXPECT_NEAR(qBlue(actual), expected.blue(), 24) << where;
    EXPECT_EQ(qAlpha(actual), 255) << where;
}

TEST(JpegDecoder, DecodesColourAndGrayPicturesAtFullSize) {
    JpegDecoder decoder;
    const QByteArray jpeg = encodeJpeg(quadrants(64, 48));
    ASSERT_TRUE(JpegDecoder::looksLikeJpeg(jpeg));
    const auto header = decoder.readHeader(jpeg);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 64);
    EXPECT_EQ(header->height, 48);

    const auto image = decoder.decode(jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(64, 48));
    EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    // 64 * 48 * 4 = 12288 bytes, so rows follow each other without padding.
    EXPECT_EQ(image->sizeInBytes(), 64 * 48 * 4);
    // The samples lie 8 pixels in from the corners, far from the borders at x = 32 and y = 24,
    // where compression blends neighbouring colours.
    expectPixelNear(image->pixel(8, 8), Qt::red, "top left");
    expectPixelNear(image->pixel(56, 8), Qt::green, "top right");
    expectPixelNear(image->pixel(8, 40), Qt::blue, "bottom left");
    expectPixelNear(image->pixel(56, 40), Qt::white, "bottom right");

    const auto gray = decoder.decode(encodeJpeg(quadrants(30, 20), 90, /*gray=*/true));
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->size(), QSize(30, 20));
    // Inside the white quarter, which starts at (15, 10) in a 30 by 20 picture.
    const QRgb white = gray->pixel(25, 15);
    EXPECT_EQ(qRed(white), qGreen(white));
    EXPECT_GT(qRed(white), 230);
}

TEST(JpegDecoder, ScaledDecodingGivesTheLibrarysRoundedUpSizes) {
    JpegDecoder decoder;
    const QByteArray jpeg = encodeJpeg(quadrants(101, 75));
    struct Case {
        JpegDecoder::Scale scale;
        QSize size;
    };
    // Each side rounds up by itself: 101/2 = 50.5 gives 51 and 75/2 = 37.5 gives 38; 101/8 =
    // 12.625 gives 13 and 75/8 = 9.375 gives 10.
    for (const Case& c : {Case{{1, 2}, {51, 38}}, Case{{1, 4}, {26, 19}}, Case{{1, 8}, {13, 10}}}) {
        const auto image = decoder.decode(jpeg, c.scale);
        ASSERT_TRUE(image) << c.scale.denom;
        EXPECT_EQ(image->size(), c.size) << c.scale.denom;
        // The size foretold without decoding must equal the decoded one, or a caller preparing
        // room from it would be off by a pixel.
        EXPECT_EQ(JpegDecoder::scaledSize({101, 75}, c.scale), c.size);
        expectPixelNear(image->pixel(2, 2), Qt::red, "scaled top left");
    }
    EXPECT_FALSE(decoder.decode(jpeg, {1, 3})) << "not a scale of the library";

    // A quarter of 1920x1080 is exactly 480x270, which still covers.
    EXPECT_EQ(JpegDecoder::scaleToCover({1920, 1080}, {480, 270}), (JpegDecoder::Scale{1, 4}));
    // One pixel more in width rules out a quarter, and the next step, 3/8, gives 720x405.
    EXPECT_EQ(JpegDecoder::scaleToCover({1920, 1080}, {481, 270}), (JpegDecoder::Scale{3, 8}));
    // 1/8 gives 240x135, still larger than asked on both sides.
    EXPECT_EQ(JpegDecoder::scaleToCover({1920, 1080}, {100, 100}), (JpegDecoder::Scale{1, 8}));
    // A target larger than the picture gets full size; this step never enlarges.
    EXPECT_EQ(JpegDecoder::scaleToCover({640, 480}, {1280, 960}), (JpegDecoder::Scale{1, 1}));
}

TEST(JpegDecoder, RefusesWhatIsNotAJpegAndDecodesPastATruncatedScan) {
    JpegDecoder decoder;
    const QByteArray jpeg = encodeJpeg(quadrants(64, 48));

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    quadrants(8, 8).save(&buffer, "PNG");

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Lengths are given explicitly because some of the data contains a zero byte, where a plain C
    // string would end.
    const std::vector<Case> refused = {
        {"empty", {}},
        {"PNG", png},
        {"start marker only", QByteArray("\xFF\xD8", 2)},
        {"start marker then noise", QByteArray("\xFF\xD8\xFF\x00garbage bytes", 16)},
        {"JPEG with its first byte changed", QByteArray("\x00", 1) + jpeg.mid(1)},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(decoder.readHeader(c.bytes)) << c.name;
        EXPECT_FALSE(decoder.decode(c.bytes)) << c.name;
    }

    // A scan cut short decodes as far as it goes; the library fills the rest with gray.
    const QByteArray large = encodeJpeg(quadrants(640, 480));
    const auto truncated = decoder.decode(large.left(large.size() * 3 / 4));
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->size(), QSize(640, 480));
    expectPixelNear(truncated->pixel(80, 80), Qt::red, "decoded part");
    // This corner would be white in the whole picture, so gray here proves that the scan really
    // was cut before it.
    expectPixelNear(truncated->pixel(600, 470), QColor(128, 128, 128), "missing part");
}

// Pictures from a pool reuse the memory of pictures let go, never that of one still in use, and
// stay whole after the pool is gone.
TEST(JpegDecoder, PooledPicturesReuseOnlyMemoryNoImageHolds) {
    auto pool = PictureBufferPool::create(2);
    JpegDecoder decoder;
    decoder.setBufferPool(pool);
    const QByteArray red = encodeJpeg(quadrants(64, 48));
    const QByteArray gray = encodeJpeg(quadrants(64, 48), 90, /*gray=*/true);

    std::optional<QImage> first = decoder.decode(red);
    ASSERT_TRUE(first);
    // Kept only for comparing addresses. `constBits` matters: `bits` on a shared image would first
    // copy it to new memory.
    const uchar* firstPixels = first->constBits();
    std::optional<QImage> second = decoder.decode(gray);
    ASSERT_TRUE(second);
    EXPECT_NE(second->constBits(), firstPixels) << "the first picture still holds its memory";
    expectPixelNear(first->pixel(8, 8), Qt::red, "first picture, untouched by the second decode");

    const QImage copy = *first; // copies share the memory: it returns only when both are gone
    first.reset();
    EXPECT_EQ(pool->freeBuffers(), 0u);
    std::optional<QImage> third = decoder.decode(gray);
    ASSERT_TRUE(third);
    // `copy` still holds the first buffer and `second` its own, so this picture needs a third one.
    EXPECT_NE(third->constBits(), firstPixels);
    expectPixelNear(copy.pixel(8, 8), Qt::red, "a copy of the first picture");

    third.reset();
    EXPECT_EQ(pool->freeBuffers(), 1u);
    const auto fourth = decoder.decode(red);
    ASSERT_TRUE(fourth);
    // The buffer `third` gave back is taken again, which brings the count from 1 to 0.
    EXPECT_EQ(pool->freeBuffers(), 0u) << "a returned buffer serves the next picture";
    expectPixelNear(fourth->pixel(8, 8), Qt::red, "a picture in reused memory");

    // Another size: the buffers kept for the old one are let go.
    second.reset();
    ASSERT_TRUE(decoder.decode(encodeJpeg(quadrants(32, 16))));
    // The small picture was a temporary and has already returned its buffer. That is the one
    // counted; had the buffer from `second` been kept too, there would be 2.
    EXPECT_EQ(pool->freeBuffers(), 1u);

    // A picture outlives the pool it came from.
    const auto last = decoder.decode(red);
    // The decoder's hold on the pool goes before the test's own, so neither keeps it alive when
    // the pixels are read.
    decoder.setBufferPool(nullptr);
    pool.reset();
    ASSERT_TRUE(last);
    expectPixelNear(last->pixel(56, 40), Qt::white, "after the pool is gone");
}

// The planes of a picture, at its own size and reduced, turn into the picture `decode` gives; grey
// is one plane; what is no JPEG or asks for a scale the library lacks gives none.
TEST(JpegDecoder, DecodesThePlanesOfAPictureBeforeItsPixels) {
    JpegDecoder decoder;
    PictureScaler scaler;
    struct Case {
        const char* name;
        QByteArray jpeg;
        JpegDecoder::Scale scale;
        int format;
        QSize size;
    };
    // The odd size checks rounding here too: half of 65x49 is 32.5x24.5, which gives 33x25.
    // Reduced colour pictures keep the same plane format as full ones.
    const Case cases[] = {
        {"colour", encodeJpeg(quadrants(64, 48)), {1, 1}, AV_PIX_FMT_YUV420P, {64, 48}},
        {"colour, half", encodeJpeg(quadrants(64, 48)), {1, 2}, AV_PIX_FMT_YUV420P, {32, 24}},
        {"colour, odd size", encodeJpeg(quadrants(65, 49)), {1, 2}, AV_PIX_FMT_YUV420P, {33, 25}},
        {"grey", encodeJpeg(quadrants(64, 48), 90, /*gray=*/true), {1, 1}, AV_PIX_FMT_GRAY8, {64, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PicturePlanes> planes = decoder.decodePlanes(c.jpeg, c.scale);
        ASSERT_TRUE(planes);
        EXPECT_EQ(planes->format, c.format);
        EXPECT_EQ(planes->size, c.size);
        // JPEG samples use all of 0 to 255. Taken as limited video range, they would convert with
        // too much contrast.
        EXPECT_TRUE(planes->fullRange);
        // Scaling to the planes' own size leaves only the colour conversion to compare.
        const QImage fromPlanes = scaler.scaled(*planes, planes->size);
        const std::optional<QImage> decoded = decoder.decode(c.jpeg, c.scale);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(fromPlanes.size(), decoded->size());
        // The middle of each quarter, for instance (16, 12) and (48, 36) at 64x48. Comparing with
        // `decode` instead of fixed colours lets the grey case share the check.
        for (const QPoint at : {QPoint(c.size.width() / 4, c.size.height() / 4),
                                QPoint(3 * c.size.width() / 4, c.size.height() / 4),
                                QPoint(c.size.width() / 4, 3 * c.size.height() / 4),
                                QPoint(3 * c.size.width() / 4, 3 * c.size.height() / 4)}) {
            expectPixelNear(fromPlanes.pixel(at), QColor(decoded->pixel(at)), "as decoded");
        }
    }
    EXPECT_FALSE(decoder.decodePlanes(QByteArray("not a picture")));
    EXPECT_FALSE(decoder.decodePlanes(encodeJpeg(quadrants(64, 48)), JpegDecoder::Scale{3, 7}));
}

} // namespace
