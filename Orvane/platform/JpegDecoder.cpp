#include "platform/JpegDecoder.h"

#include "platform/PictureBufferPool.h"
#include "platform/PlaneResizer.h"

#include <QtEndian>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <turbojpeg.h>
// After <cstdio>: the library's header uses FILE without including it.
#include <jpeglib.h>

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

// Where the library goes on an error it cannot decode past: back to the `setjmp` of the decode.
struct Failure {
    jpeg_error_mgr manager; // first, so the library's pointer to it is one to this
    std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
}

// Warnings are damage the library decodes past, as TurboJPEG's warnings are.
void quiet(j_common_ptr) {}

// The most lines of a component in one band: four samples of a block row at a scale of at most 1/1.
constexpr int maxBandLines = 4 * DCTSIZE;

} // namespace

// The library's decompressor for pictures decoded band by band, and the rings they go into.
struct JpegDecoder::Bands {
    jpeg_decompress_struct info{};
    Failure failure{};
    bool created = false;
    std::vector<std::uint8_t> rings;
    PlaneBands planes;
    int bandLines[3] = {0, 0, 0};
    int written[3] = {0, 0, 0}; // lines written into each ring, with a last band's padding
    JSAMPROW rows[3][maxBandLines] = {};

    Bands() = default;
    Bands(const Bands&) = delete;
    Bands& operator=(const Bands&) = delete;
    ~Bands() {
        if (created) {
            jpeg_destroy_decompress(&info);
        }
    }
};

namespace {

// The format of a picture's planes from their sizes (the library's, which at a reduced scale need
// not keep the file's subsampling); none for one decoded otherwise.
std::optional<AVPixelFormat> bandFormat(const QSize sizes[3]) {
    const QSize luma = sizes[0];
    if (sizes[1] != sizes[2]) {
        return std::nullopt;
    }
    const QSize half((luma.width() + 1) / 2, (luma.height() + 1) / 2);
    if (sizes[1] == half) {
        return AV_PIX_FMT_YUV420P;
    }
    if (sizes[1] == QSize(half.width(), luma.height())) {
        return AV_PIX_FMT_YUV422P;
    }
    if (sizes[1] == luma) {
        return AV_PIX_FMT_YUV444P;
    }
    return std::nullopt;
}

// Lays out each plane's ring: at least three bands and eight lines more (what a resize to half
// reaches back for), an even number of lines, each line on a whole vector with room behind it for
// the scaler's reads.
bool layOutRings(JpegDecoder::Bands& bands, const jpeg_decompress_struct& info) {
    std::size_t offsets[3] = {0, 0, 0};
    std::size_t total = 0;
    for (int i = 0; i < 3; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        const int band = component.v_samp_factor * component.DCT_scaled_size;
        const auto padded = std::size_t(component.width_in_blocks) * std::size_t(component.DCT_scaled_size);
        if (band <= 0 || band > maxBandLines || padded == 0) {
            return false;
        }
        bands.bandLines[i] = band;
        bands.planes.ringLines[i] = (3 * band + 8 + 1) / 2 * 2;
        bands.planes.strides[i] =
            int((padded + PlaneResizer::sourceSlack + lineAlignment - 1) / lineAlignment * lineAlignment);
        bands.planes.planeSizes[i] =
            QSize(int(component.downsampled_width), int(component.downsampled_height));
        offsets[i] = total;
        total += std::size_t(bands.planes.strides[i]) * std::size_t(bands.planes.ringLines[i]);
    }
    bands.rings.resize(total + lineAlignment + PictureScaler::planeSlack);
    const auto address = reinterpret_cast<std::uintptr_t>(bands.rings.data());
    std::uint8_t* base = bands.rings.data() + (lineAlignment - address % lineAlignment) % lineAlignment;
    for (int i = 0; i < 3; ++i) {
        bands.planes.data[i] = base + offsets[i];
        bands.planes.decoded[i] = 0;
        bands.written[i] = 0;
    }
    return true;
}

// The decode itself. Between `setjmp` and the library's calls that may jump back to it, this frame
// holds nothing that needs destroying.
bool readBands(JpegDecoder::Bands& bands, const unsigned char* bytes, unsigned long length,
               const std::function<bool(const PlaneBands&)>& onBand) {
    jpeg_decompress_struct& info = bands.info;
    if (!bands.created) {
        info.err = jpeg_std_error(&bands.failure.manager);
        bands.failure.manager.error_exit = fail;
        bands.failure.manager.output_message = quiet;
    }
    if (setjmp(bands.failure.jump) != 0) {
        if (bands.created) {
            jpeg_abort_decompress(&info);
        }
        return false;
    }
    if (!bands.created) {
        jpeg_create_decompress(&info);
        bands.created = true;
    }
    jpeg_mem_src(&info, bytes, length);
    bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.jpeg_color_space == JCS_YCbCr &&
                info.num_components == 3;
    if (read) {
        info.raw_data_out = TRUE;
        info.dct_method = JDCT_ISLOW; // as TurboJPEG decodes unless told its faster one
        read = jpeg_start_decompress(&info) && layOutRings(bands, info);
    }
    std::optional<AVPixelFormat> format;
    if (read) {
        format = bandFormat(bands.planes.planeSizes);
        read = format.has_value();
    }
    if (!read) {
        jpeg_abort_decompress(&info);
        return false;
    }
    PlaneBands& planes = bands.planes;
    planes.format = *format;
    planes.size = planes.planeSizes[0];
    planes.fullRange = true;
    if (!onBand(planes)) {
        jpeg_abort_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPARRAY targets[3] = {bands.rows[0], bands.rows[1], bands.rows[2]};
        for (int i = 0; i < 3; ++i) {
            auto* ring = const_cast<std::uint8_t*>(planes.data[i]);
            for (int line = 0; line < bands.bandLines[i]; ++line) {
                bands.rows[i][line] = ring + std::ptrdiff_t((bands.written[i] + line) % planes.ringLines[i]) *
                                                 planes.strides[i];
            }
        }
        const JDIMENSION lines =
            jpeg_read_raw_data(&info, targets, JDIMENSION(info.max_v_samp_factor * info.min_DCT_scaled_size));
        if (lines == 0) {
            jpeg_abort_decompress(&info); // the data cannot suspend; nothing came: give up
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            bands.written[i] += bands.bandLines[i];
            planes.decoded[i] = std::min(bands.written[i], planes.planeSizes[i].height());
        }
        if (!onBand(planes)) {
            jpeg_abort_decompress(&info);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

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
    , bands_(std::move(other.bands_))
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
        bands_ = std::move(other.bands_);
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

bool JpegDecoder::decodeInBands(QByteArrayView jpeg, const std::function<bool(const PlaneBands&)>& onBand) {
    if (!looksLikeJpeg(jpeg)) {
        return false;
    }
    if (!bands_) {
        bands_ = std::make_unique<Bands>();
    }
    return readBands(*bands_, reinterpret_cast<const unsigned char*>(jpeg.data()),
                     static_cast<unsigned long>(jpeg.size()), onBand);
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
