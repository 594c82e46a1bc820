#include "player/FfmpegClipDecoder.h"

#include <QThread>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace orvane::player {

namespace {

constexpr const char* loadFailure = "Falha ao carregar o clipe.";

int interruptRequested(void* opaque) {
    return static_cast<std::atomic<bool>*>(opaque)->load(std::memory_order_acquire) ? 1 : 0;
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

    ~State() {
        av_frame_free(&ahead);
        av_frame_free(&current);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

FfmpegClipDecoder::FfmpegClipDecoder(std::filesystem::path file)
    : file_(std::move(file)) {}

FfmpegClipDecoder::~FfmpegClipDecoder() = default;

ClipStreamInfo FfmpegClipDecoder::open() {
    auto state = std::make_unique<State>();
    state->format = avformat_alloc_context();
    if (!state->format) {
        throw ClipDecoderError(loadFailure);
    }
    state->format->interrupt_callback.callback = &interruptRequested;
    state->format->interrupt_callback.opaque = &interrupted_;
    // Only local files are opened here; the player downloads a streamed clip first.
    const std::string url = "file:" + file_.string();
    if (avformat_open_input(&state->format, url.c_str(), nullptr, nullptr) < 0) {
        state->format = nullptr; // freed by the failed open
        throw ClipDecoderError(loadFailure);
    }
    if (avformat_find_stream_info(state->format, nullptr) < 0) {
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
    state->codec->thread_count = std::clamp(QThread::idealThreadCount(), 1, maxThreads);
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
    DecodedFrame out = convert(kept.get(), time);
    out.source = std::move(kept);
    return out;
}

std::optional<DecodedFrame> FfmpegClipDecoder::remake(const DecodedFrame& frame) {
    if (!state_ || !frame.source) {
        return std::nullopt;
    }
    DecodedFrame out = convert(frame.source.get(), frame.time);
    out.source = frame.source;
    return out;
}

DecodedFrame FfmpegClipDecoder::convert(const void* decoded, double time) {
    const State& s = *state_;
    DecodedFrame out;
    out.time = time;
    const auto* frame = static_cast<const AVFrame*>(decoded);
    if (frame == nullptr || frame->width <= 0 || frame->height <= 0) {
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
    QImage image = shown_.scaled(planes, coded);
    QImage whole = sizes_.whole && !ownSize ? whole_.scaled(planes, planes.size) : QImage();
    if (s.rotation != 0) {
        const QTransform turn = QTransform().rotate(s.rotation);
        image = image.transformed(turn);
        whole = whole.isNull() ? whole : whole.transformed(turn);
    }
    image.setDevicePixelRatio(sizes_.shown.isEmpty() ? 1.0 : sizes_.pixelRatio);
    if (sizes_.whole && ownSize) {
        whole = image; // the shown picture is the whole frame
    }
    out.image = std::move(image);
    out.whole = std::move(whole);
    return out;
}

std::optional<DecodedFrame> FfmpegClipDecoder::frameAt(double seconds) {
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
