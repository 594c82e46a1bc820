#include "platform/JpegDecoder.h"

#include "platform/PictureBufferPool.h"

#include <QtEndian>
#include <turbojpeg.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace orvane::platform {

namespace {

// Byte order of QImage::Format_ARGB32_Premultiplied in memory.
constexpr int argb32PixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRA : TJPF_ARGB;

// The planar format of a JPEG's chroma subsampling; none for one the scaler has no format for.
std::optional<AVPixelFormat> planarFormat(int subsampling) {
    switch (subsampling) {
    case TJSAMP_444:
        return AV_PIX_FMT_YUV444P;
    case TJSAMP_422:
        return AV_PIX_FMT_YUV422P;
    case TJSAMP_420:
        return AV_PIX_FMT_YUV420P;
    case TJSAMP_440:
        return AV_PIX_FMT_YUV440P;
    case TJSAMP_411:
        return AV_PIX_FMT_YUV411P;
    case TJSAMP_GRAY:
        return AV_PIX_FMT_GRAY8;
    default:
        return std::nullopt;
    }
}

constexpr std::size_t lineAlignment = 64;

} // namespace

JpegDecoder::JpegDecoder()
    : handle_(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
    if (handle_ != nullptr) {
        tjDestroy(handle_);
    }
}

JpegDecoder::JpegDecoder(JpegDecoder&& other) noexcept
    : handle_(other.handle_)
    , pool_(std::move(other.pool_)) {
    other.handle_ = nullptr;
}

JpegDecoder& JpegDecoder::operator=(JpegDecoder&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) {
            tjDestroy(handle_);
        }
        handle_ = other.handle_;
        other.handle_ = nullptr;
        pool_ = std::move(other.pool_);
    }
    return *this;
}

bool JpegDecoder::looksLikeJpeg(QByteArrayView bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

std::optional<JpegDecoder::Header> JpegDecoder::readHeader(QByteArrayView jpeg) {
    if (handle_ == nullptr || !looksLikeJpeg(jpeg)) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle_, reinterpret_cast<const unsigned char*>(jpeg.data()),
                            static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                            &colorspace) != 0) {
        return std::nullopt;
    }
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return Header{width, height};
}

std::optional<QImage> JpegDecoder::decode(QByteArrayView jpeg, Scale scale) {
    const std::optional<Header> header = readHeader(jpeg);
    if (!header) {
        return std::nullopt;
    }
    const std::vector<Scale> supported = scales();
    if (std::find(supported.begin(), supported.end(), scale) == supported.end()) {
        return std::nullopt;
    }
    const QSize size = scaledSize(QSize(header->width, header->height), scale);
    // The library writes every pixel (a scan cut short is filled in by it, and a failure gives no
    // picture), so the memory is not cleared first.
    QImage image = pool_ ? pool_->image(size, QImage::Format_ARGB32_Premultiplied)
                         : QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt; // no memory for a picture that large
    }
    const int result =
        tjDecompress2(handle_, reinterpret_cast<const unsigned char*>(jpeg.data()),
                      static_cast<unsigned long>(jpeg.size()), image.bits(), size.width(),
                      static_cast<int>(image.bytesPerLine()), size.height(), argb32PixelFormat, 0);
    if (result != 0 && tjGetErrorCode(handle_) != TJERR_WARNING) {
        return std::nullopt;
    }
    return image;
}

std::optional<PicturePlanes> JpegDecoder::decodePlanes(QByteArrayView jpeg, Scale scale) {
    if (handle_ == nullptr || !looksLikeJpeg(jpeg)) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    const auto length = static_cast<unsigned long>(jpeg.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle_, bytes, length, &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0 || (colorspace != TJCS_YCbCr && colorspace != TJCS_GRAY)) {
        return std::nullopt;
    }
    const std::optional<AVPixelFormat> format = planarFormat(subsampling);
    const std::vector<Scale> supported = scales();
    if (!format || std::find(supported.begin(), supported.end(), scale) == supported.end()) {
        return std::nullopt;
    }
    const QSize size = scaledSize(QSize(width, height), scale);
    PicturePlanes out;
    unsigned char* targets[3] = {nullptr, nullptr, nullptr};
    if (layOutPlanes(planes_, size, subsampling, targets, out.strides) == 0) {
        return std::nullopt;
    }
    for (int i = 0; i < 3; ++i) {
        out.data[i] = targets[i];
    }
    const int result =
        tjDecompressToYUVPlanes(handle_, bytes, length, targets, size.width(), out.strides, size.height(), 0);
    if (result != 0 && tjGetErrorCode(handle_) != TJERR_WARNING) {
        return std::nullopt;
    }
    out.format = *format;
    out.size = size;
    out.fullRange = true;
    return out;
}

int JpegDecoder::layOutPlanes(std::vector<std::uint8_t>& buffer, QSize size, int subsampling,
                              std::uint8_t* planes[3], int strides[3]) {
    const int count = subsampling == TJSAMP_GRAY ? 1 : 3;
    // Each line starts on a whole vector, and the scaler may read past the last.
    std::size_t offsets[3] = {0, 0, 0};
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
        const int width = tjPlaneWidth(i, size.width(), subsampling);
        const int height = tjPlaneHeight(i, size.height(), subsampling);
        if (width <= 0 || height <= 0) {
            return 0;
        }
        strides[i] = int((std::size_t(width) + lineAlignment - 1) / lineAlignment * lineAlignment);
        offsets[i] = total;
        total += std::size_t(strides[i]) * std::size_t(height);
    }
    buffer.resize(total + lineAlignment + PictureScaler::planeSlack);
    const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
    std::uint8_t* base = buffer.data() + (lineAlignment - address % lineAlignment) % lineAlignment;
    for (int i = 0; i < 3; ++i) {
        planes[i] = i < count ? base + offsets[i] : nullptr;
        if (i >= count) {
            strides[i] = 0;
        }
    }
    return count;
}

std::vector<JpegDecoder::Scale> JpegDecoder::scales() {
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    std::vector<Scale> out;
    for (int i = 0; factors != nullptr && i < count; ++i) {
        out.push_back(Scale{factors[i].num, factors[i].denom});
    }
    std::sort(out.begin(), out.end(),
              [](const Scale& a, const Scale& b) { return a.num * b.denom > b.num * a.denom; });
    return out;
}

QSize JpegDecoder::scaledSize(QSize source, Scale scale) {
    const tjscalingfactor factor{scale.num, scale.denom};
    return QSize(TJSCALED(source.width(), factor), TJSCALED(source.height(), factor));
}

JpegDecoder::Scale JpegDecoder::scaleToCover(QSize source, QSize target) {
    Scale best;
    for (const Scale& scale : scales()) {
        if (scale.num > scale.denom) {
            continue;
        }
        const QSize size = scaledSize(source, scale);
        if (size.width() >= target.width() && size.height() >= target.height()) {
            best = scale; // scales run from the largest down, so the last that covers is the smallest
        }
    }
    return best;
}

} // namespace orvane::platform
