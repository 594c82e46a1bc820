#include "platform/PictureScaler.h"

#include "platform/PictureBufferPool.h"

#include <QSysInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace orvane::platform {

namespace {

// Byte order of QImage::Format_ARGB32_Premultiplied (and Format_RGB32) in memory.
constexpr AVPixelFormat argb32Format =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;

} // namespace

struct PictureScaler::State {
    SwsContext* context = nullptr;
    // What `context` was set up for.
    QSize from;
    int format = -1;
    bool fullRange = false;
    QSize to;
    // A 32-bit picture's pixels with room behind them.
    std::vector<std::uint8_t> copy;

    ~State() { sws_freeContext(context); }

    SwsContext* prepare(QSize source, int sourceFormat, bool sourceFullRange, QSize target) {
        if (context != nullptr && source == from && sourceFormat == format && sourceFullRange == fullRange &&
            target == to) {
            return context;
        }
        sws_freeContext(context);
        // One thread: the caller's own (the library's default).
        context = sws_getContext(source.width(), source.height(), AVPixelFormat(sourceFormat), target.width(),
                                 target.height(), argb32Format, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (context == nullptr) {
            from = to = QSize();
            format = -1;
            return nullptr;
        }
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(sourceFormat));
        if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0) {
            // Pictures from JPEG files are BT.601 over the full range of the samples.
            const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(context, coefficients, sourceFullRange ? 1 : 0, coefficients, 1, 0,
                                     1 << 16, 1 << 16);
        }
        from = source;
        format = sourceFormat;
        fullRange = sourceFullRange;
        to = target;
        return context;
    }
};

PictureScaler::PictureScaler()
    : state_(std::make_unique<State>())
    , pool_(PictureBufferPool::create()) {}

PictureScaler::~PictureScaler() = default;

QImage PictureScaler::scaled(const PicturePlanes& planes, QSize size) {
    return scaled(planes, size, QImage::Format_RGB32);
}

QImage PictureScaler::scaled(const PicturePlanes& planes, QSize size, QImage::Format format) {
    if (planes.size.isEmpty() || size.isEmpty() || planes.data[0] == nullptr ||
        av_pix_fmt_desc_get(AVPixelFormat(planes.format)) == nullptr ||
        !sws_isSupportedInput(AVPixelFormat(planes.format))) {
        return {};
    }
    SwsContext* context = state_->prepare(planes.size, planes.format, planes.fullRange, size);
    if (context == nullptr) {
        return {};
    }
    // Every pixel is written by the scaler, so the memory is not cleared first.
    QImage out = pool_->image(size, format);
    if (out.isNull()) {
        return {};
    }
    std::uint8_t* targets[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {int(out.bytesPerLine()), 0, 0, 0};
    const int lines =
        sws_scale(context, planes.data, planes.strides, 0, planes.size.height(), targets, targetStrides);
    if (lines != size.height()) {
        return {};
    }
    return out;
}

QImage PictureScaler::scaled(const QImage& picture, QSize size) {
    if (picture.isNull() || size.isEmpty()) {
        return {};
    }
    const bool ready =
        picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_RGB32;
    if (ready && picture.size() == size) {
        return picture;
    }
    // Resizing premultiplied pixels keeps each pixel's colour with its coverage.
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage source = ready ? picture : picture.convertToFormat(format);
    // An image's buffer ends with its last line, and the scaler may read a little past it.
    const std::size_t bytes = std::size_t(source.sizeInBytes());
    state_->copy.resize(bytes + planeSlack);
    std::memcpy(state_->copy.data(), source.constBits(), bytes);
    PicturePlanes planes;
    planes.data[0] = state_->copy.data();
    planes.strides[0] = int(source.bytesPerLine());
    planes.format = argb32Format;
    planes.size = source.size();
    planes.fullRange = true;
    return scaled(planes, size, source.format());
}

QSize PictureScaler::fittedSize(QSize source, QSize area) {
    if (source.isEmpty() || area.isEmpty()) {
        return {};
    }
    const double scale =
        std::min(double(area.width()) / source.width(), double(area.height()) / source.height());
    // The side that fills the area is exact; the other is rounded, and at least one pixel.
    const int width = std::clamp(int(std::lround(source.width() * scale)), 1, area.width());
    const int height = std::clamp(int(std::lround(source.height() * scale)), 1, area.height());
    return {width, height};
}

} // namespace orvane::platform
