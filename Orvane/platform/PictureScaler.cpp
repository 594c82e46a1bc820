#include "platform/PictureScaler.h"

#include "platform/JpegDecoder.h"
#include "platform/PictureBufferPool.h"
#include "platform/PlaneResizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert_argb.h>
#include <libyuv/scale_argb.h>
#include <turbojpeg.h>

namespace orvane::platform {

namespace {

// The byte order of Qt's 32-bit formats (Format_RGB32, Format_ARGB32_Premultiplied) in memory.
constexpr AVPixelFormat qtPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
constexpr int qtJpegFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;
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

// The JPEG subsampling of the planar formats a JPEG decoder gives; -1 for any other.
int subsamplingOf(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUV444P:
        return TJSAMP_444;
    case AV_PIX_FMT_YUV422P:
        return TJSAMP_422;
    case AV_PIX_FMT_YUV420P:
        return TJSAMP_420;
    case AV_PIX_FMT_YUV440P:
        return TJSAMP_440;
    case AV_PIX_FMT_YUV411P:
        return TJSAMP_411;
    case AV_PIX_FMT_GRAY8:
        return TJSAMP_GRAY;
    default:
        return -1;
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

// One of the library's conversions, set up again only when what it is asked for changes.
struct Context {
    SwsContext* context = nullptr;

    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() { sws_freeContext(context); }

    SwsContext* get(QSize from, AVPixelFormat fromFormat, QSize to, AVPixelFormat toFormat, int filter,
                    bool fullRange) {
        context = sws_getCachedContext(context, from.width(), from.height(), fromFormat, to.width(),
                                       to.height(), toFormat, filter, nullptr, nullptr, nullptr);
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
};

// Whether a picture of `from` pixels is made at `to` from its pixels at its own size: unless it is
// reduced past half in either direction, where a linear filter's two samples would skip pixels.
bool resizesAsPixels(QSize from, QSize to) {
    return qint64(to.width()) * 2 >= from.width() && qint64(to.height()) * 2 >= from.height();
}

// How many luma samples share one chroma sample across and down, in the planar formats the plane
// resizer reads (4:2:0, 4:2:2, 4:4:4); none for any other.
struct ChromaShare {
    int across = 1;
    int down = 1;

    // The chroma planes' size for luma of `luma`.
    QSize of(QSize luma) const {
        return QSize((luma.width() + across - 1) / across, (luma.height() + down - 1) / down);
    }
};

std::optional<ChromaShare> chromaShare(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUV420P:
        return ChromaShare{2, 2};
    case AV_PIX_FMT_YUV422P:
        return ChromaShare{2, 1};
    case AV_PIX_FMT_YUV444P:
        return ChromaShare{1, 1};
    default:
        return std::nullopt;
    }
}

// Bytes per line of a plane the resizer writes `width` samples of: its whole runs, on whole vectors.
int resizedStride(int width) {
    return int((std::size_t(PlaneResizer::writtenWidth(width)) + planeAlignment - 1) / planeAlignment *
               planeAlignment);
}

} // namespace

struct PictureScaler::State {
    Context direct;  // resized and converted in one pass
    Context resize;  // planes resized as planes
    Context convert; // resized planes into pixels
    // Resized planes, before they turn into pixels.
    std::vector<std::uint8_t> planes;
    // A 32-bit picture's pixels with room behind them.
    std::vector<std::uint8_t> copy;
    // Planes turned into pixels at their own size, before those are resized.
    std::vector<std::uint8_t> pixels;
    // Planes resized as planes, luma and chroma, before they turn into pixels at the new size.
    PlaneResizer luma;
    PlaneResizer chroma;
    tjhandle jpeg = tjInitDecompress();
    // A picture being made band by band.
    struct Banded {
        bool failed = false;
        QImage out; // null unless a picture is begun
        AVPixelFormat format = AV_PIX_FMT_NONE;
        bool fullRange = false;
        QSize chroma; // the chroma planes' size in the picture
        int down = 1; // luma lines to each chroma line
        int next = 0; // the next group of lines to make: a chroma line and its luma lines
        // A plane already at the picture's size: its lines are converted as they are decoded.
        bool lumaAsIs = false;
        bool chromaAsIs = false;
        int lumaStride = 0;
        int chromaStride = 0;
        // Groups of lines (two for 4:2:0, else one) made and converted at once, at most.
        static constexpr int groupsAtOnce = 16;
        // Those groups' resized lines: luma, then each chroma plane.
        std::vector<std::uint8_t> lines;

        // Ready for the next picture; the line buffer is kept.
        void clear() {
            failed = false;
            out = QImage();
            next = 0;
            down = 1;
        }
    } banded;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (jpeg != nullptr) {
            tjDestroy(jpeg);
        }
    }
};

PictureScaler::PictureScaler()
    : state_(std::make_unique<State>())
    , pool_(PictureBufferPool::create()) {}

PictureScaler::~PictureScaler() = default;

void PictureScaler::setBufferPool(std::shared_ptr<PictureBufferPool> pool) {
    pool_ = pool ? std::move(pool) : PictureBufferPool::create();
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

QImage PictureScaler::image(QSize size, QImage::Format format, bool padded) {
    if (!padded) {
        return pool_->image(size, format);
    }
    const qsizetype lineBytes =
        (qsizetype(size.width()) * 4 + qsizetype(planeAlignment) - 1) & ~(qsizetype(planeAlignment) - 1);
    return pool_->image(size, format, lineBytes, planeSlack);
}

QImage PictureScaler::scaled(const PicturePlanes& planes, QSize size) {
    return scaled(planes, size, QImage::Format_RGB32);
}

QImage PictureScaler::scaled(const PicturePlanes& planes, QSize size, QImage::Format format) {
    if (planes.size.isEmpty() || size.isEmpty() || planes.data[0] == nullptr) {
        return {};
    }
    bool fullRange = planes.fullRange;
    const AVPixelFormat pixelFormat = plainFormat(AVPixelFormat(planes.format), fullRange);
    if (av_pix_fmt_desc_get(pixelFormat) == nullptr || !sws_isSupportedInput(pixelFormat)) {
        return {};
    }
    PicturePlanes plain = planes;
    plain.format = pixelFormat;
    plain.fullRange = fullRange;
    const int subsampling = subsamplingOf(pixelFormat);
    if (converts(plain, subsampling) && (size == plain.size || resizesAsPixels(plain.size, size))) {
        if (size != plain.size) {
            if (QImage out = throughPlanes(plain, size); !out.isNull()) {
                return out;
            }
        }
        return throughPixels(plain, subsampling, size);
    }
    if (subsampling >= 0 && fullRange && state_->jpeg != nullptr) {
        return fromJpegPlanes(plain, subsampling, size);
    }
    if (size != planes.size && planarYuv(pixelFormat)) {
        return fromVideoPlanes(plain, size);
    }
    // A bilinear filter, which the library widens to the reduction, so a smaller picture averages
    // every source pixel rather than skipping some.
    SwsContext* context = state_->direct.get(plain.size, pixelFormat, size, qtPixelFormat,
                                             size == plain.size ? SWS_POINT : SWS_BILINEAR, fullRange);
    if (context == nullptr) {
        return {};
    }
    // Every pixel is written by the library, so the memory is not cleared first.
    QImage out = image(size, format, true);
    if (out.isNull()) {
        return {};
    }
    std::uint8_t* const targets[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {int(out.bytesPerLine()), 0, 0, 0};
    if (sws_scale(context, plain.data, plain.strides, 0, plain.size.height(), targets, targetStrides) !=
        size.height()) {
        return {};
    }
    return out;
}

bool PictureScaler::converts(const PicturePlanes& planes, int subsampling) const {
    const auto format = AVPixelFormat(planes.format);
    if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUV444P) {
        return true;
    }
    return subsampling >= 0 && planes.fullRange && state_->jpeg != nullptr;
}

bool PictureScaler::convert(const PicturePlanes& planes, int subsampling, std::uint8_t* pixels,
                            int bytesPerLine) {
    const int width = planes.size.width();
    const int height = planes.size.height();
    // BT.601 coefficients, as a JPEG's planes are coded and as the video conversion takes them by
    // default; a JPEG's planes use the whole range.
    const libyuv::YuvConstants* matrix =
        planes.fullRange ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    const auto* y = planes.data[0];
    const auto* u = planes.data[1];
    const auto* v = planes.data[2];
    const int* s = planes.strides;
    switch (AVPixelFormat(planes.format)) {
    case AV_PIX_FMT_YUV420P:
        return libyuv::I420ToARGBMatrix(y, s[0], u, s[1], v, s[2], pixels, bytesPerLine, matrix, width,
                                        height) == 0;
    case AV_PIX_FMT_YUV422P:
        return libyuv::I422ToARGBMatrix(y, s[0], u, s[1], v, s[2], pixels, bytesPerLine, matrix, width,
                                        height) == 0;
    case AV_PIX_FMT_YUV444P:
        return libyuv::I444ToARGBMatrix(y, s[0], u, s[1], v, s[2], pixels, bytesPerLine, matrix, width,
                                        height) == 0;
    default: {
        // A JPEG's other subsamplings and grey.
        const unsigned char* source[3] = {y, u, v};
        int strides[3] = {s[0], s[1], s[2]};
        return tjDecodeYUVPlanes(state_->jpeg, source, strides, subsampling, pixels, width, bytesPerLine,
                                 height, qtJpegFormat, 0) == 0;
    }
    }
}

QImage PictureScaler::throughPixels(const PicturePlanes& planes, int subsampling, QSize size) {
    // Every pixel is written by the libraries, so the memory is not cleared first.
    QImage out = image(size, QImage::Format_RGB32, false);
    if (out.isNull()) {
        return {};
    }
    if (size == planes.size) {
        return convert(planes, subsampling, out.bits(), int(out.bytesPerLine())) ? out : QImage();
    }
    const qsizetype lineBytes = (qsizetype(planes.size.width()) * 4 + qsizetype(planeAlignment) - 1) &
                                ~(qsizetype(planeAlignment) - 1);
    state_->pixels.resize(std::size_t(lineBytes) * std::size_t(planes.size.height()) + planeAlignment +
                          planeSlack);
    const auto address = reinterpret_cast<std::uintptr_t>(state_->pixels.data());
    std::uint8_t* pixels =
        state_->pixels.data() + (planeAlignment - address % planeAlignment) % planeAlignment;
    if (!convert(planes, subsampling, pixels, int(lineBytes))) {
        return {};
    }
    return resizedPixels(pixels, int(lineBytes), planes.size, out) ? out : QImage();
}

QImage PictureScaler::throughPlanes(const PicturePlanes& planes, QSize size) {
    const std::optional<ChromaShare> share = chromaShare(AVPixelFormat(planes.format));
    if (!share) {
        return {};
    }
    const QSize fromChroma = share->of(planes.size);
    const QSize toChroma = share->of(size);
    if (!PlaneResizer::resizes(planes.size, size) || !PlaneResizer::resizes(fromChroma, toChroma)) {
        return {};
    }
    const int lumaStride = resizedStride(size.width());
    const int chromaStride = resizedStride(toChroma.width());
    const std::size_t lumaBytes = std::size_t(lumaStride) * std::size_t(size.height());
    const std::size_t chromaBytes = std::size_t(chromaStride) * std::size_t(toChroma.height());
    state_->planes.resize(lumaBytes + 2 * chromaBytes + planeAlignment + planeSlack);
    const auto address = reinterpret_cast<std::uintptr_t>(state_->planes.data());
    std::uint8_t* base = state_->planes.data() + (planeAlignment - address % planeAlignment) % planeAlignment;
    std::uint8_t* resized[3] = {base, base + lumaBytes, base + lumaBytes + chromaBytes};
    if (!state_->luma.resize(planes.data[0], planes.strides[0], planes.size, resized[0], lumaStride, size) ||
        !state_->chroma.resize(planes.data[1], planes.strides[1], fromChroma, resized[1], chromaStride,
                               toChroma) ||
        !state_->chroma.resize(planes.data[2], planes.strides[2], fromChroma, resized[2], chromaStride,
                               toChroma)) {
        return {};
    }
    PicturePlanes small = planes;
    small.size = size;
    for (int i = 0; i < 3; ++i) {
        small.data[i] = resized[i];
    }
    small.strides[0] = lumaStride;
    small.strides[1] = small.strides[2] = chromaStride;
    // Every pixel is written by the library, so the memory is not cleared first.
    QImage out = image(size, QImage::Format_RGB32, false);
    if (out.isNull() || !convert(small, -1, out.bits(), int(out.bytesPerLine()))) {
        return {};
    }
    return out;
}

bool PictureScaler::resizedPixels(const std::uint8_t* pixels, int bytesPerLine, QSize from, QImage& into) {
    return libyuv::ARGBScale(pixels, bytesPerLine, from.width(), from.height(), into.bits(),
                             int(into.bytesPerLine()), into.width(), into.height(),
                             libyuv::kFilterBilinear) == 0;
}

QImage PictureScaler::scaledInBands(JpegDecoder& decoder, QByteArrayView jpeg, QSize size) {
    bool begun = false;
    const bool decoded = decoder.decodeInBands(jpeg, [&](const PlaneBands& planes) {
        if (!begun) {
            begun = true;
            return beginBands(planes, size);
        }
        takeBands(planes);
        return true;
    });
    QImage image = endBands();
    return decoded ? image : QImage();
}

bool PictureScaler::beginBands(const PlaneBands& planes, QSize size) {
    State::Banded& banded = state_->banded;
    banded.clear();
    bool fullRange = planes.fullRange;
    const AVPixelFormat format = plainFormat(AVPixelFormat(planes.format), fullRange);
    const std::optional<ChromaShare> share = chromaShare(format);
    if (!share || planes.size.isEmpty() || size.isEmpty()) {
        return false;
    }
    banded.down = share->down;
    const QSize fromChroma = share->of(planes.size);
    banded.chroma = share->of(size);
    if (planes.planeSizes[0] != planes.size || planes.planeSizes[1] != fromChroma ||
        planes.planeSizes[2] != fromChroma) {
        return false;
    }
    banded.lumaAsIs = size == planes.size;
    banded.chromaAsIs = banded.chroma == fromChroma;
    if ((!banded.lumaAsIs && !state_->luma.prepare(planes.size, size)) ||
        (!banded.chromaAsIs && !state_->chroma.prepare(fromChroma, banded.chroma))) {
        return false;
    }
    banded.lumaStride = resizedStride(size.width());
    banded.chromaStride = resizedStride(banded.chroma.width());
    banded.lines.resize(std::size_t(State::Banded::groupsAtOnce) *
                            std::size_t(banded.down * banded.lumaStride + 2 * banded.chromaStride) +
                        planeAlignment + planeSlack);
    // Every pixel is written by the library, so the memory is not cleared first.
    banded.out = image(size, QImage::Format_RGB32, false);
    if (banded.out.isNull()) {
        banded.clear();
        return false;
    }
    banded.format = format;
    banded.fullRange = fullRange;
    return true;
}

void PictureScaler::takeBands(const PlaneBands& planes) {
    State::Banded& banded = state_->banded;
    while (!banded.out.isNull() && !banded.failed && banded.next < banded.chroma.height()) {
        int ready = 0;
        while (ready < State::Banded::groupsAtOnce && banded.next + ready < banded.chroma.height() &&
               groupReady(planes, banded.next + ready)) {
            ++ready;
        }
        if (ready == 0 || !makeGroups(planes, ready)) {
            return;
        }
        banded.next += ready;
    }
}

std::pair<int, int> PictureScaler::sourceLines(bool luma, int line) const {
    const State::Banded& banded = state_->banded;
    if (luma ? banded.lumaAsIs : banded.chromaAsIs) {
        return {line, line};
    }
    const PlaneResizer& resizer = luma ? state_->luma : state_->chroma;
    return {resizer.upperLine(line), resizer.upperLine(line) + int(resizer.blends(line))};
}

bool PictureScaler::groupReady(const PlaneBands& planes, int group) {
    State::Banded& banded = state_->banded;
    const int first = group * banded.down;
    const int count = std::min(banded.down, banded.out.height() - first);
    const int lumaLow = sourceLines(true, first).first;
    const int lumaHigh = sourceLines(true, first + count - 1).second;
    const auto [chromaLow, chromaHigh] = sourceLines(false, group);
    if (lumaHigh >= planes.decoded[0] || chromaHigh >= planes.decoded[1] || chromaHigh >= planes.decoded[2]) {
        return false; // not decoded yet
    }
    if (!planes.holds(0, lumaLow) || !planes.holds(1, chromaLow) || !planes.holds(2, chromaLow)) {
        banded.failed = true; // the rings moved on past them
        return false;
    }
    return true;
}

std::pair<const std::uint8_t*, int> PictureScaler::groupLines(const PlaneBands& planes, int plane, int at,
                                                              int lines, std::uint8_t* into, int intoStride) {
    const State::Banded& banded = state_->banded;
    const bool luma = plane == 0;
    const bool asIs = luma ? banded.lumaAsIs : banded.chromaAsIs;
    // A plane already at the size is converted where it was decoded when its lines lie side by side
    // in its ring.
    if (asIs && planes.line(plane, at + lines - 1) - planes.line(plane, at) ==
                    std::ptrdiff_t(lines - 1) * planes.strides[plane]) {
        return {planes.line(plane, at), planes.strides[plane]};
    }
    PlaneResizer& resizer = luma ? state_->luma : state_->chroma;
    const int width = luma ? banded.out.width() : banded.chroma.width();
    for (int i = 0; i < lines; ++i) {
        std::uint8_t* out = into + std::ptrdiff_t(i) * intoStride;
        const auto [upper, lower] = sourceLines(luma, at + i);
        if (asIs) {
            std::memcpy(out, planes.line(plane, upper), std::size_t(width));
        } else {
            resizer.resizeLine(at + i, planes.line(plane, upper), planes.line(plane, lower), out);
        }
    }
    return {into, intoStride};
}

bool PictureScaler::makeGroups(const PlaneBands& planes, int groups) {
    State::Banded& banded = state_->banded;
    const int first = banded.next * banded.down;
    const int count = std::min(groups * banded.down, banded.out.height() - first);
    const int width = banded.out.width();
    const auto address = reinterpret_cast<std::uintptr_t>(banded.lines.data());
    std::uint8_t* luma = banded.lines.data() + (planeAlignment - address % planeAlignment) % planeAlignment;
    std::uint8_t* cb = luma + State::Banded::groupsAtOnce * banded.down * banded.lumaStride;
    std::uint8_t* cr = cb + State::Banded::groupsAtOnce * banded.chromaStride;
    const auto [y, yStride] = groupLines(planes, 0, first, count, luma, banded.lumaStride);
    const auto [u, uStride] = groupLines(planes, 1, banded.next, groups, cb, banded.chromaStride);
    const auto [v, vStride] = groupLines(planes, 2, banded.next, groups, cr, banded.chromaStride);
    PicturePlanes group;
    group.data[0] = y;
    group.data[1] = u;
    group.data[2] = v;
    group.strides[0] = yStride;
    group.strides[1] = uStride;
    group.strides[2] = vStride;
    group.format = banded.format;
    group.size = QSize(width, count);
    group.fullRange = banded.fullRange;
    if (!convert(group, -1, banded.out.scanLine(first), int(banded.out.bytesPerLine()))) {
        banded.failed = true;
        return false;
    }
    return true;
}

QImage PictureScaler::endBands() {
    State::Banded& banded = state_->banded;
    QImage out;
    if (!banded.out.isNull() && !banded.failed && banded.next == banded.chroma.height()) {
        out = std::move(banded.out);
    }
    banded.clear();
    return out;
}

PictureScaler::Pictures PictureScaler::scaledAndWhole(const PicturePlanes& planes, QSize size) {
    Pictures out;
    out.whole = scaled(planes, planes.size);
    if (out.whole.isNull() || size.isEmpty()) {
        return out;
    }
    if (size == planes.size) {
        out.shown = out.whole;
    } else if (QImage fromPlanes = throughPlanes(planes, size); !fromPlanes.isNull()) {
        // Resizing the planes and converting the small picture costs less than resizing the whole
        // picture's pixels.
        out.shown = std::move(fromPlanes);
    } else if (resizesAsPixels(planes.size, size)) {
        // The shown picture from the whole one's pixels: the planes are converted once.
        QImage shown = image(size, QImage::Format_RGB32, false);
        if (!shown.isNull() &&
            resizedPixels(out.whole.constBits(), int(out.whole.bytesPerLine()), out.whole.size(), shown)) {
            out.shown = std::move(shown);
        }
    } else {
        out.shown = scaled(planes, size);
    }
    return out;
}

// A JPEG's planes: resized as planes (the library's planar code is vectorised; its conversion to
// 32-bit pixels while resizing is not), then turned into pixels by the JPEG library.
QImage PictureScaler::fromJpegPlanes(const PicturePlanes& planes, int subsampling, QSize size) {
    const std::uint8_t* source[3] = {planes.data[0], planes.data[1], planes.data[2]};
    int strides[3] = {planes.strides[0], planes.strides[1], planes.strides[2]};
    if (planes.size != size) {
        const AVPixelFormat format = AVPixelFormat(planes.format);
        SwsContext* context = state_->resize.get(planes.size, format, size, format, SWS_BILINEAR, true);
        if (context == nullptr) {
            return {};
        }
        std::uint8_t* targets[4] = {nullptr, nullptr, nullptr, nullptr};
        int targetStrides[4] = {0, 0, 0, 0};
        if (JpegDecoder::layOutPlanes(state_->planes, size, subsampling, targets, targetStrides) == 0) {
            return {};
        }
        for (int i = 0; i < 3; ++i) {
            source[i] = targets[i];
            strides[i] = targetStrides[i];
        }
        if (sws_scale(context, planes.data, planes.strides, 0, planes.size.height(), targets,
                      targetStrides) != size.height()) {
            return {};
        }
    }
    // Every pixel is written by the library, so the memory is not cleared first.
    QImage out = image(size, QImage::Format_RGB32, false);
    if (out.isNull()) {
        return {};
    }
    const unsigned char* sourcePlanes[3] = {source[0], source[1], source[2]};
    if (tjDecodeYUVPlanes(state_->jpeg, sourcePlanes, strides, subsampling, out.bits(), size.width(),
                          int(out.bytesPerLine()), size.height(), qtJpegFormat, 0) != 0) {
        return {};
    }
    return out;
}

// A video frame's planes: resized as planes, then converted at the new size.
QImage PictureScaler::fromVideoPlanes(const PicturePlanes& planes, QSize size) {
    const AVPixelFormat format = AVPixelFormat(planes.format);
    const int bytes = av_image_get_buffer_size(format, size.width(), size.height(), int(planeAlignment));
    if (bytes <= 0) {
        return {};
    }
    state_->planes.resize(std::size_t(bytes) + planeAlignment + planeSlack);
    const auto address = reinterpret_cast<std::uintptr_t>(state_->planes.data());
    std::uint8_t* aligned =
        state_->planes.data() + (planeAlignment - address % planeAlignment) % planeAlignment;
    std::uint8_t* resized[4] = {nullptr, nullptr, nullptr, nullptr};
    int resizedStrides[4] = {0, 0, 0, 0};
    if (av_image_fill_arrays(resized, resizedStrides, aligned, format, size.width(), size.height(),
                             int(planeAlignment)) < 0) {
        return {};
    }
    // Every pixel is written by the library, so the memory is not cleared first.
    QImage out = image(size, QImage::Format_RGB32, true);
    if (out.isNull()) {
        return {};
    }
    std::uint8_t* const target[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {int(out.bytesPerLine()), 0, 0, 0};
    // A reduction averages the source pixels each target pixel covers; that costs about half what
    // the widened bilinear filter does, on every frame of a playing clip.
    const bool reduction = size.width() <= planes.size.width() && size.height() <= planes.size.height();
    SwsContext* resize = state_->resize.get(planes.size, format, size, format,
                                            reduction ? SWS_AREA : SWS_BILINEAR, planes.fullRange);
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
    SwsContext* convert =
        state_->convert.get(converted, format, converted, qtPixelFormat, SWS_POINT, planes.fullRange);
    if (resize == nullptr || convert == nullptr ||
        sws_scale(resize, planes.data, planes.strides, 0, planes.size.height(), resized, resizedStrides) <=
            0 ||
        sws_scale(convert, resized, resizedStrides, 0, size.height(), target, targetStrides) <= 0) {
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
    // An image's buffer ends with its last line, and the library may read a little past it.
    const std::size_t bytes = std::size_t(source.sizeInBytes());
    state_->copy.resize(bytes + planeSlack);
    std::memcpy(state_->copy.data(), source.constBits(), bytes);
    PicturePlanes planes;
    planes.data[0] = state_->copy.data();
    planes.strides[0] = int(source.bytesPerLine());
    planes.format = qtPixelFormat;
    planes.size = source.size();
    return scaled(planes, size, source.format());
}

} // namespace orvane::platform
