#include "platform/PictureScaler.h"

#include "platform/PictureBufferPool.h"

#include <algorithm>
#include <cmath>
#include <iterator>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace orvane::platform {

namespace {

// The byte order of Qt's 32-bit formats in memory.
constexpr AVPixelFormat qtPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
constexpr std::size_t planeAlignment = 64;

// The library names JPEG's full-range formats apart and warns about them; the plain format with
// the range set says the same.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

// Planar YUV (or grey) of 8 bits: resized plane by plane before it is converted.
bool planarYuv(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    constexpr std::uint64_t excluded =
        AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM;
    return d != nullptr && (d->flags & AV_PIX_FMT_FLAG_PLANAR) != 0 && (d->flags & excluded) == 0 &&
           d->comp[0].depth == 8;
}

} // namespace

PictureScaler::Context::~Context() {
    sws_freeContext(context);
}

SwsContext* PictureScaler::Context::get(QSize from, int fromFormat, QSize to, int toFormat, int filter,
                                        bool fullRange) {
    context =
        sws_getCachedContext(context, from.width(), from.height(), AVPixelFormat(fromFormat), to.width(),
                             to.height(), AVPixelFormat(toFormat), filter, nullptr, nullptr, nullptr);
    if (context == nullptr) {
        return nullptr;
    }
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0;
    int targetRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(context, &inverse, &sourceRange, &table, &targetRange, &brightness,
                                 &contrast, &saturation) >= 0 &&
        sourceRange != int(fullRange)) {
        // A resize within YUV keeps the values as they are: the same range on both sides.
        const bool toYuv = toFormat == fromFormat;
        sws_setColorspaceDetails(context, inverse, int(fullRange), table,
                                 toYuv ? int(fullRange) : targetRange, brightness, contrast, saturation);
    }
    return context;
}

PictureScaler::PictureScaler()
    : pool_(PictureBufferPool::create()) {}

PictureScaler::~PictureScaler() = default;

void PictureScaler::setBufferPool(std::shared_ptr<PictureBufferPool> pool) {
    pool_ = pool ? std::move(pool) : PictureBufferPool::create();
}

QSize PictureScaler::fittedSize(QSize picture, QSize area) {
    if (picture.isEmpty() || area.isEmpty()) {
        return {};
    }
    const double scale =
        std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
    return {std::clamp(int(std::lround(picture.width() * scale)), 1, area.width()),
            std::clamp(int(std::lround(picture.height() * scale)), 1, area.height())};
}

QImage PictureScaler::scaled(const PicturePlanes& source, QSize size) {
    if (source.format < 0 || source.size.isEmpty() || size.isEmpty() || source.data[0] == nullptr) {
        return {};
    }
    bool fullRange = source.fullRange;
    const AVPixelFormat format = plainFormat(AVPixelFormat(source.format), fullRange);
    // The library writes every pixel of the picture, so its memory is not cleared first; its lines
    // start on whole vectors, with room after the last.
    const qsizetype lineBytes =
        (qsizetype(size.width()) * 4 + qsizetype(planeAlignment) - 1) & ~(qsizetype(planeAlignment) - 1);
    QImage out = pool_->image(size, QImage::Format_RGB32, lineBytes, planeSlack);
    if (out.isNull()) {
        return {};
    }
    std::uint8_t* const target[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {static_cast<int>(out.bytesPerLine()), 0, 0, 0};

    if (size == source.size || !planarYuv(format)) {
        // A bilinear filter, which the library widens to the reduction, so a smaller picture
        // averages every source pixel rather than skipping some.
        SwsContext* context = convert_.get(source.size, format, size, qtPixelFormat,
                                           size == source.size ? SWS_POINT : SWS_BILINEAR, fullRange);
        if (context == nullptr || sws_scale(context, source.data, source.strides, 0, source.size.height(),
                                            target, targetStrides) <= 0) {
            return {};
        }
        return out;
    }

    const int bytes = av_image_get_buffer_size(format, size.width(), size.height(), int(planeAlignment));
    if (bytes <= 0) {
        return {};
    }
    planes_.resize(std::size_t(bytes) + planeAlignment + planeSlack);
    const auto address = reinterpret_cast<std::uintptr_t>(planes_.data());
    std::uint8_t* aligned = planes_.data() + (planeAlignment - address % planeAlignment) % planeAlignment;
    std::uint8_t* resized[4] = {nullptr, nullptr, nullptr, nullptr};
    int resizedStrides[4] = {0, 0, 0, 0};
    if (av_image_fill_arrays(resized, resizedStrides, aligned, format, size.width(), size.height(),
                             int(planeAlignment)) < 0) {
        return {};
    }
    // A reduction averages the source pixels each target pixel covers; that costs about half what
    // the widened bilinear filter does, on every frame of a playing clip.
    const bool reduction = size.width() <= source.size.width() && size.height() <= source.size.height();
    SwsContext* resize =
        resize_.get(source.size, format, size, format, reduction ? SWS_AREA : SWS_BILINEAR, fullRange);
    // The library converts whole runs of 16 pixels about twice as fast as other widths. The resized
    // planes' lines and the picture's are long enough for the run past the last pixel: it is
    // converted too (from the planes' padding) and lies outside the picture's width.
    QSize converted = size;
    const int runs = (size.width() + 15) / 16 * 16;
    int runLines[4] = {0, 0, 0, 0};
    if (av_image_fill_linesizes(runLines, format, runs) >= 0 && out.bytesPerLine() >= qsizetype(runs) * 4 &&
        std::equal(std::begin(runLines), std::end(runLines), std::begin(resizedStrides),
                   [](int needed, int has) { return needed <= has; })) {
        converted.setWidth(runs);
    }
    SwsContext* convert = convert_.get(converted, format, converted, qtPixelFormat, SWS_POINT, fullRange);
    if (resize == nullptr || convert == nullptr ||
        sws_scale(resize, source.data, source.strides, 0, source.size.height(), resized, resizedStrides) <=
            0 ||
        sws_scale(convert, resized, resizedStrides, 0, size.height(), target, targetStrides) <= 0) {
        return {};
    }
    return out;
}

} // namespace orvane::platform
