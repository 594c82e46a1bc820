/*
 * Checks which files are decoded into a picture and which are refused. Each case writes its bytes
 * into a temporary folder and passes the path to the decoder, which answers with an empty optional
 * for a refusal. The limits are tested from both sides, so that moving one by a single step shows.
 */
#include "connection/RemoteImageFile.h"
#include "platform/JpegSamples.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using orvane::connection::RemoteImageFile;
using orvane::testing::encodeJpeg;
using orvane::testing::plainJpeg;
using orvane::testing::quadrants;

namespace {

std::filesystem::path write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The local QFile is closed, and so flushed, before the caller gets the path and decodes it.
    return path.toStdString();
}

TEST(RemoteImageFile, DecodesOneJpegWithinTheSizeLimits) {
    QTemporaryDir dir;
    const auto small = RemoteImageFile::decode(write(dir, "small.jpg", encodeJpeg(quadrants(64, 48))));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(64, 48));
    EXPECT_EQ(small->format(), QImage::Format_ARGB32_Premultiplied);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    quadrants(64, 48).save(&buffer, "PNG");

    struct Case {
        const char* name;
        QByteArray bytes;
        bool decoded;
    };
    // Two limits act separately: 16,385 by 8 is few pixels but fails on its side, while 16,384 by
    // 2,442 has allowed sides and fails on its area. One row less, 16,384 pixels fewer, passes.
    const std::vector<Case> cases = {
        {"PNG", png, false},
        {"empty file", {}, false},
        {"text", "not a picture", false},
        {"16,385 wide", plainJpeg(16'385, 8), false},
        {"16,385 high", plainJpeg(8, 16'385), false},
        {"16,384 by 2,442 (40,009,728 pixels)", plainJpeg(16'384, 2'442), false},
        {"16,384 by 2,441 (39,993,344 pixels)", plainJpeg(16'384, 2'441), true},
        {"1 by 1", plainJpeg(1, 1), true},
        {"16,384 by 1", plainJpeg(16'384, 1), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.bytes.isEmpty() || c.bytes.size() > 2) << c.name;
        const auto image = RemoteImageFile::decode(write(dir, "case.jpg", c.bytes));
        EXPECT_EQ(image.has_value(), c.decoded) << c.name;
    }
    EXPECT_FALSE(RemoteImageFile::decode(dir.filePath("missing.jpg").toStdString()));
}

} // namespace
