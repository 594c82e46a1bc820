#include "player/FfmpegClipDecoder.h"

#include "connection/RemoteImageFile.h"
#include "player/StreamedClip.h"

#include <QThread>
#include <QTransform>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace orvane::player {

namespace {

constexpr const char* loadFailure = "Falha ao carregar o clipe.";

int interruptRequested(void* opaque) {
    return static_cast<std::atomic<bool>*>(opaque)->load(std::memory_order_acquire) ? 1 : 0;
}

// A frame is no larger than an engine picture may be: each side at most 16,384, at most 40,000,000
// pixels. One past that costs gigabytes and seconds a frame to decode and convert.
constexpr int maxSide = connection::RemoteImageFile::maxSide;
constexpr std::int64_t maxPixels = connection::RemoteImageFile::maxPixels;

bool withinBound(int width, int height) {
    return width <= maxSide && height <= maxSide &&
           static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) <= maxPixels;
}

std::string oversizedText(int width, int height) {
    return "Os quadros deste clipe são grandes demais para serem reproduzidos aqui (" +
           std::to_string(width) + " × " + std::to_string(height) +
           " pixels; o limite é 16.384 por lado e 40 milhões de pixels por quadro).";
}

std::int64_t timestampOf(const AVFrame* frame) {
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

} // namespace

struct FfmpegClipDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* current = nullptr; // the frame last decoded
    AVFrame* ahead = nullptr;   // a frame decoded past a seek target, answered by the next `next`
    bool hasAhead = false;
    int stream = -1;
    AVRational timeBase{1, 1};
    double rotation = 0; // clockwise degrees that turn the coded picture upright
    bool flushed = false;
    // A clip still arriving is read through an input of our own.
    AVIOContext* input = nullptr;
    int fd = -1;
    std::int64_t position = 0;
    ClipArrival* arrival = nullptr;
    const std::atomic<bool>* interrupted = nullptr;

    ~State() {
        av_frame_free(&ahead);
        av_frame_free(&current);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (input) {
            av_freep(&input->buffer);
            avio_context_free(&input);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

void FfmpegClipDecoder::interrupt() {
    interrupted_.store(true, std::memory_order_release);
    if (arrival_) {
        arrival_->interrupt();
    }
}

int FfmpegClipDecoder::readArriving(void* opaque, std::uint8_t* buffer, int size) {
    State& s = *static_cast<State*>(opaque);
    const ClipArrival::Extent extent = s.arrival->waitBeyond(s.position);
    if (extent.interrupted || s.interrupted->load(std::memory_order_acquire)) {
        return AVERROR_EXIT;
    }
    if (extent.available <= s.position) {
        return extent.failed ? AVERROR(EIO) : AVERROR_EOF;
    }
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, extent.available - s.position));
    ssize_t got = 0;
    do {
        got = ::pread(s.fd, buffer, wanted, static_cast<off_t>(s.position));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return got == 0 ? AVERROR_EOF : AVERROR(EIO);
    }
    s.position += got;
    return static_cast<int>(got);
}

std::int64_t FfmpegClipDecoder::seekArriving(void* opaque, std::int64_t offset, int whence) {
    State& s = *static_cast<State*>(opaque);
    const std::optional<std::int64_t> length = s.arrival->length();
    if (whence & AVSEEK_SIZE) {
        return length ? *length : AVERROR(ENOSYS);
    }
    std::int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = s.position + offset;
        break;
    case SEEK_END:
        if (!length) {
            return AVERROR(ENOSYS);
        }
        target = *length + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0) {
        return AVERROR(EINVAL);
    }
    // A position not yet in is fine: the next read waits for it.
    s.position = target;
    return target;
}

FfmpegClipDecoder::FfmpegClipDecoder(std::filesystem::path file)
    : file_(std::move(file)) {}

FfmpegClipDecoder::~FfmpegClipDecoder() = default;

int FfmpegClipDecoder::threadsFor(int width, int height, int cores) {
    constexpr std::int64_t onePerPixels = 1920 * 1080;
    const std::int64_t pixels = static_cast<std::int64_t>(std::max(width, 0)) * std::max(height, 0);
    const std::int64_t wanted = std::clamp<std::int64_t>(pixels / onePerPixels, 1, maxThreads);
    return static_cast<int>(std::min<std::int64_t>(wanted, std::max(cores, 1)));
}

ClipStreamInfo FfmpegClipDecoder::open() {
    auto state = std::make_unique<State>();
    state->format = avformat_alloc_context();
    if (!state->format) {
        throw ClipDecoderError(loadFailure);
    }
    state->format->interrupt_callback.callback = &interruptRequested;
    state->format->interrupt_callback.opaque = &interrupted_;
    // Only local files are opened here, some of them still arriving.
    const std::string url = "file:" + file_.string();
    if (arrival_) {
        state->arrival = arrival_.get();
        state->interrupted = &interrupted_;
        state->fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        constexpr int bufferSize = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
        state->input = buffer ? avio_alloc_context(buffer, bufferSize, 0, state.get(), &readArriving, nullptr,
                                                   &seekArriving)
                              : nullptr;
        if (!state->input) {
            av_free(buffer);
        }
        if (state->fd < 0 || !state->input) {
            throw ClipDecoderError(loadFailure);
        }
        state->format->pb = state->input;
        state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    if (avformat_open_input(&state->format, arrival_ ? nullptr : url.c_str(), nullptr, nullptr) < 0) {
        state->format = nullptr; // freed by the failed open
        throw ClipDecoderError(loadFailure);
    }
    if (arrival_) {
        // The container gives the frame rate; guessing it from the first frames would wait for
        // them all to arrive before the first one is shown.
        state->format->fps_probe_size = 0;
    }
    // Reading the stream's facts may decode a frame or two: never one past the bound.
    std::vector<AVDictionary*> probeOptions(state->format->nb_streams, nullptr);
    for (AVDictionary*& options : probeOptions) {
        av_dict_set_int(&options, "max_pixels", maxPixels, 0);
    }
    const int probed = avformat_find_stream_info(state->format, probeOptions.data());
    for (AVDictionary*& options : probeOptions) {
        av_dict_free(&options);
    }
    if (probed < 0) {
        throw ClipDecoderError(loadFailure);
    }
    ClipStreamInfo info;
    if (state->format->duration != AV_NOPTS_VALUE && state->format->duration > 0) {
        info.duration = static_cast<double>(state->format->duration) / AV_TIME_BASE;
    }
    const AVCodec* decoder = nullptr;
    state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (state->stream < 0 || !decoder) {
        // A clip without video plays nothing: no size, no picture.
        state_ = std::move(state);
        state_->stream = -1;
        return info;
    }
    AVStream* stream = state->format->streams[state->stream];
    state->timeBase = stream->time_base;
    state->codec = avcodec_alloc_context3(decoder);
    if (!state->codec || avcodec_parameters_to_context(state->codec, stream->codecpar) < 0) {
        throw ClipDecoderError(loadFailure);
    }
    const int codedWidth = stream->codecpar->width;
    const int codedHeight = stream->codecpar->height;
    if (!withinBound(codedWidth, codedHeight)) {
        throw ClipDecoderError(oversizedText(codedWidth, codedHeight));
    }
    // A frame that grows past the bound later in the stream is refused by the decoder itself.
    state->codec->max_pixels = maxPixels;
    state->codec->thread_count = threadsFor(codedWidth, codedHeight, QThread::idealThreadCount());
    state->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(state->codec, decoder, nullptr) < 0) {
        throw ClipDecoderError(loadFailure);
    }
    state->packet = av_packet_alloc();
    state->current = av_frame_alloc();
    state->ahead = av_frame_alloc();
    if (!state->packet || !state->current || !state->ahead) {
        throw ClipDecoderError(loadFailure);
    }
    if (const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        const double angle = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
        if (std::isfinite(angle)) {
            state->rotation = std::fmod(360.0 - std::round(angle / 90.0) * 90.0, 360.0);
        }
    }
    const int width = stream->codecpar->width;
    const int height = stream->codecpar->height;
    if (width > 0 && height > 0) {
        const bool quarterTurn = std::fmod(state->rotation, 180.0) != 0;
        info.videoSize = quarterTurn ? QSize(height, width) : QSize(width, height);
    }
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        info.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    if (stream->start_time != AV_NOPTS_VALUE) {
        info.firstPresentableTime =
            std::max(0.0, static_cast<double>(stream->start_time) * av_q2d(stream->time_base));
    }
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        info.fps = av_q2d(rate);
    }
    state_ = std::move(state);
    return info;
}

bool FfmpegClipDecoder::decodeNext() {
    State& s = *state_;
    while (!interrupted_.load(std::memory_order_acquire)) {
        const int received = avcodec_receive_frame(s.codec, s.current);
        if (received == 0) {
            if (timestampOf(s.current) == AV_NOPTS_VALUE) {
                av_frame_unref(s.current);
                continue;
            }
            return true;
        }
        if (received != AVERROR(EAGAIN)) {
            return false; // the end, or a decoding failure: no more frames either way
        }
        if (s.flushed) {
            return false;
        }
        const int read = av_read_frame(s.format, s.packet);
        if (read < 0) {
            s.flushed = true;
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream) {
            avcodec_send_packet(s.codec, s.packet); // a damaged packet is skipped
        }
        av_packet_unref(s.packet);
    }
    return false;
}

DecodedFrame FfmpegClipDecoder::answerCurrent() {
    State& s = *state_;
    const double time = static_cast<double>(timestampOf(s.current)) * av_q2d(s.timeBase);
    // A new reference to the decoder's picture, not a copy of it.
    std::shared_ptr<AVFrame> kept(av_frame_clone(s.current), [](AVFrame* frame) { av_frame_free(&frame); });
    DecodedFrame out = convert(kept, time);
    out.source = std::move(kept);
    return out;
}

std::optional<DecodedFrame> FfmpegClipDecoder::remake(const DecodedFrame& frame) {
    if (!state_ || !frame.source) {
        return std::nullopt;
    }
    DecodedFrame out = convert(frame.source, frame.time);
    out.source = frame.source;
    return out;
}

DecodedFrame FfmpegClipDecoder::convert(const std::shared_ptr<const void>& decoded, double time) {
    const State& s = *state_;
    DecodedFrame out;
    out.time = time;
    const auto* frame = static_cast<const AVFrame*>(decoded.get());
    if (frame == nullptr || frame->width <= 0 || frame->height <= 0 ||
        !withinBound(frame->width, frame->height)) {
        return out;
    }
    platform::PicturePlanes planes;
    for (int i = 0; i < 4; ++i) {
        planes.data[i] = frame->data[i];
        planes.strides[i] = frame->linesize[i];
    }
    planes.format = frame->format;
    planes.size = QSize(frame->width, frame->height);
    planes.fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    // The sizes asked for are those of the upright picture; the coded one lies a quarter turn off.
    const bool quarterTurn = std::fmod(s.rotation, 180.0) != 0;
    const QSize upright = quarterTurn ? planes.size.transposed() : planes.size;
    const QSize shown = sizes_.shown.isEmpty() ? upright : sizes_.shown;
    const QSize coded = quarterTurn ? shown.transposed() : shown;
    const bool ownSize = coded == planes.size;
    // The shown picture is the one conversion of the frame: the whole frame stays in the decoder's
    // planes, and only the parts cut from it are turned into pixels.
    QImage image = shown_.scaled(planes, coded);
    // A turned clip's whole frame, turned upright in pixels, when it is asked for or the detail is
    // cut from it.
    QImage turned;
    const QRect wanted = sizes_.detail.intersected(QRect(QPoint(0, 0), upright));
    const bool detail = !wanted.isEmpty() && !sizes_.detailSize.isEmpty();
    if (s.rotation != 0 && !ownSize && (sizes_.whole || detail)) {
        turned = whole_.scaled(planes, planes.size).transformed(QTransform().rotate(s.rotation));
    }
    if (detail && s.rotation == 0) {
        // Only the part asked for is converted, straight from the decoder's planes.
        std::tie(out.detail, out.detailRect) = detailOf(planes, wanted);
    }
    if (s.rotation != 0) {
        image = image.transformed(QTransform().rotate(s.rotation));
        if (ownSize) {
            turned = image;
        }
        if (detail && !turned.isNull()) {
            // A turned clip: the part is cut from the whole frame turned upright.
            out.detail = turned.copy(wanted).scaled(sizes_.detailSize, Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation);
            out.detailRect = wanted;
        }
    }
    image.setDevicePixelRatio(sizes_.shown.isEmpty() ? 1.0 : sizes_.pixelRatio);
    if (sizes_.whole) {
        if (ownSize) {
            out.whole = std::make_shared<const WholeFrame>(image); // the shown picture is the whole frame
        } else if (s.rotation != 0) {
            out.whole = turned.isNull() ? nullptr : std::make_shared<const WholeFrame>(std::move(turned));
        } else {
            out.whole = std::make_shared<const WholeFrame>(planes, decoded);
        }
    }
    out.image = std::move(image);
    return out;
}

std::pair<QImage, QRect> FfmpegClipDecoder::detailOf(const platform::PicturePlanes& planes, QRect wanted) {
    const std::optional<std::pair<platform::PicturePlanes, QRect>> cut = WholeFrame::partOf(planes, wanted);
    if (!cut) {
        return {};
    }
    const QRect& part = cut->second;
    // The size asked for, grown with the part.
    const double across = static_cast<double>(sizes_.detailSize.width()) / wanted.width();
    const double down = static_cast<double>(sizes_.detailSize.height()) / wanted.height();
    const QSize size(std::max(1, static_cast<int>(std::lround(part.width() * across))),
                     std::max(1, static_cast<int>(std::lround(part.height() * down))));
    QImage image = detail_.scaled(cut->first, size);
    if (image.isNull()) {
        return {};
    }
    return {std::move(image), part};
}

std::optional<DecodedFrame> FfmpegClipDecoder::frameAt(double seconds,
                                                       const std::function<bool()>& abandoned) {
    if (!state_ || state_->stream < 0 || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    State& s = *state_;
    const double tick = av_q2d(s.timeBase);
    // The last tick not after `seconds`, allowing for rounding in a time that was a tick exactly.
    const std::int64_t target = static_cast<std::int64_t>(std::floor(seconds / tick + 1e-3));
    const std::int64_t oneSecond = std::max<std::int64_t>(1, std::llround(1.0 / tick));
    const AVStream* stream = s.format->streams[s.stream];
    const std::int64_t startTs = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    std::int64_t from = target;
    for (int attempt = 0; attempt < 12 && !interrupted_.load(std::memory_order_acquire); ++attempt) {
        const bool fromStart = attempt == 11;
        if (fromStart) {
            if (avformat_seek_file(s.format, s.stream, std::numeric_limits<std::int64_t>::min(), 0, 0, 0) <
                0) {
                av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
            }
        } else if (av_seek_frame(s.format, s.stream, from, AVSEEK_FLAG_BACKWARD) < 0) {
            avformat_seek_file(s.format, s.stream, std::numeric_limits<std::int64_t>::min(), from, from, 0);
        }
        avcodec_flush_buffers(s.codec);
        s.flushed = false;
        s.hasAhead = false;
        av_frame_unref(s.ahead);
        AVFrame* best = av_frame_alloc();
        bool haveBest = false;
        bool sawFirst = false;
        std::int64_t firstSeen = 0;
        while (decodeNext()) {
            if (abandoned && abandoned()) {
                av_frame_unref(s.current);
                av_frame_free(&best);
                return std::nullopt;
            }
            const std::int64_t ts = timestampOf(s.current);
            if (!sawFirst) {
                sawFirst = true;
                firstSeen = ts;
            }
            if (ts <= target) {
                av_frame_unref(best);
                av_frame_move_ref(best, s.current);
                haveBest = true;
            } else {
                av_frame_move_ref(s.ahead, s.current);
                s.hasAhead = true;
                break;
            }
        }
        // Landed after the target: the seek point was too late, so go back further, unless the
        // decoder started at the clip's first frame (the target lies before the picture).
        if (!haveBest && sawFirst && attempt < 11 && from > startTs && firstSeen > target) {
            av_frame_free(&best);
            from -= oneSecond;
            continue;
        }
        if (!haveBest && s.hasAhead) {
            av_frame_move_ref(best, s.ahead);
            s.hasAhead = false;
            haveBest = true;
        }
        if (!haveBest) {
            av_frame_free(&best);
            return std::nullopt;
        }
        av_frame_unref(s.current);
        av_frame_move_ref(s.current, best);
        av_frame_free(&best);
        return answerCurrent();
    }
    return std::nullopt;
}

std::optional<DecodedFrame> FfmpegClipDecoder::next() {
    if (!state_ || state_->stream < 0) {
        return std::nullopt;
    }
    State& s = *state_;
    if (s.hasAhead) {
        av_frame_unref(s.current);
        av_frame_move_ref(s.current, s.ahead);
        s.hasAhead = false;
        return answerCurrent();
    }
    if (!decodeNext()) {
        return std::nullopt;
    }
    return answerCurrent();
}

} // namespace orvane::player
