#pragma once
// The clip player of one event under review: the playhead in clip seconds, the clip's duration and
// displayed size, and the decoded still of the frame on screen with that frame's exact display time,
// so that the measured track drawn over it matches the picture. It seeks exactly (on a 1/60000 s
// grid), steps single frames, plays at a chosen rate, primes the first presentable frame as a still,
// applies a one-time opening position and learns when its picture is first on screen. There is no
// sound.
//
// Decoding runs on a thread of its own behind `ClipDecoder`; the main thread receives only the
// newest decoded frame. A clip given by an http(s) address is streamed into a copy in the private
// folder (with the given headers, the API client's redirect refusal and a cap of 500 MB) and
// played from that copy while it arrives; the player owns the copy as it owns `temporaryFile`.
//
// Main thread only. The owner calls `shutdown()` before it drops the player.

#include "platform/Clock.h"
#include "platform/Observed.h"
#include "player/ClipDecoder.h"
#include "player/TrackReplay.h"
#include "player/TransferStallWatch.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QThread;
class QTimer;

namespace orvane::player {

class ClipDecodeWorker;
struct FrameMailbox;

// A decoded still, compared by the number the player gave it (never by its pixels): the picture at
// the size the player's view shows it, and the whole frame while something holds whole frames.
struct FrameStill {
    QImage image;
    // The whole frame while it is held (`holdWholeFrames`), else none.
    std::shared_ptr<const WholeFrame> whole;
    // The part of the frame the magnifier asked for, at its size, and that part in pixels of the
    // upright frame; null while none is asked for.
    QImage detail;
    QRect detailRect;
    std::uint64_t serial = 0;
    bool operator==(const FrameStill& other) const { return serial == other.serial; }
};

class ReviewPlayback final : public QObject {
    Q_OBJECT
public:
    using DecoderFactory = std::function<std::unique_ptr<ClipDecoder>(const std::filesystem::path&)>;
    using HeaderMap = std::map<std::string, std::string>;

    static constexpr std::int64_t streamedClipCap = 524'288'000;
    static constexpr std::int64_t timescale = 60000;

    static DecoderFactory ffmpegDecoders();

    ReviewPlayback(std::string eventID, QUrl url, HeaderMap headers,
                   std::optional<std::filesystem::path> temporaryFile,
                   DecoderFactory decoders = ffmpegDecoders(),
                   platform::Clock& clock = platform::Clock::system());
    ~ReviewPlayback() override;

    const std::string eventID;
    const std::optional<std::filesystem::path> temporaryFile;

    platform::Observed<bool> isPlaying{false};
    platform::Observed<double> currentTime{0};
    platform::Observed<double> duration{0};
    platform::Observed<std::optional<std::string>> failed;
    platform::Observed<std::optional<QSize>> videoSize;
    platform::Observed<bool> isReady{false};
    platform::Observed<bool> isDisplayReady{false};
    platform::Observed<double> rate{1.0};
    // Changed by the operations and, when it has no opening position to apply, by the playback
    // view's opening logic (it sets `spent`).
    platform::Observed<OpeningPosition> opening;
    platform::Observed<std::optional<FrameStill>> frameImage;
    platform::Observed<std::optional<double>> frameClipTime;
    platform::Observed<double> firstPresentableTime{0};
    // While the clip streams from the engine: whole seconds since its last bytes arrived, once
    // that is `stallNotice` or more; none while bytes flow or once the transfer ended.
    platform::Observed<std::optional<std::int64_t>> transferStalledFor;
    static constexpr std::chrono::seconds stallNotice = TransferStallWatch::notice;

    // Pauses a playing player; otherwise plays at `rate`, first going back to the first presentable
    // time when the clip is at its end (`atEnd`).
    void togglePlay();
    // Pauses and steps `frames` frames (negative: back). `fps` aims the fallback seek, made when the
    // player cannot step that way, at the middle of the target frame; 0 disables the fallback.
    void step(std::int64_t frames, double fps);
    void setRate(double value);
    // The operator's exact seek, in clip seconds.
    void seek(double to);
    // Applies the one-time opening position: true when it was applied now.
    bool autoStart(double at);
    // The picture of this player reached the screen for the first time.
    void noteDisplayReady();
    // The size, in device pixels, at which the player's view shows the upright picture, and the
    // view's device pixel ratio: the stills are made at that size from now on, the one on screen
    // too. Empty: the frame's own size.
    void setShownSize(QSize size, qreal pixelRatio = 1);
    // While the returned hold lives, every still also carries the whole frame at its own size (the
    // one on screen is made again with it). The hold is dropped on the main thread; it may outlive
    // the player.
    [[nodiscard]] std::shared_ptr<void> holdWholeFrames();
    // Every still also carries the part `region` of the frame (in pixels of the upright frame) made
    // at `size` (device pixels), the one on screen too; an empty region: none.
    void setDetail(QRect region, QSize size);
    const FrameSizes& frameSizes() const { return sizes_; }
    // Stops decoding for good, clears the still and removes the owned clip files.
    void shutdown();

    // State of the seek machinery, for the views' tests and the transport.
    std::int64_t seekVersion() const { return seekVersion_; }
    bool seeking() const { return seeking_; }
    std::optional<double> pendingSeekPosition() const { return pendingSeekPosition_; }
    std::int64_t pendingNativeSteps() const { return pendingNativeSteps_; }
    std::optional<double> decodedFrameTime() const { return decodedFrameTime_; }
    bool trackRangeReady() const { return trackRangeReady_; }
    bool primed() const { return primed_; }
    bool isShutdown() const { return isShutdown_; }
    double nominalFps() const { return fps_; }
    // Playback ran out of frames, or the playhead is on the last frame: within 0.05 s of the end,
    // or within one frame of it at the nominal rate.
    bool atEnd() const;

    // The seek target of `to` on the 1/60000 s grid, never below `lower`, in ticks.
    static std::int64_t seekTicks(double to, double lower);

private:
    friend class ClipDecodeWorker;

    void startDecoding(const std::filesystem::path& file, std::shared_ptr<ClipArrival> arrival = nullptr);
    void download(QUrl url, HeaderMap headers);
    void handleOpened(const ClipStreamInfo& info);
    void handleFailure(const std::string& message);
    void handleSeekDone(std::int64_t version, std::optional<DecodedFrame> frame);
    void takeNewestFrame();
    void handleEnded(std::uint64_t session);
    void primeFirstFrame();
    void seekPrecisely(double to, std::optional<double> exactTime = std::nullopt);
    // The still becomes `frame`; the playhead goes to `itemTime` (a seek's target), else to the frame.
    void showFrame(DecodedFrame frame, std::optional<double> itemTime = std::nullopt);
    // Hands the sizes to the decoding thread when they changed.
    void updateSizes();
    void clearStill();
    void takeOver();
    void pausePlayer();
    void stopWorker();
    template <class F>
    void toWorker(F&& call);

    using WorkerCall = std::function<void(ClipDecodeWorker&)>;

    DecoderFactory decoders_;
    // Calls made before the decoding thread exists (while the clip downloads), sent to it when it
    // starts.
    std::vector<WorkerCall> early_;
    QThread* thread_ = nullptr;
    ClipDecodeWorker* worker_ = nullptr;
    std::shared_ptr<FrameMailbox> mailbox_;
    std::shared_ptr<ClipDecoder> decoder_;
    std::optional<std::filesystem::path> downloadedFile_;
    std::shared_ptr<std::stop_source> downloadStop_;
    std::shared_ptr<ClipArrival> arrival_;
    // The clock of the transfer's time limits and of its stall watch.
    platform::Clock& clock_;
    std::unique_ptr<TransferStallWatch> stallWatch_;

    std::int64_t seekVersion_ = 0;
    // The seek that primes the first frame; a prime that finds no frame fails the clip.
    std::int64_t primeSeek_ = -1;
    bool seeking_ = false;
    std::optional<double> pendingSeekPosition_;
    std::int64_t pendingNativeSteps_ = 0;
    std::optional<double> decodedFrameTime_;
    bool hasVideoTransform_ = false;
    bool trackRangeReady_ = false;
    bool autoStartApplied_ = false;
    bool isShutdown_ = false;
    bool primed_ = false;
    bool opened_ = false;
    bool reachedEnd_ = false;
    // Steps sent to the decoding thread, and the last of them whose frame came back.
    std::uint64_t stepsSent_ = 0;
    std::uint64_t stepsShown_ = 0;
    FrameSizes sizes_;
    QSize shownSize_;
    qreal pixelRatio_ = 1;
    QRect detailRegion_;
    QSize detailSize_;
    int wholeHolds_ = 0;
    double fps_ = 0;
    std::uint64_t playSession_ = 0;
    std::uint64_t stillSerial_ = 0;
};

// A view's hold of whole frames on the one player it needs them from, if any.
class WholeFrames {
public:
    // Holds whole frames on `player` and on no other; null: on none.
    void holdOn(ReviewPlayback* player);
    bool held() const { return hold_ != nullptr; }

private:
    QPointer<ReviewPlayback> player_;
    std::shared_ptr<void> hold_;
};

} // namespace orvane::player
