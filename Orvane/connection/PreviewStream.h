#pragma once
// The client of the engine's live preview (GET "/preview.mjpeg", an MJPEG multipart stream).
//
// While running it holds one connection open, cuts the answer into parts, turns each part into a
// `PreviewFrame` (decoding the picture) and hands frames and a connection flag to its owner on the
// thread the stream was created on (the main thread). Reading the socket, cutting and decoding
// happen on the stream's own thread, on a transport session of its own.
//
// Every connection attempt takes the next number; only the one connection that is current may
// reach the owner. A frame, or a connected flag, that was posted by a connection that has since
// ended, been replaced or been stopped is dropped by one locked comparison before the owner sees it.
//
// The owner may tell the stream the area, in device pixels, it shows the pictures in
// (`setShownArea`): each picture is then made at the size it takes there, on the stream's thread,
// with the decoder's reduced scale and at most one resize, so that the owner paints it as it is.
// A frame that measures the followed track also keeps the picture at the size it would have
// without a shown area, for the live crop. Told that no view shows the pictures (`setUnseen`), the
// stream makes each at the smallest scale the decoder has, save the live crop's.
//
// Frames do not queue up, and only pictures that will be shown are decoded. Every part's headers
// are read as it arrives; its picture is decoded only once the main thread has taken the frame
// before it. Until then the part waits, undecoded, and a newer part takes its place, so a busy main
// thread always gets the newest picture. What a replaced frame carried that the owner keeps beyond
// one frame (its stars, and its measurement of the track the owner follows, with its picture) goes
// along with the frame delivered in the end (`PreviewCarry`). A part that is not a frame (no usable
// number) never takes the place of one. A reader that falls behind holds the engine back through
// the connection instead of buffering its bytes.
//
// After a connection ends for any reason (a refused status, a transport failure, the end of the
// body, silence longer than the request's time-out) the stream reconnects by itself after 1, 2, 4,
// 8 and then every 15 s until stopped; `start()` and the first 2xx answer of a connection set the
// wait back to 1 s. The waits run on the injected clock.
//
// A multipart answer is cut by `PreviewPartParser`; any other 2xx answer is one part whose headers
// are the answer's own. Redirects are followed only as `RedirectRule` allows.

#include "connection/PreviewCarry.h"
#include "connection/PreviewFrame.h"
#include "connection/StreamWorkerHost.h"
#include "platform/Clock.h"

#include <QNetworkRequest>
#include <QObject>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace orvane::connection {

class PreviewStream : public QObject {
    Q_OBJECT
public:
    // Builds the request of each connection attempt; called on the stream's own thread, so whatever
    // it reads must be safe to read from there. Nothing: no connection and no retry until `start()`.
    using RequestMaker = std::function<std::optional<QNetworkRequest>()>;
    using FrameHandler = std::function<void(const PreviewFrame& frame, const PreviewCarry& carried)>;
    using ConnectedHandler = std::function<void(bool connected)>;

    // Silence after which a connection is given up when its request sets no time-out of its own.
    static constexpr platform::Duration defaultIdleLimit = std::chrono::seconds(30);
    static constexpr platform::Duration longestDelay = std::chrono::seconds(15);
    // The largest body of a part that the engine answers as a response of its own.
    static constexpr qsizetype partCap = 8'000'000;
    // Most bytes of an answer read from the connection at a time.
    static constexpr qint64 readBufferCap = 2'000'000;
    // Redirect hops followed within one connection attempt.
    static constexpr int maxRedirects = 16;

    explicit PreviewStream(platform::Clock& clock = platform::Clock::system(), QObject* parent = nullptr);
    ~PreviewStream() override;

    // Set by the owner once, before the first `start()`.
    RequestMaker makeRequest;
    // Every current frame, with what the frames it replaced carried, on the thread of creation.
    FrameHandler onFrame;
    // True once per connection at its first 2xx answer; false whenever a connection ends.
    ConnectedHandler onConnected;

    // Callable from any thread; both return at once. `start()` while a connection is open only
    // resets the wait. `stop()` at once drops everything still on its way to the owner and reports
    // nothing itself.
    void start();
    void stop();

    // The live track whose measurements the owner keeps (its live crop); a replaced frame that
    // measured it is carried to the owner. Callable from any thread.
    void follow(std::optional<std::string> trackID);

    // The area, in device pixels, the owner shows the pictures in; none: pictures as decoded.
    // Callable from any thread; it applies from the next picture decoded.
    void setShownArea(std::optional<QSize> devicePixels);
    // No view shows the pictures, until the next `setShownArea`: each is made at the decoder's
    // smallest scale (enough for a placeholder and for its proportions), save the picture a frame
    // that measures the followed track keeps for the live crop. When a view shows the pictures
    // again, the newest part's picture, if it was made that small, is made again at the shown size
    // on the stream's thread and delivered once more (`PreviewFrame::remade`) without waiting for
    // the engine; a newer part on its way takes its place. Only that part's bytes are kept for it,
    // until the connection ends or the stream stops. Callable from any thread.
    void setUnseen();
    bool unseen();

    // The parts read so far, on every connection, frames or not, whatever became of them. From any
    // thread: it tells how far the stream's thread got while the owner's was busy.
    std::int64_t partsRead() const { return partsRead_.load(); }

private:
    class Worker;
    friend class Worker;

    // Whether a frame may be decoded for the main thread now: false while one still waits for it
    // (the main thread then wakes the worker when it takes that one).
    bool claimMailbox();
    bool mailboxHoldsFrame();
    void postFrame(std::int64_t seq, PreviewFrame frame, PreviewCarry carried);
    void deliverFrame();
    std::optional<std::string> followed();
    // The area the pictures are shown in and whether no view shows them, read together.
    struct Shown {
        std::optional<QSize> area;
        bool unseen = false;
    };
    Shown shown();

    // The frame not yet taken by the main thread, with the connection that read it.
    struct Pending {
        std::int64_t seq;
        PreviewFrame frame;
        PreviewCarry carried;
    };
    std::mutex mailboxLock_;
    std::optional<Pending> mailbox_;
    bool wakeWorker_ = false;
    std::optional<std::string> followed_;
    std::optional<QSize> shownArea_;
    bool unseen_ = false;
    Worker* worker_ = nullptr;
    std::atomic<std::int64_t> partsRead_{0};
    // Last, so that the worker has ended before anything it reads goes away.
    StreamWorkerHost host_;
};

} // namespace orvane::connection
