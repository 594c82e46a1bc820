// Pixels laid over by hand come out as the raster painter's: premultiplied pixels over opaque ones
// and one colour over them, for every alpha, at lengths that end inside and outside a group of
// eight.

#include "observe/PixelBlend.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <random>

namespace {

QImage opaque(int width, std::mt19937& random) {
    QImage out(width, 1, QImage::Format_RGB32);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(0));
    for (int x = 0; x < width; ++x) {
        line[x] = 0xff000000u | (random() & 0xffffffu);
    }
    return out;
}

QRgb* pixels(QImage& image) {
    return reinterpret_cast<QRgb*>(image.scanLine(0));
}

} // namespace

TEST(PixelBlend, LaysPixelsAndColoursOverAsThePainterDoes) {
    std::mt19937 random(7);
    for (const int width : {1, 7, 8, 9, 16, 37, 300}) {
        SCOPED_TRACE(::testing::Message() << width << " pixels");
        // Every alpha from 0 to 255 along the line, with channels up to it (premultiplied); a
        // stretch of nothing, which is skipped.
        QImage layer(width, 1, QImage::Format_ARGB32_Premultiplied);
        for (int x = 0; x < width; ++x) {
            const int alpha = (x * 97 + int(random() % 256)) % 256;
            const auto channel = [&] { return alpha == 0 ? 0 : int(random() % unsigned(alpha + 1)); };
            pixels(layer)[x] = x >= 8 && x < 16 ? 0u : qRgba(channel(), channel(), channel(), alpha);
        }
        const QImage beneath = opaque(width, random);

        QImage byPainter = beneath;
        QPainter(&byPainter).drawImage(0, 0, layer);
        QImage byHand = beneath;
        orvane::observe::PixelBlend::over(pixels(byHand), pixels(layer), width);
        EXPECT_EQ(byHand, byPainter);

        for (const QColor colour : {QColor(255, 255, 255, 8), QColor(0, 0, 0, 115), QColor(67, 201, 237, 46),
                                    QColor(10, 20, 30, 255), QColor(200, 100, 50, 0)}) {
            SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString());
            QImage filled = beneath;
            QPainter(&filled).fillRect(QRect(0, 0, width, 1), colour);
            QImage coloured = beneath;
            orvane::observe::PixelBlend::colourOver(pixels(coloured), qPremultiply(colour.rgba()), width);
            EXPECT_EQ(coloured, filled);
        }
    }
}
