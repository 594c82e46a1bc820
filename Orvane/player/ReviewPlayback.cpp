/*
 * Plays, steps and seeks through one clip, fetching it first when its address is http or https.
 * `ReviewPlayback` stays on the owner's thread and queues calls to a `ClipDecodeWorker` on a
 * second thread, which runs the decoder and times playback. Seek answers come back as queued
 * calls, while playback and step frames pass through the shared `FrameMailbox`. Three counters
 * sort out late answers: the seek version, the step serial and the play session. Calls made before
 * decoding starts are kept and replayed in order, and `shutdown` stops the thread before it
 * deletes the clip files.
 */
#include "player/ReviewPlayback.h"

#include "connection/BoundedDownloader.h"
#include "connection/TransportError.h"
#include "platform/Async.h"
#include "platform/Failure.h"
#include "platform/PrivateFolder.h"
#include "player/ClipCopies.h"
#include "player/FfmpegClipDecoder.h"
#include "player/StreamedClip.h"

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <mutex>
#include <system_error>

namespace orvane::player {

// The newest frame the decoding thread made for playback or a step; the main thread takes it.
struct FrameMailbox {
    // Guards the four plain fields below; `latestSeek` is atomic because a running decode polls it
    // without the lock.
    std::mutex lock;
    std::optional<DecodedFrame> frame;
    std::int64_t version = 0;     // the seek the frame follows
    std::uint64_t stepSerial = 0; // the last step made before it
    // True while a `takeNewestFrame` call is on its way. Frames published meanwhile replace the
    // waiting one without queuing another call, so a slow owner gets the newest frame and no
    // backlog.
    bool notified = false;
    // The newest seek the owner asked for. An older one not yet started is never decoded, and one
    // under way gives up at its next frame, so a drag costs the same whatever its length.
    std::atomic<std::int64_t> latestSeek{0};
};

// Lives on the decoding thread; every call arrives there in the order it was made.
class ClipDecodeWorker final : public QObject {
public:
    ClipDecodeWorker(std::shared_ptr<ClipDecoder> decoder, std::shared_ptr<FrameMailbox> mailbox,
                     QPointer<ReviewPlayback> owner)
        : decoder_(std::move(decoder))
        , mailbox_(std::move(mailbox))
        , owner_(std::move(owner)) {
        // A child, so that it moves to the decoding thread with the worker.
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { presentDue(); });
        clock_.start();
    }

    // Runs `call` on the owner's thread. The check and the post are two steps on this thread, so
    // they rely on the owner's destructor waiting for the thread to finish before the owner goes.
    template <class F>
    void toOwner(F&& call) {
        if (ReviewPlayback* owner = owner_.data()) {
            QMetaObject::invokeMethod(owner, std::forward<F>(call), Qt::QueuedConnection);
        }
    }

    void open(std::function<void(ClipStreamInfo)> opened, std::function<void(std::string)> failedCall) {
        try {
            ClipStreamInfo info = decoder_->open();
            toOwner([opened, info] { opened(info); });
        } catch (const std::exception& error) {
            std::string message = error.what();
            toOwner([failedCall, message] { failedCall(message); });
        }
    }

    void seek(std::int64_t version, double seconds,
              std::function<void(std::int64_t, std::optional<DecodedFrame>)> done) {
        // Asked before the decode, during it by the decoder, and after it. Because the owner
        // stores the new version before it queues the seek, this turns true while the newer call
        // is still waiting in the queue.
        const auto superseded = [this, version] {
            return mailbox_->latestSeek.load(std::memory_order_acquire) != version;
        };
        if (superseded()) {
            return; // a newer seek waits behind this one; its answer would be dropped anyway
        }
        // From here on, published frames carry this version, and the owner drops those whose
        // version is not its newest.
        version_ = version;
        lookahead_.reset();
        std::optional<DecodedFrame> frame = decoder_->frameAt(seconds, superseded);
        if (superseded()) {
            return;
        }
        // A seek without a frame leaves `shown_` alone, so steps and playback go on from the last
        // good frame.
        if (frame) {
            shown_ = frame;
        }
        toOwner([done, version, frame = forOwner(frame)] { done(version, frame); });
        // The playhead has jumped, so the old anchor and the armed timer no longer fit the next
        // frame.
        if (playing_) {
            anchor();
            scheduleNext();
        }
    }

    // Moves by `frames` from the frame at `base`, or from the worker's own frame when `base` is
    // empty. Forward steps read on through the clip; backward steps need a fresh lookup each,
    // since `next` only goes forward.
    void step(std::int64_t frames, std::optional<double> base, std::uint64_t serial) {
        stopPlaying();
        stepSerial_ = serial;
        if (base && (!shown_ || shown_->time != *base)) {
            lookahead_.reset();
            if (std::optional<DecodedFrame> there = decoder_->frameAt(*base)) {
                shown_ = there;
            }
        }
        for (std::int64_t i = 0; i < frames; ++i) {
            std::optional<DecodedFrame> next = nextFrame();
            if (!next) {
                break;
            }
            shown_ = next;
        }
        // Counts down, so -2 runs for i = 0 and -1. Each lookup moves the decoder's position,
        // which is why the frame decoded ahead must go first.
        for (std::int64_t i = 0; i > frames && shown_; --i) {
            lookahead_.reset();
            // Asks for the frame just before the shown one's start. At the first frame the answer
            // is no earlier than the shown one, and the check below ends the loop.
            std::optional<DecodedFrame> before = decoder_->frameAt(shown_->time - 1e-6);
            if (!before || before->time >= shown_->time) {
                break;
            }
            shown_ = before;
        }
        // Published even without a frame, so that the owner learns the step was made.
        publish(shown_);
    }

    void play(double rate, std::uint64_t session, std::function<void(std::uint64_t)> ended) {
        // An unusable rate becomes 1 here because playback has to start with something; `setRate`
        // ignores it and keeps the rate in use.
        rate_ = rate > 0 && std::isfinite(rate) ? rate : 1.0;
        session_ = session;
        ended_ = std::move(ended);
        playing_ = true;
        anchor();
        scheduleNext();
    }

    void setRate(double rate) {
        if (!(rate > 0) || !std::isfinite(rate)) {
            return;
        }
        rate_ = rate;
        if (playing_) {
            // Without a new anchor the new rate would also apply to the time already played, and
            // the next frame would come far too early or too late.
            anchor();
            scheduleNext();
        }
    }

    void pause() { stopPlaying(); }

    // Later frames are made at `sizes`; so are the frame decoded ahead and the one on screen,
    // which goes to the owner again.
    void setSizes(const FrameSizes& sizes) {
        decoder_->setSizes(sizes);
        if (lookahead_) {
            lookahead_ = decoder_->remake(*lookahead_);
        }
        if (shown_) {
            if (std::optional<DecodedFrame> again = decoder_->remake(*shown_)) {
                shown_ = std::move(again);
                publish(shown_);
            }
        }
    }

private:
    // Keeps `lookahead_`: the decoder has already moved past that frame, so dropping it would make
    // the next forward step skip one.
    void stopPlaying() {
        playing_ = false;
        timer_->stop();
    }

    // Playback time runs from the frame on screen now.
    void anchor() {
        anchorWall_ = clock_.nsecsElapsed();
        anchorTime_ = shown_ ? shown_->time : 0;
    }

    std::optional<DecodedFrame> nextFrame() {
        if (lookahead_) {
            std::optional<DecodedFrame> frame = std::move(lookahead_);
            // A moved-from optional still holds a value, so without the reset the emptied frame
            // would be handed out again.
            lookahead_.reset();
            return frame;
        }
        return decoder_->next();
    }

    // Decodes one frame ahead and arms the timer for it. When no frame is left, playback ends here
    // and the owner is told, with the session that tells this run from a later one.
    void scheduleNext() {
        if (!lookahead_) {
            lookahead_ = decoder_->next();
        }
        if (!lookahead_) {
            playing_ = false;
            timer_->stop();
            if (ended_) {
                std::function<void(std::uint64_t)> ended = ended_;
                const std::uint64_t session = session_;
                toOwner([ended, session] { ended(session); });
            }
            return;
        }
        // With the anchor at 10.00 s, the next frame at 10.04 s and rate 2, the frame is due 0.04
        // / 2 = 0.02 s after the anchor. Measuring from the anchor rather than from the last frame
        // keeps timer delays from adding up.
        const double dueNs =
            static_cast<double>(anchorWall_) + (lookahead_->time - anchorTime_) / rate_ * 1e9;
        const double waitMs = (dueNs - static_cast<double>(clock_.nsecsElapsed())) / 1e6;
        // Rounded up so that the frame is not early. A late frame waits 0 ms: it is shown at once,
        // not skipped, and playback catches up over the following frames.
        timer_->start(waitMs > 0 ? static_cast<int>(std::ceil(waitMs)) : 0);
    }

    void presentDue() {
        // The timer can still be armed after a seek that dropped the lookahead and then gave up;
        // the newer seek schedules again when it is done.
        if (!playing_ || !lookahead_) {
            return;
        }
        shown_ = std::move(lookahead_);
        lookahead_.reset();
        publish(shown_);
        scheduleNext();
    }

    // The frame as the owner gets it: without what only the decoder reads.
    static std::optional<DecodedFrame> forOwner(const std::optional<DecodedFrame>& frame) {
        std::optional<DecodedFrame> out = frame;
        if (out) {
            out->source.reset();
        }
        return out;
    }

    void publish(const std::optional<DecodedFrame>& frame) {
        bool notify = false;
        {
            std::lock_guard<std::mutex> held(mailbox_->lock);
            // A step that found no frame must not wipe out one the owner has yet to take.
            if (frame || !mailbox_->frame) {
                mailbox_->frame = forOwner(frame);
            }
            mailbox_->version = version_;
            mailbox_->stepSerial = stepSerial_;
            notify = !mailbox_->notified;
            mailbox_->notified = true;
        }
        // Posted after the lock is released, so the owner does not run into a lock still held
        // here.
        if (notify) {
            QPointer<ReviewPlayback> owner = owner_;
            toOwner([owner] {
                if (owner) {
                    owner->takeNewestFrame();
                }
            });
        }
    }

    // Shared with the owner, which calls `interrupt` on it from its own thread while a decode may
    // be running here.
    std::shared_ptr<ClipDecoder> decoder_;
    std::shared_ptr<FrameMailbox> mailbox_;
    QPointer<ReviewPlayback> owner_;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    // Kept whole, with its `source`, because `remake` works from this frame when the sizes change;
    // the owner gets a copy without it.
    std::optional<DecodedFrame> shown_;
    std::optional<DecodedFrame> lookahead_;
    std::int64_t version_ = 0;
    std::uint64_t stepSerial_ = 0;
    bool playing_ = false;
    double rate_ = 1.0;
    // Nanoseconds on `clock_`, while `anchorTime_` is in seconds of the clip.
    qint64 anchorWall_ = 0;
    double anchorTime_ = 0;
    std::uint64_t session_ = 0;
    std::function<void(std::uint64_t)> ended_;
};

ReviewPlayback::DecoderFactory ReviewPlayback::ffmpegDecoders() {
    return [](const std::filesystem::path& file) { return std::make_unique<FfmpegClipDecoder>(file); };
}

ReviewPlayback::ReviewPlayback(std::string eventID_, QUrl url, HeaderMap headers,
                               std::optional<std::filesystem::path> temporaryFile_, DecoderFactory decoders,
                               platform::Clock& clock)
    : eventID(std::move(eventID_))
    , temporaryFile(std::move(temporaryFile_))
    , decoders_(std::move(decoders))
    , mailbox_(std::make_shared<FrameMailbox>())
    , clock_(clock) {
    const QString scheme = url.scheme().toLower();
    // Other addresses are opened in place; one that is not a file URL is taken as a path in its
    // full text.
    if (scheme == "http" || scheme == "https") {
        download(std::move(url), std::move(headers));
    } else {
        startDecoding(url.isLocalFile() ? std::filesystem::path(url.toLocalFile().toStdString())
                                        : std::filesystem::path(url.toString().toStdString()));
    }
}

ReviewPlayback::~ReviewPlayback() {
    // An owner that forgot `shutdown()` must not leave the decoding thread or the clip copies behind.
    if (!isShutdown_) {
        shutdown();
    }
    // Does nothing more after `shutdown`, which has already stopped the thread and cleared
    // `thread_`.
    stopWorker();
}

void ReviewPlayback::download(QUrl url, HeaderMap headers) {
    std::filesystem::path destination;
    try {
        destination = newClipCopyPath(platform::PrivateFolder::root());
    } catch (const std::exception&) {
        handleFailure("Falha ao carregar o clipe.");
        return;
    }
    downloadedFile_ = destination;
    auto stop = std::make_shared<std::stop_source>();
    downloadStop_ = stop;
    arrival_ = std::make_shared<ClipArrival>();
    stallWatch_ = std::make_unique<TransferStallWatch>(
        clock_, this,
        [this]() -> std::optional<std::int64_t> {
            // No byte count once the transfer has ended or the player is shut down, as there is
            // nothing left to watch.
            if (!arrival_ || arrival_->ended() || isShutdown_) {
                return std::nullopt;
            }
            return arrival_->received();
        },
        transferStalledFor);
    QPointer<ReviewPlayback> self(this);
    // Everything comes in as a parameter because a coroutine copies its parameters into its own
    // frame. Captures would live in `run`, which is gone when `download` returns, long before the
    // transfer ends.
    auto run = [](QPointer<ReviewPlayback> self, QUrl url, HeaderMap headers,
                  std::filesystem::path destination, std::shared_ptr<std::stop_source> stop,
                  std::shared_ptr<ClipArrival> arrival, platform::Clock* clock) -> QCoro::Task<void> {
        QNetworkRequest request(url);
        // Set before the caller's headers, so an `Accept` among them replaces this one.
        request.setRawHeader("Accept", "application/json");
        for (const auto& [name, value] : headers) {
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        // Decoding starts with the first bytes of a good answer and reads behind the transfer.
        auto started = [self, destination, arrival, stop] {
            if (self && !stop->stop_requested()) {
                self->startDecoding(destination, arrival);
            }
        };
        // A transfer stopped, or of a player gone, leaves no file and tells nobody.
        const platform::Guard wanted(self, [stop] { return !stop->stop_requested(); });
        const platform::MonotonicTime begun = clock->monotonicNow();
        const auto describe = [clock, begun](const std::exception_ptr& thrown) -> std::string {
            const auto transport = platform::failureAs<connection::TransportError>(thrown);
            if (transport && transport->kind() == QNetworkReply::TimeoutError &&
                clock->monotonicNow() - begun < connection::BoundedDownloader::limits.total) {
                // The idle limit or the progress floor ended it (both count a minute): the engine
                // stopped sending in the middle of the clip, or sent so little that the clip would
                // never have come.
                const auto idle = std::chrono::duration_cast<std::chrono::seconds>(
                    connection::BoundedDownloader::limits.idle);
                return "A transferência do clipe parou: quase nada chegou do motor em " +
                       std::to_string(idle.count()) + " s.";
            }
            return platform::failureWhat(thrown, "Falha ao baixar o clipe.");
        };
        QCoro::Task<void> streaming = streamClip(std::move(request), destination, streamedClipCap, arrival,
                                                 started, stop->get_token(), *clock);
        const platform::Guarded<void> streamed =
            co_await platform::awaitGuarded(std::move(streaming), wanted);
        // The file may already have been deleted by `shutdown`, so an error from removing it does
        // not matter.
        if (!streamed.answered()) {
            std::error_code ignored;
            std::filesystem::remove(destination, ignored);
            co_return;
        }
        if (self->stallWatch_) {
            self->stallWatch_->check();
        }
        if (streamed.failed()) {
            // The transfer's reason, not the decoder's, which only saw the bytes stop.
            self->handleFailure(describe(streamed.failure()));
        }
    };
    platform::detach(
        run(self, std::move(url), std::move(headers), std::move(destination), stop, arrival_, &clock_));
}

// Starts the thread, queues `open` and then replays the early calls. That order matters: the
// worker handles calls as queued, so no seek or step reaches a decoder that was not asked to open
// first.
void ReviewPlayback::startDecoding(const std::filesystem::path& file, std::shared_ptr<ClipArrival> arrival) {
    if (isShutdown_ || failed.peek()) {
        return;
    }
    decoder_ = std::shared_ptr<ClipDecoder>(decoders_(file));
    // Handed over before the thread starts, so the decoder knows that the file is still growing
    // when it opens it.
    if (arrival) {
        decoder_->followArrival(std::move(arrival));
    }
    thread_ = new QThread();
    worker_ = new ClipDecodeWorker(decoder_, mailbox_, QPointer<ReviewPlayback>(this));
    worker_->moveToThread(thread_);
    // The worker belongs to the decoding thread and is deleted there as the thread ends; the owner
    // only clears its pointer.
    QObject::connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    QPointer<ReviewPlayback> self(this);
    toWorker([self](ClipDecodeWorker& worker) {
        worker.open(
            [self](ClipStreamInfo info) {
                if (self)
                    self->handleOpened(info);
            },
            [self](std::string message) {
                if (self)
                    self->handleFailure(message);
            });
    });
    // What the operator asked for while the clip was still on its way is done now, in order.
    std::vector<WorkerCall> early = std::move(early_);
    early_.clear();
    for (WorkerCall& call : early) {
        toWorker(std::move(call));
    }
}

// Until there is a worker, calls wait in `early_`, for instance while the first bytes are still to
// come. After a failure or shutdown they are dropped, since nothing would ever run them.
template <class F>
void ReviewPlayback::toWorker(F&& call) {
    if (!worker_) {
        if (!isShutdown_ && !failed.peek()) {
            early_.emplace_back(std::forward<F>(call));
        }
        return;
    }
    ClipDecodeWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, call = std::forward<F>(call)] { call(*worker); }, Qt::QueuedConnection);
}

void ReviewPlayback::handleOpened(const ClipStreamInfo& info) {
    if (isShutdown_) {
        return;
    }
    opened_ = true;
    if (info.duration > 0 && std::isfinite(info.duration)) {
        duration.set(info.duration);
    }
    isReady.set(true);
    if (info.videoSize && info.videoSize->width() != 0 && info.videoSize->height() != 0) {
        // The sides can be negative, and only their magnitude is the size.
        videoSize.set(QSize(std::abs(info.videoSize->width()), std::abs(info.videoSize->height())));
        hasVideoTransform_ = true;
    } else {
        // Frames without a size never reach the screen: the clip is told as one that cannot play,
        // not as a video still being prepared.
        handleFailure("O clipe abriu, mas os quadros dele não puderam ser decodificados.");
        return;
    }
    // 0 stands for an unknown frame rate; `atEnd` then falls back to its fixed margin.
    fps_ = info.fps > 0 && std::isfinite(info.fps) ? info.fps : 0;
    if (hasVideoTransform_) {
        if (info.firstPresentableTime > 0 && std::isfinite(info.firstPresentableTime)) {
            firstPresentableTime.set(info.firstPresentableTime);
        }
        // From now on `seekPrecisely` keeps positions from falling before the first presentable
        // frame, so this has to precede the first seek below.
        trackRangeReady_ = true;
    }
    primeFirstFrame();
}

void ReviewPlayback::handleFailure(const std::string& message) {
    // The first reason stays: a clip whose transfer broke also fails to decode after it.
    if (isShutdown_ || failed.peek()) {
        return;
    }
    failed.set(message.empty() ? std::string("Falha ao carregar o clipe.") : message);
    early_.clear();
    clearStill();
}

// Puts a first still on screen once the clip is open. It stands back when the operator has already
// acted or `autoStart` has chosen a position, because its seek would override theirs.
void ReviewPlayback::primeFirstFrame() {
    if (!isReady.peek() || !trackRangeReady_ || failed.peek() || isShutdown_ || primed_ ||
        autoStartApplied_ || opening.peek().userTookOver) {
        return;
    }
    primed_ = true;
    pausePlayer();
    seekPrecisely(std::max(currentTime.peek(), firstPresentableTime.peek()));
    // Remembered so that `handleSeekDone` can tell a clip whose first frame fails from a later
    // seek that merely found nothing.
    primeSeek_ = seekVersion_;
}

// Rounds to the nearest tick, but the lower limit rounds up, so the result cannot fall just before
// the first presentable frame.
std::int64_t ReviewPlayback::seekTicks(double to, double lower) {
    const double wanted = std::round(to * static_cast<double>(timescale));
    const double floorTicks = std::ceil(lower * static_cast<double>(timescale));
    return static_cast<std::int64_t>(std::max(wanted, floorTicks));
}

// Clamps the position, makes this the newest seek and queues it. With a first frame at 0.5 s and a
// duration of 10 s, -3 becomes 0.5 and 12 becomes 10. An `exactTime` goes to the decoder as it is,
// while the playhead still takes the clamped position.
void ReviewPlayback::seekPrecisely(double to, std::optional<double> exactTime) {
    // Refused before any state changes, so a seek already under way stays valid.
    if (!std::isfinite(to) || !(std::abs(to) < 153722867280912.94)) {
        return;
    }
    double lower = trackRangeReady_ ? std::max(firstPresentableTime.peek(), 0.0) : 0.0;
    double target = to <= lower ? lower : to;
    if (duration.peek() > 0 && duration.peek() < target) {
        target = duration.peek();
    }
    const double seconds =
        exactTime ? *exactTime
                  : static_cast<double>(seekTicks(target, lower)) / static_cast<double>(timescale);
    clearStill();
    seekVersion_ += 1;
    const std::int64_t version = seekVersion_;
    // Until the answer comes, frames from the mailbox are ignored and steps are summed up instead
    // of sent.
    seeking_ = true;
    pendingNativeSteps_ = 0;
    pendingSeekPosition_ = target;
    reachedEnd_ = false;
    // The decoding thread leaves the steps sent so far behind at this seek's frame.
    stepsShown_ = stepsSent_;
    // Stored before the call is queued, so that a decode running now gives up instead of delaying
    // this seek.
    mailbox_->latestSeek.store(version, std::memory_order_release);
    QPointer<ReviewPlayback> self(this);
    toWorker([self, version, seconds](ClipDecodeWorker& worker) {
        worker.seek(version, seconds, [self](std::int64_t v, std::optional<DecodedFrame> frame) {
            if (self) {
                self->handleSeekDone(v, std::move(frame));
            }
        });
    });
}

void ReviewPlayback::handleSeekDone(std::int64_t version, std::optional<DecodedFrame> frame) {
    if (isShutdown_ || version != seekVersion_) {
        return; // superseded by a newer seek, or shut down
    }
    seeking_ = false;
    const std::optional<double> target = pendingSeekPosition_;
    pendingSeekPosition_.reset();
    // Only the very first seek counts as a failed clip, and only if no frame was ever shown. Any
    // other empty answer leaves the playhead alone and forgets the steps that waited for it.
    if (!frame) {
        pendingNativeSteps_ = 0;
        if (version == primeSeek_ && !decodedFrameTime_) {
            // The clip opened, but its first frame did not come: none of them decodes.
            handleFailure("O clipe abriu, mas os quadros dele não puderam ser decodificados.");
        }
        return;
    }
    // The playhead takes the position asked for, not the frame's own time: a seek to 5.01 s that
    // shows the frame of 5.00 s stays at 5.01.
    if (target) {
        currentTime.set(*target);
    }
    if (failed.peek() || !hasVideoTransform_) {
        return;
    }
    showFrame(std::move(*frame), target);
}

void ReviewPlayback::takeNewestFrame() {
    std::optional<DecodedFrame> frame;
    std::int64_t version = 0;
    std::uint64_t stepSerial = 0;
    {
        std::lock_guard<std::mutex> held(mailbox_->lock);
        frame = std::move(mailbox_->frame);
        mailbox_->frame.reset();
        version = mailbox_->version;
        stepSerial = mailbox_->stepSerial;
        mailbox_->notified = false;
    }
    // Counted even when the frame is dropped below. A seek may have raised `stepsShown_` already,
    // so a late serial must not lower it: 3 stays 3 when 2 arrives.
    stepsShown_ = std::max(stepsShown_, stepSerial);
    if (!frame || failed.peek() || isShutdown_ || seeking_ || !hasVideoTransform_ ||
        version != seekVersion_) {
        return;
    }
    showFrame(std::move(*frame));
}

void ReviewPlayback::showFrame(DecodedFrame frame, std::optional<double> itemTime) {
    if (frame.image.isNull() || !std::isfinite(frame.time)) {
        return;
    }
    // The frame on screen made again at other sizes leaves the playhead where it is.
    const bool again = frameImage.peek() && decodedFrameTime_ == frame.time && !itemTime;
    stillSerial_ += 1;
    decodedFrameTime_ = frame.time;
    frameImage.set(FrameStill{std::move(frame.image), std::move(frame.whole), std::move(frame.detail),
                              frame.detailRect, stillSerial_});
    frameClipTime.set(frame.time);
    if (!again) {
        currentTime.set(itemTime.value_or(frame.time));
    }
    // Steps asked for during the seek go out as one: +3 and -1 become 2. The sum is cleared first
    // so that it is not sent twice, and an fps of 0 rules out the fallback by time in `step`.
    if (pendingNativeSteps_ != 0) {
        const std::int64_t n = pendingNativeSteps_;
        pendingNativeSteps_ = 0;
        step(n, 0);
    }
}

void ReviewPlayback::handleEnded(std::uint64_t session) {
    // A pause or a new start since then has changed the session, and this old end must not stop
    // the new run.
    if (isShutdown_ || session != playSession_) {
        return;
    }
    isPlaying.set(false);
    reachedEnd_ = true;
}

// Leaves `decodedFrameTime_` as it is, so a later step still knows where the last frame was.
void ReviewPlayback::clearStill() {
    frameImage.set(std::nullopt);
    frameClipTime.set(std::nullopt);
}

void ReviewPlayback::takeOver() {
    opening.set(OpeningPosition{true, true});
}

void ReviewPlayback::pausePlayer() {
    // Makes an end already on its way outdated before the worker learns of the pause.
    playSession_ += 1;
    isPlaying.set(false);
    toWorker([](ClipDecodeWorker& worker) { worker.pause(); });
}

// Steps by real frames when the decoder can, otherwise by time from `fps`. A step back from the
// first frame also takes the second way, where the seek's lower limit holds it in the clip.
void ReviewPlayback::step(std::int64_t frames, double fps) {
    takeOver();
    pausePlayer();
    if (frames == 0) {
        return;
    }
    const bool canStep =
        opened_ && hasVideoTransform_ && !failed.peek() && !isShutdown_ &&
        (frames > 0 || !decodedFrameTime_ || *decodedFrameTime_ > firstPresentableTime.peek());
    if (canStep) {
        if (seeking_) {
            pendingNativeSteps_ += frames;
            return;
        }
        reachedEnd_ = false;
        // The step is made from the frame whose still is shown. While earlier steps are still on
        // their way it goes on from where they lead instead, so that quick steps add up.
        const std::optional<double> base =
            stepsShown_ == stepsSent_ ? decodedFrameTime_ : std::optional<double>();
        const std::uint64_t serial = ++stepsSent_;
        toWorker([frames, base, serial](ClipDecodeWorker& worker) { worker.step(frames, base, serial); });
        return;
    }
    if (std::isfinite(fps) && fps > 0) {
        const double base = pendingSeekPosition_   ? *pendingSeekPosition_
                            : frameClipTime.peek() ? *frameClipTime.peek()
                                                   : currentTime.peek();
        // Aimed at the middle of the target frame, never at the boundary it shares with its neighbour.
        const double k = std::floor(base * fps + 1e-3) + static_cast<double>(frames);
        seekPrecisely((k + 0.5) / fps);
    }
}

void ReviewPlayback::togglePlay() {
    takeOver();
    if (isPlaying.peek()) {
        pausePlayer();
        return;
    }
    // The seek is queued ahead of `play`, so playback is anchored at the start and not at the last
    // frame.
    if (atEnd()) {
        seekPrecisely(firstPresentableTime.peek());
    }
    playSession_ += 1;
    const std::uint64_t session = playSession_;
    isPlaying.set(true);
    const double chosen = rate.peek();
    QPointer<ReviewPlayback> self(this);
    toWorker([chosen, session, self](ClipDecodeWorker& worker) {
        worker.play(chosen, session, [self](std::uint64_t s) {
            if (self) {
                self->handleEnded(s);
            }
        });
    });
}

bool ReviewPlayback::atEnd() const {
    const double length = duration.peek();
    if (!(length > 0)) {
        return false;
    }
    // The last frame is on screen from its own time to the end, so the playhead rests a frame's
    // length before the end there: the 0.05 s margin alone misses it below 20 frames a second.
    const double lastFrame = fps_ > 0 ? 1.0 / fps_ : 0.0;
    // At 10 frames a second, a clip of 8 s counts as ended from 7.9 s on.
    return reachedEnd_ || currentTime.peek() >= length - std::max(0.05, lastFrame);
}

void ReviewPlayback::setRate(double value) {
    rate.set(value);
    // While paused the value is only stored, and `togglePlay` passes it on with the next start.
    if (isPlaying.peek()) {
        toWorker([value](ClipDecodeWorker& worker) { worker.setRate(value); });
    }
}

void ReviewPlayback::seek(double to) {
    takeOver();
    clearStill();
    seekPrecisely(to);
}

// Applies an opening position at most once, and only to a ready clip the operator has not touched.
// Returns whether it did, so a caller that came before the clip was ready can ask again.
bool ReviewPlayback::autoStart(double at) {
    if (opening.peek().spent || opening.peek().userTookOver || !isReady.peek()) {
        return false;
    }
    opening.set(OpeningPosition{true, false});
    autoStartApplied_ = true;
    // Keeps `primeFirstFrame` from seeking away from this position afterwards.
    primed_ = true;
    pausePlayer();
    seekPrecisely(at);
    return true;
}

void ReviewPlayback::setShownSize(QSize size, qreal pixelRatio) {
    shownSize_ = size;
    pixelRatio_ = pixelRatio > 0 && std::isfinite(pixelRatio) ? pixelRatio : 1;
    updateSizes();
}

// Whole frames are made as long as one returned token lives; the holds are counted, so two holders
// do not end each other's. The last copy of a token must go on the owner's thread, because its
// deleter changes the count and the sizes directly.
std::shared_ptr<void> ReviewPlayback::holdWholeFrames() {
    ++wholeHolds_;
    updateSizes();
    QPointer<ReviewPlayback> self(this);
    return std::shared_ptr<void>(new char(0), [self](void* token) {
        delete static_cast<char*>(token);
        if (self) {
            --self->wholeHolds_;
            self->updateSizes();
        }
    });
}

void ReviewPlayback::setDetail(QRect region, QSize size) {
    // Region and size only make sense together, so either one being empty turns the detail off.
    const bool none = region.isEmpty() || size.isEmpty();
    detailRegion_ = none ? QRect() : region;
    detailSize_ = none ? QSize() : size;
    updateSizes();
}

void ReviewPlayback::updateSizes() {
    // With nothing shown the pixel ratio is fixed at 1, so a change of ratio alone does not make
    // the worker redo its frames.
    const FrameSizes next{shownSize_, shownSize_.isEmpty() ? 1.0 : pixelRatio_, wholeHolds_ > 0,
                          detailRegion_, detailSize_};
    if (next == sizes_ || isShutdown_) {
        return;
    }
    sizes_ = next;
    toWorker([next](ClipDecodeWorker& worker) { worker.setSizes(next); });
}

void WholeFrames::holdOn(ReviewPlayback* player) {
    if (player == nullptr) {
        hold_.reset();
        player_.clear();
    } else if (player_.data() != player || !hold_) {
        hold_ = player->holdWholeFrames();
        player_ = player;
    }
}

void ReviewPlayback::noteDisplayReady() {
    if (!isShutdown_ && !failed.peek() && !isDisplayReady.peek()) {
        isDisplayReady.set(true);
    }
}

// `quit` takes effect only after the worker's current call returns, so the transfer is stopped and
// the decoder interrupted first; otherwise `wait` could block on a read of bytes that are still to
// come.
void ReviewPlayback::stopWorker() {
    if (downloadStop_) {
        downloadStop_->request_stop();
    }
    if (decoder_) {
        decoder_->interrupt();
    }
    if (thread_) {
        thread_->quit();
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
        worker_ = nullptr;
    }
}

// Ends the player for good. The flag comes first so that late callbacks and new calls find it set,
// and the thread is stopped before the files are removed, while nothing decodes from them. A
// `temporaryFile` passed in is deleted too, so the caller gives it up.
void ReviewPlayback::shutdown() {
    isShutdown_ = true;
    pendingNativeSteps_ = 0;
    decodedFrameTime_.reset();
    seekVersion_ += 1;
    // Together with the new version above, this turns away frames and seek answers already queued
    // for this thread.
    seeking_ = true;
    playSession_ += 1;
    isPlaying.set(false);
    early_.clear();
    stopWorker();
    clearStill();
    std::error_code ignored;
    if (temporaryFile) {
        std::filesystem::remove(*temporaryFile, ignored);
    }
    if (downloadedFile_) {
        std::filesystem::remove(*downloadedFile_, ignored);
    }
}

} // namespace orvane::player
