#pragma once
// JPEG files made on the fly for decoder and loader tests.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <turbojpeg.h>

namespace orvane::testing {

// Encodes `image` as a JPEG with the library's `subsampling` (TJSAMP_*) and `flags` (TJFLAG_*,
// such as a progressive file).
inline QByteArray encodeJpegAs(const QImage& image, int subsampling, int quality = 90, int flags = 0) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle, rgb.constBits(), rgb.width(), static_cast<int>(rgb.bytesPerLine()),
                                   rgb.height(), TJPF_RGB, &out, &size, subsampling, quality, flags);
    QByteArray bytes;
    if (result == 0) {
        bytes = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    }
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// Encodes `image` as a baseline JPEG (colour 4:2:0, or grayscale).
inline QByteArray encodeJpeg(const QImage& image, int quality = 90, bool gray = false) {
    return encodeJpegAs(image, gray ? TJSAMP_GRAY : TJSAMP_420, quality);
}

// A picture of four coloured quadrants: red, green / blue, white.
inline QImage quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::white);
    return image;
}

// A plain JPEG of the given size, cheap to make even when large.
inline QByteArray plainJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(20, 30, 40));
    return encodeJpeg(image, 50);
}

} // namespace orvane::testing
