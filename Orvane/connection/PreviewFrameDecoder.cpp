#include "connection/PreviewFrameDecoder.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace orvane::connection {

namespace {

std::optional<QByteArray> header(const PreviewPartHeaders& headers, const char* name) {
    const auto found = headers.constFind(QByteArray::fromRawData(name, qsizetype(std::strlen(name))));
    if (found == headers.cend()) {
        return std::nullopt;
    }
    return found.value();
}

// A leading "+" is accepted as the engine's peers write it; `from_chars` itself refuses it.
std::string_view unsigned_(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

PreviewFrameDecoder::PreviewFrameDecoder(platform::Clock& clock)
    : clock_(clock)
    , pool_(platform::PictureBufferPool::create()) {
    jpeg_.setBufferPool(pool_);
}

std::int64_t PreviewFrameDecoder::readSequence(const std::optional<QByteArray>& value) {
    if (!value || value->isEmpty()) {
        return -1;
    }
    const std::string_view text = unsigned_(std::string_view(value->constData(), std::size_t(value->size())));
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 10);
    if (error != std::errc() || end != text.data() + text.size()) {
        return -1; // not an integer, or one that does not fit
    }
    return number;
}

std::optional<double> PreviewFrameDecoder::readMediaTime(const std::optional<QByteArray>& value) {
    if (!value || value->isEmpty()) {
        return std::nullopt;
    }
    const std::string_view text = unsigned_(std::string_view(value->constData(), std::size_t(value->size())));
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

PreviewFrame PreviewFrameDecoder::decode(const PreviewPartHeaders& headers, QByteArrayView body) {
    PreviewFrame frame = readHeaders(headers);
    decodePicture(frame, body);
    return frame;
}

PreviewFrame PreviewFrameDecoder::readHeaders(const PreviewPartHeaders& headers) {
    PreviewFrame frame;
    frame.seq = readSequence(header(headers, "x-frame-seq"));
    frame.mediaPts = readMediaTime(header(headers, "x-media-pts"));
    if (const auto capture = header(headers, "x-capture-utc");
        capture && !capture->isEmpty() && *capture != "unknown") {
        frame.captureUtc = capture->toStdString();
    }
    if (const auto overlay = header(headers, "x-overlay")) {
        frame.overlay =
            records::readOverlayHeader(std::string_view(overlay->constData(), std::size_t(overlay->size())));
    }
    return frame;
}

void PreviewFrameDecoder::decodePicture(PreviewFrame& frame, QByteArrayView body) {
    if (frame.seq >= 0 && !body.isEmpty()) {
        frame.image = picture(body, frame.overlay);
    }
    frame.receivedAt = clock_.now();
}

std::optional<QImage> PreviewFrameDecoder::picture(QByteArrayView body,
                                                   const std::optional<records::OverlayPayload>& overlay) {
    if (!platform::JpegDecoder::looksLikeJpeg(body)) {
        // Not a JPEG: whatever other picture format Qt reads.
        QImage image = QImage::fromData(body);
        if (image.isNull()) {
            return std::nullopt;
        }
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    platform::JpegScale scale;
    if (maxWidth_ && *maxWidth_ > 0 && overlay && records::hasPixelSpace(*overlay)) {
        if (const auto size = jpeg_.readHeader(body); size && size->width > *maxWidth_) {
            const QSize source(size->width, size->height);
            const int height = int(std::ceil(double(size->height) * *maxWidth_ / size->width));
            scale = platform::JpegDecoder::scaleToCover(source, QSize(*maxWidth_, height));
        }
    }
    return jpeg_.decode(body, scale);
}

} // namespace orvane::connection
