/*
 * Builds a frame in two steps: the part's headers give the number, times and overlay, then the
 * body gives one or two pictures. The order matters, as the picture step reads `frame.seq` to
 * decide whether to decode and `frame.overlay` to choose a scale. A picture is checked against the
 * size bound before its pixels are read; after that `unseen_`, the shown area and the `Pictures`
 * asked for decide what is made. JPEGs go through `jpeg_`, other formats through Qt's reader, and
 * both are resized by `shownScaler_`. Shown pictures have a pool of their own, so its memory can
 * go separately.
 */
#include "connection/PreviewFrameDecoder.h"

#include "connection/RemoteImageFile.h"

#include <QBuffer>
#include <QImageReader>
#include <charconv>
#include <cmath>
#include <cstring>

namespace orvane::connection {

namespace {

// A size the picture really claims, beyond the bound: the frame tells it. A size that could not be
// read is a picture that does not decode, no more.
QSize refusedFor(QSize claimed) {
    return claimed.width() >= 1 && claimed.height() >= 1 ? claimed : QSize();
}

std::optional<QByteArray> header(const PreviewPartHeaders& headers, const char* name) {
    // The key wraps `name` without copying it, which is enough for a lookup. The match is exact,
    // so `name` must be in lower case, as `PreviewPartParser::parseHeaders` stores the names.
    const auto found = headers.constFind(QByteArray::fromRawData(name, qsizetype(std::strlen(name))));
    if (found == headers.cend()) {
        return std::nullopt;
    }
    return found.value();
}

// A leading "+" is accepted as the engine's peers write it; `from_chars` itself refuses it.
std::string_view unsigned_(std::string_view text) {
    // "+5" becomes "5", while "+-5", "++5" and a lone "+" keep their sign and are then refused by
    // `from_chars`.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

PreviewFrameDecoder::PreviewFrameDecoder(platform::Clock& clock)
    : clock_(clock)
    , pool_(platform::PictureBufferPool::create())
    , shownPool_(platform::PictureBufferPool::create()) {
    jpeg_.setBufferPool(pool_);
    shownScaler_.setBufferPool(shownPool_);
}

void PreviewFrameDecoder::setUnseen(bool unseen) {
    // Acts on the change to unseen alone, so repeated calls with the same value release nothing
    // again.
    if (unseen && !unseen_) {
        // Nothing is made at the shown size until a view shows the pictures again.
        shownPool_->release();
    }
    unseen_ = unseen;
}

std::size_t PreviewFrameDecoder::keptShownBuffers() const {
    return shownPool_->freeBuffers();
}

std::int64_t PreviewFrameDecoder::readSequence(const std::optional<QByteArray>& value) {
    if (!value || value->isEmpty()) {
        return -1;
    }
    const std::string_view text = unsigned_(std::string_view(value->constData(), std::size_t(value->size())));
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 10);
    // The number must take up the whole text: "12a" stops at the "a" and gives -1. A well-formed
    // "-5" is returned as it is, and `decodePicture` skips its picture just as for -1.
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

// Expects a frame from `readHeaders`. The time is stamped after the decoding and also when no
// picture was made, so each frame that passes here has one.
void PreviewFrameDecoder::decodePicture(PreviewFrame& frame, QByteArrayView body, Pictures pictures) {
    if (frame.seq >= 0 && !body.isEmpty()) {
        addPictures(frame, body, pictures);
    }
    frame.receivedAt = clock_.now();
}

platform::JpegScale PreviewFrameDecoder::shownScale(QSize source, QSize target) {
    // The library's other scales reduce in plain code, slower than a full decode.
    platform::JpegScale best;
    // Relies on `scales()` running from the largest to the smallest. With a source of 1920x1080
    // and a target of 640x360, 1/2 gives 960x540 and covers, 1/4 gives 480x270 and does not, so
    // 1/2 is kept.
    for (const platform::JpegScale& scale : platform::JpegDecoder::scales()) {
        const bool fast =
            scale.num == 1 && (scale.denom == 1 || scale.denom == 2 || scale.denom == 4 || scale.denom == 8);
        const QSize size = platform::JpegDecoder::scaledSize(source, scale);
        if (fast && size.width() >= target.width() && size.height() >= target.height()) {
            best = scale; // from the largest down: the last that covers is the smallest
        }
    }
    return best;
}

platform::JpegScale
PreviewFrameDecoder::wholeScale(QSize source, const std::optional<records::OverlayPayload>& overlay) const {
    if (maxWidth_ && *maxWidth_ > 0 && overlay && records::hasPixelSpace(*overlay) &&
        source.width() > *maxWidth_) {
        // Rounded up so that the picture covers the asked width in its own proportions: 1920x1080
        // at a width of 1000 gives 562.5, hence 563 lines.
        const int height = int(std::ceil(double(source.height()) * *maxWidth_ / source.width()));
        return platform::JpegDecoder::scaleToCover(source, QSize(*maxWidth_, height));
    }
    return {};
}

void PreviewFrameDecoder::addPictures(PreviewFrame& frame, QByteArrayView body, Pictures pictures) {
    if (!platform::JpegDecoder::looksLikeJpeg(body)) {
        // Not a JPEG: whatever other picture format Qt reads, made at the shown size like the rest.
        QByteArray bytes = QByteArray::fromRawData(body.data(), body.size());
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device);
        const QSize claimed = reader.size();
        // The claimed size comes from the picture's header, so a huge picture is turned away
        // before memory is taken for its pixels.
        if (!RemoteImageFile::withinBound(claimed)) {
            frame.refusedSize = refusedFor(claimed);
            return;
        }
        if (unseen_ && pictures == Pictures::shown && !claimed.isEmpty()) {
            // Formats that can decode smaller do; the others are at least not held whole.
            reader.setScaledSize(platform::JpegDecoder::scaledSize(claimed, unseenScale));
        }
        const QImage image = reader.read();
        if (image.isNull()) {
            return;
        }
        QImage detailed = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QSize shown = shownSize(detailed.size());
        // A scaled size is set on the reader only for unseen pictures. The decoded image is then
        // smaller than what was sent, so the claimed size is reported instead; otherwise the
        // decoded image tells its own size.
        frame.pictureSize = reader.scaledSize().isValid() ? claimed : detailed.size();
        // With no shown size, with only the crop's picture wanted, or with both sizes equal, one
        // picture serves for everything: `wholeImage` stays empty and `detailedImage` falls back
        // to `image`.
        if (shown.isEmpty() || pictures == Pictures::wholeOnly || shown == detailed.size()) {
            frame.image = std::move(detailed);
            return;
        }
        frame.image = shownScaler_.scaled(detailed, shown);
        // `detailed` is moved away only now, because the resize above still reads it.
        if (pictures == Pictures::shownAndWhole) {
            frame.wholeImage = std::move(detailed);
        }
        finish(frame);
        return;
    }
    // An unreadable JPEG header leaves the frame without a picture and without a refused size,
    // unlike a picture beyond the bound.
    const std::optional<platform::JpegHeader> header = jpeg_.readHeader(body);
    if (!header) {
        return;
    }
    const QSize source(header->width, header->height);
    if (!RemoteImageFile::withinBound(source)) {
        frame.refusedSize = refusedFor(source);
        return;
    }
    const platform::JpegScale whole = wholeScale(source, frame.overlay);
    const QSize shown = shownSize(source);
    // The small placeholder stands in for `Pictures::shown` alone. When the crop's picture is
    // asked for as well, the branches below run as if a view were showing the pictures, so the
    // crop loses no detail.
    if (unseen_ && pictures == Pictures::shown) {
        frame.image = jpeg_.decode(body, unseenScale);
    } else if (shown.isEmpty() || pictures == Pictures::wholeOnly) {
        frame.image = jpeg_.decode(body, whole);
    } else if (pictures == Pictures::shown) {
        // Three ways are tried in turn. Resizing in bands needs a full-scale decode: a 1920x1080
        // source shown at 1500x844 qualifies, as 1/2 would give just 960x540. At a reduced scale,
        // or when the bands give nothing, the planes are decoded and resized, and failing that a
        // finished image is.
        const platform::JpegScale scale = shownScale(source, shown);
        QImage banded =
            scale == platform::JpegScale{} ? shownScaler_.scaledInBands(jpeg_, body, shown) : QImage();
        if (!banded.isNull()) {
            frame.image = std::move(banded);
        } else if (const std::optional<platform::PicturePlanes> planes = jpeg_.decodePlanes(body, scale)) {
            frame.image = shownScaler_.scaled(*planes, shown);
        } else if (const std::optional<QImage> decoded = jpeg_.decode(body, scale)) {
            frame.image = shownScaler_.scaled(*decoded, shown);
        }
    } else {
        // One decode for both: the crop's picture as it comes, the shown one resized from it.
        std::optional<QImage> detailed;
        if (const std::optional<platform::PicturePlanes> planes = jpeg_.decodePlanes(body, whole)) {
            platform::PictureScaler::Pictures both = shownScaler_.scaledAndWhole(*planes, shown);
            detailed = std::move(both.whole);
            frame.image = std::move(both.shown);
        } else if ((detailed = jpeg_.decode(body, whole))) {
            frame.image = shownScaler_.scaled(*detailed, shown);
        }
        // Two pictures of one size would be duplicates, so the second is dropped and
        // `detailedImage` returns `image`. If no shown picture was made, none is kept for the crop
        // either.
        if (detailed && !detailed->isNull() && frame.image && frame.image->size() != detailed->size()) {
            frame.wholeImage = std::move(detailed);
        }
    }
    // Set before `finish`, which empties it again when there is no picture after all.
    frame.pictureSize = source;
    finish(frame);
}

// An empty size is the sign for "no resize": `addPictures` tests for it before it calls the
// scaler.
QSize PreviewFrameDecoder::shownSize(QSize source) const {
    return shownArea_ ? platform::PictureScaler::fittedSize(source, *shownArea_) : QSize();
}

void PreviewFrameDecoder::finish(PreviewFrame& frame) {
    // A picture that could not be made (no memory) is no picture, and takes the crop's along.
    if (frame.image && frame.image->isNull()) {
        frame.image.reset();
    }
    // Keeps the three fields in step: without `image` there is neither a `wholeImage` nor a
    // `pictureSize`, so `sentSize` is empty too.
    if (!frame.image) {
        frame.wholeImage.reset();
        frame.pictureSize = QSize();
    }
}

} // namespace orvane::connection
