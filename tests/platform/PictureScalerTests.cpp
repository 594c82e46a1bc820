// The picture scaler: YUV planes converted in either range, a smaller picture that averages what it
// drops (resized in YUV first, or straight from 32-bit pixels), the fitted size, and what it refuses.

#include "platform/PictureScaler.h"

#include <QColor>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace orvane::platform::testing {
namespace {

// A 4:2:0 picture whose luma is given per pixel and whose chroma is one value, with the room after
// its planes that a decoder's frames have.
struct Yuv420 {
    Yuv420(QSize size, std::uint8_t u, std::uint8_t v)
        : size(size)
        , y(std::size_t(size.width() * size.height()) + PictureScaler::planeSlack)
        , cb(std::size_t(size.width() / 2 * size.height() / 2) + PictureScaler::planeSlack, u)
        , cr(std::size_t(size.width() / 2 * size.height() / 2) + PictureScaler::planeSlack, v) {}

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

void expectNear(QColor actual, QColor expected, int tolerance) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << actual.name().toStdString();
}

TEST(PictureScaler, ConvertsYuvAtItsOwnSizeInEitherRange) {
    struct Case {
        const char* name;
        int format;
        bool fullRange;
        std::uint8_t y, u, v;
        QColor expected;
    };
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
        expectNear(out.pixelColor(0, 0), c.expected, 3);
        expectNear(out.pixelColor(15, 7), c.expected, 3);
    }
}

TEST(PictureScaler, ASmallerPictureAveragesWhatItDrops) {
    // One-pixel stripes of black and white: a picture a quarter as wide is grey, never stripes.
    const QSize from(64, 32);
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
    rgbPlanes.format = AV_PIX_FMT_BGRA;
    rgbPlanes.size = from;

    PictureScaler scaler;
    for (const auto& [name, planes] :
         {std::pair{"YUV", yuv.planes(AV_PIX_FMT_YUV420P, true)}, std::pair{"32-bit", rgbPlanes}}) {
        SCOPED_TRACE(name);
        const QImage out = scaler.scaled(planes, to);
        ASSERT_EQ(out.size(), to);
        for (int column = 1; column < to.width() - 1; ++column) {
            expectNear(out.pixelColor(column, 4), QColor(128, 128, 128), 16);
        }
    }
    // The same scaler, asked for another size, makes that size.
    EXPECT_EQ(scaler.scaled(yuv.planes(AV_PIX_FMT_YUV420P, true), QSize(30, 14)).size(), QSize(30, 14));
}

TEST(PictureScaler, TheFittedSizeKeepsTheProportionsInWholePixels) {
    struct Case {
        QSize picture, area, expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {1100, 700}, {1100, 619}},
        {{8, 6}, {200, 100}, {133, 100}},
        {{8, 6}, {100, 200}, {100, 75}},
        {{1280, 720}, {1280, 720}, {1280, 720}},
        {{1000, 1}, {10, 10}, {10, 1}}, // never thinner than a pixel
        {{1920, 1080}, {0, 100}, {}},
        {{}, {100, 100}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureScaler::fittedSize(c.picture, c.area), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.area.width() << "x"
            << c.area.height();
    }
}

TEST(PictureScaler, WhatItCannotReadMakesNoPicture) {
    Yuv420 yuv(QSize(16, 8), 128, 128);
    PictureScaler scaler;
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

} // namespace
} // namespace orvane::platform::testing
